/* The Ginga engine's functions as the service calls them, with the records, enumerations and
 * notification function types they take. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "plat_srcin.h"

typedef int32_t INT32;
typedef uint32_t UINT32;
typedef uint16_t UINT16;
typedef uint8_t UINT8;
typedef char CHAR;
typedef uint8_t BOOL; /* one byte inside records */
/* Signed, so a length below zero can arrive: c_ginga_add_property refuses negative lengths and
   c_ginga_get_property also refuses 0. */
typedef int32_t SIZE_T;
typedef uint32_t u32;
typedef int32_t fpi_error;
typedef void VOID;

/* Enumerations are 32-bit words; in C++ they take a fixed underlying type so that any
 * received word is a valid value. */
#ifdef __cplusplus
#define GINGA_ENUM_BASE : int32_t
#else
#define GINGA_ENUM_BASE
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* ---- records and enumerations carried by the notifications ---- */

typedef struct _GINGA_NW_SVC_SELECT_T {
    /* c_ginga_send_network_event_ex puts its ui2_ts_id here and its ui2_svc_id in the next field. */
    UINT16 ui2_svl_id;
    UINT16 ui2_svl_rec_id;
} GINGA_NW_SVC_SELECT_T;

/* Two values have two names each: 1 is LOADED and UNINITIALIZED, 2 is INITIALIZED and VISIBLE. A
   receiver cannot tell the names of a pair apart, and a switch cannot have a case for both. */
typedef enum GINGA_ENUM_BASE {
    GINGA_MW_STATE_UNLOADED = 0,
    GINGA_MW_STATE_LOADED = 1,
    GINGA_MW_STATE_UNINITIALIZED = 1,
    GINGA_MW_STATE_INITIALIZED = 2,
    GINGA_MW_STATE_VISIBLE = 2,
    GINGA_MW_STATE_HIDDEN = 3,
} GINGA_MW_STATE_T;

typedef enum GINGA_ENUM_BASE {
    GINGA_APP_LIST_NOT_READY = 0,
    GINGA_APP_LIST_READY = 1,
} GINGA_APP_LIST_STATE_T;

/* Stopping an application announces DESTROYED but stores READY in the engine, so that the
   application can be started again. */
typedef enum GINGA_ENUM_BASE {
    GINGA_APP_UNINIT = 1,
    GINGA_APP_READY = 2,
    GINGA_APP_STARTED = 3,
    GINGA_APP_DESTROYED = 4,
} GINGA_APP_STATE_T;

typedef enum GINGA_ENUM_BASE {
    GINGA_APP_CC_UNKNOWN = 0,
    /* The value autoStartApps looks for when it chooses what to start. */
    GINGA_APP_CC_AUTOSTART = 1,
    GINGA_APP_CC_PRESENT = 2,
    GINGA_APP_CC_DESTROY = 3,
    GINGA_APP_CC_KILL = 4,
    GINGA_APP_CC_REMOTE = 5,
    GINGA_APP_CC_UNBOUND = 6,
} GINGA_APP_CTRL_CODE_T;

/* With 32-bit enumerations the fields need no inner padding: the two CHAR arrays end at 274,
   w2s_name ends at 788, e_ctrl_code at 792 and the flags at 794, rounded up to 796 bytes. Changing
   an array length moves everything behind it. */
typedef struct _GINGA_APP_INFO_T {
    /* Room for 16 characters and the terminator. The terminator is required, because the engine
       finds applications with strcmp on this field. */
    CHAR s_id[17];
    CHAR s_name[257];
    UINT16 w2s_name[257];
    GINGA_APP_CTRL_CODE_T e_ctrl_code;
    BOOL b_svc_bounded;
    BOOL b_user_visible;
} GINGA_APP_INFO_T;

/* Length of the array notifyAppList builds on its stack, and so also the limit for the engine's
   application list. */
#define GINGA_APP_LIST_MAX 10

/* In these types pv_tag is the pointer given at registration, handed back untouched. Records and
   strings passed by pointer belong to the engine and last only for the call, so a receiver copies
   what it wants to keep. */
typedef VOID (*x_ginga_svc_change_nfy_fct)(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, VOID* pv_tag);
/* Only the first ui4_app_num entries are filled; with NOT_READY the number is 0. */
typedef VOID (*x_ginga_app_list_nfy_fct)(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num,
                                         GINGA_APP_INFO_T* pt_app_list, VOID* pv_tag);
typedef VOID (*x_ginga_app_stat_nfy_fct)(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, VOID* pv_tag);
/* Serves both the registered status callback and the one given with a single life-cycle request. */
typedef VOID (*x_ginga_eng_stat_nfy_fct)(BOOL b_ok, GINGA_MW_STATE_T e_cond, VOID* pv_tag);
typedef INT32 (*x_ginga_resume_main_tv_nfy_fct)(VOID* pv_tag);
/* The two path setup types have no tag, so a receiver has to find its own state by other means. */
typedef fpi_error (*qlx_fpp_Audio_PathSetup_FUNC)(EN_PLAT_SRCIN_HAL enSrc);
typedef fpi_error (*qlx_fpp_Video_PathSetup_FUNC)(EN_PLAT_SRCIN_HAL enSrc);

/* ---- enumerations used by the requests ---- */

typedef enum GINGA_ENUM_BASE {
    /* The codes run from 1 to 9 without a gap, and networkEvent checks only the two ends. A code
       added after the last one also needs that check changed. */
    GINGA_NW_EVT_TS_SELECTED = 1,
    GINGA_NW_EVT_TS_UNSELECTED = 2,
    GINGA_NW_EVT_TS_SELECTION_ERROR = 3,
    GINGA_NW_EVT_TS_LIST_CHANGED = 4,
    GINGA_NW_EVT_SERVICE_SELECTED = 5,
    GINGA_NW_EVT_SERVICE_UNSELECTED = 6,
    GINGA_NW_EVT_SERVICE_COMPONENT_SELECTED = 7,
    GINGA_NW_EVT_SERVICE_COMPONENT_UNSELECTED = 8,
    GINGA_NW_EVT_SCANNING_STATUS = 9,
} GINGA_EVENT_CODE_T;

typedef enum GINGA_ENUM_BASE {
    /* Lowest accepted key; c_ginga_send_key_event takes the range from here to GINGA_KEY_SCAN, -2
       to 39. */
    GINGA_KEY_ANY = -2,
    GINGA_KEY_UNKNOWN = -1,
    GINGA_KEY_0 = 0,
    /* Counts up from GINGA_KEY_0, so each digit key has the value of its digit. */
    GINGA_KEY_1,
    GINGA_KEY_2,
    GINGA_KEY_3,
    GINGA_KEY_4,
    GINGA_KEY_5,
    GINGA_KEY_6,
    GINGA_KEY_7,
    GINGA_KEY_8,
    GINGA_KEY_9,
    GINGA_KEY_DOWN = 10,
    GINGA_KEY_LEFT = 11,
    GINGA_KEY_RIGHT = 12,
    GINGA_KEY_UP = 13,
    GINGA_KEY_ENTER = 14,
    GINGA_KEY_BACK = 15,
    GINGA_KEY_EXIT = 16,
    GINGA_KEY_RED = 17,
    GINGA_KEY_GREEN = 18,
    GINGA_KEY_YELLOW = 19,
    GINGA_KEY_BLUE = 20,
    GINGA_KEY_ASTERISK = 21,
    GINGA_KEY_SHARP = 22,
    GINGA_KEY_MENU = 23,
    GINGA_KEY_INFO = 24,
    GINGA_KEY_GUIDE = 25,
    GINGA_KEY_VOL_DOWN = 26,
    GINGA_KEY_VOL_UP = 27,
    GINGA_KEY_CH_DOWN = 28,
    GINGA_KEY_CH_UP = 29,
    GINGA_KEY_REWIND = 30,
    GINGA_KEY_STOP = 31,
    GINGA_KEY_EJECT = 32,
    GINGA_KEY_PLAY = 33,
    GINGA_KEY_RECORD = 34,
    GINGA_KEY_PAUSE = 35,
    GINGA_KEY_POWER = 36,
    GINGA_KEY_SC = 37,
    /* Not the highest value: GINGA_KEY_SCAN follows with 39 and is the one the range check uses. */
    GINGA_KEY_LAST_INDEX = 38,
    GINGA_KEY_SCAN = 39,
} GINGA_KEY_CODE_T;

typedef enum GINGA_ENUM_BASE {
    GINGA_CNRY_BRZ = 0,
    GINGA_CNRY_AGR = 1,
} GINGA_COUNTRY_CODE_T;

/* The key's notify condition, passed by value; travels as its one int32. */
typedef struct {
    INT32 i;
} IOM_NFY_COND_T;

#ifdef __cplusplus
extern "C" {
#endif

/* Engine results besides 0 (success). */
#define GINGAR_OK 0
#define GINGAR_INV_STATE (-2) /* the call is not allowed in the engine's current state */
#define GINGAR_INV_ARG (-3)   /* a null, too long or out-of-range argument */
#define GINGAR_NOT_FOUND (-4) /* no such application or property */
#define GINGAR_READ_ONLY (-5) /* the property is constant for the native side */

INT32 c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code);
/* The six life-cycle calls return at once with whether the step was allowed. Only after success is
   pf_nfy called, later and on the engine's notification thread, with the new state; it may be
   null. */
INT32 c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
INT32 c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, VOID* pv_tag);
GINGA_MW_STATE_T c_ginga_get_state(void);
/* *ppt_app_list must already point to an array with room for the whole list; the engine fills it
   and allocates nothing. */
INT32 c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list);
INT32 c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync);
INT32 c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync);
INT32 c_ginga_set_app_auto_start(BOOL b_enable);
INT32 c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond);
INT32 c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id, UINT16 ui2_rc_key_id,
                                    UINT16 ui2_svc_id, UINT32 ui4_comp_tag);
INT32 c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len, BOOL b_const_4_engine,
                           BOOL b_const_4_native);
/* Success does not mean the whole value fitted: *pui4_remain tells how many characters were left
   out. */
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
