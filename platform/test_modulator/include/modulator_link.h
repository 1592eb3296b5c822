// Facts of the test modulator's two interfaces, shared by the daemon, the simulated
// middleware that follows it, and their tests:
// - control: one UDP datagram to port 5000 holds a stream name (its bytes, no NUL);
// - link: a Unix seqpacket socket on which the middleware asks "sync" and the daemon, after
//   taking every datagram already received, answers "<switch count> <stream file path>"
//   ("0 -" before the first valid name). Each valid name, the same one again included,
//   counts one switch: the receiver restarts that stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const uint16_t kModulatorPort = 5000;
const size_t kModulatorMaxName = 64;  // longer names are invalid
const char kModulatorStreamSuffix[] = ".conf";
const char kModulatorSyncRequest[] = "sync";
const size_t kModulatorReplyMax = 4200;  // count, blank and a path of up to PATH_MAX bytes

// A stream name is 1 to kModulatorMaxName printable ASCII characters without blanks, path
// separators or a leading dot (so it can only name a file directly inside the stream folder).
inline bool modulator_name_valid(const char* data, size_t size) {
    if (size == 0 || size > kModulatorMaxName || data[0] == '.') return false;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c <= ' ' || c > '~' || c == '/' || c == '\\') return false;
    }
    return true;
}

inline std::string modulator_format_reply(uint32_t switches, const std::string& path) {
    return std::to_string(switches) + " " + (path.empty() ? "-" : path);
}

// Parses a reply; false when it is malformed.
inline bool modulator_parse_reply(const char* data, size_t size, uint32_t* switches, std::string* path) {
    std::string text(data, size);
    size_t blank = text.find(' ');
    if (blank == std::string::npos || blank == 0 || blank + 1 >= text.size()) return false;
    char* end = nullptr;
    unsigned long count = strtoul(text.c_str(), &end, 10);
    if (end != text.c_str() + blank || count > UINT32_MAX) return false;
    *switches = static_cast<uint32_t>(count);
    *path = text.substr(blank + 1);
    if (*path == "-") path->clear();
    return true;
}
