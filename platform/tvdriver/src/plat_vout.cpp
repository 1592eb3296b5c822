/*
 * Stores the noise-reduction flag in the window record under the board lock.
 */
#include "plat_vout.h"

#include "board.h"

extern "C" fpi_error PLAT_VOUT_SetNRFlag(unsigned char uWndID, bool bEnable) {
    return tvdriver::withWindow(uWndID, [&](tvdriver::Window& w) { w.noiseReduction = bEnable; });
}
