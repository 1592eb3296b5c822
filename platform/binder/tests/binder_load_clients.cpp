// Many client processes at once, for load tests of a binder service.
// Usage: binder_load_clients <service name> <count>
// Forks <count> processes (before any binder use, so each starts clean); each looks the
// service up, pings it and keeps its connections until standard input closes. Prints
// "<a> answered <f> failed" once every client has tried, then waits for standard input to
// close and ends the clients.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <binder/IServiceManager.h>

using namespace kavo_android;

namespace {

void waitForStdinToClose() {
    char c;
    while (::read(0, &c, 1) > 0) {}
}

[[noreturn]] void client(const char* name, int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const sp<IBinder> service = defaultServiceManager()->getService(String16(name));
    const char result = service != nullptr && service->pingBinder() == NO_ERROR ? 'a' : 'f';
    if (::write(report, &result, 1) != 1) ::_exit(1);
    ::close(report);
    waitForStdinToClose();
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s <service name> <count>\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    int report[2];
    if (::pipe(report) != 0) return 1;
    std::vector<pid_t> clients;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            client(argv[1], report[1]);
        }
        if (pid < 0) {
            std::perror("fork");
            break;
        }
        clients.push_back(pid);
    }
    ::close(report[1]);
    int answered = 0, failed = 0;
    char c;
    while (answered + failed < static_cast<int>(clients.size()) && ::read(report[0], &c, 1) == 1) {
        (c == 'a' ? answered : failed)++;
    }
    failed += static_cast<int>(clients.size()) - answered - failed;  // clients that died
    std::printf("%d answered %d failed\n", answered, failed);
    std::fflush(stdout);
    waitForStdinToClose();
    for (pid_t pid : clients) ::kill(pid, SIGKILL);
    for (pid_t pid : clients) ::waitpid(pid, nullptr, 0);
    return 0;
}
