// This process's endpoint and the threads that serve it. Accepted connections are watched by
// one epoll set, each armed for one thread at a time, so a connection's requests run in the
// order sent while the number of serving threads stays bounded (by default 15 besides the
// thread that joins); work beyond that waits until a thread is free. Out of file
// descriptors, accepting pauses for a moment instead of spinning on a listener that stays
// readable; connecting clients wait in the backlog for a bounded time.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>

#include <binder/ProcessState.h>

#include "BinderRuntime.h"
#include "localsock.h"

namespace kavo_android {

namespace {

constexpr uint64_t LISTEN_TAG = 1;
constexpr uint64_t JOB_TAG = 2;
constexpr uint64_t BACKOFF_TAG = 3;
constexpr long BACKOFF_NS = 100 * 1000 * 1000;
constexpr int ACCEPT_BATCH = 64;   // then other work gets its turn
constexpr int SERVE_ROUNDS = 256;  // reads per turn of one busy connection
constexpr uint32_t INCOMING_EVENTS = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
// A thread that has just served a connection waits on it alone this long for the next
// request (a caller's calls usually come in a row), unless the pool needs it elsewhere:
// blocking reads of STAY_SLICE_MS each, so the request is read where it lands, without a
// trip through the epoll set, and the thread looks up between them.
constexpr int STAY_MS = 50;
constexpr int STAY_SLICE_MS = 10;

void arm(int epoll, int fd, uint32_t events, uint64_t tag, int op = EPOLL_CTL_MOD) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = tag;
    ::epoll_ctl(epoll, op, fd, &ev);
}

}  // namespace

struct BinderRuntime::Incoming {
    Link link;
    // Counts hand-overs between serving threads. The one-shot epoll set already gives the
    // connection to one thread at a time, and the kernel orders the re-arm before the next
    // thread's wake-up; this release/acquire pair says the same to the race detector, which
    // does not see an ordering through EPOLL_CTL_MOD.
    std::atomic<uint32_t> handoffs{0};
};

BinderRuntime& BinderRuntime::self() {
    static BinderRuntime* runtime = new BinderRuntime;  // never destroyed, see the destructor
    return *runtime;
}

BinderRuntime::BinderRuntime() {
    mMaxThreads = static_cast<size_t>(std::max(1, envSetting("KAVO_BINDER_MAX_THREADS", DEFAULT_MAX_THREADS)));
    mEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    mWatchEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    mJobFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    mBackoffFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    arm(mEpoll, mJobFd, EPOLLIN, JOB_TAG, EPOLL_CTL_ADD);
    arm(mEpoll, mBackoffFd, EPOLLIN, BACKOFF_TAG, EPOLL_CTL_ADD);
}

std::string BinderRuntime::endpointName() {
    std::lock_guard<std::mutex> g(mLock);
    return mEndpointName;
}

bool BinderRuntime::ensureEndpoint() {
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mListenFd >= 0) return true;
        const std::string dir = ProcessState::runtimeDir();
        if (!localsock::prepareDir(dir)) return false;
        if (mEndpointName.empty()) {
            std::random_device rd;
            char name[64];
            std::snprintf(name, sizeof name, "p%d-%08x", static_cast<int>(::getpid()), rd());
            mEndpointName = name;
        }
        const std::string path = endpointPath(mEndpointName);
        const int fd = localsock::listenAt(path, 128, localsock::LISTEN_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            if (err == EADDRINUSE) {
                std::fprintf(stderr, "binder: %s is served by a running process\n", path.c_str());
            } else {
                std::fprintf(stderr, "binder: cannot listen on %s: %s\n", path.c_str(), std::strerror(err));
            }
            errno = err;
            return false;
        }
        mListenFd = fd;
        arm(mEpoll, fd, EPOLLIN | EPOLLONESHOT, LISTEN_TAG, EPOLL_CTL_ADD);
    }
    startThreadPool();
    return true;
}

bool BinderRuntime::becomeContextManager(const sp<BBinder>& manager) {
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mListenFd >= 0) {
            errno = EALREADY;
            return false;
        }
        mEndpointName = CONTEXT_MANAGER_NAME;
        Node& n = mNodes[0];
        n.object = manager;
        n.pin = manager;  // the registry lives as long as the process
        n.remote = 1;
        n.key = manager.get();
        mHandles[manager.get()] = 0;
    }
    return ensureEndpoint();
}

// ---------------------------------------------------------------- threads

bool BinderRuntime::spawnThread() {
    try {
        std::thread([this] { poolLoop(); }).detach();
        return true;
    } catch (const std::system_error& e) {
        // Out of memory or threads: serve with the threads there are, say so once.
        std::lock_guard<std::mutex> g(mPoolLock);
        if (!mSpawnFailed) std::fprintf(stderr, "binder: cannot start a serving thread: %s\n", e.what());
        mSpawnFailed = true;
        return false;
    }
}

void BinderRuntime::startThreadPool() {
    if (mPoolStarted.exchange(true)) return;
    {
        std::lock_guard<std::mutex> g(mPoolLock);
        ++mThreads;
    }
    if (!spawnThread()) {
        std::lock_guard<std::mutex> g(mPoolLock);
        --mThreads;
        mPoolStarted = false;
    }
}

void BinderRuntime::joinThreadPool() {
    mPoolStarted = true;
    poolLoop();
}

void BinderRuntime::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> g(mJobLock);
        mJobs.push_back(std::move(job));
    }
    const uint64_t one = 1;
    if (::write(mJobFd, &one, sizeof one) != sizeof one)
        std::fprintf(stderr, "binder: job queue: %s\n", std::strerror(errno));
    startThreadPool();
}

void BinderRuntime::maybeSpawn() {
    {
        std::lock_guard<std::mutex> g(mPoolLock);
        if (mIdle > 0) return;
        if (mThreads >= mMaxThreads) {
            // All busy at the bound: threads waiting on one connection return to the pool.
            mHelpWanted = true;
            return;
        }
        ++mThreads;
    }
    if (!spawnThread()) {
        std::lock_guard<std::mutex> g(mPoolLock);
        --mThreads;
    }
}

void BinderRuntime::poolLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> g(mPoolLock);
            // A thread is free again: threads on single connections may stay there.
            if (mIdle++ == 0) mHelpWanted = false;
        }
        epoll_event ev{};
        const int n = ::epoll_wait(mEpoll, &ev, 1, -1);
        {
            std::lock_guard<std::mutex> g(mPoolLock);
            --mIdle;
        }
        if (n <= 0) continue;
        // Keep a thread waiting while this one works, up to the bound.
        maybeSpawn();
        if (ev.data.u64 == LISTEN_TAG) {
            acceptAll();
        } else if (ev.data.u64 == BACKOFF_TAG) {
            uint64_t expirations = 0;
            if (::read(mBackoffFd, &expirations, sizeof expirations) == sizeof expirations)
                arm(mEpoll, mListenFd, EPOLLIN | EPOLLONESHOT, LISTEN_TAG);
        } else if (ev.data.u64 == JOB_TAG) {
            uint64_t v = 0;
            if (::read(mJobFd, &v, sizeof v) != sizeof v) continue;
            std::function<void()> job;
            {
                std::lock_guard<std::mutex> g(mJobLock);
                if (mJobs.empty()) continue;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            job();
        } else {
            serve(static_cast<Incoming*>(ev.data.ptr));
        }
    }
}

// ---------------------------------------------------------------- connections

void BinderRuntime::acceptAll() {
    static std::atomic<bool> outOfFds{false};
    for (int i = 0; i < ACCEPT_BATCH; ++i) {
        // Blocking, for the serving thread's reads while it stays (see STAY_MS); every other
        // read and write on it says MSG_DONTWAIT.
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The listener stays readable: wait before trying again rather than spin.
                if (!outOfFds.exchange(true))
                    std::fprintf(stderr, "binder: cannot accept (%s): pausing new connections\n", std::strerror(errno));
                itimerspec t{};
                t.it_value.tv_nsec = BACKOFF_NS;
                ::timerfd_settime(mBackoffFd, 0, &t, nullptr);
                return;
            }
            break;  // EAGAIN: nothing more waits
        }
        if (outOfFds.exchange(false)) std::fprintf(stderr, "binder: accepting connections again\n");
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            (cred.uid != ::geteuid() && cred.uid != 0)) {  // only our own user (or root) may call our objects
            ::close(fd);
            continue;
        }
        const timeval slice{0, STAY_SLICE_MS * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
        // A peer that sent one-way calls may have closed already: what it sent is still served.
        const wire::Header hello = wire::bareHeader(wire::ACCEPTED, 0);
        localsock::writeFull(fd, &hello, sizeof hello, 0);
        auto owned = std::make_unique<Incoming>();
        Incoming* in = owned.get();
        in->link.fd = fd;
        in->link.pid = cred.pid;
        {
            std::lock_guard<std::mutex> g(mLock);
            mIncoming[in] = std::move(owned);
        }
        epoll_event ev{};
        ev.events = INCOMING_EVENTS;
        ev.data.ptr = in;
        ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &ev);
    }
    arm(mEpoll, mListenFd, EPOLLIN | EPOLLONESHOT, LISTEN_TAG);
}

bool BinderRuntime::othersWatch() {
    std::lock_guard<std::mutex> g(mPoolLock);
    return mIdle > 0;
}

ssize_t BinderRuntime::stayOn(Link& link) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STAY_MS);
    for (;;) {
        if (mHelpWanted || !othersWatch()) {
            errno = EAGAIN;
            return -1;
        }
        const ssize_t n = readInto(link, ReadMode::ONCE, 0);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || std::chrono::steady_clock::now() >= until) return n;
    }
}

void BinderRuntime::serve(Incoming* in) {
    // This thread alone holds the connection until it re-arms it.
    in->handoffs.load(std::memory_order_acquire);
    ssize_t n = readInto(in->link, ReadMode::NOW, 0);
    for (int round = 1;; ++round) {
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            closeIncoming(in);
            return;
        }
        if (!handleBuffered(in->link)) {
            closeIncoming(in);
            return;
        }
        if (round >= SERVE_ROUNDS) break;
        if (n > 0 && in->link.rxEnd == in->link.rx.size()) {
            n = readInto(in->link, ReadMode::NOW, 0);  // a read that filled the buffer may have left more
            continue;
        }
        n = stayOn(in->link);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    }
    in->handoffs.fetch_add(1, std::memory_order_release);
    epoll_event ev{};
    ev.events = INCOMING_EVENTS;
    ev.data.ptr = in;
    ::epoll_ctl(mEpoll, EPOLL_CTL_MOD, in->link.fd, &ev);
}

void BinderRuntime::closeIncoming(Incoming* in) {
    ::close(in->link.fd);
    endLink(in->link);
    std::unique_ptr<Incoming> owned;
    std::lock_guard<std::mutex> g(mLock);
    auto it = mIncoming.find(in);
    if (it != mIncoming.end()) {
        owned = std::move(it->second);
        mIncoming.erase(it);
    }
}

}  // namespace kavo_android
