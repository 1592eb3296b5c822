// IPCThreadState: the calling thread's side of the runtime.
#pragma once

#include <sys/types.h>

#include <binder/IBinder.h>

namespace kavo_android {

class IPCThreadState {
public:
    static IPCThreadState* self();

    // Makes the calling thread serve incoming transactions; does not return in normal operation.
    void joinThreadPool(bool isMain = true);
    // Requests are written at once; kept for callers that flush after one-way calls.
    void flushCommands() {}
    // Process id of the peer whose transaction this thread is serving, else our own.
    pid_t getCallingPid() const;

private:
    IPCThreadState() = default;
};

}  // namespace kavo_android
