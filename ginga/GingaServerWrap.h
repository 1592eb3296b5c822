// Start-up of the Ginga service and the engine's notification entry points.
#pragma once

#include "GingaTypes.h"

#define GINGA_EXPORT __attribute__((visibility("default")))

extern "C" {

// Set by the platform's support check: this TV supports Ginga.
GINGA_EXPORT extern volatile bool gb_Server_SupportGinga;

// Creates the service object, registers the engine callbacks, publishes "GingaServer" and
// serves the binder thread pool; returns only if the pool loop ends.
GINGA_EXPORT void* GingaServer_Service_Main_Task(void* pParam);

// Engine notification entry points, registered with the engine at start-up.
GINGA_EXPORT void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag);
GINGA_EXPORT void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num,
                                         GINGA_APP_INFO_T* pt_app_list, void* pv_tag);
GINGA_EXPORT void ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag);
GINGA_EXPORT void ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag);
GINGA_EXPORT INT32 ginga_resume_main_tv_nfy_fct(void* pv_tag);
GINGA_EXPORT fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc);
GINGA_EXPORT fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc);
}
