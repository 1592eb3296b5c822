/*
 * Lets a test make named calls fail with a chosen status. sim_fault counts the call under the
 * mutex, then searches the list in ATSC_SIM_FAULTS. Only when that arms nothing does it read the
 * file named by ATSC_SIM_FAULT_FILE, and match_entries parses both texts in the same way.
 */
#include "sim_faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::map<std::string, unsigned long> g_calls;

// Looks for `call` in a list of entries; true with *code when an entry arms this call.
bool match_entries(const std::string& text, const char* call, unsigned long nth, int32_t* code) {
    // Entries are tried left to right and the first that fits wins. '=' is cut off before '@' is
    // looked for, so tune@2=0x10 yields status 16, then call number 2, then the name tune.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(", \t\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(pos, end - pos);
        pos = end + 1;
        if (entry.empty() || entry[0] == '#') continue;
        std::string name = entry;
        unsigned long only = 0;
        int32_t status = -1;
        size_t eq = name.find('=');
        if (eq != std::string::npos) {
            status = static_cast<int32_t>(strtol(name.c_str() + eq + 1, nullptr, 0));
            name.erase(eq);
        }
        size_t at = name.find('@');
        if (at != std::string::npos) {
            only = strtoul(name.c_str() + at + 1, nullptr, 10);
            name.erase(at);
        }
        if (name == call && (only == 0 || only == nth)) {
            *code = status;
            return true;
        }
    }
    return false;
}

std::string read_fault_file(const char* path) {
    std::string text;
    FILE* f = fopen(path, "r");
    if (f == nullptr) return text;
    char line[256];
    while (fgets(line, sizeof line, f) != nullptr) {
        char* hash = strchr(line, '#');
        if (hash != nullptr) *hash = '\0';
        text += line;
        text += '\n';
    }
    fclose(f);
    return text;
}

}  // namespace

bool sim_fault(const char* call, int32_t* code) {
    unsigned long nth;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The count rises whether or not a fault is armed, so @n counts from process start. The
        // copy in nth lets the file be read after the lock is released.
        nth = ++g_calls[call];
    }
    const char* list = getenv("ATSC_SIM_FAULTS");
    if (list != nullptr && match_entries(list, call, nth, code)) return true;
    const char* file = getenv("ATSC_SIM_FAULT_FILE");
    return file != nullptr && *file != '\0' && match_entries(read_fault_file(file), call, nth, code);
}
