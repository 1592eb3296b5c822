/* The Ginga engine's functions as the service calls them. Records, enumerations and
 * notification function types are those of GingaTypes.h. */
#pragma once

#include "GingaTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Engine results besides 0 (success). */
#define GINGAR_OK 0
#define GINGAR_INV_STATE (-2)  /* the call is not allowed in the engine's current state */
#define GINGAR_INV_ARG (-3)    /* a null, too long or out-of-range argument */
#define GINGAR_NOT_FOUND (-4)  /* no such application or property */
#define GINGAR_READ_ONLY (-5)  /* the property is constant for the native side */

INT32 c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code);
INT32 c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
GINGA_MW_STATE_T c_ginga_get_state(void);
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
INT32 c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2);
INT32 c_ginga_set_log_level(u32 module, u32 level);

INT32 c_ginga_reg_svc_change_cb(x_ginga_svc_change_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_eng_stat_nfy_cb(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_reg_app_list_cb(x_ginga_app_list_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_reg_app_stat_cb(x_ginga_app_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_reg_resume_main_tv_cb(x_ginga_resume_main_tv_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_reg_audio_source_change_cb(qlx_fpp_Audio_PathSetup_FUNC pf_nfy);
INT32 c_ginga_reg_video_source_change_cb(qlx_fpp_Video_PathSetup_FUNC pf_nfy);

#ifdef __cplusplus
}
#endif
