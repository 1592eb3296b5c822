// State of the simulated board: one record under one lock, shared by every driver call,
// the driver thread and the control channel.
#pragma once

#include <cstdint>
#include <mutex>

#include "fpp_demux.h"
#include "plat_srcin.h"
#include "plat_vin.h"
#include "plat_viu.h"
#include "plat_vpu.h"

namespace tvdriver {

constexpr unsigned kWindowCount = 2;  // main and sub window
constexpr unsigned kMaxDemux = 4;

struct Window {
    EN_PLAT_SRCIN_HAL source;
    ST_PLAT_VIN_MODE_PARAM mode;
    ST_PLAT_VIN_MODE_INFO info;
    ST_PLAT_VIN_SYNC_INFO sync;
    bool noiseReduction;
    uint16_t overscanInfoH, overscanInfoV;  // what the board recommends for the source
    uint16_t overscanH, overscanV;          // what was applied by hand
    ST_PLAT_VPU_SCALERparam scaler;         // handed out by PLAT_VPU_GetSCALERparam
    bool blueScreen;
    int16_t vepHStart, vepVStart;
    uint32_t setModeCount;
    uint32_t syncReads;
    uint32_t eventsRaised;
};

struct Board {
    bool initialised;
    bool externalInit;
    uint8_t osType;
    uint32_t area;
    uint32_t demuxCount;
    EN_FPP_DEMUX_SOURCE_TYPE_T demuxSource[kMaxDemux];
    EN_FPP_DTV_TS_PATH_T demuxPath[kMaxDemux];
    unsigned hostAudioCallbacks;  // audio-record functions found in the host program
    bool hostHandleMessage;
    PLAT_VIU_EventCallback callback;
    Window windows[kWindowCount];
};

// The lock guarding board(); never held while the event callback runs.
std::mutex& boardMutex();
Board& board();

// The window when the board is up and the id is valid, else null. Caller holds the lock.
Window* findWindow(unsigned char id);

// Runs f(window) under the lock; FPI_ERROR_NOT_INIT / FPI_ERROR_PARAM when there is none.
template <class F>
int32_t withWindow(unsigned char id, F f) {
    std::lock_guard<std::mutex> lock(boardMutex());
    if (!board().initialised) return FPI_ERROR_NOT_INIT;
    Window* w = findWindow(id);
    if (!w) return FPI_ERROR_PARAM;
    f(*w);
    return FPI_ERROR_SUCCESS;
}

// Loads the mode, timing and overscan profile of a source into the window.
void applySourceProfile(Window& w, EN_PLAT_SRCIN_HAL source);

// Driver thread: started once by fpp_board_base_init; serves the control channel and
// raises queued events through the registered callback.
void startDriverThread();
void queueEvent(unsigned char window, EN_PLAT_VIN_EVENT event);
// Calls the registered callback on the calling thread; false when none is registered.
bool raiseEvent(unsigned char window, EN_PLAT_VIN_EVENT event);

// Binds the audio-record callbacks and handle_message the host program exports.
void bindHostCallbacks(Board& b);

}  // namespace tvdriver
