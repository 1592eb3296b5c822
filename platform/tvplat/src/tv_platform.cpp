// Simulated TV platform layers: they keep which layers are up, refuse to bring up a layer
// twice or tear down one that is not up, and can be told to fail.
#include "tv_platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

// Guards gUp. bringUp and tearDown also write their trace line while holding it, so those lines
// appear in the order in which the set changed.
std::mutex gMutex;
std::set<std::string> gUp;

void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Reads the setting and opens the file anew on each call, so tracing can be switched on or
// redirected while the process runs. With no path, or a file that cannot be opened, the line is
// dropped silently.
void trace(const char* fmt, ...) {
    const char* path = getenv("KAVO_TVPLAT_TRACE");
    if (!path || !*path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, fmt);
    vfprintf(f, fmt, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

// Puts commas around both the list and the name so that only whole entries match: "tspu,sflt"
// becomes ",tspu,sflt,", which contains ",sflt,", while "sflt2" would not match. Blanks are not
// stripped, so in "tspu, sflt" the second entry does not match.
bool failing(const char* layer) {
    const char* list = getenv("KAVO_TVPLAT_FAIL");
    if (!list) return false;
    std::string s = std::string(",") + list + ",";
    return s.find(std::string(",") + layer + ",") != std::string::npos;
}

void bringUp(const char* layer) {
    std::lock_guard<std::mutex> lock(gMutex);
    // insert reports false in second when the layer is already present; a repeated call leaves the
    // set as it was and differs only in the trace.
    bool fresh = gUp.insert(layer).second;
    trace("Init %s%s", layer, fresh ? "" : " (already up)");
}

void tearDown(const char* layer) {
    std::lock_guard<std::mutex> lock(gMutex);
    bool was = gUp.erase(layer) > 0;
    trace("DeInit %s%s", layer, was ? "" : " (was not up)");
}

}  // namespace

extern "C" {

void Init_Server_Check_GingaSupport(void) {
    const char* v = getenv("KAVO_GINGA_SUPPORT");
    // Only the exact text "0" turns support off; unset, empty or "false" all count as supported.
    bool supported = !(v && strcmp(v, "0") == 0);
    // A weak symbol that no program defines has a null address, so the address is tested before
    // the write.
    if (&gb_Server_SupportGinga) gb_Server_SupportGinga = supported;
    trace("Init GingaSupport = %d", supported ? 1 : 0);
}
void DeInit_Server_Check_GingaSupport(void) { trace("DeInit GingaSupport"); }
void Init_Ndal_Source(void) { bringUp("NdalSource"); }
void DeInit_Ndal_Source(void) { tearDown("NdalSource"); }
void Init_Ndal_EX_Source(void) { bringUp("NdalEXSource"); }
void DeInit_Ndal_EX_Source(void) { tearDown("NdalEXSource"); }
void Init_Plat_OS(void) { bringUp("PlatOS"); }
void DeInit_Plat_OS(void) { tearDown("PlatOS"); }
void Init_Plat_TSPU(void) { bringUp("PlatTSPU"); }
void DeInit_Plat_TSPU(void) { tearDown("PlatTSPU"); }

EN_PLAT_TSPU_ERROR PLAT_TSPU_Initialize(uint32_t u32Path, uint8_t u8Count, bool bSecure, bool bPvr) {
    bool fail = failing("tspu");
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Succeeds only after both Init_Plat_OS and Init_Plat_TSPU, in either order, and fails
        // again once either layer is torn down.
        fail = fail || !gUp.count("PlatTSPU") || !gUp.count("PlatOS");  // needs its layers up
    }
    trace("PLAT_TSPU_Initialize(%u, %u, %d, %d) = %d", u32Path, u8Count, bSecure, bPvr, fail ? 1 : 0);
    return fail ? EN_PLAT_TSPU_FAIL : EN_PLAT_TSPU_SUCCESS;
}

EN_MID_SFLT_ERROR MID_SFLT_Initialize(void) {
    bool fail = failing("sflt");
    trace("MID_SFLT_Initialize = %d", fail ? 1 : 0);
    return fail ? EN_MID_SFLT_FAIL : EN_MID_SFLT_SUCCESS;
}

int tos_zoom_set_scale_window(int x, int y, int width, int height, int layer) {
    trace("tos_zoom_set_scale_window(%d, %d, %d, %d, %d)", x, y, width, height, layer);
    return 0;
}

}  // extern "C"
