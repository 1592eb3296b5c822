/*
 * Negative sizes give null up front, because the cast to size_t would turn them into huge
 * requests.
 */
#include "tts_alloc.h"

#include <cstdlib>
#include <cstring>

void* tts_malloc(int size) {
    if (size < 0) return nullptr;
    void* p = malloc((size_t)size);
    if (p) memset(p, 0, (size_t)size);
    return p;
}

void* tts_calloc(int count, int size) {
    if (count < 0 || size < 0) return nullptr;
    return calloc((size_t)count, (size_t)size);
}
