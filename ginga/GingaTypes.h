// Records, enumerations and notification function types of the Ginga engine, as they
// travel between the service and its client: raw 32-bit little-endian memory images.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t INT32;
typedef uint32_t UINT32;
typedef uint16_t UINT16;
typedef uint8_t UINT8;
typedef char CHAR;
typedef uint8_t BOOL;  // one byte inside records
typedef int32_t SIZE_T;
typedef uint32_t u32;
typedef int32_t fpi_error;
typedef void VOID;

// Enumerations are 32-bit words on the wire; in C++ they take a fixed underlying type so
// that any received word is a valid value.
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

// Status values of the Ginga service besides 0 and the engine's own results.
#define GINGA_IPC_ERR_NO_CALLBACK (-11)  // no client callback for resume-main-TV
#define GINGA_IPC_ERR_REMOTE (-12)       // the transaction failed or no server is connected

// ---- records and enumerations carried by the notifications ----

typedef struct _GINGA_NW_SVC_SELECT_T {
    UINT16 ui2_svl_id;
    UINT16 ui2_svl_rec_id;
} GINGA_NW_SVC_SELECT_T;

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

typedef enum GINGA_ENUM_BASE {
    GINGA_APP_UNINIT = 1,
    GINGA_APP_READY = 2,
    GINGA_APP_STARTED = 3,
    GINGA_APP_DESTROYED = 4,
} GINGA_APP_STATE_T;

typedef enum GINGA_ENUM_BASE {
    GINGA_APP_CC_UNKNOWN = 0,
    GINGA_APP_CC_AUTOSTART = 1,
    GINGA_APP_CC_PRESENT = 2,
    GINGA_APP_CC_DESTROY = 3,
    GINGA_APP_CC_KILL = 4,
    GINGA_APP_CC_REMOTE = 5,
    GINGA_APP_CC_UNBOUND = 6,
} GINGA_APP_CTRL_CODE_T;

typedef struct _GINGA_APP_INFO_T {
    CHAR s_id[17];
    CHAR s_name[257];
    UINT16 w2s_name[257];
    GINGA_APP_CTRL_CODE_T e_ctrl_code;
    BOOL b_svc_bounded;
    BOOL b_user_visible;
} GINGA_APP_INFO_T;

#define GINGA_APP_LIST_MAX 10
#define GINGA_APP_LIST_BYTES (GINGA_APP_LIST_MAX * sizeof(GINGA_APP_INFO_T))

typedef enum _EN_PLAT_SRCIN_HAL GINGA_ENUM_BASE {
    EN_PLAT_SRCIN_HAL_TV = 0,
    EN_PLAT_SRCIN_HAL_DTV = 1,
    EN_PLAT_SRCIN_HAL_MEDIA = 2,
    EN_PLAT_SRCIN_HAL_INTERNET = 3,
    EN_PLAT_SRCIN_HAL_CVBS1 = 4,
    EN_PLAT_SRCIN_HAL_CVBS2 = 5,
    EN_PLAT_SRCIN_HAL_CVBS3 = 6,
    EN_PLAT_SRCIN_HAL_CVBS4 = 7,
    EN_PLAT_SRCIN_HAL_SVIDEO1 = 8,
    EN_PLAT_SRCIN_HAL_SVIDEO2 = 9,
    EN_PLAT_SRCIN_HAL_YPBPR1 = 10,
    EN_PLAT_SRCIN_HAL_YPBPR2 = 11,
    EN_PLAT_SRCIN_HAL_YPBPR3 = 12,
    EN_PLAT_SRCIN_HAL_YPBPR4 = 13,
    EN_PLAT_SRCIN_HAL_HDMI1 = 14,
    EN_PLAT_SRCIN_HAL_HDMI2 = 15,
    EN_PLAT_SRCIN_HAL_HDMI3 = 16,
    EN_PLAT_SRCIN_HAL_HDMI4 = 17,
    EN_PLAT_SRCIN_HAL_HDMI5 = 18,
    EN_PLAT_SRCIN_HAL_VGA = 19,
    EN_PLAT_SRCIN_HAL_SCART1 = 20,
    EN_PLAT_SRCIN_HAL_SCART2 = 21,
    EN_PLAT_SRCIN_HAL_TP = 22,
    EN_PLAT_SRCIN_HAL_DP = 23,
    EN_PLAT_SRCIN_HAL_FB = 24,
    EN_PLAT_SRCIN_HAL_TOTAL = 25,
} EN_PLAT_SRCIN_HAL;

typedef VOID (*x_ginga_svc_change_nfy_fct)(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, VOID* pv_tag);
typedef VOID (*x_ginga_app_list_nfy_fct)(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num,
                                         GINGA_APP_INFO_T* pt_app_list, VOID* pv_tag);
typedef VOID (*x_ginga_app_stat_nfy_fct)(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, VOID* pv_tag);
typedef VOID (*x_ginga_eng_stat_nfy_fct)(BOOL b_ok, GINGA_MW_STATE_T e_cond, VOID* pv_tag);
typedef INT32 (*x_ginga_resume_main_tv_nfy_fct)(VOID* pv_tag);
typedef fpi_error (*qlx_fpp_Audio_PathSetup_FUNC)(EN_PLAT_SRCIN_HAL enSrc);
typedef fpi_error (*qlx_fpp_Video_PathSetup_FUNC)(EN_PLAT_SRCIN_HAL enSrc);

// ---- enumerations used by the requests ----

typedef enum GINGA_ENUM_BASE {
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
    GINGA_KEY_ANY = -2,
    GINGA_KEY_UNKNOWN = -1,
    GINGA_KEY_0 = 0, GINGA_KEY_1, GINGA_KEY_2, GINGA_KEY_3, GINGA_KEY_4,
    GINGA_KEY_5, GINGA_KEY_6, GINGA_KEY_7, GINGA_KEY_8, GINGA_KEY_9,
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
    GINGA_KEY_LAST_INDEX = 38,
    GINGA_KEY_SCAN = 39,
} GINGA_KEY_CODE_T;

typedef enum GINGA_ENUM_BASE {
    GINGA_CNRY_BRZ = 0,
    GINGA_CNRY_AGR = 1,
} GINGA_COUNTRY_CODE_T;

// The key's notify condition, passed by value; travels as its one int32.
typedef struct {
    INT32 i;
} IOM_NFY_COND_T;

// The wire form relies on these images.
static_assert(sizeof(GINGA_NW_SVC_SELECT_T) == 4, "GINGA_NW_SVC_SELECT_T is 4 bytes");
static_assert(offsetof(GINGA_NW_SVC_SELECT_T, ui2_svl_rec_id) == 2, "svc select layout");
static_assert(sizeof(GINGA_APP_INFO_T) == 796, "GINGA_APP_INFO_T is 796 bytes");
static_assert(offsetof(GINGA_APP_INFO_T, s_id) == 0, "s_id at 0");
static_assert(offsetof(GINGA_APP_INFO_T, s_name) == 17, "s_name at 17");
static_assert(offsetof(GINGA_APP_INFO_T, w2s_name) == 274, "w2s_name at 274");
static_assert(offsetof(GINGA_APP_INFO_T, e_ctrl_code) == 788, "e_ctrl_code at 788");
static_assert(offsetof(GINGA_APP_INFO_T, b_svc_bounded) == 792, "b_svc_bounded at 792");
static_assert(offsetof(GINGA_APP_INFO_T, b_user_visible) == 793, "b_user_visible at 793");
static_assert(GINGA_APP_LIST_BYTES == 7960, "an app list is 7960 bytes");
static_assert(sizeof(GINGA_MW_STATE_T) == 4 && sizeof(EN_PLAT_SRCIN_HAL) == 4, "enums are 4 bytes");
