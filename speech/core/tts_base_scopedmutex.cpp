/*
 * TTSMutex hands pthread results back to its caller, while TTSScopedMutex aborts on a non-zero
 * one. The holder's mLocked flag makes repeated unlock() or relock() calls harmless and lets the
 * destructor release only what is still held.
 */
#include "tts_base_scopedmutex.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// A lock error means corrupted state: stop here as a failed assertion does, also in
// builds without assertions.
static void checkLockResult(int err, const char* function, unsigned line) {
    if (err == 0) return;
    fprintf(stderr, "%s: tts_base_scopedmutex.cpp:%u: %s: Assertion `err == 0' failed.\n",
            program_invocation_short_name, line, function);
    abort();
}

// Default attributes give a mutex that is not recursive: a thread must not take it again while
// holding it.
TTSMutex::TTSMutex(const char* name) : mName(name) { pthread_mutex_init(&mMutex, nullptr); }

TTSMutex::~TTSMutex() { pthread_mutex_destroy(&mMutex); }

int TTSMutex::lock(bool) { return pthread_mutex_lock(&mMutex); }

int TTSMutex::unlock(bool) { return pthread_mutex_unlock(&mMutex); }

TTSScopedMutex::TTSScopedMutex(TTSMutex* mutex) : mMutex(mutex), mLocked(false) { relock(); }

TTSScopedMutex::~TTSScopedMutex() { unlock(); }

void TTSScopedMutex::unlock() {
    if (!mLocked) return;
    int err = mMutex->unlock(true);
    checkLockResult(err, "void TTSScopedMutex::unlock()", 26);
    mLocked = false;
}

void TTSScopedMutex::relock() {
    if (mLocked) return;
    int err = mMutex->lock(true);
    checkLockResult(err, "void TTSScopedMutex::relock()", 37);
    mLocked = true;
}
