// Front end and the front-end, video and audio HALs: the tuner locks where the channel
// databases have a service; decoders keep whether they run and with what.
#include "AIFE_api.h"
#include "platform_hal_av.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

// Guarded by sim_lock().
struct HalState {
    // Stays false until the first accepted AIFE_tune_request; before that there are no tuning
    // details to read.
    bool tuned = false;
    AIFE_tuner_param_t fe = {};
    // Kept apart from `fe`: tuning through one interface does not show in what the other reports.
    U32 hal_freq = 0;
    bool video_running = false;
    U32 video_format = 0, video_pid = 0;
    bool audio_open = false, audio_running = false;
    AUDHAL_config_param_t audio = {};
} g_hal;

// Searches every database, whichever input is selected. The caller holds the state lock. Zero is
// refused first because it is what `hal_freq` holds before any tune, which must not look like a
// lock.
bool service_on(SimState& st, U32 freq) {
    if (freq == 0) return false;
    for (const auto& db : st.db)
        for (const SimService& s : db)
            if (s.freq == freq) return true;
    return false;
}

}  // namespace

extern "C" {

AFW_errors_t AIFE_tune_request(U32 tuner, AIFE_tuner_param_t* param) {
    SIM_FAULT_RETURN("AIFE_tune_request");
    if (tuner != AIFE_TUNER0 || param == nullptr || param->freq == 0) return AFW_FAILURE;
    auto lock = sim_lock();
    g_hal.tuned = true;
    g_hal.fe = *param;
    // A request on a frequency without services still succeeds; the missing lock shows only as a
    // `locked_freq` of 0. The result goes into the stored copy, not the caller's record, and is
    // read through AIFE_get_tuning_details.
    g_hal.fe.locked_freq = service_on(sim_state(), param->freq) ? param->freq : 0;
    return AFW_SUCCESS;
}

AFW_errors_t AIFE_get_tuning_details(U32 tuner, U32 mod_type, AIFE_tuner_param_t* param) {
    SIM_FAULT_RETURN("AIFE_get_tuning_details");
    auto lock = sim_lock();
    // The modulation asked about must be the one last tuned with, otherwise the query fails even
    // though a tune is on record.
    if (tuner != AIFE_TUNER0 || param == nullptr || !g_hal.tuned || mod_type != g_hal.fe.mod_type) return AFW_FAILURE;
    *param = g_hal.fe;
    return AFW_SUCCESS;
}

// Only records the frequency. Success says the request was well formed, not that there is a
// signal.
S32 FEHAL_tune_request(U32 device, FEHAL_tune_request_params_t* params) {
    SIM_FAULT_RETURN("FEHAL_tune_request");
    if (device != 0 || params == nullptr || params->frequency == 0 ||
        (params->mod_type != FEHAL_MOD_QAM && params->mod_type != FEHAL_MOD_VSB))
        return -1;
    auto lock = sim_lock();
    g_hal.hal_freq = params->frequency;
    return 0;
}

S32 FEHAL_get_signal_status(U32 device, FEHAL_signal_status_t* status) {
    SIM_FAULT_RETURN("FEHAL_get_signal_status");
    if (device != 0 || status == nullptr) return -1;
    auto lock = sim_lock();
    // The lock is worked out anew at each call, so loading other databases can change it without a
    // new tune, whereas AIFE's `locked_freq` is fixed at the request.
    bool locked = service_on(sim_state(), g_hal.hal_freq);
    *status = FEHAL_signal_status_t{};
    status->lock_status = locked ? 1 : 0;
    // Strength and quality are fixed pairs that follow the lock: 80 and 90 with it, 5 and 0
    // without.
    status->signal_strength = locked ? 80 : 5;
    status->signal_quality = locked ? 90 : 0;
    return 0;
}

S32 VHAL_start(U32 device, U32 /*handle*/, VHAL_start_params_t* params) {
    SIM_FAULT_RETURN("VHAL_start");
    if (device != 0 || params == nullptr) return -1;
    U32 f = params->format_type;
    if (f != VHAL_DFMT_MPEG1 && f != VHAL_DFMT_MPEG2 && f != VHAL_DFMT_H264 && f != VHAL_DFMT_HEVC) return -1;
    auto lock = sim_lock();
    // A running decoder is not restarted in place: to change format or PID, the caller stops it
    // first.
    if (g_hal.video_running) return -1;
    g_hal.video_running = true;
    g_hal.video_format = f;
    g_hal.video_pid = params->video_PID;
    return 0;
}

S32 VHAL_stop(U32 device, U32 /*handle*/) {
    SIM_FAULT_RETURN("VHAL_stop");
    auto lock = sim_lock();
    if (device != 0 || !g_hal.video_running) return -1;
    // Only the running state is dropped; the last format and PID stay stored until the next start.
    g_hal.video_running = false;
    return 0;
}

// Opening again is allowed and replaces the configuration without touching whether audio runs. The
// handle is the same each time.
S32 AUDHAL_open(U32 device, AUDHAL_config_param_t* config, U32* handle) {
    SIM_FAULT_RETURN("AUDHAL_open");
    if (device != 0 || config == nullptr || handle == nullptr) return -1;
    auto lock = sim_lock();
    g_hal.audio_open = true;
    g_hal.audio = *config;
    *handle = 1;
    return 0;
}

S32 AUDHAL_command(U32 device, U32 command, U32 /*argument*/) {
    SIM_FAULT_RETURN("AUDHAL_command");
    auto lock = sim_lock();
    if (device != 0 || !g_hal.audio_open) return -1;
    // A command must change the state: a second start in a row returns -1, as does a stop when
    // nothing runs. Unknown commands fall through to the same result.
    if (command == AUDIO_HAL_CMD_START && !g_hal.audio_running) {
        g_hal.audio_running = true;
        return 0;
    }
    if (command == AUDIO_HAL_CMD_STOP && g_hal.audio_running) {
        g_hal.audio_running = false;
        return 0;
    }
    return -1;
}

}  // extern "C"
