// The kit's path file: where the engine data lives and which voices are installed.
#pragma once

#include <string>
#include <vector>

namespace vtkit {

struct InstalledVoice {
    std::string name;         // as callers ask for it, e.g. "paul"
    std::string type;         // e.g. "m16"
    std::string engineVoice;  // the engine's own voice name, e.g. "en-us"
};

struct PathFile {
    std::string engineData;  // folder of the engine data; "" for the engine's built-in one
    std::vector<InstalledVoice> voices;
};

// Reads and checks the file. On failure returns false and says why in *error
// ("<path>:<line>: <reason>").
bool readPathFile(const std::string& path, PathFile* out, std::string* error);

}  // namespace vtkit
