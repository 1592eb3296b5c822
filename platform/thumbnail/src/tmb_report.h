// Failure messages of the thumbnail library, on standard error, one line each.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace tmb {

__attribute__((format(printf, 1, 2))) inline void report(const char* fmt, ...) {
    std::fputs("thumbnail: ", stderr);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace tmb
