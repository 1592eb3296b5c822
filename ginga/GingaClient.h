// GingaClient: what a TV application uses to drive ginga_service. Finds "GingaServer",
// installs itself as the service's callback object, forwards the engine operations, hands
// notifications to the application's callbacks and replays the engine state into a
// restarted service (reboot_gingaserver). The application keeps a binder thread pool running.
#pragma once

#include <mutex>

#include "IGingaCallBack.h"
#include "IGingaServer.h"

#define GINGA_CLIENT_EXPORT __attribute__((visibility("default")))

namespace kavo_android {

// One row of the process-wide property cache replayed after a service restart.
struct property_t {
    char name[129];
    char currValue[129];
};

class GINGA_CLIENT_EXPORT GingaClient : public BnGingaCallBack, public IBinder::DeathRecipient {
public:
    GingaClient();
    ~GingaClient() override;

    void connect();
    void reboot_gingaserver();
    void binderDied(const wp<IBinder>& who) override;

    // Forwarding methods.
    void sayhello(const char* name);
    INT32 c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code);
    INT32 c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag);
    INT32 c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag);
    INT32 c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag);
    INT32 c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag);
    INT32 c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag);
    INT32 c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag);
    GINGA_MW_STATE_T c_ginga_get_state();
    INT32 c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list);
    INT32 c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync);
    INT32 c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync);
    INT32 c_ginga_set_app_auto_start(BOOL b_enable);
    INT32 c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond);
    INT32 c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id,
                                        UINT16 ui2_rc_key_id, UINT16 ui2_svc_id, UINT32 ui4_comp_tag);
    INT32 c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len,
                               BOOL b_const_4_engine, BOOL b_const_4_native);
    INT32 c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len, UINT32* pui4_remain);
    INT32 c_ginga_screen_setResolution(UINT32 width, UINT32 height);
    INT32 c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code);
    INT32 c_ginga_set_log_level(u32 module, u32 level);
    INT32 c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2);

    // Registration of the application's callbacks; a null function unregisters.
    INT32 c_ginga_reg_svc_change_cb(x_ginga_svc_change_nfy_fct fn, void* tag);
    INT32 c_ginga_reg_app_list_cb(x_ginga_app_list_nfy_fct fn, void* tag);
    INT32 c_ginga_reg_app_stat_cb(x_ginga_app_stat_nfy_fct fn, void* tag);
    INT32 c_ginga_eng_stat_nfy_cb(x_ginga_eng_stat_nfy_fct fn, void* tag);
    INT32 c_ginga_reg_resume_main_tv_cb(x_ginga_resume_main_tv_nfy_fct fn, void* tag);
    INT32 c_ginga_reg_audio_source_change_cb(qlx_fpp_Audio_PathSetup_FUNC fn);
    INT32 c_ginga_reg_video_source_change_cb(qlx_fpp_Video_PathSetup_FUNC fn);

    // Notification handlers, called by the callback stub on binder threads.
    void notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) override;
    void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) override;
    void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num, GINGA_APP_INFO_T* pt_app_list,
                                void* pv_tag) override;
    void ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) override;
    void ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) override;
    INT32 ginga_resume_main_tv_nfy_fct(void* pv_tag) override;
    fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) override;
    fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) override;

private:
    // A strong reference to the service for the whole of one call: binderDied() may clear
    // the field meanwhile.
    sp<IGingaServer> server();
    sp<IGingaServer> lookUpServer();

    std::mutex mLock;  // guards the fields below
    sp<IGingaServer> m_spGingaServer;
    x_ginga_svc_change_nfy_fct m_fp_svc_change_nfy = nullptr;
    x_ginga_app_list_nfy_fct m_fp_app_list_nfy = nullptr;
    x_ginga_app_stat_nfy_fct m_fp_app_stat_nfy = nullptr;
    x_ginga_eng_stat_nfy_fct m_fp_eng_stat_nfy = nullptr;
    x_ginga_resume_main_tv_nfy_fct m_fp_resume_main_tv_nfy = nullptr;
    qlx_fpp_Audio_PathSetup_FUNC m_fp_audio_source_change_nfy = nullptr;
    qlx_fpp_Video_PathSetup_FUNC m_fp_video_source_change_nfy = nullptr;
};

}  // namespace kavo_android
