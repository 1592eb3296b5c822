/* TV platform layers the Ginga service brings up at start-up, and the video window call.
 * Settings (environment):
 *   KAVO_GINGA_SUPPORT=0     the support check answers "this TV has no Ginga" (default: supported)
 *   KAVO_TVPLAT_FAIL=list    comma-separated layers whose initialisation fails: tspu, sflt
 *   KAVO_TVPLAT_TRACE=file   every call is appended to file, one line each */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { EN_PLAT_TSPU_SUCCESS = 0, EN_PLAT_TSPU_FAIL = 1 } EN_PLAT_TSPU_ERROR;
typedef enum { EN_MID_SFLT_SUCCESS = 0, EN_MID_SFLT_FAIL = 1 } EN_MID_SFLT_ERROR;

/* Defined by the host program; the support check sets it. Weak, so that programs that
 * only use the video window call need not define it. */
extern volatile bool gb_Server_SupportGinga __attribute__((weak));

void Init_Server_Check_GingaSupport(void);
void DeInit_Server_Check_GingaSupport(void);
void Init_Ndal_Source(void);
void DeInit_Ndal_Source(void);
void Init_Ndal_EX_Source(void);
void DeInit_Ndal_EX_Source(void);
void Init_Plat_OS(void);
void DeInit_Plat_OS(void);
void Init_Plat_TSPU(void);
void DeInit_Plat_TSPU(void);
EN_PLAT_TSPU_ERROR PLAT_TSPU_Initialize(uint32_t u32Path, uint8_t u8Count, bool bSecure, bool bPvr);
EN_MID_SFLT_ERROR MID_SFLT_Initialize(void);

/* Sets the video scaling window; all zero restores the full screen. Returns 0. */
int tos_zoom_set_scale_window(int x, int y, int width, int height, int layer);

#ifdef __cplusplus
}
#endif
