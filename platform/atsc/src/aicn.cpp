// Channel navigation: the channel on air and the navigation component's changes.
#include "AICN_api.h"
#include "sim_faults.h"
#include "sim_state.h"

extern "C" {

AFW_errors_t AICN_get_current(AISRV_service_info_t* service) {
    SIM_FAULT_RETURN("AICN_get_current");
    auto lock = sim_lock();
    SimService* s = sim_current(sim_state());
    // With no current service the caller's record is left untouched, as it is for a null pointer.
    if (s == nullptr || service == nullptr) return AFW_FAILURE;
    sim_fill_info(*s, service);
    return AFW_SUCCESS;
}

AFW_errors_t AICN_set_pref_aud_lang(U32 code) {
    SIM_FAULT_RETURN("AICN_set_pref_aud_lang");
    // The code is unsigned, so this upper bound is the whole range check; a refused code keeps the
    // earlier preference.
    if (code > AICN_LANG_CODE_SPA) return AFW_FAILURE;
    auto lock = sim_lock();
    sim_state().pref_audio_lang = code;
    return AFW_SUCCESS;
}

AFW_errors_t AICN_get_pref_aud_lang(U32* code) {
    SIM_FAULT_RETURN("AICN_get_pref_aud_lang");
    if (code == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    *code = sim_state().pref_audio_lang;
    return AFW_SUCCESS;
}

U32 AICN_get_curr_input_source(void) {
    auto lock = sim_lock();
    return sim_state().input;
}

U32 AICN_get_chan_state(void) {
    auto lock = sim_lock();
    SimService* s = sim_current(sim_state());
    if (s == nullptr) return 0;
    // The lock flag is tested before the rating, so a service that is both locked and rated
    // reports AICN_LOCKED_STATE. Without a current service the result is 0 and neither is looked
    // at.
    if (s->flags & AISRV_LOCK_FLAG) return AICN_LOCKED_STATE;
    return sim_state().rated ? AICN_RATED_STATE : AICN_PLAY_STATE;
}

AFW_errors_t ACCN_channel_change(AICN_change_param_t* param) {
    SIM_FAULT_RETURN("ACCN_channel_change");
    auto lock = sim_lock();
    return sim_channel_change(sim_state(), param);
}

AFW_errors_t ACCN_chan_up(void) {
    SIM_FAULT_RETURN("ACCN_chan_up");
    // Unlike ACCN_channel_change, this does not take the state lock before the call;
    // sim_zap_locking is entered without it.
    return sim_zap_locking(+1);
}

AFW_errors_t ACCN_chan_down(void) {
    SIM_FAULT_RETURN("ACCN_chan_down");
    return sim_zap_locking(-1);
}

}  // extern "C"
