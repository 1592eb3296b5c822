// GingaServer: the one service object of ginga_service. Forwards every operation to the
// engine and passes the engine's notifications on to the one connected client.
#pragma once

#include <mutex>

#include "IGingaServer.h"

namespace kavo_android {

// Joins two directions of traffic in one binder object. The overriding methods serve a client's
// calls through BnGingaServer, while the notification methods are called in-process by the C entry
// points registered with the engine. The two sides can run on different threads at once and meet
// only in the callback slot, which connect() fills and each notification reads through callback().
// A client must therefore connect before it can receive notifications, though the forwarded
// operations do not check for one. The object is reference counted, so its holders keep it in an
// sp.
class GingaServer : public BnGingaServer {
public:
    GingaServer();
    ~GingaServer() override;

    // Static, so the name is available without an instance when the service is registered.
    // GingaClient looks the service up by this same text, so the two must change together.
    static const char* getServiceName() { return "GingaServer"; }

    void sayhello(const char* name) override;
    // Returns NO_ERROR in every case, a null callback included.
    status_t connect(const sp<IGingaCallBack>& callback) override;
    INT32 c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) override;
    INT32 c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    GINGA_MW_STATE_T c_ginga_get_state() override;
    INT32 c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) override;
    INT32 c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync) override;
    INT32 c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync) override;
    INT32 c_ginga_set_app_auto_start(BOOL b_enable) override;
    INT32 c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) override;
    INT32 c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id,
                                        UINT16 ui2_rc_key_id, UINT16 ui2_svc_id, UINT32 ui4_comp_tag) override;
    INT32 c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len,
                               BOOL b_const_4_engine, BOOL b_const_4_native) override;
    INT32 c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len, UINT32* pui4_remain) override;
    INT32 c_ginga_screen_setResolution(UINT32 width, UINT32 height) override;
    INT32 c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) override;
    INT32 c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) override;
    INT32 c_ginga_set_log_level(u32 module, u32 level) override;

    // Engine notifications, passed on to the connected client.
    void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag);
    void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num, GINGA_APP_INFO_T* pt_app_list,
                                void* pv_tag);
    void ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag);
    void ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag);
    // Unlike the void notifications, this one and the two source changes hand the client's result
    // back to the engine.
    INT32 ginga_resume_main_tv_nfy_fct(void* pv_tag);
    fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc);
    fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc);

private:
    // A strong reference held by the caller for its whole call: connect() may replace the
    // slot meanwhile.
    sp<IGingaCallBack> callback();

    // Guards only the slot below. It is not recursive, so code that holds it must not call
    // callback().
    std::mutex mCallbackLock;
    // Null until the first connect(). A new client replaces the old one, so one client at a time
    // gets notifications.
    sp<IGingaCallBack> m_spGingaCallback;
};

}  // namespace kavo_android
