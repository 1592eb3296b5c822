#include "tts_base_time.h"

#include <time.h>

// The clock condition waits measure their deadlines on too (tts_base_condition).
uint64_t TTSTime::monoMS() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000ULL + (uint64_t)now.tv_nsec / 1000000ULL;
}
