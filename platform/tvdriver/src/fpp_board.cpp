/*
 * Brings the board up in two steps: base init fills the shared record and starts the driver
 * thread, then external init binds the host's functions and fails if base init has not run.
 */
#include "fpp_board.h"

#include <cstdlib>

#include "board.h"

namespace {

// Number of demultiplexers of the simulated board: KAVO_TVDRIVER_DEMUX_COUNT (0 to 4),
// 2 when unset. 0 models a board whose demultiplexer failed to come up.
uint32_t demuxCountSetting() {
    const char* v = std::getenv("KAVO_TVDRIVER_DEMUX_COUNT");
    if (!v || !*v) return 2;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    // Text after the number or a count out of range gives the default: "3x" and "5" both yield 2.
    if (*end || n < 0 || n > static_cast<long>(tvdriver::kMaxDemux)) return 2;
    return static_cast<uint32_t>(n);
}

const ST_PLAT_VPU_SCALERparam kScalerAtPowerOn = {EN_PLAT_VPU_SCALING_MODE_16_9, 0, 0, 0, 0, 0, 0, 5000, 10000, 10000};

}  // namespace

extern "C" fpi_error fpp_board_base_init(ST_FPP_BOARD_DRIVER_PARAMETERS_T* pst_param) {
    if (!pst_param) return FPI_ERROR_PARAM;
    {
        std::lock_guard<std::mutex> lock(tvdriver::boardMutex());
        tvdriver::Board& b = tvdriver::board();
        // A repeated call succeeds but ignores its parameters and keeps the window state.
        if (b.initialised) return FPI_ERROR_SUCCESS;
        b.osType = pst_param->un8_os_type;
        b.area = pst_param->area;
        b.demuxCount = demuxCountSetting();
        for (tvdriver::Window& w : b.windows) {
            // Clearing comes first, as it resets the counters and manual overscan that the profile
            // leaves alone and would wipe the settings below.
            w = tvdriver::Window{};
            tvdriver::applySourceProfile(w, EN_PLAT_SRCIN_HAL_TV);
            w.scaler = kScalerAtPowerOn;
            w.blueScreen = true;  // no signal yet
        }
        b.initialised = true;
    }
    tvdriver::startDriverThread();
    return FPI_ERROR_SUCCESS;
}

extern "C" fpi_error fpp_board_external_init(void) {
    std::lock_guard<std::mutex> lock(tvdriver::boardMutex());
    tvdriver::Board& b = tvdriver::board();
    if (!b.initialised) return FPI_ERROR_NOT_INIT;
    tvdriver::bindHostCallbacks(b);
    b.externalInit = true;
    return FPI_ERROR_SUCCESS;
}
