/*
 * Reads and writes the picture settings in the window record, each call finding its window under
 * the board lock.
 */
#include "plat_vpu.h"

#include "board.h"

using tvdriver::Window;
using tvdriver::withWindow;

extern "C" fpi_error PLAT_VPU_GetOverScanInfo(unsigned char uWndID, uint16_t* pu16H, uint16_t* pu16V) {
    if (!pu16H || !pu16V) return FPI_ERROR_PARAM;
    return withWindow(uWndID, [&](Window& w) {
        *pu16H = w.overscanInfoH;
        *pu16V = w.overscanInfoV;
    });
}

extern "C" fpi_error PLAT_VPU_ChgOverScanManual(unsigned char uWndID, uint16_t u16H, uint16_t u16V) {
    // The recommended overscan that GetOverScanInfo returns stays unchanged.
    return withWindow(uWndID, [&](Window& w) {
        w.overscanH = u16H;
        w.overscanV = u16V;
    });
}

// The address points into the static board record, so changes made through it show in the window
// state without a further call.
extern "C" ST_PLAT_VPU_SCALERparam* PLAT_VPU_GetSCALERparam(unsigned char uWndID) {
    ST_PLAT_VPU_SCALERparam* record = nullptr;
    withWindow(uWndID, [&](Window& w) { record = &w.scaler; });
    return record;
}

extern "C" fpi_error PLAT_VPU_TuneVEPHStartPos(unsigned char uWndID, int16_t s16Offset) {
    // The offset replaces the old one: 5 followed by 3 leaves 3.
    return withWindow(uWndID, [&](Window& w) { w.vepHStart = s16Offset; });
}

extern "C" fpi_error PLAT_VPU_TuneVEPVStartPos(unsigned char uWndID, int16_t s16Offset) {
    return withWindow(uWndID, [&](Window& w) { w.vepVStart = s16Offset; });
}
