/*
 * Gives the process one shared ProcessState that passes pool and context manager requests to
 * BinderRuntime, and reads settings from the environment.
 */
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

bool ProcessState::becomeContextManager(const sp<BBinder>& registry) {
    return BinderRuntime::self().becomeContextManager(registry);
}

int envSetting(const char* name, int fallback) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // The whole text must be a number: "12x" stops at the x and gives the fallback. The upper
    // limit keeps the cast within int.
    return *end == '\0' && n >= 0 && n <= 1000000000L ? static_cast<int>(n) : fallback;
}

std::string ProcessState::runtimeDir() {
    const char* dir = std::getenv("KAVO_BINDER_DIR");
    // An empty variable counts as unset.
    return dir != nullptr && *dir != '\0' ? dir : DEFAULT_RUNTIME_DIR;
}

}  // namespace kavo_android
