// ginga_service on bad days: hundreds of client processes, a 32-bit device's address space,
// a descriptor limit, a client stopped while notifications flow.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "ginga_system.h"
#include "localsock.h"

using namespace kavo_test;

namespace {

// Threads of a process, from /proc.
int threadCount(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// CPU time (user + system) of a process in clock ticks.
long cpuTicks(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

// The ginga_service process itself (it may run under a shell that set its limits).
pid_t servicePid(GingaSystem& sys) {
    const pid_t pid = sys.service().pid();
    const std::string exe = readFile("/proc/" + std::to_string(pid) + "/comm");
    return exe.rfind("ginga_service", 0) == 0 ? pid : -1;
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

// Standard error apart: the clients' own error lines.
// Sanitized clients take far more memory each: fewer of them, against a lower limit.
constexpr int kClients = kSanitized ? 200 : 500;
constexpr int kOverLimitClients = kSanitized ? 200 : 600;
const char* const kDescriptorLimit = kSanitized ? "-n 256" : "-n 1024 && ulimit -v 3145728";

std::unique_ptr<Process> loadClients(GingaSystem& sys, int count, const std::vector<std::string>& env = {}) {
    ProcessOptions options;
    options.env = sys.env(env);
    return std::make_unique<Process>(
        std::vector<std::string>{binPath("binder_load_clients"), "GingaServer", std::to_string(count)}, options);
}

// "<a> answered <f> failed" of binder_load_clients.
std::pair<int, int> loadResult(Process& p) {
    int a = -1, f = -1;
    const std::string out = p.output();
    const size_t line = out.rfind('\n', out.find(" answered "));
    std::sscanf(out.c_str() + (line == std::string::npos ? 0 : line + 1), "%d answered %d failed", &a, &f);
    return {a, f};
}

}  // namespace

TEST(GingaUnderLoad, FiveHundredClientsLeaveTheThreadCountBoundedAndAreAllAnswered) {
    GingaSystem sys;
    ASSERT_TRUE(sys.startServiceManager());
    ASSERT_TRUE(sys.startService());
    const pid_t pid = sys.service().pid();
    const int before = threadCount(pid);

    auto clients = loadClients(sys, kClients, {"KAVO_BINDER_CONNECT_MS=60000"});
    ASSERT_TRUE(clients->waitForOutput(" failed\n", 180s)) << clients->errorOutput();
    const int during = threadCount(pid);
    std::printf("ginga_service threads: %d at rest, %d with %d clients\n", before, during, kClients);
    EXPECT_EQ(loadResult(*clients), std::make_pair(kClients, 0)) << clients->output();
    // 15 pool threads besides the joined main thread, and the death watch.
    EXPECT_LE(during, before + 16);

    // Still answering while they all hold their connections.
    auto client = sys.startClient();
    ASSERT_TRUE(client);
    EXPECT_TRUE(GingaSystem::command(*client, "hello abc", "ret_name=abc"));
    clients->closeStdin();
    EXPECT_TRUE(clients->waitExit(60s));
}

TEST(GingaUnderLoad, AddressSpaceAndDescriptorLimitsCostNoCrashAndNoSpinning) {
    GingaSystem sys;
    ASSERT_TRUE(sys.startServiceManager());
    // 1024 descriptors, which 600 clients (two connections each) exceed, and a 32-bit
    // device's 3 GiB of address space (not under sanitizers, which reserve more).
    ASSERT_TRUE(sys.startService({}, kDescriptorLimit));
    const pid_t pid = servicePid(sys);
    ASSERT_GT(pid, 0);

    auto clients = loadClients(sys, kOverLimitClients, {"KAVO_BINDER_CONNECT_MS=8000"});
    ASSERT_TRUE(sys.service().waitForOutput("pausing new connections", 120s)) << sys.service().output();

    // Out of descriptors with clients waiting in the backlog: the service idles.
    const long t0 = cpuTicks(pid);
    std::this_thread::sleep_for(2s);  // a measurement window, not a wait for a condition
    const long used = cpuTicks(pid) - t0;
    const long perSecond = sysconf(_SC_CLK_TCK);
    std::printf("ginga_service CPU out of descriptors: %ld ticks in 2 s (%ld per second)\n", used, perSecond);
    EXPECT_LT(used, perSecond / 5);  // under 10 % of a core

    // Those that found no room were told so within their bound.
    ASSERT_TRUE(clients->waitForOutput(" failed\n", 240s)) << clients->errorOutput();
    const auto [answered, failed] = loadResult(*clients);
    std::printf("%d clients under ulimit %s: %d answered, %d refused in time\n", kOverLimitClients, kDescriptorLimit,
                answered, failed);
    EXPECT_GT(answered, kOverLimitClients / 4);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(answered + failed, kOverLimitClients);
    EXPECT_NE(clients->errorOutput().find("accepted no connection within 8000 ms"), std::string::npos)
        << clients->errorOutput().substr(0, 2000);

    // Once the clients go, new ones are served again.
    clients->closeStdin();
    ASSERT_TRUE(clients->waitExit(60s));
    EXPECT_TRUE(sys.service().running());
    auto client = sys.startClient();
    ASSERT_TRUE(client);
    EXPECT_TRUE(GingaSystem::command(*client, "hello again", "ret_name=again"));
}

TEST(GingaUnderLoad, StoppedClientDelaysNoNotificationForTheClientThatReplacedIt) {
    GingaSystem sys;
    ASSERT_TRUE(sys.startServiceManager());
    ASSERT_TRUE(sys.startService());
    auto stopped = sys.startClient();
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(GingaSystem::command(*stopped, "connect", "connect done"));
    ASSERT_TRUE(stopped->stop());

    // A flood of one-way notifications to the stopped client, all in one control session:
    // far more than its socket and queue hold. The engine's thread must never hang on it.
    const int flood = 12000;
    const int fd = localsock::connectTo(sys.enginePath(), 5000);
    ASSERT_GE(fd, 0);
    std::string lines;
    for (int i = 0; i < flood; ++i) lines += "svc 1 2\n";
    std::thread writer([&] { localsock::writeFull(fd, lines.data(), lines.size(), 60000); });
    std::string answers;
    char buf[4096];
    while (countOccurrences(answers, "svc ok\n") < static_cast<size_t>(flood) &&
           localsock::waitReady(fd, POLLIN, 30000)) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        answers.append(buf, static_cast<size_t>(n));
    }
    writer.join();
    ::close(fd);
    EXPECT_EQ(countOccurrences(answers, "svc ok\n"), static_cast<size_t>(flood));
    EXPECT_TRUE(sys.service().waitForOutput("dropped", 10s));

    // The client that connects next gets the next notification at once.
    auto next = sys.startClient();
    ASSERT_TRUE(next);
    ASSERT_TRUE(GingaSystem::command(*next, "connect", "connect done"));
    EXPECT_EQ(sys.engine("engstat 1 2"), "engstat ok");
    EXPECT_TRUE(next->waitForOutput("NOTIFY eng_stat ok=1 state=2", 5s));
    stopped->signal(SIGKILL);
    EXPECT_EQ(sys.engine("engstat 1 3"), "engstat ok");
    EXPECT_TRUE(next->waitForOutput("NOTIFY eng_stat ok=1 state=3", 5s));
    EXPECT_EQ(countOccurrences(next->output(), "NOTIFY svc_change"), 0u);  // nothing stale
}
