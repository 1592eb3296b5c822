#include <binder/ProcessState.h>

#include <cstdlib>
#include <mutex>

#include <binder/IPCThreadState.h>

#include "BinderRuntime.h"

namespace kavo_android {

namespace {
constexpr const char* DEFAULT_RUNTIME_DIR = "/tmp/kavo-binder";
}

sp<ProcessState> ProcessState::self() {
    // Never destroyed: pool threads keep using it while the process exits.
    static sp<ProcessState>* instance = new sp<ProcessState>(new ProcessState);
    return *instance;
}

ProcessState::ProcessState() : mRuntime(new BinderRuntime) {}

ProcessState::~ProcessState() = default;

void ProcessState::startThreadPool() { mRuntime->startThreadPool(); }

void ProcessState::setThreadPoolMaxThreadCount(size_t maxThreads) { mRuntime->setMaxThreads(maxThreads); }

std::string ProcessState::runtimeDir() {
    const char* dir = std::getenv("KAVO_BINDER_DIR");
    return dir != nullptr && *dir != '\0' ? dir : DEFAULT_RUNTIME_DIR;
}

IPCThreadState* IPCThreadState::self() {
    thread_local IPCThreadState state;
    return &state;
}

void IPCThreadState::joinThreadPool(bool) { ProcessState::self()->runtime().joinThreadPool(); }

pid_t IPCThreadState::getCallingPid() const { return ProcessState::self()->runtime().callingPid(); }

}  // namespace kavo_android
