// Entry points of the host program that the platform starts by itself: programs export
// them by name, and KAVO_TOS_HOST_ENTRY (comma-separated names, e.g.
// "resist_error_process_thread") makes the library look each one up in the program
// and call it once, when the library is loaded, before the program's main runs.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

__attribute__((constructor)) void runHostEntries() {
    const char* list = std::getenv("KAVO_TOS_HOST_ENTRY");
    if (!list) return;
    std::string names(list);
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        void* symbol = dlsym(RTLD_DEFAULT, name.c_str());
        if (!symbol) {
            std::fprintf(stderr, "libkavotv: host entry \"%s\" is not exported by the program\n", name.c_str());
            continue;
        }
        reinterpret_cast<void (*)()>(symbol)();
    }
}

}  // namespace
