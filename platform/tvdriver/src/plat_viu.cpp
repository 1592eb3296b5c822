/*
 * Changes a window's input state under the board lock and holds the callback that the driver
 * thread uses to report events.
 */
#include "plat_viu.h"

#include "board.h"

using tvdriver::Window;
using tvdriver::withWindow;

extern "C" fpi_error PLAT_VIU_RegisterCallback(PLAT_VIU_EventCallback pfCallback) {
    std::lock_guard<std::mutex> lock(tvdriver::boardMutex());
    // Replaces the previous callback; null leaves none registered. This works before board init
    // too.
    tvdriver::board().callback = pfCallback;
    return FPI_ERROR_SUCCESS;
}

extern "C" fpi_error PLAT_VIU_ChangeInput(unsigned char uWndID, EN_PLAT_SRCIN_HAL enSource) {
    if (enSource < 0 || enSource >= EN_PLAT_SRCIN_HAL_TOTAL) return FPI_ERROR_PARAM;
    // The lock is released when withWindow returns, so the event is queued outside it and only for
    // a window that was really switched.
    fpi_error rc = withWindow(uWndID, [&](Window& w) {
        tvdriver::applySourceProfile(w, enSource);
        w.blueScreen = true;  // until the new signal is shown
    });
    // The front end locks onto the new source and reports it from the driver thread.
    if (rc == FPI_ERROR_SUCCESS) tvdriver::queueEvent(uWndID, EN_PLAT_VIN_EVENT_SIGNAL_DETECTED);
    return rc;
}

extern "C" fpi_error PLAT_VIU_SetMode(unsigned char uWndID, ST_PLAT_VIN_MODE_PARAM* pParam,
                                      ST_PLAT_VIN_MODE_INFO* pInfo) {
    if (!pParam || !pInfo) return FPI_ERROR_PARAM;
    return withWindow(uWndID, [&](Window& w) {
        // Both records are copied, so the caller keeps its own.
        w.mode = *pParam;
        w.info = *pInfo;
        ++w.setModeCount;
    });
}

extern "C" fpi_error PLAT_VIU_EnableBlueScreen(unsigned char uWndID, bool bEnable) {
    return withWindow(uWndID, [&](Window& w) { w.blueScreen = bEnable; });
}
