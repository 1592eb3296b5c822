// The framework event recorder.
#include "adk_event_recorder.h"

#include <stdio.h>
#include <string.h>

#include "AICN_api.h"
#include "common_test.h"

extern "C" {
// Turns framework callbacks into console messages and wait flags. AppFrmCallback runs on a
// middleware thread, prints the event and sets or clears a flag, which a test on another thread
// polls; the atomics are what make that sharing sound. Most flags raised here stay at 1 until
// other code clears them, so a test has to reset its flag before it triggers the event it waits
// for. Emergency alerts set no flag: they count passed steps instead.
std::atomic<BOOL> epg_update_flag{0}, epg_complete_event{0}, service_update_flag{0}, ett_flag_set{0},
    parental_update_flag{0}, event_reminder{0}, ett_update_flag{0}, rrt_update_flag{0};
}

// A plain store from the middleware works only if the atomic is a bare word with no hidden lock
// beside it. A larger or locking atomic would break the sharing silently, so the build stops
// instead.
static_assert(sizeof(std::atomic<BOOL>) == sizeof(BOOL) && std::atomic<BOOL>::is_always_lock_free,
              "the middleware writes the flags as plain 32-bit words");

namespace {

const U32 kEasTextSize = 100;

// Asks for the state at the time of the callback. The order of the tests sets the priority: a
// state with both the locked and the play bit prints only the locked line.
void print_channel_state(void) {
    U32 state = AICN_get_chan_state();
    if (state & AICN_LOCKED_STATE)
        printf("AICN_LOCKED_STATE \n");
    else if (state & AICN_RATED_STATE)
        printf("AICN_RATED_STATE \n");
    else if (state & AICN_PLAY_STATE)
        printf("AICN_PLAY_STATE \n");
    else
        printf("Other state \n");
}

// The alert text of an EAS start, when the event carries one.
void print_eas_text(const void* param) {
    if (param == NULL) return;
    // The cast is unchecked, so only events whose parameter is a multiple_lang_t may reach this
    // function.
    const multiple_lang_t* text = static_cast<const multiple_lang_t*>(param);
    I8 printable[kEasTextSize];
    // The length is cut in a copy, which leaves the middleware's own structure unchanged. A text
    // of length 250 is converted as 99 bytes, one of length 40 in full.
    multiple_lang_t bounded = *text;
    if (bounded.length > kEasTextSize - 1)
        bounded.length = kEasTextSize - 1;  // the buffer holds 99 characters and the end
    ConvertString(&bounded, printable, sizeof printable);
    print_rule('=', 65);
    printf("\t EAS STRING TO BE PRINTED IN APP  = %s\n", printable);
    print_rule('=', 65);
    // Reached only when the alert carried a text, so an alert without one adds no step here.
    testPassFuntion();
}

}  // namespace

void AppFrmCallback(AFW_event_t CallbackEvent, void* CallbackParam) {
    switch (CallbackEvent) {
        case EPG_UPDATE_EVENT:
            printf("======================= CALLBACK -  EPG_UPDAT ======================= \n");
            // Raised after the message is printed, so the console shows the callback before
            // anything the waiting test prints in response.
            epg_update_flag = 1;
            break;
        case EPG_COMPLETE_EVENT:
            printf("======================= CALLBACK - EPG_COMPLETE_CALLBACK ======================= \n");
            epg_complete_event = 1;
            break;
        case EVENT_TRANSITION_EVENT:
            printf("======================= CALLBACK  -  EVENT_TRANSITION ======================= \n");
            break;
        case SERVICE_UPDATE_EVENT:
            printf("======================= CALLBACK - SERVICE_UPDATED ======================= \n");
            service_update_flag = 1;
            break;
        case RRT_UPDATE_EVENT:
            printf("======================= CALLBACK -  RRT_UPDATE ======================= \n");
            print_channel_state();
            break;
        case TUNER_UNLOCKED_EVENT:
            printf("======================= CALLBACK -  TUNER_UNLOCKED =======================\n");
            // Losing the tuner drops an earlier ETT completion, so a later wait does not end on
            // the previous channel's result.
            ett_flag_set = 0;
            break;
        case TUNER_LOCKING_PROGRESS_EVENT:
            printf("======================= CALLBACK -  TUNER_LOCKING_PROGRESS ======================= \n");
            break;
        case PARENTAL_UPDATE_EVENT:
            printf("======================= FRM_PARENTAL_UPDATE_EVENT ======================= \n");
            print_channel_state();
            break;
        case PARENTAL_BLOCKED_EVENT:
            printf("*****************  CALLBACK -PARENTAL BLOCKED ********************* \n");
            // Follows the blocking state rather than latching: the unblocked event sets it back to
            // 0, so a poll sees whichever of the two came last.
            parental_update_flag = 1;
            break;
        case PARENTAL_UNBLOCKED_EVENT:
            printf("*****************  CALLBACK -PARENTAL UNBLOCKED ********************* \n");
            parental_update_flag = 0;
            break;
        case CURRENT_CHANNEL_LOCKED:
            printf("======================= FRM_CURRENT_CHANNEL_LOCKED ======================= \n");
            break;
        case CURRENT_CHANNEL_PLAY_SUCCESS:
            printf("======================= CALLBACK  CURRENT_CHANNEL_PLAY_SUCCESS ======================= \n");
            break;
        case CURRENT_CHANNEL_PLAY_FAILURE:
            printf("======================= CALLBACK -  CURRENT_CHANNEL_PLAY_FAILURE ======================= \n\n\n");
            break;
        case SLEEP_TIMER_EVENT:
            printf("======================= CALLBACK -  SLEEP_TIMER_EVENT ======================= \n");
            break;
        case SCHEDULER_EVENT:
            printf("======================= EVENT REMINDER RECEIVED =======================\n");
            event_reminder = 1;
            break;
        case EAS_START_BLOCKING:
            printf("\t\tFRAMWORK CALL BACK EAS_START_BLOCKING \n\n");
            // Counts the alert itself, before its text is looked at. A blocking alert with a text
            // therefore adds two passed steps and one without a text adds one; a non-blocking
            // alert adds one or none.
            testPassFuntion();
            print_eas_text(CallbackParam);
            break;
        case EAS_START_NON_BLOCKING:
            printf("\t\tFRAMWORK CALL BACK EAS_START_NON_BLOCKING \n\n");
            print_eas_text(CallbackParam);
            break;
        case EAS_STOP_EVENT: printf("\t\tFRAMWRK CALL BACK FOR EAS STOP EVENT \n\n"); break;
        case ETT_UPDATE_EVENT:
            printf("======================= ETT UPDATE COMPLETE =======================\n");
            // This is a different flag from ett_update_flag, which the callback never touches.
            ett_flag_set = 1;
            break;
        default: break;
    }
}
