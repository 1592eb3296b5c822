// IPCThreadState: the calling thread's side of the runtime.
#pragma once

#include <binder/IBinder.h>

namespace kavo_android {

class IPCThreadState {
public:
    static IPCThreadState* self();

    // Makes the calling thread serve incoming transactions; does not return in normal operation.
    void joinThreadPool(bool isMain = true);

private:
    IPCThreadState() = default;
};

}  // namespace kavo_android
