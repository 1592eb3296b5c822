// Zero-filled allocations used by the text preprocessing; null when memory is short.
#pragma once

void* tts_malloc(int size);
void* tts_calloc(int count, int size);
