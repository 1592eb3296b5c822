// The Ginga engine's records and enumerations as they travel between the service and its
// client: raw 32-bit little-endian memory images. The types themselves are the engine's.
#pragma once

#include <cstddef>

#include "c_ginga.h"

// Status values of the Ginga service besides 0 and the engine's own results.
#define GINGA_IPC_ERR_NO_CALLBACK (-11)  // no client callback for resume-main-TV
#define GINGA_IPC_ERR_REMOTE (-12)       // the transaction failed or no server is connected

// An application list travels as its whole array.
#define GINGA_APP_LIST_BYTES (GINGA_APP_LIST_MAX * sizeof(GINGA_APP_INFO_T))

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
