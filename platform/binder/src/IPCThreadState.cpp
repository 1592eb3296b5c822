/*
 * Gives each calling thread its own state object and passes pool joining to BinderRuntime.
 */
#include <binder/IPCThreadState.h>

#include "BinderRuntime.h"

namespace kavo_android {

IPCThreadState* IPCThreadState::self() {
    thread_local IPCThreadState state;
    return &state;
}

void IPCThreadState::joinThreadPool(bool) { BinderRuntime::self().joinThreadPool(); }

}  // namespace kavo_android
