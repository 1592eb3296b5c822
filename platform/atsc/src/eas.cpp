// Emergency alert injection: an alert may tune a details channel and shows its text
// through framework events; the return tunes the original channel again.
#include <string>

#include "AFW_api.h"
#include "sim_events.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

// Start and stop events share this delay, so a stop is not due before a start posted ahead of it.
const uint64_t kAlertDelayMs = 100;

// Stops at the stated length or at the first NUL, whichever comes first, so the text need not be
// terminated. A length of 10 over "TEST" and a NUL gives 4 characters; a missing text gives an
// empty string.
std::string alert_text(const SEASEventInfo_t* info) {
    if (info == nullptr || info->stAlertText.pucPtr == nullptr) return std::string();
    const char* text = reinterpret_cast<const char*>(info->stAlertText.pucPtr);
    size_t n = 0;
    while (n < info->stAlertText.usLength && text[n] != '\0') ++n;
    return std::string(text, n);
}

// `info` must not be null, as the priority is read before anything else. A priority equal to the
// threshold already counts as blocking.
void announce(const SEASEventInfo_t* info) {
    AFW_event_t event = info->ucAlertPriority >= EAS_BLOCKING_PRIORITY ? EAS_START_BLOCKING : EAS_START_NON_BLOCKING;
    std::string text = alert_text(info);
    if (text.empty())
        sim_events_post(event, kAlertDelayMs);
    else
        sim_events_post_text(event, kAlertDelayMs, text);
}

}  // namespace

extern "C" {

AFW_errors_t FW_eas_callback(EEASEventType_t type, U32 /*reserved*/, SEASEventInfo_t* info) {
    SIM_FAULT_RETURN("FW_eas_callback");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded) return AFW_FAILURE;
    switch (type) {
        case EAS_CHANNEL_CHANGE: {
            if (info == nullptr) return AFW_FAILURE;
            const SEAChannelInfo_t& channel = info->stDetailsChannelInfo;
            SimService* target = sim_find_number(st, st.input, channel.usNumber1, channel.usNumber2);
            // An unknown channel fails before anything has changed: no tune, no event, and no
            // original channel remembered.
            if (target == nullptr) return AFW_FAILURE;
            // Only the first change of an alert stores the channel. From record 7, changes to 12
            // and then 15 still return to 7; 0 means none is stored.
            if (st.eas_original_rec == 0) st.eas_original_rec = st.current_rec;
            sim_tune(st, *target);
            announce(info);
            return AFW_SUCCESS;
        }
        case EAS_TEXT_CHANGE:
        case EAS_TEXT_DISPLAY:
        case EAS_AUDIO_CHANGE:
            if (info == nullptr) return AFW_FAILURE;
            announce(info);
            return AFW_SUCCESS;
        case EAS_RETURN_TO_ORIGINAL_CHANNEL: {
            SimService* original = sim_find_rec(st, st.eas_original_rec);
            // Cleared even when the lookup found nothing, so the next alert stores its own
            // starting channel. The stop event goes out either way.
            st.eas_original_rec = 0;
            if (original != nullptr) sim_tune(st, *original);
            sim_events_post(EAS_STOP_EVENT, kAlertDelayMs);
            return AFW_SUCCESS;
        }
        // The stored original channel is left alone, so a later return request can still tune back
        // to it.
        case EAS_CANCEL_TEXT_DISPLAY:
        case EAS_RETURN_TO_ORIGINAL_AUDIO: sim_events_post(EAS_STOP_EVENT, kAlertDelayMs); return AFW_SUCCESS;
        case EAS_NO_ACTION: return AFW_SUCCESS;
    }
    return AFW_FAILURE;
}

}  // extern "C"
