#include "tts_client_watch.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A process descriptor becomes readable when the process ends. Without one (an old kernel,
// no descriptors left) the periodic check below still finds the process gone.
int openProcess(int pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

constexpr int kCheckMs = 1000;

}  // namespace

bool process_gone(int pid) {
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0) return errno == ESRCH;
    char path[32];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* file = fopen(path, "r");
    if (!file) return true;
    // "pid (name) state ...": the name may hold spaces and parentheses, the state follows
    // the last ')'.
    char buffer[512];
    size_t n = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[n] = '\0';
    const char* end = nullptr;
    for (const char* p = buffer; *p; ++p)
        if (*p == ')') end = p;
    return end && end[1] == ' ' && (end[2] == 'Z' || end[2] == 'X');
}

ClientWatch::ClientWatch(OwnersFn owners, GoneFn gone)
    : TTSThread("Watch"),
      mOwners(std::move(owners)),
      mGone(std::move(gone)),
      mWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      mStop(false) {}

ClientWatch::~ClientWatch() {
    if (mWakeFd >= 0) close(mWakeFd);
}

void ClientWatch::changed() {
    uint64_t one = 1;
    if (mWakeFd >= 0 && write(mWakeFd, &one, sizeof one) < 0) {
        // Only fails when the counter is full, i.e. the thread is due to wake anyway.
    }
}

void ClientWatch::stop() {
    mStop = true;
    changed();
}

void ClientWatch::Run() {
    while (!mStop) {
        std::vector<TTSSpeaker::ConnectionTable::Owner> owners = mOwners();
        std::vector<pollfd> fds;
        fds.push_back({mWakeFd, POLLIN, 0});
        for (const auto& owner : owners) fds.push_back({openProcess(owner.pid), POLLIN, 0});
        // A descriptor of -1 is skipped by poll.
        if (poll(fds.data(), fds.size(), kCheckMs) > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count;
            if (read(mWakeFd, &count, sizeof count) < 0) {
                // Nothing to take: another wake-up already drained it.
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].fd >= 0) close(fds[i].fd);
            if (!mStop && process_gone(owners[i - 1].pid)) mGone(owners[i - 1].id);
        }
    }
}
