/*
 * Wraps a pthread condition variable and turns a relative millisecond timeout into the absolute
 * deadline that pthread_cond_timedwait expects. The monotonic clock keeps wall-clock changes from
 * shortening or stretching a wait.
 */
#include "tts_base_condition.h"

TTSConditionVariable::TTSConditionVariable() {
    // Deadlines are on the monotonic clock, like TTSTime.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&mCond, &attr);
    pthread_condattr_destroy(&attr);
}

TTSConditionVariable::~TTSConditionVariable() { pthread_cond_destroy(&mCond); }

int TTSConditionVariable::signal() { return pthread_cond_signal(&mCond); }

int TTSConditionVariable::wait(TTSMutex* mutex, const TTSTime& timeout) {
    if (!mutex) return 1;
    if (timeout.ms() == 0) return pthread_cond_wait(&mCond, mutex->native());
    uint64_t deadline = TTSTime::monoMS() + timeout.ms();
    struct timespec until;
    // A deadline of 12345 ms becomes 12 s and 345000000 ns, so tv_nsec stays below one second.
    until.tv_sec = (time_t)(deadline / 1000);
    until.tv_nsec = (long)((deadline % 1000) * 1000000);
    return pthread_cond_timedwait(&mCond, mutex->native(), &until);
}
