// This process's link to the message service: one registered connection and the
// thread that reads notifications from it and hands them to every callback.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "msg_wire.h"
#include "sbinder.h"
#include "tos_msg.h"

namespace {

constexpr size_t kMaxCallbacks = 32;

class MessageLink {
public:
    // The lock is released before the join, since the reader takes mMutex for each notification
    // and could otherwise never finish. mClosing is set before the shutdown so that the reader
    // ends without reporting a lost connection. The descriptor is closed only after the join, so
    // its number cannot be reused while the reader still uses it.
    ~MessageLink() {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            fd = mFd;
        }
        mClosing = true;
        if (fd >= 0) shutdown(fd, SHUT_RDWR);  // ends the reader's blocking read
        if (mReader.joinable()) mReader.join();
        if (fd >= 0) close(fd);
    }

    int start() {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFd >= 0) return 0;
        std::string error;
        int fd = kavotv::connectService(&error);
        if (fd >= 0) {
            // The service acknowledges the registration, so a notification posted after
            // sbinder_start returns reaches this process.
            kavotv::Frame reg{kavotv::kRegister, 0, static_cast<int32_t>(getpid()), 0, 0};
            kavotv::Frame ack{};
            std::vector<char> payload;
            // The acknowledgement is the first frame to arrive, because the service sends it right
            // after marking the client as a listener, before it handles anything else.
            if (!kavotv::sendFrame(fd, reg) || !kavotv::recvFrame(fd, &ack, &payload) || ack.kind != kavotv::kAck) {
                error = "message service refused the registration";
                close(fd);
                fd = -1;
            }
        }
        if (fd < 0) {
            std::fprintf(stderr, "libkavotv: sbinder_start: %s\n", error.c_str());
            return -1;
        }
        // Set only once registration has succeeded, so after a failed start a later call tries
        // again.
        mFd = fd;
        mReader = std::thread(&MessageLink::readLoop, this, fd);
        return 0;
    }

    // Works before or after start. Duplicates are kept, so a pair added twice is called twice per
    // notification; the 33rd entry is refused.
    int addCallback(tos_msg_callback_t callback, void* userdata) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!callback || mCallbacks.size() >= kMaxCallbacks) return -1;
        mCallbacks.emplace_back(callback, userdata);
        return 0;
    }

private:
    void readLoop(int fd) {
        kavotv::Frame frame{};
        std::vector<char> payload;
        while (kavotv::recvFrame(fd, &frame, &payload)) {
            if (frame.kind != kavotv::kNotify) continue;
            // The callbacks run from a copy, without the lock, so one of them may call
            // tos_msg_add_callback, which would deadlock on mMutex otherwise. A callback added
            // that way first hears the next notification.
            std::vector<std::pair<tos_msg_callback_t, void*>> callbacks;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                callbacks = mCallbacks;
            }
            for (const auto& cb : callbacks) {
                // Each callback gets its own copy: it may change the record.
                std::vector<char> data(payload);
                st_msg_notify_t msg{frame.msg, frame.data1, frame.data2, data.empty() ? nullptr : data.data(),
                                    static_cast<int>(data.size())};
                // The return value is ignored. Callbacks run one after another on this thread, so
                // a slow one delays the rest and leaves frames unread; the service drops a
                // listener whose queue is full.
                cb.first(&msg, cb.second);
            }
        }
        if (!mClosing) std::fprintf(stderr, "libkavotv: connection to the message service lost\n");
    }

    // Guards mFd and mCallbacks; mClosing is atomic because the reader checks it without this
    // lock.
    std::mutex mMutex;
    std::atomic<bool> mClosing{false};
    int mFd = -1;
    std::thread mReader;
    std::vector<std::pair<tos_msg_callback_t, void*>> mCallbacks;
};

// Constructed on first use, which the language makes thread-safe, so code running before main can
// use the link too.
MessageLink& link() {
    static MessageLink instance;
    return instance;
}

}  // namespace

extern "C" int sbinder_start(void) { return link().start(); }

extern "C" int tos_msg_add_callback(tos_msg_callback_t callback, void* userdata) {
    return link().addCallback(callback, userdata);
}
