/* Video-input unit: signal events, mode parameters and information, sync information. */
#ifndef PLAT_VIN_H
#define PLAT_VIN_H

#include <stdbool.h>
#include <stdint.h>
#include "fpp_types.h"
#include "plat_srcin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    EN_PLAT_VIN_EVENT_SIGNAL_DETECTED = 0,
    EN_PLAT_VIN_EVENT_SIGNAL_DETECT_TIMEOUT = 1,
    EN_PLAT_VIN_EVENT_SIGNAL_DETECT_MODECHANGE = 2,
    EN_PLAT_VIN_EVENT_SIGNAL_LOST = 3,
    EN_PLAT_VIN_EVENT_SIGNAL_OUT_OF_RANGE = 4,
    EN_PLAT_VIN_EVENT_MODE_CHANGED = 5,
    EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_SCALING_ONLY = 6,
    EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_PQ_ONLY = 7,
    EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_3DMODE = 8,
    EN_PLAT_VIN_EVENT_MODE_SCART_CONNECT_0 = 9,
    EN_PLAT_VIN_EVENT_MODE_SCART_UNPLUG_0 = 10,
    EN_PLAT_VIN_EVENT_UPDATE_SCALER = 11,
    EN_PLAT_VIN_EVENT_BUILD_MODEINFO_STAGE = 12,
    /* Events are plain 31-bit codes; later boards add values above the known ones. */
    EN_PLAT_VIN_EVENT_MAX = 0x7FFFFFFF
} EN_PLAT_VIN_EVENT;

/* Timing of the current mode as the driver programs it, with the board's defaults. */
typedef struct {
    uint16_t u16HStart;
    uint16_t u16HStartDefault;
    uint16_t u16VStart;
    uint16_t u16VStartDefault;
    uint16_t u16ADCClock;
    uint16_t u16ADCClockDefault;
    uint8_t u8ADCPhase;
    uint8_t u8ADCPhaseDefault;
} ST_PLAT_VIN_MODE_PARAM;

typedef struct {
    uint16_t u16Width;
    uint16_t u16Height;
    uint16_t u16FrameRate; /* frames per second x 100 */
    bool bInterlace;
} ST_PLAT_VIN_MODE_INFO;

typedef struct {
    uint16_t u16RGain, u16GGain, u16BGain;
    uint16_t u16ROffset, u16GOffset, u16BOffset;
} ST_PLAT_VIN_AUTO_COLOR_PARAM;

typedef struct {
    uint16_t u16HFreq; /* kHz x 10 */
    uint16_t u16VFreq; /* Hz x 10 */
    uint16_t u16HTotal;
    uint16_t u16VTotal;
    bool bHSyncPositive;
    bool bVSyncPositive;
} ST_PLAT_VIN_SYNC_INFO;

fpi_error PLAT_VIN_GetModeParam(unsigned char uWndID, ST_PLAT_VIN_MODE_PARAM* pParam);
fpi_error PLAT_VIN_GetModeInfo(unsigned char uWndID, ST_PLAT_VIN_MODE_INFO* pInfo);
/* bRemeasure: measure the sync again instead of returning the last measurement. */
fpi_error PLAT_VIN_GetSyncInfo(unsigned char uWndID, ST_PLAT_VIN_SYNC_INFO* pInfo, bool bRemeasure);
EN_PLAT_SRCIN_HAL PLAT_VIN_GetSourceType(unsigned char uWndID);

#ifdef __cplusplus
}
#endif

#endif
