// Console messages. Each one is flushed at once: standard output is often a pipe or a
// file, and children forked later must not inherit half-written text.
#include <stdarg.h>
#include <stdio.h>

#include "log_collector.h"

void log_message(int number, LOG_BOOL is_error, const char* format, ...) {
    va_list args;
    printf("{LOGOUT:%05d} %s ", number, is_error ? "<ERR>" : "<INF>");
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}
