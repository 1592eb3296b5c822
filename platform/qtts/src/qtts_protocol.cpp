/*
 * Turns command numbers into names and extracts values from "key:value;" text into a buffer the
 * caller owns.
 */
#include "qtts_protocol.h"

#include <string.h>

namespace {

// Indexed by command number, so the order of the names is part of the protocol.
const char* const kCommandNames[QTTS_CMD_COUNT] = {"set_speed",  "set_lang",  "set_enable", "set_verbosity",
                                                   "get_speed",  "get_lang",  "get_enable", "get_verbosity",
                                                   "set_volume", "get_volume"};

}  // namespace

extern "C" const char* qtts_command_name(unsigned command) {
    return command < QTTS_CMD_COUNT ? kCommandNames[command] : nullptr;
}

extern "C" int qtts_field(const char* text, size_t size, const char* key, char* out, size_t outSize) {
    if (!out || outSize == 0) return -1;
    out[0] = '\0';
    if (!text || !key || !*key) return -1;
    // Stops at a NUL within size, so the text need not be terminated.
    size = strnlen(text, size);
    const size_t keyLength = strlen(key);
    for (size_t at = 0; at + keyLength <= size; ++at) {
        if (memcmp(text + at, key, keyLength) != 0) continue;
        const char* value = text + at + keyLength;
        const char* end = static_cast<const char*>(memchr(value, ';', size - at - keyLength));
        // A value without its closing ";" counts as missing.
        if (!end) return -1;
        size_t length = static_cast<size_t>(end - value);
        // A longer value is cut to leave room for the NUL: "abcdef" with outSize 4 gives "abc".
        if (length >= outSize) length = outSize - 1;
        memcpy(out, value, length);
        out[length] = '\0';
        return 0;
    }
    return -1;
}
