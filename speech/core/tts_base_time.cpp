#include "tts_base_time.h"

#include <sys/time.h>

// The wall clock, because condition waits use it for their deadlines too.
uint64_t TTSTime::monoMS()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)now.tv_sec * 1000ULL + (uint64_t)now.tv_usec / 1000ULL;
}
