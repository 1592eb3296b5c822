// Condition variable with an optional millisecond timeout.
#pragma once

#include <pthread.h>

#include "tts_base_scopedmutex.h"
#include "tts_base_time.h"

class TTSConditionVariable {
public:
    TTSConditionVariable();
    ~TTSConditionVariable();
    TTSConditionVariable(const TTSConditionVariable&) = delete;
    TTSConditionVariable& operator=(const TTSConditionVariable&) = delete;

    int signal();  // wakes one waiter
    // Waits with `mutex` held; a timeout of 0 waits without limit. Returns 0 when woken,
    // ETIMEDOUT when the time ran out, 1 for a null mutex. Callers re-check their predicate.
    int wait(TTSMutex* mutex, const TTSTime& timeout);

private:
    pthread_cond_t mCond;
};
