#include "plat_vin.h"

#include "board.h"

using tvdriver::Window;
using tvdriver::withWindow;

extern "C" fpi_error PLAT_VIN_GetModeParam(unsigned char uWndID, ST_PLAT_VIN_MODE_PARAM* pParam) {
    if (!pParam) return FPI_ERROR_PARAM;
    return withWindow(uWndID, [&](Window& w) { *pParam = w.mode; });
}

extern "C" fpi_error PLAT_VIN_GetModeInfo(unsigned char uWndID, ST_PLAT_VIN_MODE_INFO* pInfo) {
    if (!pInfo) return FPI_ERROR_PARAM;
    return withWindow(uWndID, [&](Window& w) { *pInfo = w.info; });
}

extern "C" fpi_error PLAT_VIN_GetSyncInfo(unsigned char uWndID, ST_PLAT_VIN_SYNC_INFO* pInfo, bool bRemeasure) {
    if (!pInfo) return FPI_ERROR_PARAM;
    return withWindow(uWndID, [&](Window& w) {
        // A stable signal measures the same every time; count the reads so a test can see them.
        (void)bRemeasure;
        ++w.syncReads;
        *pInfo = w.sync;
    });
}

extern "C" EN_PLAT_SRCIN_HAL PLAT_VIN_GetSourceType(unsigned char uWndID) {
    EN_PLAT_SRCIN_HAL source = EN_PLAT_SRCIN_HAL_TOTAL;  // no such window
    withWindow(uWndID, [&](Window& w) { source = w.source; });
    return source;
}
