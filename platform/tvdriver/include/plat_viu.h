/* Video-input unit control: input routing, event callback, mode, blue screen. */
#ifndef PLAT_VIU_H
#define PLAT_VIU_H

#include <stdbool.h>
#include "fpp_types.h"
#include "plat_srcin.h"
#include "plat_vin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called from the driver's own thread for every video-input event. */
typedef void (*PLAT_VIU_EventCallback)(unsigned char uWndID, EN_PLAT_VIN_EVENT enEvent);

fpi_error PLAT_VIU_RegisterCallback(PLAT_VIU_EventCallback pfCallback);
fpi_error PLAT_VIU_ChangeInput(unsigned char uWndID, EN_PLAT_SRCIN_HAL enSource);
fpi_error PLAT_VIU_SetMode(unsigned char uWndID, ST_PLAT_VIN_MODE_PARAM* pParam, ST_PLAT_VIN_MODE_INFO* pInfo);
fpi_error PLAT_VIU_EnableBlueScreen(unsigned char uWndID, bool bEnable);

#ifdef __cplusplus
}
#endif

#endif
