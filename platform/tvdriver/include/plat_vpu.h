/* Video processing unit: overscan, scaler and picture position. */
#ifndef PLAT_VPU_H
#define PLAT_VPU_H

#include <stdint.h>
#include "fpp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    EN_PLAT_VPU_SCALING_MODE_FILL_ALL = 0,
    EN_PLAT_VPU_SCALING_MODE_4_3 = 1,
    EN_PLAT_VPU_SCALING_MODE_16_9 = 2,
    EN_PLAT_VPU_SCALING_MODE_ZOOM1 = 3,
    EN_PLAT_VPU_SCALING_MODE_ZOOM2 = 4,
    EN_PLAT_VPU_SCALING_MODE_NUM
} EN_PLAT_VPU_SCALING_MODE;

/* Scaler settings of one window; bar percentages and ratios in 1/100 %. The driver
 * hands out its own record and the caller changes it in place. */
typedef struct {
    EN_PLAT_VPU_SCALING_MODE enScalingMode;
    uint16_t u16Zoom1TopBarPercent;
    uint16_t u16Zoom1BottomBarPercent;
    uint16_t u16Zoom2TopBarPercent;
    uint16_t u16Zoom2BottomBarPercent;
    uint16_t u16SubtitleTopBarPercent;
    uint16_t u16SubtitleBottomBarPercent;
    uint16_t u16PositionXratio;
    uint16_t u16Br2ratio;
    uint16_t u16Br3ratio;
} ST_PLAT_VPU_SCALERparam;

fpi_error PLAT_VPU_GetOverScanInfo(unsigned char uWndID, uint16_t* pu16H, uint16_t* pu16V);
fpi_error PLAT_VPU_ChgOverScanManual(unsigned char uWndID, uint16_t u16H, uint16_t u16V);
/* NULL for a window the board does not have. */
ST_PLAT_VPU_SCALERparam* PLAT_VPU_GetSCALERparam(unsigned char uWndID);
fpi_error PLAT_VPU_TuneVEPHStartPos(unsigned char uWndID, int16_t s16Offset);
fpi_error PLAT_VPU_TuneVEPVStartPos(unsigned char uWndID, int16_t s16Offset);

#ifdef __cplusplus
}
#endif

#endif
