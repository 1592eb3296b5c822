/*
 * Carries traffic both ways between the engine and one client. Engine operations arriving through
 * BnGingaServer go straight to the global engine function of the same name and return its result;
 * notifications go the other way, to whichever callback object connect() stored last. That stored
 * callback is the only state here, and its lock is held just long enough to copy or swap the
 * reference, not across a call into the client or the engine. A notification that arrives while no
 * callback is stored is logged and dropped, with a fixed result where one is due.
 */
#include "GingaServer.h"

#include "GingaLog.h"
#include "c_ginga.h"

#define TAG "GingaServer"
#define MOD EN_MID_GINGA_GingaServer_FLAG

namespace kavo_android {

GingaServer::GingaServer() = default;
GingaServer::~GingaServer() = default;

// Copying the sp raises the strong count while the lock is held, so a connect() on another thread
// cannot release the object between the read and the count. The result is null until a client has
// connected. Callers test and use their one copy, since a second call might return a different
// client.
sp<IGingaCallBack> GingaServer::callback() {
    std::lock_guard<std::mutex> lock(mCallbackLock);
    return m_spGingaCallback;
}

void GingaServer::sayhello(const char* name) {
    GINGA_ENTER(MOD, TAG);
    GINGA_LOG(MOD, GINGA_LVL_DEBUG, TAG, "in GingaServer::name=%s\n\n", name);
    GINGA_EXIT(MOD, TAG);
}

// The latest caller wins: a second client replaces the first, and a null callback empties the
// slot, which puts the notification methods on their no-client path. A notification that copied
// the old reference before the swap still goes to the old client.
status_t GingaServer::connect(const sp<IGingaCallBack>& callback) {
    GINGA_ENTER(MOD, TAG);
    // Declared outside the inner block so that it outlives the lock guard. Dropping the last
    // reference can run the old callback's destructor, and anything there that came back to
    // callback() would block on this non-recursive mutex.
    sp<IGingaCallBack> previous;
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        previous = m_spGingaCallback;  // released outside the lock
        m_spGingaCallback = callback;
    }
    GINGA_EXIT(MOD, TAG);
    return NO_ERROR;
}

// Works like the forwarding methods below, with the event code logged in addition. The Exit trace
// comes before the engine call, so it does not show that the engine has returned.
INT32 GingaServer::c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) {
    GINGA_ENTER(MOD, TAG);
    GINGA_LOG(MOD, GINGA_LVL_DEBUG, TAG, "\n <GingaServer> call Func: %s, event:%d \n\n", __FUNCTION__, e_code);
    GINGA_EXIT(MOD, TAG);
    // The leading :: selects the engine's global function; without it the name would resolve to
    // this method, which would call itself without end.
    return ::c_ginga_send_network_event(e_code);
}

// The forwarding operations trace entry and exit, then call the engine function of the
// same name.
#define FORWARD(call)      \
    GINGA_ENTER(MOD, TAG); \
    GINGA_EXIT(MOD, TAG);  \
    return ::call

// FORWARD puts :: in front of its argument, so the call reaches the engine and not this method
// again. It expands to several statements ending in a return, so it has to be the whole of a
// braced body.
INT32 GingaServer::c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD(c_ginga_load(pf_nfy, pv_tag));
}
INT32 GingaServer::c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD(c_ginga_initialize(pf_nfy, pv_tag));
}
INT32 GingaServer::c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD(c_ginga_active(pf_nfy, pv_tag));
}
INT32 GingaServer::c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD(c_ginga_deactive(pf_nfy, pv_tag));
}
INT32 GingaServer::c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD(c_ginga_uninitialize(pf_nfy, pv_tag));
}
INT32 GingaServer::c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) {
    FORWARD(c_ginga_unload(pf_nfy, pv_tag));
}
GINGA_MW_STATE_T GingaServer::c_ginga_get_state() { FORWARD(c_ginga_get_state()); }
INT32 GingaServer::c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) {
    FORWARD(c_ginga_get_app_list(pui4_app_num, ppt_app_list));
}
INT32 GingaServer::c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync) {
    FORWARD(c_ginga_start_app(s_app_id, b_sync));
}
INT32 GingaServer::c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync) { FORWARD(c_ginga_stop_app(s_app_id, b_sync)); }
INT32 GingaServer::c_ginga_set_app_auto_start(BOOL b_enable) { FORWARD(c_ginga_set_app_auto_start(b_enable)); }
INT32 GingaServer::c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) {
    FORWARD(c_ginga_send_key_event(e_key, ui4_key_code, e_cond));
}
INT32 GingaServer::c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id,
                                                 UINT16 ui2_rc_key_id, UINT16 ui2_svc_id, UINT32 ui4_comp_tag) {
    FORWARD(c_ginga_send_network_event_ex(e_code, ui2_on_id, ui2_ts_id, ui2_rc_key_id, ui2_svc_id, ui4_comp_tag));
}
INT32 GingaServer::c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len,
                                        BOOL b_const_4_engine, BOOL b_const_4_native) {
    // A nonzero flag reaches the engine as exactly 1: 5 arrives as 1, and 0 stays 0.
    FORWARD(c_ginga_add_property(s_name, aui1_buf_def_val, z_buf_def_val_len, b_const_4_engine ? 1 : 0,
                                 b_const_4_native ? 1 : 0));
}
INT32 GingaServer::c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len,
                                        UINT32* pui4_remain) {
    FORWARD(c_ginga_get_property(s_name, aui1_buf_val, z_buf_len, pui4_remain));
}
INT32 GingaServer::c_ginga_screen_setResolution(UINT32 width, UINT32 height) {
    FORWARD(c_ginga_screen_setResolution(width, height));
}
INT32 GingaServer::c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) {
    FORWARD(c_ginga_set_country(e_country_code));
}
INT32 GingaServer::c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) {
    FORWARD(c_ginga_get_version(pVersion1, pVersion2));
}
INT32 GingaServer::c_ginga_set_log_level(u32 module, u32 level) { FORWARD(c_ginga_set_log_level(module, level)); }

#undef FORWARD

// Without a client the notification has nowhere to go: log it and tell the engine.
#define NO_CLIENT_LINE() GINGA_ERR(MOD, TAG, "[Func:%s, Line:%d] Impossible come here! \n\n", __FUNCTION__, __LINE__)

// The seven notification methods share these steps: copy the callback, test the copy, then call it
// with no lock held, so connect() is not blocked while the client is busy. The early return skips
// the Exit trace, so with those log levels on, an Enter followed by the error line and no Exit
// marks a dropped notification.
void GingaServer::ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    sp<IGingaCallBack> cb = callback();
    if (cb == nullptr) {
        NO_CLIENT_LINE();
        return;
    }
    cb->ginga_svc_change_nfy_fct(pt_nw_svc_select, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

void GingaServer::ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num,
                                         GINGA_APP_INFO_T* pt_app_list, void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    sp<IGingaCallBack> cb = callback();
    if (cb == nullptr) {
        NO_CLIENT_LINE();
        return;
    }
    cb->ginga_app_list_nfy_fct(e_cond, ui4_app_num, pt_app_list, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

void GingaServer::ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    sp<IGingaCallBack> cb = callback();
    if (cb == nullptr) {
        NO_CLIENT_LINE();
        return;
    }
    cb->ginga_app_stat_nfy_fct(s_app_id, e_cond, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

void GingaServer::ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    sp<IGingaCallBack> cb = callback();
    if (cb == nullptr) {
        NO_CLIENT_LINE();
        return;
    }
    cb->ginga_eng_stat_nfy_fct(b_ok, e_cond, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

INT32 GingaServer::ginga_resume_main_tv_nfy_fct(void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    sp<IGingaCallBack> cb = callback();
    if (cb == nullptr) {
        NO_CLIENT_LINE();
        // This notification has a result, so the no-client path needs a value of its own;
        // otherwise the client's answer is passed back unchanged.
        return GINGA_IPC_ERR_NO_CALLBACK;
    }
    INT32 ret = cb->ginga_resume_main_tv_nfy_fct(pv_tag);
    GINGA_EXIT(MOD, TAG);
    return ret;
}

fpi_error GingaServer::ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_ENTER(MOD, TAG);
    sp<IGingaCallBack> cb = callback();
    if (cb == nullptr) {
        NO_CLIENT_LINE();
        // With no client a source change reports 0, unlike the resume request above, which reports
        // an error code. The video method does the same.
        return 0;
    }
    fpi_error ret = cb->ginga_audio_source_change_nfy_fct(enSrc);
    GINGA_EXIT(MOD, TAG);
    return ret;
}

fpi_error GingaServer::ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_ENTER(MOD, TAG);
    sp<IGingaCallBack> cb = callback();
    if (cb == nullptr) {
        NO_CLIENT_LINE();
        return 0;
    }
    fpi_error ret = cb->ginga_video_source_change_nfy_fct(enSrc);
    GINGA_EXIT(MOD, TAG);
    return ret;
}

}  // namespace kavo_android
