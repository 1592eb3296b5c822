// vin_probe: bring-up test of the digital-TV input path. Switches window 0 to the DTV
// source, routes the internal demodulator into demultiplexer 0 and, on every
// video-input event, reapplies a fixed mode-changed handling to window 0.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fpp_audio_record.h"
#include "fpp_board.h"
#include "fpp_demux.h"
#include "plat_vin.h"
#include "plat_viu.h"
#include "plat_vout.h"
#include "plat_vpu.h"

// Brings the board up, then lets its events drive the work. main() registers the event callback
// before it switches window 0 to DTV, so the event raised by the switch already finds it, then
// routes the demultiplexer and sleeps to keep the process alive. For an event, the callback prints
// its name and passes a parameter block to the handler, which restores the defaults, applies the
// mode and turns the blue screen off. The audio and message functions are empty hooks for the
// platform library.
struct VIN_Sig_Action_Param {
    EN_PLAT_SRCIN_HAL enSourceID;
    unsigned char uWndID;
    EN_PLAT_VIN_EVENT enEvent;
};

// The table is indexed by the event's number, so its order must follow the enum: 0 gives
// SIGNAL_DETECTED and 12 BUILD_MODEINFO_STAGE.
static const char* vin_event_name(EN_PLAT_VIN_EVENT enEvent) {
    static const char* const kNames[] = {
        "EN_PLAT_VIN_EVENT_SIGNAL_DETECTED",
        "EN_PLAT_VIN_EVENT_SIGNAL_DETECT_TIMEOUT",
        "EN_PLAT_VIN_EVENT_SIGNAL_DETECT_MODECHANGE",
        "EN_PLAT_VIN_EVENT_SIGNAL_LOST",
        "EN_PLAT_VIN_EVENT_SIGNAL_OUT_OF_RANGE",
        "EN_PLAT_VIN_EVENT_MODE_CHANGED",
        "EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_SCALING_ONLY",
        "EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_PQ_ONLY",
        "EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_3DMODE",
        "EN_PLAT_VIN_EVENT_MODE_SCART_CONNECT_0",
        "EN_PLAT_VIN_EVENT_MODE_SCART_UNPLUG_0",
        "EN_PLAT_VIN_EVENT_UPDATE_SCALER",
        "EN_PLAT_VIN_EVENT_BUILD_MODEINFO_STAGE",
    };
    // As unsigned, a negative number becomes a huge one, so the single comparison below catches
    // values on both sides of the table; 13 is the first that yields "UNKNOWN".
    unsigned value = static_cast<unsigned>(enEvent);
    return value < sizeof kNames / sizeof kNames[0] ? kNames[value] : "UNKNOWN";
}

// Fills the caller's mode and mode info for the PLAT_VIU_SetMode call that follows, and writes
// noise reduction, overscan, scaler and start positions straight to the driver.
static void Initial2Default_(unsigned char uWndID, ST_PLAT_VIN_MODE_PARAM* pVINMode,
                             ST_PLAT_VIN_MODE_INFO* pVINModeInfo, ST_PLAT_VIN_AUTO_COLOR_PARAM* pVINADCParam) {
    (void)pVINADCParam;  // passed through unchanged
    // Has to come before the assignments below, which copy default fields that this call fills in.
    PLAT_VIN_GetModeParam(uWndID, pVINMode);
    PLAT_VIN_GetModeInfo(uWndID, pVINModeInfo);
    pVINMode->u16HStart = pVINMode->u16HStartDefault;
    pVINMode->u16VStart = pVINMode->u16VStartDefault;
    pVINMode->u16ADCClock = pVINMode->u16ADCClockDefault;
    pVINMode->u8ADCPhase = pVINMode->u8ADCPhaseDefault;

    ST_PLAT_VIN_SYNC_INFO syncInfo;
    std::memset(&syncInfo, 0, sizeof syncInfo);
    PLAT_VIN_GetSyncInfo(0, &syncInfo, true);

    PLAT_VOUT_SetNRFlag(uWndID, uWndID == 0);

    uint16_t overscanH = 0, overscanV = 0;
    PLAT_VPU_GetOverScanInfo(uWndID, &overscanH, &overscanV);
    // Replaces a manual setting with the values just read from the driver; an overscan of 7 set by
    // hand goes back to the reported one.
    PLAT_VPU_ChgOverScanManual(uWndID, overscanH, overscanV);

    // Points at the driver's own record: the values are written in place and no call hands them
    // back.
    ST_PLAT_VPU_SCALERparam* scaler = PLAT_VPU_GetSCALERparam(uWndID);
    if (scaler) {  // the driver has no record for a window it does not have
        scaler->enScalingMode = EN_PLAT_VPU_SCALING_MODE_FILL_ALL;
        scaler->u16Zoom1TopBarPercent = 1250;
        scaler->u16Zoom1BottomBarPercent = 1250;
        scaler->u16Zoom2TopBarPercent = 1250;
        scaler->u16Zoom2BottomBarPercent = 0;
        scaler->u16SubtitleTopBarPercent = 1250;
        scaler->u16SubtitleBottomBarPercent = 1250;
        scaler->u16PositionXratio = 2000;
        scaler->u16Br2ratio = 9900;
        scaler->u16Br3ratio = 12000;
    }

    PLAT_VPU_TuneVEPHStartPos(uWndID, 0);
    PLAT_VPU_TuneVEPVStartPos(uWndID, 0);
}

// pArg must point to a VIN_Sig_Action_Param and is dereferenced without a null check. It is used
// only during the call, so the caller may keep it on its stack.
static int DTV_VIN_Alomst_Sigs_Handle_(void* pArg, void* pRet) {
    (void)pRet;
    const VIN_Sig_Action_Param* param = static_cast<const VIN_Sig_Action_Param*>(pArg);
    ST_PLAT_VIN_MODE_PARAM mode;
    ST_PLAT_VIN_MODE_INFO modeInfo;
    ST_PLAT_VIN_AUTO_COLOR_PARAM adcParam;
    // Cleared first, so that a field the driver does not fill reads as 0 and not as stack garbage.
    std::memset(&mode, 0, sizeof mode);
    std::memset(&modeInfo, 0, sizeof modeInfo);
    std::memset(&adcParam, 0, sizeof adcParam);
    Initial2Default_(param->uWndID, &mode, &modeInfo, &adcParam);

    // Comes after Initial2Default_, so the mode applied carries the default start position, clock
    // and phase.
    PLAT_VIU_SetMode(param->uWndID, &mode, &modeInfo);
    // 136 to 138 are fixed numbers that vin_probe_test.cpp searches for. Keep them as they are
    // when lines move, and keep 138 last, since the test waits for it.
    std::printf("FUN %s LINE %d \n", __FILE__, 136);
    std::printf("FUN %s LINE %d \n", __FILE__, 137);
    std::printf("FUN %s LINE %d \n", __FILE__, 138);

    PLAT_VIU_EnableBlueScreen(0, false);
    PLAT_VIN_GetSourceType(0);
    return 0;
}

// Runs on the driver's thread. Every event gets the mode-changed handling of window 0.
static void MGR_VIN_EventCallback_(unsigned char uWndID, EN_PLAT_VIN_EVENT enEvent) {
    (void)uWndID;
    std::printf("[vin_probe] VIN_Event ************= %s \n", vin_event_name(enEvent));
    VIN_Sig_Action_Param param;
    param.enSourceID = EN_PLAT_SRCIN_HAL_DTV;
    param.uWndID = 0;
    // The handler is told MODE_CHANGED whatever arrived; the real event appears only in the line
    // printed above.
    param.enEvent = EN_PLAT_VIN_EVENT_MODE_CHANGED;
    DTV_VIN_Alomst_Sigs_Handle_(&param, nullptr);
}

// Audio-record callbacks the platform library binds in its host program; this probe
// records nothing.
extern "C" fpi_error fpp_audio_get_buffer_real_size(uint32_t* un32_realsize) {
    (void)un32_realsize;
    return 0;
}
extern "C" fpi_error fpp_audio_get_read_buffer_address(uint32_t** un32_addr, uint32_t* un32_size) {
    (void)un32_addr;
    (void)un32_size;
    return 0;
}
extern "C" fpi_error fpp_audio_confirm_data(uint32_t address, uint32_t real_size) {
    (void)address;
    (void)real_size;
    return 0;
}
extern "C" fpi_error fpp_audio_reset_buffer() { return 0; }
extern "C" fpi_error fpp_audio_record_init(uint32_t u32_buffersize) {
    (void)u32_buffersize;
    return 0;
}
extern "C" fpi_error fpp_audio_set_record_param(EN_FPP_LINEIN_TYPE_T en_linein, ST_RECORD_AUDIO_PARAM_T param) {
    (void)en_linein;
    (void)param;
    return 0;
}
extern "C" fpi_error fpp_audio_record_control(EN_CONTROL_TYPE_T en_control_type) {
    (void)en_control_type;
    return 0;
}

// Without extern "C" the exported name includes the parameter types, so changing the signature
// changes the symbol the board looks up.
void handle_message(unsigned int u32decoderID, EN_FPP_DECODER_MODE_T en_mode_type, void* parameter) {
    (void)u32decoderID;
    (void)en_mode_type;
    (void)parameter;
}

int main() {
    // Lines must reach a pipe as they are printed: the program never exits by itself.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    ST_FPP_BOARD_DRIVER_PARAMETERS_T boardParam;
    // Clears the fields that are not assigned below.
    std::memset(&boardParam, 0, sizeof boardParam);
    boardParam.un8_os_type = EN_FPP_BOARD_OS_LINUX;
    boardParam.area = 0;
    boardParam.p_extend = nullptr;
    fpp_board_base_init(&boardParam);
    fpp_board_external_init();

    PLAT_VIU_RegisterCallback(MGR_VIN_EventCallback_);
    PLAT_VIU_ChangeInput(0, EN_PLAT_SRCIN_HAL_DTV);

    // These lines end in a carriage return alone, as the board's console expects; they
    // are flushed here because no line end does it.
    ST_FPP_DEMUX_INFO_T* demuxInfo = static_cast<ST_FPP_DEMUX_INFO_T*>(std::calloc(1, sizeof(ST_FPP_DEMUX_INFO_T)));
    // A failed allocation gives the same message as a failed query, because || stops before the
    // call. free() accepts the null pointer that is left then.
    if (!demuxInfo || fpp_demux_get_device_info(demuxInfo) != 0) std::printf(" fpp_demux_get_device_info fail \r");
    std::free(demuxInfo);
    if (fpp_demux_set_source_type(0, EN_FPP_DTV_TS_PATH_0, EN_FPP_DEMUX_SOURCE_TYPE_INNER_DEMOD_TS) != 0)
        std::printf(" fpp_demux_set_source_type fail \r");

    // Printed twice on purpose as far as the test goes: it waits for two copies before it goes on.
    std::printf("**************** [vin_probe] ATSC start \r");
    std::printf("**************** [vin_probe] ATSC start \r");
    std::fflush(stdout);
    // The callback runs on the driver's thread, and returning from main() would end the process
    // with it.
    for (;;) sleep(1);
}
