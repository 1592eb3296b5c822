// The client library is bound at run time by name; these forwarders carry the library's own
// names and call shapes, so the rest of the console reads as if it were linked.
#include <dlfcn.h>

#include <cstdio>

#include "qtts_client.h"

namespace {

void* g_library;
// These four are set and cleared together with g_library. A non-null g_library therefore means
// that all of them resolved, which is why the forwarders for destroy, command and say test only
// the library.
qtts_handle (*g_create)(const qtts_params*);
int (*g_destroy)(qtts_handle);
int (*g_command)(qtts_handle, const int*);
int (*g_say)(qtts_handle, const qtts_sentence*);

bool bind_library() {
    g_library = dlopen("libqtts.so", RTLD_LAZY);
    if (!g_library) {
        printf("[QTTS_CLIENT] cannot open library: %s\n", dlerror());
        return false;
    }
    g_create = reinterpret_cast<decltype(g_create)>(dlsym(g_library, "qtts_create"));
    g_destroy = reinterpret_cast<decltype(g_destroy)>(dlsym(g_library, "qtts_destroy"));
    g_command = reinterpret_cast<decltype(g_command)>(dlsym(g_library, "qtts_command"));
    g_say = reinterpret_cast<decltype(g_say)>(dlsym(g_library, "qtts_say"));
    // One missing symbol rejects the whole library; the null among the printed pointers shows
    // which. Resetting everything makes the next qtts_create try the binding again from the start.
    if (!g_create || !g_destroy || !g_command || !g_say) {
        printf("[QTTS_CLIENT] load symbol fail %p %p %p %p\n", reinterpret_cast<void*>(g_create),
               reinterpret_cast<void*>(g_destroy), reinterpret_cast<void*>(g_command), reinterpret_cast<void*>(g_say));
        dlclose(g_library);
        g_library = nullptr;
        g_create = nullptr;
        g_destroy = nullptr;
        g_command = nullptr;
        g_say = nullptr;
        return false;
    }
    return true;
}

}  // namespace

extern "C" qtts_handle qtts_create(const qtts_params* params) {
    // Only create binds the library. The first call loads it and later calls reuse it; if loading
    // fails, the caller sees the same nullptr as for a create that the library refused.
    if (!g_library && !bind_library()) return nullptr;
    return g_create ? g_create(params) : nullptr;
}

// Without a bound library there can be no session, so this and the two forwarders below return 1
// and do not attempt to load it.
extern "C" int qtts_destroy(qtts_handle handle) { return g_library ? g_destroy(handle) : 1; }

extern "C" int qtts_command(qtts_handle handle, const int* command) {
    return g_library ? g_command(handle, command) : 1;
}

extern "C" int qtts_say(qtts_handle handle, const qtts_sentence* sentence) {
    return g_library ? g_say(handle, sentence) : 1;
}
