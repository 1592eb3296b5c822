#include "text_preprocess.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "tts_alloc.h"

namespace {

// Sentence breaks go at the first whitespace past every this many characters.
constexpr size_t kBreakEvery = 200;

// A tts_calloc copy of text, for the caller to free.
char* toCString(const std::string& text) {
    char* copy = static_cast<char*>(tts_calloc(1, static_cast<int>(text.size() + 1)));
    if (copy) std::memcpy(copy, text.data(), text.size());
    return copy;
}

// The text that replaces a "#" followed by `next`.
const char* spokenHash(char next) {
    if (std::isdigit(static_cast<unsigned char>(next))) return " number ";
    if (next == '\0' || next == ' ' || next == '@') return " hash ";
    return " hash tag ";
}

std::string withBreaks(const char* text) {
    std::string out;
    out.reserve(std::strlen(text) + std::strlen(text) / kBreakEvery + 3);
    size_t k = 0;
    for (const char* c = text; *c; ++c) {
        // Positions count in the growing text, so each break shifts the later ones by one.
        if (std::isspace(static_cast<unsigned char>(*c)) && out.size() > kBreakEvery * (k + 1)) {
            out += ". ";
            ++k;
        } else {
            out += *c;
        }
    }
    return out + ". ";
}

std::string withSpokenHashes(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '#')
            out += spokenHash(c[1]);
        else
            out += *c;
    }
    return out;
}

}  // namespace

extern "C" char* MergeStr(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    size_t la = std::strlen(a), lb = std::strlen(b);
    char* merged = static_cast<char*>(tts_calloc(1, static_cast<int>(la + lb + 10)));
    if (merged) {
        std::memcpy(merged, a, la);
        std::memcpy(merged + la, b, lb);
    }
    return merged;
}

extern "C" char* AddPunctuation(const char* text) {
    if (text == nullptr) return nullptr;
    try {
        return toCString(std::strchr(text, '.') ? std::string(text) : withBreaks(text));
    } catch (const std::bad_alloc&) { return nullptr; }
}

extern "C" char* ProcHashTag(const char* text) {
    char* punctuated = AddPunctuation(text);
    if (punctuated == nullptr || std::strchr(punctuated, '#') == nullptr) return punctuated;
    char* spoken = nullptr;
    try {
        spoken = toCString(withSpokenHashes(punctuated));
    } catch (const std::bad_alloc&) {}
    std::free(punctuated);
    return spoken;
}
