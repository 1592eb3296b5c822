// Named plain mutexes and the scoped holder every lock of the service goes through.
#pragma once

#include <pthread.h>

class TTSMutex {
public:
    explicit TTSMutex(const char* name);
    ~TTSMutex();
    TTSMutex(const TTSMutex&) = delete;
    TTSMutex& operator=(const TTSMutex&) = delete;

    // The flag is accepted for callers that pass one and has no effect; the result is
    // the pthread result.
    int lock(bool wait = true);
    int unlock(bool wait = true);

    const char* name() const { return mName; }
    pthread_mutex_t* native() { return &mMutex; }

private:
    const char* mName;
    pthread_mutex_t mMutex;
};

// Holds the mutex from construction; a failing lock or unlock aborts the process.
class TTSScopedMutex {
public:
    explicit TTSScopedMutex(TTSMutex* mutex);
    ~TTSScopedMutex();
    TTSScopedMutex(const TTSScopedMutex&) = delete;
    TTSScopedMutex& operator=(const TTSScopedMutex&) = delete;

    void unlock();  // releases only when held
    void relock();  // takes only when not held

private:
    TTSMutex* mMutex;
    bool mLocked;
};
