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
typedef void (*frmwrk_app_cb_t)(AFW_event_t event, void* param);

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
AFW_errors_t AIFW_channel_change(struct AICN_change_param_s* param);
AFW_errors_t AIFW_recall(void);

AFW_errors_t AIFW_handle_tuner_mode_change(U8 input);
AFW_errors_t AIFW_modify_service(U32 request, struct AISRV_service_info_s* service);
AFW_errors_t AIFW_powerTransition_request(U32 standby); /* 1 standby, 0 on */
/* Audio track of the service on air: digital services carry three (English, French,
 * Spanish), analogue ones one. */
AFW_errors_t AIFW_change_audio(U8 index);
AFW_errors_t AIFW_master_reset(void);

/* Emergency alert injection (EAS). */
typedef enum {
    EAS_NO_ACTION = 1,
    EAS_CHANNEL_CHANGE = 2,
    EAS_TEXT_CHANGE = 3,
    EAS_AUDIO_CHANGE = 4,
    EAS_TEXT_DISPLAY = 5,
    EAS_RETURN_TO_ORIGINAL_CHANNEL = 6,
    EAS_RETURN_TO_ORIGINAL_AUDIO = 7,
    EAS_CANCEL_TEXT_DISPLAY = 8
} EEASEventType_t;

typedef struct {
    UI16 usNumber1; /* major */
    UI16 usNumber2; /* minor */
    BOOL bInband;
} SEAChannelInfo_t;

typedef struct {
    UI8* pucPtr;
    UI16 usLength;
    UI8 ucEncoding;
} SString_t;

typedef struct {
    SEAChannelInfo_t stOriginalChannelInfo;
    SEAChannelInfo_t stDetailsChannelInfo;
    SString_t stActivationText;
    SString_t stAlertText;
    UI32 uiEventID;
    UI32 uiStartTime;
    UI16 usAlertDuration;
    UI8 ucAlertPriority;
    UI8 ucAlertDisplayDuration;
} SEASEventInfo_t;

/* Alert priorities from this one on block the viewer (EAS_START_BLOCKING); lower ones
 * only show their text (EAS_START_NON_BLOCKING). */
#define EAS_BLOCKING_PRIORITY 8

/* EAS_CHANNEL_CHANGE tunes the details channel of the current input and announces the
 * alert with its text as a multiple_lang_t parameter; EAS_RETURN_TO_ORIGINAL_CHANNEL tunes
 * back and sends EAS_STOP_EVENT. Other types only announce or stop the text. */
AFW_errors_t FW_eas_callback(EEASEventType_t type, U32 reserved, SEASEventInfo_t* info);

#ifdef __cplusplus
}
#endif
#endif
