// The c_ginga_ functions of the simulated engine. Calls change the engine's state under
// its lock; every notification goes out later from the engine's own thread.
#include <cstring>

#include "engine.h"

using namespace ginga_sim;

namespace {

// Announces a state change to the registered engine-status callback and to the caller's.
void notifyState(Phase p, x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    // Captures the phase by value, so the callbacks hear of this step even if the engine has moved
    // on by the time the task runs.
    post([p, pf_nfy, pv_tag] {
        Engine& e = engine();
        x_ginga_eng_stat_nfy_fct fn;
        void* tag;
        {
            // Function and tag are copied together under the lock, and the lock is released before
            // the call. The mutex is not recursive, so a callback that calls back into the engine
            // would otherwise deadlock.
            std::lock_guard<std::mutex> lock(e.mutex);
            fn = e.cb.engStat;
            tag = e.cb.engStatTag;
        }
        // The registered callback goes first. A function that is both registered and passed with
        // the request is called twice, each time with its own tag.
        if (fn) fn(TRUE, stateOf(p), tag);
        if (pf_nfy) pf_nfy(TRUE, stateOf(p), pv_tag);
    });
}

void notifyAppList() {
    // Captures nothing: the list is read when the task runs, so it shows the state of that moment.
    // If a stream is selected and unselected before the thread gets here, both notifications say
    // NOT_READY.
    post([] {
        Engine& e = engine();
        GINGA_APP_INFO_T list[GINGA_APP_LIST_MAX];
        // Clears unused entries and padding too, so a receiver that copies the whole array gets no
        // leftover stack bytes.
        memset(list, 0, sizeof list);
        UINT32 n = 0;
        x_ginga_app_list_nfy_fct fn;
        void* tag;
        bool ready;
        {
            std::lock_guard<std::mutex> lock(e.mutex);
            fn = e.cb.appList;
            tag = e.cb.appListTag;
            ready = e.tsSelected;
            if (ready)
                for (const App& a : e.apps) list[n++] = a.info;
        }
        if (fn) fn(ready ? GINGA_APP_LIST_READY : GINGA_APP_LIST_NOT_READY, n, list, tag);
    });
}

void notifyAppState(const std::string& id, GINGA_APP_STATE_T st) {
    // The capture copies the string, so the caller's id may go away before the task runs.
    post([id, st] {
        Engine& e = engine();
        x_ginga_app_stat_nfy_fct fn;
        void* tag;
        {
            std::lock_guard<std::mutex> lock(e.mutex);
            fn = e.cb.appStat;
            tag = e.cb.appStatTag;
        }
        if (fn) fn(id.c_str(), st, tag);
    });
}

void notifyService(GINGA_NW_SVC_SELECT_T svc) {
    post([svc] {
        Engine& e = engine();
        x_ginga_svc_change_nfy_fct fn;
        void* tag;
        {
            std::lock_guard<std::mutex> lock(e.mutex);
            fn = e.cb.svcChange;
            tag = e.cb.svcChangeTag;
        }
        // The captured svc is const inside the lambda while the callback takes a non-const
        // pointer, so it gets a local copy.
        GINGA_NW_SVC_SELECT_T copy = svc;
        if (fn) fn(&copy, tag);
    });
}

// One step of the life cycle: allowed only from the listed phases.
INT32 transition(const char* name, std::initializer_list<Phase> from, Phase to, x_ginga_eng_stat_nfy_fct pf_nfy,
                 void* pv_tag) {
    Engine& e = engine();
    // Starts as a refusal and turns to success only when the current phase is in the list; a
    // refused step changes nothing and notifies nobody.
    INT32 ret = GINGAR_INV_STATE;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        for (Phase p : from)
            if (e.phase == p) ret = GINGAR_OK;
        if (ret == GINGAR_OK) {
            // Changed under the same lock as the check, so two threads cannot both take the same
            // step from one phase.
            e.phase = to;
            if (to == Phase::Loaded || to == Phase::Unloaded) {
                // Leaving the running engine stops its applications and forgets the stream.
                e.tsSelected = false;
                // Only the stored states are reset; these applications get no notification of
                // their own here.
                for (App& a : e.apps) a.state = GINGA_APP_READY;
            }
        }
    }
    trace("%s -> %d", name, ret);
    if (ret == GINGAR_OK) notifyState(to, pf_nfy, pv_tag);
    return ret;
}

// The caller must hold the engine's lock and use the result only while holding it, since it points
// into e.apps. Null means that no application has this id.
App* findApp(Engine& e, const CHAR* id) {
    for (App& a : e.apps)
        if (strcmp(a.info.s_id, id) == 0) return &a;
    return nullptr;
}

bool running(const Engine& e) {
    return e.phase == Phase::Initialized || e.phase == Phase::Active || e.phase == Phase::Hidden;
}

// Starts the applications marked auto-start once their list is ready.
void autoStartApps(Engine& e, std::vector<std::string>& started) {
    // Needs the engine's lock held by the caller. It is called both when a stream is selected and
    // when auto-start is switched, so either order of the two starts the applications. The ids go
    // into started because the caller notifies only after unlocking.
    if (!e.autoStart || !e.tsSelected) return;
    for (App& a : e.apps)
        if (a.info.e_ctrl_code == GINGA_APP_CC_AUTOSTART && a.state != GINGA_APP_STARTED) {
            a.state = GINGA_APP_STARTED;
            started.push_back(a.info.s_id);
        }
}

INT32 networkEvent(const char* name, GINGA_EVENT_CODE_T e_code, GINGA_NW_SVC_SELECT_T* svc) {
    // Decides everything under the lock, keeps what has to be announced in local variables, and
    // posts the notifications after the lock is released.
    Engine& e = engine();
    INT32 ret = GINGAR_OK;
    bool listChanged = false;
    std::vector<std::string> started;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        // The enumeration can hold any 32-bit word, so the range is checked first; a bad code
        // gives INV_ARG even when the engine is not running.
        if (e_code < GINGA_NW_EVT_TS_SELECTED || e_code > GINGA_NW_EVT_SCANNING_STATUS) {
            ret = GINGAR_INV_ARG;
        } else if (!running(e)) {
            ret = GINGAR_INV_STATE;
        } else if (e_code == GINGA_NW_EVT_TS_SELECTED && !e.tsSelected) {
            // Reached only on the change from unselected to selected. A repeated TS_SELECTED
            // matches no branch and returns success without a new list notification.
            e.tsSelected = listChanged = true;
            autoStartApps(e, started);
        } else if ((e_code == GINGA_NW_EVT_TS_UNSELECTED || e_code == GINGA_NW_EVT_TS_SELECTION_ERROR) &&
                   e.tsSelected) {
            e.tsSelected = false;
            listChanged = true;
            for (App& a : e.apps) a.state = GINGA_APP_READY;
        } else if (e_code == GINGA_NW_EVT_TS_LIST_CHANGED) {
            listChanged = true;
        }
        // Any accepted event of the extended call updates the stored service, but only
        // SERVICE_SELECTED announces it below.
        if (ret == GINGAR_OK && svc) e.service = *svc;
    }
    trace("%s %d -> %d", name, e_code, ret);
    if (ret != GINGAR_OK) return ret;
    // The order matters to receivers: first the service, then the application list, then the
    // applications started from that list.
    if (svc && e_code == GINGA_NW_EVT_SERVICE_SELECTED) notifyService(*svc);
    if (listChanged) notifyAppList();
    for (const auto& id : started) notifyAppState(id, GINGA_APP_STARTED);
    return ret;
}

}  // namespace

extern "C" {

INT32 c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    return transition("load", {Phase::Unloaded}, Phase::Loaded, pf_nfy, pv_tag);
}
INT32 c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    return transition("initialize", {Phase::Loaded}, Phase::Initialized, pf_nfy, pv_tag);
}
INT32 c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    // Accepts Hidden as well as Initialized, so a deactivated engine can be shown again without a
    // new initialize.
    return transition("active", {Phase::Initialized, Phase::Hidden}, Phase::Active, pf_nfy, pv_tag);
}
INT32 c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    return transition("deactive", {Phase::Active}, Phase::Hidden, pf_nfy, pv_tag);
}
INT32 c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    return transition("uninitialize", {Phase::Initialized, Phase::Active, Phase::Hidden}, Phase::Loaded, pf_nfy,
                      pv_tag);
}
INT32 c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    // Only from Loaded: a running engine has to go through uninitialize first.
    return transition("unload", {Phase::Loaded}, Phase::Unloaded, pf_nfy, pv_tag);
}

GINGA_MW_STATE_T c_ginga_get_state(void) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return stateOf(e.phase);
}

INT32 c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) {
    // The null service leaves the stored one as it is and prevents a service notification.
    return networkEvent("send_network_event", e_code, nullptr);
}

INT32 c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id, UINT16 ui2_rc_key_id,
                                    UINT16 ui2_svc_id, UINT32 ui4_comp_tag) {
    trace("send_network_event_ex ids %u %u %u %u %u", ui2_on_id, ui2_ts_id, ui2_rc_key_id, ui2_svc_id, ui4_comp_tag);
    // Of the five ids only these two are kept; the others appear in the trace alone.
    GINGA_NW_SVC_SELECT_T svc = {ui2_ts_id, ui2_svc_id};
    return networkEvent("send_network_event_ex", e_code, &svc);
}

INT32 c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) {
    // The inner pointer is checked too, because the caller's own array behind it is filled.
    if (!pui4_app_num || !ppt_app_list || !*ppt_app_list) return GINGAR_INV_ARG;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    UINT32 n = 0;
    // Without a stream or a running engine the call still succeeds and reports 0 applications.
    if (e.tsSelected && running(e))
        for (const App& a : e.apps) (*ppt_app_list)[n++] = a.info;
    *pui4_app_num = n;
    trace("get_app_list -> %u apps", n);
    return GINGAR_OK;
}

static INT32 setAppState(const char* name, const CHAR* s_app_id, GINGA_APP_STATE_T to) {
    if (!s_app_id) return GINGAR_INV_ARG;
    Engine& e = engine();
    INT32 ret;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        App* app = findApp(e, s_app_id);
        // State is checked before the id, so an unknown id gives INV_STATE while no stream is
        // selected and NOT_FOUND only afterwards.
        if (!running(e) || !e.tsSelected)
            ret = GINGAR_INV_STATE;
        else if (!app)
            ret = GINGAR_NOT_FOUND;
        else if ((to == GINGA_APP_STARTED) == (app->state == GINGA_APP_STARTED))
            ret = GINGAR_INV_STATE;  // already started, or not running
        else {
            // A stop stores READY although the notification below says DESTROYED, so a later start
            // is accepted.
            app->state = to == GINGA_APP_STARTED ? GINGA_APP_STARTED : GINGA_APP_READY;
            ret = GINGAR_OK;
        }
    }
    trace("%s %s -> %d", name, s_app_id, ret);
    if (ret == GINGAR_OK) notifyAppState(s_app_id, to);
    return ret;
}

INT32 c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync) {
    // b_sync is only traced: the call returns without waiting for the notification, whatever its
    // value.
    trace("start_app sync=%d", b_sync);
    return setAppState("start_app", s_app_id, GINGA_APP_STARTED);
}

INT32 c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync) {
    trace("stop_app sync=%d", b_sync);
    return setAppState("stop_app", s_app_id, GINGA_APP_DESTROYED);
}

INT32 c_ginga_set_app_auto_start(BOOL b_enable) {
    Engine& e = engine();
    std::vector<std::string> started;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.autoStart = b_enable != 0;
        // Does nothing when auto-start was just switched off or no stream is selected;
        // applications already running go on running.
        autoStartApps(e, started);
    }
    trace("set_app_auto_start %d -> 0", b_enable);
    for (const auto& id : started) notifyAppState(id, GINGA_APP_STARTED);
    return GINGAR_OK;
}

INT32 c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) {
    Engine& e = engine();
    INT32 ret = GINGAR_OK;
    std::vector<std::string> stopped;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        // A key outside the range is INV_ARG in every phase; a valid key is accepted only in
        // Active, not in Initialized or Hidden.
        if (e_key < GINGA_KEY_ANY || e_key > GINGA_KEY_SCAN)
            ret = GINGAR_INV_ARG;
        else if (e.phase != Phase::Active)
            ret = GINGAR_INV_STATE;
        else {
            e.lastKey = e_key;
            // EXIT closes every running application and hands the screen back to the TV.
            if (e_key == GINGA_KEY_EXIT)
                for (App& a : e.apps)
                    if (a.state == GINGA_APP_STARTED) {
                        a.state = GINGA_APP_READY;
                        // The ids are kept so that the notifications can be posted after the lock
                        // is released.
                        stopped.push_back(a.info.s_id);
                    }
        }
    }
    trace("send_key_event %d %u %d -> %d", e_key, ui4_key_code, e_cond.i, ret);
    for (const auto& id : stopped) notifyAppState(id, GINGA_APP_DESTROYED);
    // Posted after the DESTROYED notifications, so the TV is resumed last. EXIT with no started
    // application posts nothing.
    if (!stopped.empty())
        post([] {
            Engine& en = engine();
            x_ginga_resume_main_tv_nfy_fct fn;
            void* tag;
            {
                std::lock_guard<std::mutex> lock(en.mutex);
                fn = en.cb.resume;
                tag = en.cb.resumeTag;
            }
            // The callback runs while the arguments of trace are evaluated, so it is called
            // whether or not a trace is written. Putting the trace behind a condition would drop
            // the call.
            if (fn) trace("resume_main_tv (exit key) -> %d", fn(tag));
        });
    return ret;
}

INT32 c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len, BOOL b_const_4_engine,
                           BOOL b_const_4_native) {
    // The null tests come before *s_name and strlen, and the negative length is refused before the
    // cast to size_t below would turn it into a huge one.
    if (!s_name || !aui1_buf_def_val || z_buf_def_val_len < 0 || !*s_name || strlen(s_name) > 128) {
        trace("add_property (invalid) -> %d", GINGAR_INV_ARG);
        return GINGAR_INV_ARG;
    }
    // The value is text: it ends at its terminator or at the given length.
    const char* v = reinterpret_cast<const char*>(aui1_buf_def_val);
    // The bytes ab, 0, cd with length 5 are stored as "ab". strnlen reads no further than the
    // length, so the buffer needs no terminator, and length 0 stores an empty value.
    std::string value(v, strnlen(v, static_cast<size_t>(z_buf_def_val_len)));
    Engine& e = engine();
    INT32 ret = GINGAR_OK;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        auto it = e.properties.find(s_name);
        // A property that is constant for the native side may be added again with the same value;
        // only a different value is refused. An accepted call replaces both flags as well.
        if (it != e.properties.end() && it->second.constForNative && it->second.value != value)
            ret = GINGAR_READ_ONLY;
        else
            e.properties[s_name] = Property{value, b_const_4_engine != 0, b_const_4_native != 0};
    }
    trace("add_property %s=%s len=%d const_engine=%d const_native=%d -> %d", s_name, value.c_str(), z_buf_def_val_len,
          b_const_4_engine, b_const_4_native, ret);
    return ret;
}

INT32 c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len, UINT32* pui4_remain) {
    // At least one byte is needed for the terminator; with 0 the subtraction below would wrap.
    if (!s_name || !aui1_buf_val || !pui4_remain || z_buf_len <= 0) return GINGAR_INV_ARG;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    auto it = e.properties.find(s_name);
    if (it == e.properties.end()) {
        *pui4_remain = 0;
        trace("get_property %s -> %d", s_name, GINGAR_NOT_FOUND);
        return GINGAR_NOT_FOUND;
    }
    // Copies what fits with a terminator; remain counts the characters left out.
    const std::string& v = it->second.value;
    // For the value "hello" and a buffer of 4, room is 3, so "hel" and a terminator are written
    // and remain is 2. A buffer of 1 gets only the terminator and remain is 5.
    size_t room = static_cast<size_t>(z_buf_len) - 1;
    size_t n = v.size() < room ? v.size() : room;
    memcpy(aui1_buf_val, v.data(), n);
    aui1_buf_val[n] = 0;
    *pui4_remain = static_cast<UINT32>(v.size() - n);
    trace("get_property %s len=%d -> 0 remain=%u", s_name, z_buf_len, *pui4_remain);
    return GINGAR_OK;
}

INT32 c_ginga_screen_setResolution(UINT32 width, UINT32 height) {
    INT32 ret = GINGAR_INV_ARG;
    // Width and height are checked together and set under one lock, so a refused size leaves both
    // old values.
    if (width > 0 && height > 0 && width <= 7680 && height <= 4320) {
        Engine& e = engine();
        std::lock_guard<std::mutex> lock(e.mutex);
        e.width = width;
        e.height = height;
        ret = GINGAR_OK;
    }
    trace("screen_setResolution %ux%u -> %d", width, height, ret);
    return ret;
}

INT32 c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) {
    INT32 ret = GINGAR_INV_ARG;
    // Any 32-bit word can arrive here, so the two known countries are tested by name.
    if (e_country_code == GINGA_CNRY_BRZ || e_country_code == GINGA_CNRY_AGR) {
        Engine& e = engine();
        std::lock_guard<std::mutex> lock(e.mutex);
        e.country = e_country_code;
        ret = GINGAR_OK;
    }
    trace("set_country %d -> %d", e_country_code, ret);
    return ret;
}

INT32 c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) {
    // Both pointers are required; with one of them null neither value is written.
    if (!pVersion1 || !pVersion2) return GINGAR_INV_ARG;
    *pVersion1 = 0x00010003;  // engine 1.3
    *pVersion2 = 20180111;    // build of the engine data
    trace("get_version -> 0");
    return GINGAR_OK;
}

INT32 c_ginga_set_log_level(u32 module, u32 level) {
    INT32 ret = GINGAR_INV_ARG;
    // Modules 0 to 63 and levels 0 to 31 are accepted, which also keeps the map to 64 entries from
    // this call. A new level replaces the module's old one.
    if (module < 64 && level < 32) {
        Engine& e = engine();
        std::lock_guard<std::mutex> lock(e.mutex);
        e.logLevels[module] = level;
        ret = GINGAR_OK;
    }
    trace("set_log_level %u %u -> %d", module, level, ret);
    return ret;
}

// Uses pf_nfy and pv_tag of the function it stands in, so these parameters must keep their names.
// Both are stored under one lock, so a notification never pairs a new function with an old tag.
#define REGISTER(field, tagField)                  \
    do {                                           \
        Engine& e = engine();                      \
        std::lock_guard<std::mutex> lock(e.mutex); \
        e.cb.field = pf_nfy;                       \
        e.cb.tagField = pv_tag;                    \
    } while (0)

INT32 c_ginga_reg_svc_change_cb(x_ginga_svc_change_nfy_fct pf_nfy, VOID* pv_tag) {
    // There is one callback of each kind: registering replaces the earlier one, and null turns the
    // kind off. Notifications already queued use whatever is registered when they run.
    REGISTER(svcChange, svcChangeTag);
    return GINGAR_OK;
}
INT32 c_ginga_eng_stat_nfy_cb(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    REGISTER(engStat, engStatTag);
    return GINGAR_OK;
}
INT32 c_ginga_reg_app_list_cb(x_ginga_app_list_nfy_fct pf_nfy, VOID* pv_tag) {
    REGISTER(appList, appListTag);
    return GINGAR_OK;
}
INT32 c_ginga_reg_app_stat_cb(x_ginga_app_stat_nfy_fct pf_nfy, VOID* pv_tag) {
    REGISTER(appStat, appStatTag);
    return GINGAR_OK;
}
INT32 c_ginga_reg_resume_main_tv_cb(x_ginga_resume_main_tv_nfy_fct pf_nfy, VOID* pv_tag) {
    REGISTER(resume, resumeTag);
    return GINGAR_OK;
}
// The audio and video callbacks have no tag, so they are stored without REGISTER, which needs one.
INT32 c_ginga_reg_audio_source_change_cb(qlx_fpp_Audio_PathSetup_FUNC pf_nfy) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.cb.audio = pf_nfy;
    return GINGAR_OK;
}
INT32 c_ginga_reg_video_source_change_cb(qlx_fpp_Video_PathSetup_FUNC pf_nfy) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.cb.video = pf_nfy;
    return GINGAR_OK;
}

}  // extern "C"
