// Text preprocessing the voice engine applies to every text before it reads it. Results are
// allocated with tts_calloc and released by the caller with free; null for a null text or
// when memory is short. C linkage: the voice kit finds ProcHashTag in the process by name.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// a followed by b in a new zero-filled buffer of strlen(a) + strlen(b) + 10 bytes.
char* MergeStr(const char* a, const char* b);
// A text without any full stop gets ". " in place of the first whitespace after every 200
// characters, and ". " at its end; a text with a full stop is returned unchanged.
char* AddPunctuation(const char* text);
// AddPunctuation, then every "#" spoken: " number " before a digit, " hash " before the end,
// a space or "@", " hash tag " otherwise.
char* ProcHashTag(const char* text);

#ifdef __cplusplus
}
#endif
