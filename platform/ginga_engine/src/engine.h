// Internal state of the simulated Ginga engine, shared by the API functions, the
// notification thread and the control channel.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "c_ginga.h"

namespace ginga_sim {

// Life cycle: UNLOADED -> LOADED -> INITIALIZED <-> ACTIVE <-> HIDDEN, back down by
// uninitialize (to LOADED) and unload (to UNLOADED).
enum class Phase { Unloaded, Loaded, Initialized, Active, Hidden };

struct App {
    GINGA_APP_INFO_T info;
    GINGA_APP_STATE_T state;
};

struct Property {
    std::string value;
    bool constForEngine = false;
    bool constForNative = false;
};

struct Callbacks {
    x_ginga_svc_change_nfy_fct svcChange = nullptr;
    void* svcChangeTag = nullptr;
    x_ginga_eng_stat_nfy_fct engStat = nullptr;
    void* engStatTag = nullptr;
    x_ginga_app_list_nfy_fct appList = nullptr;
    void* appListTag = nullptr;
    x_ginga_app_stat_nfy_fct appStat = nullptr;
    void* appStatTag = nullptr;
    x_ginga_resume_main_tv_nfy_fct resume = nullptr;
    void* resumeTag = nullptr;
    qlx_fpp_Audio_PathSetup_FUNC audio = nullptr;
    qlx_fpp_Video_PathSetup_FUNC video = nullptr;
};

struct Engine {
    std::mutex mutex;
    Phase phase = Phase::Unloaded;
    bool tsSelected = false;
    bool autoStart = false;
    GINGA_COUNTRY_CODE_T country = GINGA_CNRY_BRZ;
    UINT32 width = 1920, height = 1080;
    GINGA_NW_SVC_SELECT_T service = {0, 0};
    std::vector<App> apps;
    std::map<std::string, Property> properties;
    std::map<u32, u32> logLevels;
    GINGA_KEY_CODE_T lastKey = GINGA_KEY_UNKNOWN;
    Callbacks cb;
};

// The one engine of the process; starts its notification thread and control channel once.
Engine& engine();

// Runs fn on the engine's notification thread, in the order posted.
void post(std::function<void()> fn);

// Appends one line to $KAVO_GINGA_ENGINE_TRACE (when set): every call the engine receives.
void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Loads the application list from $KAVO_GINGA_APPS, or the built-in list.
std::vector<App> loadApps();

// Starts the control channel on $KAVO_GINGA_ENGINE_CTL (when set).
void startControl();

GINGA_MW_STATE_T stateOf(Phase p);

}  // namespace ginga_sim
