// The engine object, its notification thread and its call trace.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <thread>

#include "engine.h"

namespace ginga_sim {

namespace {

// Jobs leave the queue in the order they were posted, and a single thread runs them one after
// another, so callbacks posted this way never overlap each other.
struct Notifier {
    std::mutex mutex;
    std::condition_variable cond;
    std::deque<std::function<void()>> queue;

    void run() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cond.wait(lock, [this] { return !queue.empty(); });
                fn = std::move(queue.front());
                queue.pop_front();
            }
            // Called with the queue unlocked, so a callback may itself post() without deadlocking
            // on the mutex.
            fn();
        }
    }
};

// Both live for the whole process: the notification thread may be inside a callback
// into the host program when the program exits.
Notifier* gNotifier = nullptr;
Engine* gEngine = nullptr;
std::once_flag gOnce;
std::mutex gTraceMutex;

}  // namespace

// The first caller builds everything. A control client that connects during that time waits in
// call_once until the setup is complete.
Engine& engine() {
    std::call_once(gOnce, [] {
        gEngine = new Engine;
        gEngine->apps = loadApps();
        gNotifier = new Notifier;
        std::thread(&Notifier::run, gNotifier).detach();
        startControl();
    });
    return *gEngine;
}

void post(std::function<void()> fn) {
    // Makes sure gNotifier exists before it is used below.
    engine();
    {
        std::lock_guard<std::mutex> lock(gNotifier->mutex);
        gNotifier->queue.push_back(std::move(fn));
    }
    gNotifier->cond.notify_one();
}

void trace(const char* fmt, ...) {
    const char* path = getenv("KAVO_GINGA_ENGINE_TRACE");
    if (!path || !*path) return;
    // Held from open to close, so that lines from different threads do not mix. Opening for each
    // line means the file can be read or removed while the engine runs.
    std::lock_guard<std::mutex> lock(gTraceMutex);
    FILE* f = fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, fmt);
    vfprintf(f, fmt, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

GINGA_MW_STATE_T stateOf(Phase p) {
    switch (p) {
        case Phase::Unloaded: return GINGA_MW_STATE_UNLOADED;
        case Phase::Loaded: return GINGA_MW_STATE_LOADED;
        case Phase::Initialized: return GINGA_MW_STATE_INITIALIZED;
        // The one phase whose name differs from the reported state: Active is reported as visible.
        case Phase::Active: return GINGA_MW_STATE_VISIBLE;
        case Phase::Hidden: return GINGA_MW_STATE_HIDDEN;
    }
    return GINGA_MW_STATE_UNLOADED;
}

}  // namespace ginga_sim
