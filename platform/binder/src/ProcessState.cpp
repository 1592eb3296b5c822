#include <binder/ProcessState.h>

#include <cstdlib>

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

ProcessState::ProcessState() = default;

ProcessState::~ProcessState() = default;

void ProcessState::startThreadPool() { BinderRuntime::self().startThreadPool(); }

void ProcessState::setThreadPoolMaxThreadCount(size_t maxThreads) { BinderRuntime::self().setMaxThreads(maxThreads); }

bool ProcessState::becomeContextManager(const sp<BBinder>& registry) {
    return BinderRuntime::self().becomeContextManager(registry);
}

std::string ProcessState::runtimeDir() {
    const char* dir = std::getenv("KAVO_BINDER_DIR");
    return dir != nullptr && *dir != '\0' ? dir : DEFAULT_RUNTIME_DIR;
}

}  // namespace kavo_android
