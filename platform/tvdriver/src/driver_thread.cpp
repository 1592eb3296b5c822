// The board's own thread: it raises the events the board detects by itself (a new
// source locked) and serves the control channel, one connection at a time.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>

#include "control.h"
#include "localsock.h"

namespace tvdriver {
namespace {

// Owns the thread, its event queue, the wake-up pipe and the listening socket. mMutex guards the
// queue and the stop flag; a byte in the pipe gets the loop out of poll to look at them.
class DriverThread {
public:
    ~DriverThread() { stop(); }

    void start() {
        std::lock_guard<std::mutex> lock(mMutex);
        // A second start is a no-op while the thread exists.
        if (mThread.joinable()) return;
        if (pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) {
            std::fprintf(stderr, "tvdriver: no wake-up pipe: %s\n", std::strerror(errno));
            return;
        }
        mListen = openControlSocket();
        mThread = std::thread(&DriverThread::loop, this);
    }

    // Events are delivered in the order queued, later and on the driver thread, so the caller does
    // not wait for the callback.
    void queue(unsigned char window, EN_PLAT_VIN_EVENT event) {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.emplace_back(window, event);
        wake();
    }

private:
    // Returns -1 when the channel is off or cannot be opened; the thread then runs for events
    // alone.
    int openControlSocket() {
        std::string path = controlSocketPath();
        if (path.empty()) return -1;
        // A socket file left by a board that is gone is replaced; a live one is not.
        const int fd = localsock::listenAt(path, 8);
        if (fd < 0) {
            std::fprintf(stderr, "tvdriver: control channel %s not available: %s\n", path.c_str(),
                         std::strerror(errno));
            return -1;
        }
        // Remembered only on success, so stop never unlinks a socket that another board is
        // listening on.
        mSocketPath = path;
        return fd;
    }

    // Runs with mMutex held; the pipe is non-blocking, so the write cannot stall the holder.
    void wake() {
        char c = 1;
        ssize_t n = write(mWake[1], &c, 1);  // a full pipe already wakes the thread
        (void)n;
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mThread.joinable()) return;
            mStopping = true;
            wake();
        }
        // Joined after the lock is released, since the loop needs mMutex to see mStopping. The
        // descriptors are closed after the join because the loop still polls them until then.
        mThread.join();
        if (mListen >= 0) close(mListen);
        if (!mSocketPath.empty()) unlink(mSocketPath.c_str());
        close(mWake[0]);
        close(mWake[1]);
    }

    void loop() {
        for (;;) {
            // poll skips a negative descriptor, so mListen may be -1.
            pollfd fds[2] = {{mWake[0], POLLIN, 0}, {mListen, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if (fds[0].revents) {
                char buf[64];
                // The pipe is emptied before the queue is taken. In the other order, an event
                // queued between the two steps would lose its wake-up byte and wait for the next
                // one.
                while (read(mWake[0], buf, sizeof buf) > 0) {}
            }
            std::deque<std::pair<unsigned char, EN_PLAT_VIN_EVENT>> events;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                // Events still queued at this point are dropped.
                if (mStopping) return;
                // Swapping lets the callbacks run without mMutex, so a callback that changes the
                // input can queue a further event for the next round.
                events.swap(mQueue);
            }
            for (const auto& e : events) raiseEvent(e.first, e.second);
            if (fds[1].revents & POLLIN) serveOne();
        }
    }

    // Reads up to a newline, 512 characters or a failed read, and handles whatever has arrived as
    // the command.
    void serveOne() {
        int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        const int timeoutMs = 2000;  // a silent client must not stall the board
        std::string line;
        char c = 0;
        while (line.size() < 512 && localsock::readFull(fd, &c, 1, timeoutMs) && c != '\n') line += c;
        std::string reply = handleControlCommand(line);
        localsock::writeFull(fd, reply.data(), reply.size(), timeoutMs);
        close(fd);
    }

    std::mutex mMutex;
    std::thread mThread;
    std::deque<std::pair<unsigned char, EN_PLAT_VIN_EVENT>> mQueue;
    bool mStopping = false;
    int mWake[2] = {-1, -1};
    int mListen = -1;
    std::string mSocketPath;
};

DriverThread& driverThread() {
    static DriverThread thread;
    return thread;
}

}  // namespace

void startDriverThread() { driverThread().start(); }

void queueEvent(unsigned char window, EN_PLAT_VIN_EVENT event) { driverThread().queue(window, event); }

bool raiseEvent(unsigned char window, EN_PLAT_VIN_EVENT event) {
    PLAT_VIU_EventCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(boardMutex());
        // The pointer is copied and called after unlocking, because a callback that uses the
        // driver's calls would otherwise deadlock on the board lock. The event is counted even
        // when no callback is registered.
        callback = board().callback;
        if (Window* w = findWindow(window)) ++w->eventsRaised;
    }
    if (!callback) return false;
    callback(window, event);
    return true;
}

}  // namespace tvdriver
