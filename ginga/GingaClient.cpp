/*
 * Client side of the Ginga service: control calls go out through a binder proxy, and the service's
 * notifications come back to callbacks registered on the client object. The constructor only looks
 * the service up, so connect() must follow to hand this object over and to watch for the service's
 * death. Country and properties are also copied into process-wide state on their way out. When the
 * service dies the proxy is dropped and calls answer with an error until reboot_gingaserver()
 * fetches a new proxy and replays that state. mLock guards the proxy and the callback fields, and
 * neither it nor gClientStateLock is held across a service call or a callback.
 */
#include "GingaClient.h"

#include <binder/IServiceManager.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "GingaLog.h"
#include "tv_platform.h"

#define TAG "GingaClient"
#define PROPERTY_ROWS 64
// Longest name or value, in characters, that the cache accepts, and also the length given for each
// value when the cache is replayed.
#define PROPERTY_TEXT_MAX 128

namespace kavo_android {

// Process-wide state shared by every GingaClient of the process.
static std::mutex gClientStateLock;  // guards the cache and the country
// Rows 0 to gu8PropertyTotal - 1 are in use, in the order the names were first added. Rows are
// updated in place and never removed, so the count only grows.
static property_t properties_client[PROPERTY_ROWS];
static uint8_t gu8PropertyTotal = 0;
// A restarted service is given this country even if nobody has set one, so the initial value
// matters.
static GINGA_COUNTRY_CODE_T gbCountry = GINGA_CNRY_BRZ;
// True while the last audio source passed to a registered callback was something other than
// EN_PLAT_SRCIN_HAL_DTV. reboot_gingaserver() uses it to decide whether the source has to be put
// back. The video flag below works the same way.
static std::atomic<bool> gbAudioSourceChange{false};
static std::atomic<bool> gbVideoSourceChange{false};
// Set at the first death and not cleared again, not even by a successful reboot_gingaserver(). It
// freezes the property cache but not the cached country.
static std::atomic<bool> gbGingaDied{false};

// Logged whenever no proxy is held, which also happens when the lookup failed or the service died,
// not just when connect() was left out.
#define NOT_CONNECTED_LINE() GINGA_PRINT(TAG, "Please call connect first. \n")

// Calls the service's operation of the same name, or answers `fail` without a service.
#define FORWARD_OR(fail, call)     \
    sp<IGingaServer> s = server(); \
    if (s == nullptr) {            \
        NOT_CONNECTED_LINE();      \
        return fail;               \
    }                              \
    return s->call

GingaClient::GingaClient() {
    GINGA_PRINT(TAG, "<<Enter\n");
    sp<IGingaServer> s = lookUpServer();
    if (s == nullptr) {
        GINGA_PRINT(TAG, "\n ERR: get null binder !!!!\n");
        return;
    }
    std::lock_guard<std::mutex> lock(mLock);
    // If the lookup failed this stays null, and the object is still usable: calls answer with
    // their error value until reboot_gingaserver() finds the service.
    m_spGingaServer = s;
    GINGA_PRINT(TAG, " Exit>>\n");
}

GingaClient::~GingaClient() {
    ginga_log_printf("[%s(): %d] # QLX_GINGA_IPC_" TAG " # <<Enter\n", "~GingaClient", __LINE__);
    // The proxy is moved into a local under the lock, so the unlink below and the release of the
    // reference both happen with mLock free.
    sp<IGingaServer> s;
    {
        std::lock_guard<std::mutex> lock(mLock);
        s = m_spGingaServer;
        m_spGingaServer.clear();
    }
    if (s != nullptr) {
        // The null cookie and zero flags match those given to linkToDeath() in connect().
        IInterface::asBinder(s)->unlinkToDeath(this, NULL, 0, NULL);
        ginga_log_printf("[%s(): %d] # QLX_GINGA_IPC_" TAG " #  Exit>>\n", "~GingaClient", __LINE__);
    } else {
        ginga_log_printf("[%s(): %d] # QLX_GINGA_IPC_" TAG " # Please call connect first. \n", "~GingaClient",
                         __LINE__);
    }
}

// Hands out a strong reference, so the caller can use the proxy without holding mLock, and the
// proxy stays alive even if binderDied() clears the member during the call.
sp<IGingaServer> GingaClient::server() {
    std::lock_guard<std::mutex> lock(mLock);
    return m_spGingaServer;
}

// Null when there is no service manager or no service of that name. The result is only returned;
// storing it under mLock is the caller's job.
sp<IGingaServer> GingaClient::lookUpServer() {
    sp<IServiceManager> sm = defaultServiceManager();
    sp<IBinder> binder = sm != nullptr ? sm->getService(String16("GingaServer")) : nullptr;
    return binder != nullptr ? IGingaServer::asInterface(binder) : nullptr;
}

void GingaClient::connect() {
    sp<IGingaServer> s = server();
    if (s == nullptr) {
        NOT_CONNECTED_LINE();
        return;
    }
    GINGA_PRINT(TAG,
                "\n------------------------------before GingaClient::connect proxyBinder->connect(client);...\n\n");
    s->connect(this);
    GINGA_PRINT(TAG, "\n------------------------------after GingaClient::connect proxyBinder->connect(client);...\n\n");
    // The death link belongs to this one binder, so a new proxy needs connect() again;
    // reboot_gingaserver() does that.
    IInterface::asBinder(s)->linkToDeath(this, NULL, 0);
    GINGA_PRINT(TAG, " Exit>>\n");
}

// Only forgets the dead proxy. Nothing is restarted from here; recovery waits until someone calls
// reboot_gingaserver().
void GingaClient::binderDied(const wp<IBinder>& /*who*/) {
    GINGA_PRINT(TAG, "\n  \n\n");
    gbGingaDied = true;
    // Declared outside the block so that it outlives the lock guard, and dropping the last
    // reference cannot run under mLock.
    sp<IGingaServer> gone;
    {
        std::lock_guard<std::mutex> lock(mLock);
        gone = m_spGingaServer;  // released outside the lock
        m_spGingaServer.clear();
    }
}

// Brings a new service instance to the state the old one had: fetch the proxy, connect, put the
// sources back, load, replay country and properties, initialise, then send the network event. If
// the lookup fails it returns before changing anything, so it can be called again later.
void GingaClient::reboot_gingaserver() {
    sp<IGingaServer> s = lookUpServer();
    if (s == nullptr) {
        GINGA_PRINT(TAG, "\n ERR: get null binder !!!!\n");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Has to be stored before the steps below, because connect() and the c_ginga_ calls all
        // take the proxy from server().
        m_spGingaServer = s;
    }
    connect();
    // This calls the client's own handler, not the service: the registered callback is told to go
    // back to DTV, and the handler then clears the flag, so a second reboot does not repeat it.
    if (gbAudioSourceChange) ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV);
    if (gbVideoSourceChange) {
        ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV);
        ginga_resume_main_tv_nfy_fct(NULL);
    }
    tos_zoom_set_scale_window(0, 0, 0, 0, 0);
    c_ginga_load(NULL, NULL);

    GINGA_COUNTRY_CODE_T country;
    std::vector<property_t> rows;
    {
        // Country and rows are copied out because the calls below must run without this lock:
        // c_ginga_set_country() takes it itself, and std::mutex is not recursive, so holding it
        // here would deadlock.
        std::lock_guard<std::mutex> lock(gClientStateLock);
        country = gbCountry;
        rows.assign(properties_client, properties_client + gu8PropertyTotal);
    }
    c_ginga_set_country(country);
    // The cache holds just name and value text, so every row is sent with the fixed length and
    // with both const flags false. After a death these calls leave the cache alone, since
    // gbGingaDied is set.
    for (property_t& row : rows)
        c_ginga_add_property(row.name, reinterpret_cast<UINT8*>(row.currValue), PROPERTY_TEXT_MAX, false, false);
    c_ginga_initialize(NULL, NULL);
    c_ginga_send_network_event(GINGA_NW_EVT_TS_SELECTED);
}

void GingaClient::sayhello(const char* name) {
    GINGA_PRINT(TAG, "<<Enter\n");
    sp<IGingaServer> s = server();
    if (s == nullptr) {
        NOT_CONNECTED_LINE();
        return;
    }
    s->sayhello(name);
    GINGA_PRINT(TAG, " Exit>>\n");
}

// FORWARD_OR declares a local and ends in a return, so it must be the whole body of a method. The
// call inside it is made on the proxy, so the repeated name is not a recursion.
INT32 GingaClient::c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_send_network_event(e_code));
}
INT32 GingaClient::c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_load(pf_nfy, pv_tag));
}
INT32 GingaClient::c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_initialize(pf_nfy, pv_tag));
}
INT32 GingaClient::c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_active(pf_nfy, pv_tag));
}
INT32 GingaClient::c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_deactive(pf_nfy, pv_tag));
}
INT32 GingaClient::c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_uninitialize(pf_nfy, pv_tag));
}
INT32 GingaClient::c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_unload(pf_nfy, pv_tag));
}
// There is no error code in this return type, so a missing service reads the same as an unloaded
// engine.
GINGA_MW_STATE_T GingaClient::c_ginga_get_state() { FORWARD_OR(GINGA_MW_STATE_UNLOADED, c_ginga_get_state()); }
INT32 GingaClient::c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_get_app_list(pui4_app_num, ppt_app_list));
}
INT32 GingaClient::c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_start_app(s_app_id, b_sync));
}
INT32 GingaClient::c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_stop_app(s_app_id, b_sync));
}
INT32 GingaClient::c_ginga_set_app_auto_start(BOOL b_enable) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_set_app_auto_start(b_enable));
}
INT32 GingaClient::c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_send_key_event(e_key, ui4_key_code, e_cond));
}
INT32 GingaClient::c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id,
                                                 UINT16 ui2_rc_key_id, UINT16 ui2_svc_id, UINT32 ui4_comp_tag) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE,
               c_ginga_send_network_event_ex(e_code, ui2_on_id, ui2_ts_id, ui2_rc_key_id, ui2_svc_id, ui4_comp_tag));
}
INT32 GingaClient::c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len,
                                        UINT32* pui4_remain) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_get_property(s_name, aui1_buf_val, z_buf_len, pui4_remain));
}
INT32 GingaClient::c_ginga_screen_setResolution(UINT32 width, UINT32 height) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_screen_setResolution(width, height));
}
INT32 GingaClient::c_ginga_set_log_level(u32 module, u32 level) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_set_log_level(module, level));
}
INT32 GingaClient::c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) {
    FORWARD_OR(GINGA_IPC_ERR_REMOTE, c_ginga_get_version(pVersion1, pVersion2));
}

INT32 GingaClient::c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) {
    sp<IGingaServer> s = server();
    if (s == nullptr) {
        NOT_CONNECTED_LINE();
        return GINGA_IPC_ERR_REMOTE;
    }
    {
        // Recorded before the call and whatever the service answers, so a country it refused is
        // still replayed after a restart. Without a proxy nothing is recorded.
        std::lock_guard<std::mutex> lock(gClientStateLock);
        gbCountry = e_country_code;
    }
    return s->c_ginga_set_country(e_country_code);
}

INT32 GingaClient::c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len,
                                        BOOL b_const_4_engine, BOOL b_const_4_native) {
    sp<IGingaServer> s = server();
    if (s == nullptr) {
        NOT_CONNECTED_LINE();
        return GINGA_IPC_ERR_REMOTE;
    }
    if (s_name == NULL || aui1_buf_def_val == NULL) {
        GINGA_PRINT(TAG, "Invalid parameter. \n");
        return -1;
    }
    // From the first death of the service on, the cache keeps what it had.
    if (!gbGingaDied) {
        const char* value = reinterpret_cast<const char*>(aui1_buf_def_val);
        // The value is measured with strlen, not with z_buf_def_val_len, so it must be
        // zero-terminated. A 129-character name or value is refused with -1 and does not reach the
        // service either.
        if (strlen(s_name) > PROPERTY_TEXT_MAX || strlen(value) > PROPERTY_TEXT_MAX) {
            GINGA_PRINT(TAG, "len error\n\n");
            return -1;
        }
        std::lock_guard<std::mutex> lock(gClientStateLock);
        bool found = false;
        // A known name keeps its row: adding "a"=1, "b"=2 and then "a"=3 leaves two rows, with "a"
        // holding 3.
        for (int i = 0; i < gu8PropertyTotal; ++i) {
            if (strcmp(properties_client[i].name, s_name) != 0) continue;
            found = true;
            if (strcmp(properties_client[i].currValue, value) != 0)
                snprintf(properties_client[i].currValue, sizeof properties_client[i].currValue, "%s", value);
        }
        // With all 64 rows taken, a new name is not cached but is still forwarded below, so it
        // works now and is missing from a later replay.
        if (!found && gu8PropertyTotal < PROPERTY_ROWS) {
            property_t& row = properties_client[gu8PropertyTotal++];
            snprintf(row.name, sizeof row.name, "%s", s_name);
            snprintf(row.currValue, sizeof row.currValue, "%s", value);
        }
    }
    return s->c_ginga_add_property(s_name, aui1_buf_def_val, z_buf_def_val_len, b_const_4_engine, b_const_4_native);
}

// Registration: the last one wins, a null function unregisters.
#define REGISTER(field, fn)                      \
    GINGA_PRINT(TAG, "<<Enter\n");               \
    {                                            \
        std::lock_guard<std::mutex> lock(mLock); \
        field = fn;                              \
    }                                            \
    GINGA_PRINT(TAG, " Exit>>\n");               \
    return 0

// The tag argument is ignored here and in the other registrations that take one; a callback
// receives the tag that comes with each notification.
INT32 GingaClient::c_ginga_reg_svc_change_cb(x_ginga_svc_change_nfy_fct fn, void*) {
    REGISTER(m_fp_svc_change_nfy, fn);
}
INT32 GingaClient::c_ginga_reg_app_list_cb(x_ginga_app_list_nfy_fct fn, void*) { REGISTER(m_fp_app_list_nfy, fn); }
INT32 GingaClient::c_ginga_reg_app_stat_cb(x_ginga_app_stat_nfy_fct fn, void*) { REGISTER(m_fp_app_stat_nfy, fn); }
INT32 GingaClient::c_ginga_eng_stat_nfy_cb(x_ginga_eng_stat_nfy_fct fn, void*) { REGISTER(m_fp_eng_stat_nfy, fn); }
INT32 GingaClient::c_ginga_reg_resume_main_tv_cb(x_ginga_resume_main_tv_nfy_fct fn, void*) {
    REGISTER(m_fp_resume_main_tv_nfy, fn);
}
INT32 GingaClient::c_ginga_reg_audio_source_change_cb(qlx_fpp_Audio_PathSetup_FUNC fn) {
    REGISTER(m_fp_audio_source_change_nfy, fn);
}
INT32 GingaClient::c_ginga_reg_video_source_change_cb(qlx_fpp_Video_PathSetup_FUNC fn) {
    REGISTER(m_fp_video_source_change_nfy, fn);
}

#undef REGISTER

// Reads one callback field under the lock; the call itself runs outside it.
#define CALLBACK_OF(field)                       \
    [this] {                                     \
        std::lock_guard<std::mutex> lock(mLock); \
        return field;                            \
    }()

// Only logged; no registered callback is involved.
void GingaClient::notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) {
    GINGA_PRINT(TAG, "\n %d, %d, %d \n", msgType, ext1, ext2);
}

// The function pointer is copied under mLock and called after its release, so a callback may
// register or unregister without deadlock. The price is that a callback unregistered at that
// moment can still run once more.
void GingaClient::ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) {
    GINGA_PRINT(TAG, "<<Enter\n");
    if (auto fn = CALLBACK_OF(m_fp_svc_change_nfy))
        fn(pt_nw_svc_select, pv_tag);
    else
        GINGA_PRINT(TAG, "\n <GingaClient> Err: not reg x_ginga_svc_change_nfy_fct! \n\n");
    GINGA_PRINT(TAG, " Exit>>\n");
}

void GingaClient::ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num,
                                         GINGA_APP_INFO_T* pt_app_list, void* pv_tag) {
    GINGA_PRINT(TAG, "<<Enter\n");
    if (auto fn = CALLBACK_OF(m_fp_app_list_nfy))
        fn(e_cond, ui4_app_num, pt_app_list, pv_tag);
    else
        GINGA_PRINT(TAG, "\n <GingaClient> Err: not reg x_ginga_app_list_nfy_fct! \n\n");
    GINGA_PRINT(TAG, " Exit>>\n");
}

void GingaClient::ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) {
    GINGA_PRINT(TAG, "<<Enter\n");
    if (auto fn = CALLBACK_OF(m_fp_app_stat_nfy))
        fn(s_app_id, e_cond, pv_tag);
    else
        GINGA_PRINT(TAG, "\n <GingaClient> Err: not reg x_ginga_app_stat_nfy_fct! \n\n");
    GINGA_PRINT(TAG, " Exit>>\n");
}

void GingaClient::ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) {
    GINGA_PRINT(TAG, "<<Enter\n");
    if (auto fn = CALLBACK_OF(m_fp_eng_stat_nfy))
        fn(b_ok, e_cond, pv_tag);
    else
        GINGA_PRINT(TAG, "\n <GingaClient> Err: not reg x_ginga_eng_stat_nfy_fct! \n\n");
    GINGA_PRINT(TAG, " Exit>>\n");
}

// Passes the callback's own result back, with GINGA_IPC_ERR_NO_CALLBACK telling the caller that
// nobody was registered.
INT32 GingaClient::ginga_resume_main_tv_nfy_fct(void* pv_tag) {
    GINGA_PRINT(TAG, "<<Enter\n");
    INT32 ret = GINGA_IPC_ERR_NO_CALLBACK;
    if (auto fn = CALLBACK_OF(m_fp_resume_main_tv_nfy))
        ret = fn(pv_tag);
    else
        GINGA_PRINT(TAG, "\n <GingaClient> Err: not reg x_ginga_resume_main_tv_nfy_fct! \n\n");
    GINGA_PRINT(TAG, " Exit>>\n");
    return ret;
}

// Unlike the resume notification, a missing callback answers 0 here, the initial value of ret, and
// leaves the flag as it was.
fpi_error GingaClient::ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_PRINT(TAG, "<<Enter\n");
    fpi_error ret = 0;
    if (auto fn = CALLBACK_OF(m_fp_audio_source_change_nfy)) {
        // Noted before the callback runs and regardless of its result. A switch to another source
        // sets the flag, and a later switch to DTV clears it.
        gbAudioSourceChange = enSrc != EN_PLAT_SRCIN_HAL_DTV;
        ret = fn(enSrc);
    } else {
        GINGA_PRINT(TAG, "\n <GingaClient> Err: not reg qlx_fpp_Audio_PathSetup_FUNC! \n\n");
    }
    GINGA_PRINT(TAG, " Exit>>\n");
    return ret;
}

fpi_error GingaClient::ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_PRINT(TAG, "<<Enter\n");
    fpi_error ret = 0;
    if (auto fn = CALLBACK_OF(m_fp_video_source_change_nfy)) {
        // Kept apart from the audio flag because reboot_gingaserver() also resumes the main TV
        // when the video source had been changed.
        gbVideoSourceChange = enSrc != EN_PLAT_SRCIN_HAL_DTV;
        ret = fn(enSrc);
    } else {
        GINGA_PRINT(TAG, "\n <GingaClient> Err: not reg qlx_fpp_video_PathSetup_FUNC! \n\n");
    }
    GINGA_PRINT(TAG, " Exit>>\n");
    return ret;
}

}  // namespace kavo_android
