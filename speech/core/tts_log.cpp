/*
 * Formats a message into a fixed buffer and prints it behind a time stamp and a coloured tag, with
 * a single printf so that lines from different threads do not mix. The level is kept here, but
 * _tts_print does not check it.
 */
#include "tts_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/time.h>

// Read by every thread without a lock; a stale value only changes which lines print.
int _debugLevel = 2;

int _tts_print(const char* tag, const char* colour, const char* colourEnd, int line, const char* fmt, ...) {
    char message[127];
    char stamp[32];
    va_list args;
    va_start(args, fmt);
    // Longer messages are cut to 126 characters plus the terminator.
    vsnprintf(message, sizeof message, fmt, args);
    va_end(args);

    struct timeval now;
    gettimeofday(&now, nullptr);
    // Keeps only the low 32 bits of the milliseconds, so the stamp wraps about every 49.7 days;
    // the highest is "[4294967s 295ms]".
    unsigned m = (unsigned)((unsigned long long)now.tv_sec * 1000ULL + now.tv_usec / 1000);
    snprintf(stamp, sizeof stamp, "[%ds %3dms]", (int)(m / 1000), (int)(m % 1000));

    size_t len = strlen(fmt);
    const char* end = (len > 0 && fmt[len - 1] == '\n') ? "" : "\n";
    if (line == -1) return printf("%s%s[%s]%s %s%s", stamp, colour, tag, colourEnd, message, end);
    return printf("%s%s[%s:%d]%s %s%s", stamp, colour, tag, line, colourEnd, message, end);
}

int tts_log_setLevel(int level) {
    __atomic_store_n(&_debugLevel, level, __ATOMIC_RELAXED);
    return level;
}

int tts_log_getLevel() { return __atomic_load_n(&_debugLevel, __ATOMIC_RELAXED); }
