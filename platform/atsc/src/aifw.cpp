// Framework start and end, callback registration, zapping and tuner modes.
#include <cstdio>

#include "AFW_api.h"
#include "AICN_api.h"
#include "sim_clock.h"
#include "sim_events.h"
#include "sim_faults.h"
#include "sim_parental.h"
#include "sim_modulator.h"
#include "sim_search.h"
#include "sim_state.h"

namespace {
const uint64_t kResetUpdateDelayMs = 500;
}

extern "C" {

AFW_errors_t AIFW_init(U32 /*mode*/) {
    SIM_FAULT_RETURN("AIFW_init");
    sim_clock_join();  // the thread starting the framework takes part in simulated time
    sim_events_start();
    sim_modulator_start();
    return AFW_SUCCESS;
}

AFW_errors_t AIFW_exit(void) {
    SIM_FAULT_RETURN("AIFW_exit");
    // The search thread is joined first, so it can no longer call its status callback or sleep on
    // the clock once the events are being stopped.
    sim_search_shutdown();
    sim_events_stop();
    if (sim_clock_simulated())
        fprintf(stderr, "atsc-sim: simulated clock at %llu ms\n", static_cast<unsigned long long>(sim_clock_now_ms()));
    // The callback is dropped only after the events have stopped. AIFW_init does not put it back,
    // so the application has to register again after a restart.
    sim_events_set_callback(nullptr);
    return AFW_SUCCESS;
}

AFW_errors_t AIFW_register_frmwrk_app_cb(frmwrk_app_cb_t cb) {
    SIM_FAULT_RETURN("AIFW_register_frmwrk_app_cb");
    if (cb == nullptr) return AFW_FAILURE;
    sim_events_set_callback(cb);
    return AFW_SUCCESS;
}

AFW_errors_t ACFW_QLX_set_custom_para(U32 id, U32 value) {
    SIM_FAULT_RETURN("ACFW_QLX_set_custom_para");
    // The id indexes custom_para directly, so this bound protects the array. The channel search
    // reads one of these values when it ends, so a change made during a search still counts.
    if (id > EN_CUS_PARA_CUS_FLOW) return AFW_FAILURE;
    auto lock = sim_lock();
    sim_state().custom_para[id] = value;
    return AFW_SUCCESS;
}

AFW_errors_t AIFW_chan_up(void) {
    SIM_FAULT_RETURN("AIFW_chan_up");
    return sim_zap_locking(+1);
}

AFW_errors_t AIFW_chan_down(void) {
    SIM_FAULT_RETURN("AIFW_chan_down");
    return sim_zap_locking(-1);
}

AFW_errors_t AIFW_recall(void) {
    SIM_FAULT_RETURN("AIFW_recall");
    auto lock = sim_lock();
    SimState& st = sim_state();
    // A search that ended with play blocked sets this flag. Recall then answers with the channel
    // code instead of a plain failure and tunes nothing.
    if (st.tune_required) return AFW_CHANNEL_TUN_REQUIRED;
    SimService* s = sim_find_rec(st, st.previous_rec);
    // The remembered service may have gone from the database or become unplayable since it was
    // left, so it is looked up and checked anew.
    if (s == nullptr || !sim_playable(*s)) return AFW_FAILURE;
    return sim_tune(st, *s);
}

AFW_errors_t AIFW_channel_change(AICN_change_param_t* param) {
    SIM_FAULT_RETURN("AIFW_channel_change");
    auto lock = sim_lock();
    return sim_channel_change(sim_state(), param);
}

// Selects an input and plays the first playable service of its database.
AFW_errors_t AIFW_handle_tuner_mode_change(U8 input) {
    SIM_FAULT_RETURN("AIFW_handle_tuner_mode_change");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded || input >= AISRV_MAX_DB) return AFW_FAILURE;
    // The input and the group change before a service is looked for, and they stay changed when
    // the database has nothing playable. Success therefore means that the input was selected, not
    // that a channel is on air.
    st.input = input;
    st.nav_group = AISRV_FAV_GROUP_ALL;
    sim_events_post(TUNER_UNLOCKED_EVENT, 0);
    for (SimService& s : st.db[input])
        if (sim_playable(s)) {
            // The lock event is posted with a delay of 500 ms and the unlock event with none, so a
            // listener sees the loss of signal first.
            sim_events_post(TUNER_LOCKED_EVENT, 500);
            sim_tune(st, s);
            return AFW_SUCCESS;
        }
    st.current_rec = 0;
    return AFW_SUCCESS;
}

AFW_errors_t AIFW_powerTransition_request(U32 standby) {
    SIM_FAULT_RETURN("AIFW_powerTransition_request");
    if (standby > 1) return AFW_FAILURE;
    auto lock = sim_lock();
    if (sim_state().standby == (standby == 1)) return AFW_FAILURE;  // already in that state: no transition to make
    // A running channel search polls this flag: it reports a pause and waits while standby lasts,
    // then resumes with the next channel.
    sim_state().standby = standby == 1;
    return AFW_SUCCESS;
}

AFW_errors_t AIFW_change_audio(U8 index) {
    SIM_FAULT_RETURN("AIFW_change_audio");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = sim_current(st);
    // Without a current service there are 0 tracks and every index is refused. An analog service
    // accepts index 0 only, any other type 0 to 2.
    U32 tracks = s == nullptr ? 0 : (s->type == AISRV_ANALOG_TELEVISION ? 1 : 3);
    if (index >= tracks) return AFW_FAILURE;
    st.audio_index = index;
    return AFW_SUCCESS;
}

AFW_errors_t AIFW_master_reset(void) {
    SIM_FAULT_RETURN("AIFW_master_reset");
    auto lock = sim_lock();
    // Fails, keeping what it had, when the channel data cannot be read.
    SimParental viewer = sim_parental();
    // The load runs with factory settings already in place; the copy taken above is what brings
    // the viewer's settings back if it fails.
    sim_parental() = SimParental();  // the viewer's settings go back to the factory's
    if (!sim_load_database(sim_state())) {
        sim_parental() = viewer;
        return AFW_FAILURE;
    }
    // Posted only after a successful load, so listeners are not told of a rebuild that did not
    // happen.
    sim_events_post(SERVICE_UPDATE_EVENT, kResetUpdateDelayMs);  // the service list was rebuilt
    return AFW_SUCCESS;
}

}  // extern "C"
