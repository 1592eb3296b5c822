// Host programs the tests call (gst-launch-1.0, nm, unshare, sh): the test process
// helper executes paths, not names, so a name is looked up in PATH here.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

inline std::string hostTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;  // the start fails with "exec <name>: No such file or directory"
}
