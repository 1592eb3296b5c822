/* Application framework (AIFW_): start, events, zapping, service modification. */
#ifndef AFW_API_H
#define AFW_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    EPG_UPDATE_EVENT = 0,
    EPG_COMPLETE_EVENT = 1,
    EVENT_TRANSITION_EVENT = 2,
    SERVICE_DELETED_EVENT = 3,
    SERVICE_UPDATE_EVENT = 4,
    SERVICE_UPDATE_TIMER = 5,
    RRT_UPDATE_EVENT = 6,
    RRT_DWNLD_UPDATE_EVENT = 7,
    TUNER_LOCKED_EVENT = 8,
    TUNER_UNLOCKED_EVENT = 9,
    TUNER_LOCKING_PROGRESS_EVENT = 10,
    PARENTAL_UPDATE_EVENT = 11,
    PARENTAL_BLOCKED_EVENT = 12,
    PARENTAL_UNBLOCKED_EVENT = 13,
    CURRENT_CHANNEL_LOCKED = 14,
    CURRENT_CHANNEL_UNLOCKED = 15,
    CURRENT_CHANNEL_PLAY_SUCCESS = 16,
    CURRENT_CHANNEL_PLAY_FAILURE = 17,
    CURRENT_CHANNEL_DELETED_EVENT = 18,
    SLEEP_TIMER_EVENT = 19,
    SCHEDULER_EVENT = 20,
    SCHEDULER_MSG = 21,
    EAS_START_BLOCKING = 28,
    EAS_START_NON_BLOCKING = 29,
    EAS_STOP_EVENT = 30,
    ETT_UPDATE_EVENT = 43,
    INVALID_EVENT = 70
} AFW_event_t;

/* Framework callback: called on the middleware's event thread. */
typedef void (*frmwrk_app_cb_t)(AFW_event_t event, void *param);

/* Custom parameters of the service layer's start-up data. */
typedef enum {
    EN_CUS_PARA_BLOCK_PLAY_AFTER_SCAN = 0,
    EN_CUS_PARA_TUNER_LOCK_WAIT_MS = 1,
    EN_CUS_PARA_TUNER_CABLE_VSB_WAIT_MS = 2,
    EN_CUS_PARA_DBB_WAIT_MS = 3,
    EN_CUS_PARA_CUS_FLOW = 4
} EN_CUS_PARA_T;

struct AISRV_service_info_s;
struct AICN_change_param_s;

AFW_errors_t AIFW_init(U32 mode);
AFW_errors_t AIFW_exit(void);
/* 0 when registered; one callback at a time, a new one replaces the old. */
AFW_errors_t AIFW_register_frmwrk_app_cb(frmwrk_app_cb_t cb);
AFW_errors_t ACFW_QLX_set_custom_para(U32 id, U32 value);

/* Zapping: 0, AFW_FAILURE or a channel code (AFW_CHANNEL_ bits). */
AFW_errors_t AIFW_chan_up(void);
AFW_errors_t AIFW_chan_down(void);
AFW_errors_t AIFW_channel_change(struct AICN_change_param_s *param);
AFW_errors_t AIFW_recall(void);

AFW_errors_t AIFW_handle_tuner_mode_change(U8 input);
AFW_errors_t AIFW_modify_service(U32 request, struct AISRV_service_info_s *service);
AFW_errors_t AIFW_powerTransition_request(U32 standby); /* 1 standby, 0 on */
AFW_errors_t AIFW_master_reset(void);

#ifdef __cplusplus
}
#endif
#endif
