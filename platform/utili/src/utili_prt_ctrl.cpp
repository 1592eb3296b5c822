// Level masks per module, read from the log-level file. Lines are printed from many
// threads while a reload may run, so each mask is a relaxed atomic word.
#include "utili_prt_ctrl.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned MODULES = 64;
constexpr unsigned DEFAULT_MASK = UTILI_DBG_LEVEL_ERROR | UTILI_DBG_LEVEL_WARNING;
// Cannot clash with a mask from the file, since those are cut to 16 bits and so lie between 0 and
// 65535.
constexpr int NOT_SET = -1;

std::atomic<unsigned> gDefault{DEFAULT_MASK};
std::atomic<int> gMasks[MODULES];  // NOT_SET: follow the default

// Fills the table during static initialisation, because a zero entry would mean "print nothing"
// instead of "follow the default". It must stay below gMasks, as objects in one source file are
// constructed in order.
struct MasksInit {
    MasksInit() {
        for (auto& m : gMasks) m.store(NOT_SET, std::memory_order_relaxed);
    }
} gMasksInit;

// Works in place: returns a pointer into s past the leading blanks and overwrites trailing blanks
// with NULs, so s must be writable.
char* trim(char* s) {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    char* end = s + std::strlen(s);
    while (end > s && std::isspace(static_cast<unsigned char>(end[-1]))) *--end = '\0';
    return s;
}

// Base 0 lets strtoul pick the base from the prefix: "15" is 15, "0x0c" is 12 and "010" is octal
// 8. Text without digits, or with anything but blanks after them, is refused.
bool parseNumber(const char* s, unsigned long* out) {
    char* end = nullptr;
    *out = std::strtoul(s, &end, 0);
    return end != s && *trim(end) == '\0';
}

}  // namespace

extern "C" unsigned char UTILI_PRT_CTRL_Init(void) {
    gDefault.store(DEFAULT_MASK, std::memory_order_relaxed);
    for (auto& m : gMasks) m.store(NOT_SET, std::memory_order_relaxed);
    return 1;
}

extern "C" void Set_log_level_by_file(const char* path) {
    const char* over = std::getenv("KAVO_LOG_LEVEL_FILE");
    if (over != nullptr && *over != '\0') path = over;
    if (path == nullptr) return;
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // Comments are cut before the search for '=', so "# a = 1" is not taken as an entry.
        if (char* hash = std::strchr(line, '#')) *hash = '\0';
        char* eq = std::strchr(line, '=');
        if (eq == nullptr) continue;
        *eq = '\0';
        const char* key = trim(line);
        unsigned long mask = 0;
        if (!parseNumber(trim(eq + 1), &mask)) continue;
        unsigned long module = 0;
        if (std::strcmp(key, "default") == 0) {
            // Each entry takes effect as soon as it is read, and a later line for the same key
            // wins. Modules the file does not name keep their earlier masks.
            gDefault.store(static_cast<unsigned>(mask), std::memory_order_relaxed);
        } else if (parseNumber(key, &module) && module < MODULES) {
            gMasks[module].store(static_cast<int>(mask & 0xffff), std::memory_order_relaxed);
        }
    }
    std::fclose(f);
}

extern "C" int UTILI_DBG_ChkPrtLevel(unsigned int layer, unsigned int module, unsigned int level) {
    unsigned mask = gDefault.load(std::memory_order_relaxed);
    if (layer == 1 && module < MODULES) {
        const int m = gMasks[module].load(std::memory_order_relaxed);
        // A module's own mask replaces the default and is not added to it: with 12, level 4 is
        // printed but level 1 is not.
        if (m != NOT_SET) mask = static_cast<unsigned>(m);
    }
    return (mask & level) != 0 ? 1 : 0;
}
