/* Channel navigation (AICN_ queries, ACCN_ changes). */
#ifndef AICN_API_H
#define AICN_API_H

#include "AISRV_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the requests that change channel and the queries that read back the result. A caller
   fills one change record with a mode, input, group and target and passes it by pointer; stepping
   up or down takes no arguments, so it relies on the group left by an earlier change. */
typedef enum {
    AICN_UP = 0,
    AICN_DOWN = 1,
    AICN_MAJ_MIN = 2,
    AICN_SRC_ID = 3,
    AICN_FORCED_MAJ_MIN = 4,
    AICN_MAJ_MIN_DIGIT_ENTRY = 5,
    AICN_INVALID = -1
} AICN_change_mode_t;

typedef enum {
    AICN_NORMAL_CHANNEL_CHANGE = 0,
    AICN_EAS_INBAND = 1,
    AICN_EAS_OOB = 2,
    AICN_EAS_AUDIO = 3,
    AICN_DCCM_TEMPORARY = 4,
    AICN_DCCM_PERMANENT = 5
} AICN_change_type_t;

/* Input types: input N plays database N. */
typedef enum {
    AIIN_ANALOG_CABLE_INPUT = 0,
    AIIN_ANALOG_AIR_INPUT = 1,
    AIIN_ATSC_AIR_INPUT = 2,
    AIIN_CABLE_QAM_INPUT = 3
} AIIN_input_type_t;

/* Each value is a separate bit, so one U32 can hold several: locked and rated together give 4 | 8
   = 12. Test with a mask, not equality. */
typedef enum { AICN_PLAY_STATE = 2, AICN_LOCKED_STATE = 4, AICN_RATED_STATE = 8 } AICN_chan_state_t;

/* Keep the struct tag: AFW_api.h forward-declares it for AIFW_channel_change without including
   this header. */
typedef struct AICN_change_param_s {
    /* Signed, unlike the other selectors, because AICN_INVALID is -1. */
    S32 change_mode; /* AICN_change_mode_t */
    U32 input_no;    /* AIIN_input_type_t */
    U32 grp_no;      /* AISRV_fav_group_t: the group zapping stays in afterwards */
    UI16 major_num;
    UI16 minor_num;
    U32 change_type; /* AICN_change_type_t */
    AISRV_service_id_t srv_id;
} AICN_change_param_t;

typedef enum { AICN_LANG_CODE_ENG = 0, AICN_LANG_CODE_FRE = 1, AICN_LANG_CODE_SPA = 2 } AICN_aud_lang_code_t;

AFW_errors_t AICN_get_current(AISRV_service_info_t* service);
AFW_errors_t AICN_set_pref_aud_lang(U32 code);
AFW_errors_t AICN_get_pref_aud_lang(U32* code);
/* Returns the value directly, so unlike the queries above it has no separate error result. */
U32 AICN_get_curr_input_source(void);
U32 AICN_get_chan_state(void);

AFW_errors_t ACCN_channel_change(AICN_change_param_t* param);
AFW_errors_t ACCN_chan_up(void);
AFW_errors_t ACCN_chan_down(void);

#ifdef __cplusplus
}
#endif
#endif
