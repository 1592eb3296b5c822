// EPG event suite: AIEC_ listings, totals and sorting of the service at the head of the held
// service list, and AIPR_ reminders waited for through the event_reminder flag.
#include "ACEC_test_app.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AFW_api.h"
#include "AICN_api.h"
#include "AIPR_api.h"
#include "AISRV_test_app.h"
#include "AIST_api.h"
#include "OSAL_api.h"
#include "adk_event_recorder.h"

// Lists, counts and sorts programme events, and sets reminders on them, through commands that read
// their arguments from input_data. Most commands work on the first entry of the shared
// service_info list. The listing commands keep their result in ec_event_det, with texts in the
// global title and rating rows, so that sorting and the day listings can use it later; new_listing
// replaces it. Reminder commands allocate their own event arrays but use the same text rows. They
// refresh the service, fetch the events after the one on air, add reminders, and in some tests
// poll event_reminder until it fires.
AIEC_event_details_t* ec_event_det = NULL;
U32 ec_event_det_count = 0;
I8 gEventTitle[ADK_MAX_LISTED_EVENTS][ADK_EVENT_TITLE_SIZE];
I8 gEventRating[ADK_MAX_LISTED_EVENTS][ADK_EVENT_RATING_SIZE];
U16 events_found = 0;
U32 event_id_g = 0;

namespace {

const U32 kPollMs = 1000;
const U32 kEitPolls = 60, kEpgPolls = 100, kUpdatePolls = 100;
const S32 kReminderSlackSecs = 20, kSecondReminderSecs = 30;
const U32 kReminderPauseMs = 5000, kMaxReminderPauseMs = 5000, kAllEventsReadMs = 3000, kAllEventsZapMs = 15000,
          kModeChangePauseMs = 5000;
const U32 kReminderEvents = 25, kMultipleEvents = 5;
const U32 kNoServiceIndex = 9999;
const U8 kReminderDatabase = 2;
const U16 kDiffFreqMajor = 65, kDiffFreqMinor = 1;
const char kNoServiceList[] = " Please call First N Service before Scheduling ";
const char kReminderFailed[] = "Scduling the Reminder Failed ";

// atoi gives 0 for text that is not a number. A count read this way is later held as U32, so -1
// becomes 4294967295 and new_listing rejects it as too large, just as it rejects 0.
S32 number_param(U32 row) { return atoi(input_data[row]); }

// The service the suite works on: the held list's first entry, or NULL.
AISRV_service_info_t* held_service(void) { return service_info == NULL ? NULL : &service_info[0]; }

void fail_with(const char* message) {
    printf("%s\n", message);
    testFailFunction();
}

void pass_with(const char* message) {
    printf("%s\n", message);
    testPassFuntion();
}

// Points event k's texts at title k and rating k.
void attach_texts(AIEC_event_details_t* events, U32 count) {
    // The rows are shared by the arrays passed here, so each call clears rows 0 to count - 1 and
    // takes them over. The count must not exceed ADK_MAX_LISTED_EVENTS, which new_listing checks
    // and the fixed counts of the reminder tests respect.
    for (U32 k = 0; k < count; ++k) {
        memset(gEventTitle[k], 0, ADK_EVENT_TITLE_SIZE);
        memset(gEventRating[k], 0, ADK_EVENT_RATING_SIZE);
        events[k].evnt_title.srv_name = gEventTitle[k];
        events[k].evnt_title.length = ADK_EVENT_TITLE_SIZE;
        events[k].evnt_rating.srv_name = gEventRating[k];
        events[k].evnt_rating.length = ADK_EVENT_RATING_SIZE;
    }
}

// Frees the last listing and allocates room for `count` events with their texts; NULL when
// the count is out of range (1 to 700: the text storage holds 700) or memory is short.
AIEC_event_details_t* new_listing(U32 count) {
    // The old listing goes first, so a rejected count or a failed allocation leaves no listing
    // held. The count stays 0 until a call has filled the array, which keeps later commands from
    // reading blank records.
    free(ec_event_det);
    ec_event_det = NULL;
    ec_event_det_count = 0;
    if (count == 0 || count > ADK_MAX_LISTED_EVENTS) {
        printf("No of Events Requested = %d is outside 1 to %d \n", count, ADK_MAX_LISTED_EVENTS);
        return NULL;
    }
    ec_event_det = static_cast<AIEC_event_details_t*>(calloc(count, sizeof(AIEC_event_details_t)));
    if (ec_event_det == NULL) {
        printf("Memopry nor allocated \n");
        return NULL;
    }
    attach_texts(ec_event_det, count);
    return ec_event_det;
}

void print_events(const AIEC_event_details_t* events, U32 count) {
    for (U32 k = 0; k < count; ++k) printEventInfo(&events[k]);
}

// The service name between rules of stars.
void print_service_name(void) {
    I8 name[ADK_SERVICE_NAME_SIZE];
    // Leaves an empty name to print when no service list is held.
    name[0] = '\0';
    if (service_info != NULL) ConvertString(&service_info[0].service_name, name, sizeof name);
    print_rule('*', 39);
    printf("Service Name  = %s\n", name);
    print_rule('*', 39);
}

// What a listing prints before its call; without a first-N service listing the list's first
// entry names no service the file chose, which is said and the listing goes on.
void print_listing_service(void) {
    if (first_service_index == kNoServiceIndex) printf("First N Service not called \n");
    print_service_name();
}

typedef AFW_errors_t (*listing_call_t)(AISRV_service_info_t* service, AIEC_event_details_t* events, U32 count,
                                       U32* found);

// A listing of N events: held for the later commands; prints the events or the failure.
void run_listing(listing_call_t call, U32 count, const char* passed, const char* failed) {
    AIEC_event_details_t* events = new_listing(count);
    if (events == NULL) return;
    print_listing_service();
    U32 found = 0;
    if (call(held_service(), events, count, &found) != AFW_SUCCESS) {
        printf("%s\n", failed);
        return;
    }
    // Set after success alone: a failed call leaves the array allocated with a count of 0, which
    // day_listing treats as no listing.
    ec_event_det_count = found;
    printf("%s\n", passed);
    print_events(events, found);
}

// Waits at most `polls` seconds for the EPG to complete; true when it did.
bool wait_epg(U32 polls, const char* waiting) {
    for (U32 i = 0; i < polls && epg_complete_event != 1; ++i) {
        printf("%s", waiting);
        OSAL_task_delay(kPollMs);
    }
    // Tested once more after the loop, so a completion during the last sleep still counts. The
    // flag is left as it is; callers that need a fresh completion next time clear it themselves.
    // With kEitPolls the wait is at most 60 polls of 1000 ms, one minute, and none if the flag is
    // already 1.
    return epg_complete_event == 1;
}

// Waits for the EPG first, unlike the other listing commands. The flag is not cleared, so
// repeating the command does not wait again until some other command resets it.
void listFirstNEvents(U32* /*no_of_test_parm*/) {
    if (!wait_epg(kEitPolls, "WAITING FOR EIT COMPLETION \n")) {
        printf("Events Not Updated \n");
        return;
    }
    run_listing(AIEC_get_first_n_events, number_param(0), "AIEC_get_first_n_events PASS ",
                "AIEC_get_first_n_events FAIL ");
}

void listLastNEvents(U32* /*no_of_test_parm*/) {
    run_listing(AIEC_get_last_n_events, number_param(0), "AIEC_get_last_n_events PASS ",
                "AIEC_get_last_n_events FAIL ");
}

// Rows are date, hours, minutes, month, seconds, year, then the count. The extra time argument
// does not fit listing_call_t, so the steps of run_listing are repeated here in the same order.
void listNextNEventsByTime(U32* /*no_of_test_parm*/) {
    local_time_t time;
    time.date = static_cast<U8>(number_param(0));
    time.hrs = static_cast<U8>(number_param(1));
    time.mins = static_cast<U8>(number_param(2));
    time.month = static_cast<U8>(number_param(3));
    time.secs = static_cast<U8>(number_param(4));
    time.year = static_cast<U16>(number_param(5));
    U32 count = number_param(6);
    printf("Time Passed DATE = %d Hrs = %d  Min = %d Month = %d Sec = %d Year = %d \n", time.date, time.hrs, time.mins,
           time.month, time.secs, time.year);
    AIEC_event_details_t* events = new_listing(count);
    if (events == NULL) return;
    print_listing_service();
    U32 found = 0;
    if (AIEC_get_next_n_events_by_time(held_service(), &time, events, count, &found) != AFW_SUCCESS) {
        printf("AIEC_get_t_n_events_by_time FAIL \n");  // the interface's text
        return;
    }
    ec_event_det_count = found;
    printf("AIEC_get_next_n_events_by_time PASS \n");
    print_events(events, found);
}

// The day listings make no call: they report whether a listing is held.
void day_listing(bool with_event_id) {
    printf("No of Events Requsted = %d \n", number_param(0));
    // Both checks are needed: the pointer is NULL before any listing, and the count is 0 when the
    // last listing call failed or found nothing.
    if (ec_event_det == NULL || ec_event_det_count == 0) {
        printf("Event id not set , set the Event id \n");
        return;
    }
    if (with_event_id) printf("Event_id_g = %d \n\n", event_id_g);
    printf("------------------- Previous Events Are Listed As Below --------------------- \n");
}

void nextNEventsForDay(U32* /*no_of_test_parm*/) { day_listing(true); }
void previousNEventsForDay(U32* /*no_of_test_parm*/) { day_listing(false); }

// One event record with its own text storage.
struct OwnEvent {
    AIEC_event_details_t event;
    I8 title[ADK_EVENT_TITLE_SIZE], rating[ADK_EVENT_RATING_SIZE];
};

OwnEvent* new_own_event(void) {
    OwnEvent* own = static_cast<OwnEvent*>(calloc(1, sizeof(OwnEvent)));
    if (own == NULL) {
        printf("Memopry nor allocated \n");
        return NULL;
    }
    own->event.evnt_title.srv_name = own->title;
    own->event.evnt_title.length = ADK_EVENT_TITLE_SIZE;
    own->event.evnt_rating.srv_name = own->rating;
    own->event.evnt_rating.length = ADK_EVENT_RATING_SIZE;
    return own;
}

// Uses a record of its own, so the held listing and its text rows stay untouched for later
// commands.
void getCurrentEvent(U32* /*no_of_test_parm*/) {
    OwnEvent* own = new_own_event();
    if (own == NULL) return;
    if (AIEC_get_curr_event(held_service(), &own->event) != AFW_SUCCESS) {
        fail_with("Get Cuttent Event FAIL ");
    } else {
        pass_with("Get Cuttent Event PASS ");
        // The genre count is reported by the middleware, so the loop is also bounded by the size
        // of the genre array.
        for (U32 g = 0; g < own->event.genre_count && g < sizeof own->event.genre; ++g)
            printf("Genre Value  = 0x%x\n", own->event.genre[g]);
        printEventInfo(&own->event);
    }
    free(own);
}

void sortEvent(U32* /*no_of_test_parm*/) {
    U32 db = get_enum_value(input_data[0]), sort = get_enum_value(input_data[1]),
        ascending = get_enum_value(input_data[2]);
    if (AIEC_sort_event(db, sort, ascending) != AFW_SUCCESS) {
        printf("Event Sort FAIL \n");
        return;
    }
    printf("Event Sort PASS \n");
    // events_found comes from the last total command and may differ from the number listed; the
    // smaller one keeps the loop inside the filled records. With 40 events counted and 10 listed,
    // 10 are printed; if no total was asked for yet, it is 0 and none are.
    U32 count = events_found < ec_event_det_count ? events_found : ec_event_det_count;
    if (ec_event_det != NULL) print_events(ec_event_det, count);
}

// Stores the total in events_found, the same variable getTotalEvents writes, so whichever ran last
// sets the limit that sortEvent prints to.
void getTotalEventsForDay(U32* /*no_of_test_parm*/) {
    U16 year = static_cast<U16>(number_param(0));
    U8 month = static_cast<U8>(number_param(1)), date = static_cast<U8>(number_param(2));
    if (AIEC_get_total_events_of_day(held_service(), year, month, date, &events_found) != AFW_SUCCESS) {
        printf("AIEC_get_total_events_of_day FAIL \n");
        return;
    }
    printf("AIEC_get_total_events_of_day  PASS \n");
    printf("Total no of events Found = %d \n", events_found);
}

void getTotalEvents(U32* /*no_of_test_parm*/) {
    if (AIEC_get_total_events(held_service(), &events_found) != AFW_SUCCESS) {
        fail_with("AIEC_get_total_events  FAIL ");
        return;
    }
    printf("Total Number of Events Found = %d \n", events_found);
    testPassFuntion();
}

// Goes through the channels by zapping up once per service in the database, not by walking the
// held list. A round takes at least 3 + 15 seconds, so 10 services need three minutes or more.
void listAllEvents(U32* /*no_of_test_parm*/) {
    U32 db = get_enum_value(input_data[0]), count = number_param(1), total = 0;
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    if (AISRV_get_total_services(static_cast<U8>(db), AISRV_FAV_GROUP_ALL, &flags, 0, &total) != AFW_SUCCESS) {
        fail_with("Get Total Service from Data Base Failed ");
        return;
    }
    if (total == 0) {
        fail_with("NO of Service found is Zero ");
        return;
    }
    // Without a held list the service on air goes into a one-entry list of its own.
    if (service_info == NULL && !alloc_service_list(1)) return;
    for (U32 k = 0; k < total; ++k) {
        // Overwrites the list's first entry with the service on air, so commands run afterwards
        // work on that service.
        AICN_get_current(service_info);
        OSAL_task_delay(kAllEventsReadMs);
        AIEC_event_details_t* events = new_listing(count);
        // An out-of-range count is caught here in the first round and ends the command before any
        // zap.
        if (events == NULL) return;
        U32 found = 0;
        if (AIEC_get_first_n_events(service_info, events, count, &found) != AFW_SUCCESS) {
            // A failed listing counts a failed step but does not end the loop; the next service is
            // still tried.
            fail_with("List First N Events Failed ");
        } else {
            ec_event_det_count = found;
            pass_with("AIEC_get_first_n_events PASS ");
            print_service_name();
            print_events(events, found);
        }
        AIFW_chan_up();
        OSAL_task_delay(kAllEventsZapMs);
    }
}

void ValidateEventUpdate(U32* /*no_of_test_parm*/) {
    printf("******************** Validate Version Update  ****************\n");
    if (!wait_epg(kUpdatePolls, "")) {
        fail_with("No Event update Received ");
        return;
    }
    pass_with("Event Update Received - TEST PASS ");
    // Cleared so that the next run has to see a new update instead of passing on this one.
    epg_complete_event = 0;
}

void eventsTunerModechnge(U32* /*no_of_test_parm*/) {
    printf("******************** Validate Version Update  ****************\n");
    // Local totals, so the test does not disturb events_found and what sortEvent prints.
    U16 before = 0, after = 0;
    AISRV_service_info_t* service = held_service();
    // Takes the service on air into the held entry once; both totals are then asked for this same
    // service, which makes them comparable.
    if (service != NULL) AICN_get_current(service);
    if (AIEC_get_total_events(service, &before) != AFW_SUCCESS) {
        testFailFunction();
        printf("Get Total Events for Air Failed \n");
        return;
    }
    if (AIFW_handle_tuner_mode_change(2) != AFW_SUCCESS) {
        testFailFunction();
        printf("Tuner mode Change Fail \n");
        return;
    }
    OSAL_task_delay(kModeChangePauseMs);
    if (AIEC_get_total_events(service, &after) != AFW_SUCCESS) {
        testFailFunction();
        printf("Get Total Events after mode change Failed \n");
        return;
    }
    // The test expects the mode change to leave the total as it was: 40 before and 40 after
    // passes, 40 and 38 fails.
    if (before == after) {
        printf("TEST PASS \n");
        printf("Events Foudn before and After Tuner Mode Change Before = %d, After = %d \n", before, after);
        testPassFuntion();
    } else {
        fail_with("Total EVents after tuner mode change Incorrect ");
    }
}

// ---- Reminders ----

void wait_epg_for_reminder(void) {
    // The result is ignored: after at most 100 seconds the reminder test goes on with whatever
    // events there are. Clearing the flag makes the next command that waits look for a new
    // completion.
    wait_epg(kEpgPolls, "WAITING FOR THE EPG UPDATE COMPLETED \n ");
    epg_complete_event = 0;
}

// Reads the service on air into the list's first entry and refreshes the list with the
// `count` services after it, never more than the held list has room for. False (a failed
// step) when the service on air cannot be read.
bool refresh_services(U32 count) {
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    // Writes through service_info without a check, so the caller must have made sure a list is
    // held, as reminder_start does.
    if (AICN_get_current(service_info) != AFW_SUCCESS) {
        fail_with("Get Current Service Fail ");
        return false;
    }
    // Caps the request at the list's room: asking for 3 with a list of 1 becomes 1. The
    // single-service tests pass 0.
    if (count > service_info_count) count = service_info_count;
    AISRV_get_n_services(kReminderDatabase, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_NEXT, &flags, 0,
                         &service_info[0], &count, service_info);
    return true;
}

// The `count` events after the one on air on `service` into `events` (room for count);
// the number found, 0 after a failed step.
U32 next_events(AISRV_service_info_t* service, AIEC_event_details_t* events, U32 count) {
    // Slot 0 first holds the event on air as the starting point, then the results are written over
    // it. With a count of 5, slots 0 to 4 end up with the five events that follow, and the one on
    // air is gone.
    if (AIEC_get_curr_event(service, &events[0]) != AFW_SUCCESS) {
        fail_with("Get Current Event Failed ");
        return 0;
    }
    U32 found = 0;
    // Success with nothing found is a failed step as well, so a return of 0 means the failure has
    // been counted and callers need not count it again.
    if (AIEC_get_next_n_events(&events[0], events, count, &found, 1) != AFW_SUCCESS || found == 0) {
        fail_with("Next N Events Faild ");
        return 0;
    }
    return found;
}

// A reminder for `event` of `service`; the middleware's status, the id in *id.
AFW_errors_t add_reminder(const AISRV_service_info_t* service, const AIEC_event_details_t* event, AIPR_index_t* id) {
    AIPR_details_t details;
    memset(&details, 0, sizeof details);
    details.rem_type = AIPR_EVT_REM;
    // The service's id with its first bytes replaced by the event's, as the reminder record
    // carries both.
    memcpy(&details.rem_details, &service->srv_id, sizeof service->srv_id);
    // Must come after the service id: both copies start at the same address, and in the other
    // order the service id would overwrite the event's.
    memcpy(&details.rem_details, &event->ec_event_id, sizeof event->ec_event_id);
    details.start_local_time_secs = event->ec_start_time;
    details.snooze_time_secs = 0;
    details.enable = TRUE;
    return AIPR_add(&details, id);
}

S32 now_secs(void) {
    U32 now = 0;
    AIST_get_cur_time_secs(&now);
    // Signed, so that subtracting it from an event's start gives a negative number for an event
    // that has already begun, not a huge unsigned one.
    return static_cast<S32>(now);
}

// The model's step 6: a passed step and the wait ahead, or a failed step.
bool report_reminder(AFW_errors_t result, const AIEC_event_details_t* event) {
    if (result != AFW_SUCCESS) {
        fail_with(kReminderFailed);
        return false;
    }
    testPassFuntion();
    printf("Reminder Set Sucessfully \n");
    // For an event that starts 60 seconds from now this prints 60 + 20 = 80. The extra time
    // wait_reminders allows for a second reminder is not included.
    printf("Total Time to Wait = %d \n", static_cast<S32>(event->ec_start_time) - now_secs() + kReminderSlackSecs);
    return true;
}

// Waits for `wanted` reminders (1 or 2) of an event starting at `start`, one poll a second.
void wait_reminders(U32 start, U32 wanted) {
    // One unit is one poll of a second. For a start 60 seconds ahead the budget is 60 + 20 = 80
    // polls for one reminder and 110 for two.
    S32 budget = static_cast<S32>(start) - now_secs() + kReminderSlackSecs + (wanted > 1 ? kSecondReminderSecs : 0);
    U32 received = 0;
    for (;;) {
        // The flag is looked at before the budget, so a reminder that arrives during the last
        // sleep still passes, and a start long past gets one look before it fails. Resetting the
        // flag is what lets a second reminder be told from the first.
        if (event_reminder == 1) {
            event_reminder = 0;
            if (++received < wanted) continue;
            pass_with(wanted > 1 ? "MUltiple Reminders Received " : "Reminder Received ");
            return;
        }
        if (budget <= 0) {
            fail_with("No Event Trigger Received ");
            return;
        }
        --budget;
        OSAL_task_delay(kPollMs);
    }
}

// The shared start of the reminder tests: the held list and the refreshed services; false
// when the test cannot go on.
bool reminder_start(bool epg_wait, U32 service_count) {
    if (epg_wait) wait_epg_for_reminder();
    // Without a held list the test ends with a message and no counted step, after the EPG wait if
    // one was asked for.
    if (service_info == NULL) {
        printf("%s\n", kNoServiceList);
        return false;
    }
    return refresh_services(service_count);
}

// Room for `count` events with their own texts.
AIEC_event_details_t* reminder_events(U32 count) {
    AIEC_event_details_t* events = static_cast<AIEC_event_details_t*>(calloc(count, sizeof(AIEC_event_details_t)));
    if (events == NULL)
        printf("Memopry nor allocated \n");
    else
        attach_texts(events, count);
    return events;
}

// Steps 4 to 6 of the model: a reminder for the event after the one on air on the list's
// first service; true when it was set, with its id and the event's start.
bool remind_next_event(AIPR_index_t* id, U32* start) {
    AIEC_event_details_t* event = reminder_events(1);
    if (event == NULL) return false;
    bool set = false;
    if (next_events(&service_info[0], event, 1) != 0) {
        printEventInfo(event);
        set = report_reminder(add_reminder(&service_info[0], event, id), event);
        *start = event->ec_start_time;
    }
    free(event);
    return set;
}

void setEventReminder(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    AIPR_index_t id = 0;
    U32 start = 0;
    // The test ends once the reminder is set: it neither waits for it nor deletes it.
    if (reminder_start(true, 0)) remind_next_event(&id, &start);
}

void eventReminderDiffFreq(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    // Reads the service on air before the channel change below, so the reminder is for the old
    // service while the tuner is on another one. Moving this after the change would put both on
    // the same service.
    if (!reminder_start(false, 0)) return;
    AICN_change_param_t change;
    memset(&change, 0, sizeof change);
    change.change_mode = AICN_MAJ_MIN;
    change.change_type = AICN_NORMAL_CHANNEL_CHANGE;
    change.grp_no = AISRV_FAV_GROUP_ALL;
    change.input_no = AIIN_ATSC_AIR_INPUT;
    change.major_num = kDiffFreqMajor;
    change.minor_num = kDiffFreqMinor;
    // A failed change counts a failed step, but the reminder is still set and waited for.
    if (AIFW_channel_change(&change) != AFW_SUCCESS) fail_with("Tuning to other Frequency Failed ");
    AIPR_index_t id = 0;
    U32 start = 0;
    if (remind_next_event(&id, &start)) wait_reminders(start, 1);
}

void multipleReminderSameTime(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    if (!reminder_start(true, 2)) return;
    if (service_info_count < 2) {  // the second service would lie outside the held list
        fail_with("Service list holds fewer than 2 services ");
        return;
    }
    AIEC_event_details_t* events = reminder_events(2);
    if (events == NULL) return;
    AIPR_index_t first = 0, second = 0;
    bool set = false;
    // Each call gets room for one event in its own slot, so the second does not touch the first.
    // The second service is not asked if the first gave no event.
    if (next_events(&service_info[0], &events[0], 1) != 0 && next_events(&service_info[1], &events[1], 1) != 0) {
        printEventInfo(&events[0]);
        printf("First Reminder Set \n");
        set = report_reminder(add_reminder(&service_info[0], &events[0], &first), &events[0]);
        printEventInfo(&events[1]);
        printf("Secoud Reminder Set \n");
        // The call stands before && set so that the second reminder is added and reported even
        // when the first was refused; swapping the operands would skip it.
        set = report_reminder(add_reminder(&service_info[1], &events[1], &second), &events[1]) && set;
    }
    if (set) {
        // The wait is measured from the later start, since the budget has to last until the second
        // reminder. For starts 100 and 400 seconds ahead it is 400 + 20 + 30 = 450 polls.
        U32 last =
            events[0].ec_start_time > events[1].ec_start_time ? events[0].ec_start_time : events[1].ec_start_time;
        wait_reminders(last, 2);
    }
    free(events);
}

void multipleReminders(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    if (!reminder_start(true, 3)) return;
    AIEC_event_details_t* events = reminder_events(kMultipleEvents);
    if (events == NULL) return;
    U32 found = next_events(&service_info[0], events, kMultipleEvents);
    const char* passed[] = {"First Reminder Set Passed ", "Secound Reminder Set Passed "};
    // Uses the third and fourth events after the one on air, slots 2 and 3, with passed[0] and
    // passed[1] as their messages. With three events found, just slot 2 gets a reminder and the
    // check below the loop counts the missing one as failed.
    for (U32 k = 2; k < 4 && k < found; ++k) {
        printEventInfo(&events[k]);
        AIPR_index_t id = 0;
        if (add_reminder(&service_info[0], &events[k], &id) == AFW_SUCCESS)
            pass_with(passed[k - 2]);
        else
            fail_with(kReminderFailed);
    }
    // Zero is left out because next_events has already counted that failure.
    if (found != 0 && found < 4) fail_with(kReminderFailed);  // fewer events than the test needs
    OSAL_task_delay(kReminderPauseMs);
    free(events);
}

void removeReminder(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    AIPR_index_t id = 0;
    U32 start = 0;
    // The order matters: the reminder is tried after a good start, and the delete below needs the
    // id that a successful add stored.
    if (!reminder_start(true, 0) || !remind_next_event(&id, &start)) return;
    OSAL_task_delay(kReminderPauseMs);
    if (AIPR_delete(id) == AFW_SUCCESS)
        pass_with("Deleting Reminder PASS ");
    else
        fail_with("Deleting Reminder Failed ");
}

// Adds reminders for the events after the one on air until the middleware refuses: a
// refusal once `limit` are set is the pass; one more than `limit` accepted is the failure.
void maxReminders(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    S32 limit = number_param(0);
    if (!reminder_start(false, 0)) return;
    AIEC_event_details_t* events = reminder_events(kReminderEvents);
    if (events == NULL) return;
    U32 found = next_events(&service_info[0], events, kReminderEvents);
    printf("Total Events Foudn = %d \n", found);
    S32 set = 0;
    for (U32 k = 0; k < found; ++k) {
        OSAL_task_delay(kMaxReminderPauseMs);
        printEventInfo(&events[k]);
        AIPR_index_t id = 0;
        // With a limit of 10, the first ten accepted reminders each count a pass. If the eleventh
        // is refused, set is 10 and the test ends as passed; if it is accepted, set becomes 11 and
        // the test ends as failed.
        if (add_reminder(&service_info[0], &events[k], &id) == AFW_SUCCESS) {
            if (++set > limit) {
                fail_with("No Of SuccessFull Reminders Set is above Permissible Linit ");
                break;
            }
            pass_with("REMINDER SET PASS ");
        } else if (set >= limit) {
            pass_with("Program Reminder Setting Failed After Max Limit Exceeded ");
            break;
        } else {
            // A refusal below the limit is a failed step, but the loop goes on with the next
            // event. If the events run out before the limit is reached, the loop ends without a
            // final verdict.
            fail_with(kReminderFailed);
        }
    }
    free(events);
}

void newRemindersMax(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    const U32 kFilled = 11, kNewEvent = 12;
    if (!reminder_start(false, 0)) return;
    AIEC_event_details_t* events = reminder_events(kReminderEvents);
    if (events == NULL) return;
    U32 found = next_events(&service_info[0], events, kReminderEvents);
    AIPR_index_t last = 0;
    bool any = false;
    // Sets reminders for slots 0 to 10, as far as events were found. A refusal is counted and the
    // loop continues, so last holds the id of the latest accepted one.
    for (U32 k = 0; k < kFilled && k < found; ++k) {
        AIPR_index_t id = 0;
        if (add_reminder(&service_info[0], &events[k], &id) == AFW_SUCCESS) {
            testPassFuntion();
            last = id;
            any = true;
        } else {
            fail_with(kReminderFailed);
        }
    }
    // The any flag is needed because last starts at 0, and without an accepted reminder that value
    // names nothing this test added.
    if (any) AIPR_delete(last);
    AIPR_index_t id = 0;
    // Slot 12 is the thirteenth event, so at least 13 must be found; from 1 to 12 count as a
    // failure here. With none found, next_events has already counted the failed step.
    if (kNewEvent < found && add_reminder(&service_info[0], &events[kNewEvent], &id) == AFW_SUCCESS)
        testPassFuntion();
    else if (found != 0)
        fail_with("Adding New Reminder Faile after removing one reminder after MAX out. ");
    free(events);
}

void getEtt(U32* /*no_of_test_parm*/) {}

void eventReminderEventElapsed(U32* /*no_of_test_parm*/) {
    printf("******************** Set Event Reminder  ****************\n");
    // Checks the list itself instead of using reminder_start, so the first entry is used as held
    // and is not replaced by the service on air.
    if (service_info == NULL) {
        printf("%s\n", kNoServiceList);
        return;
    }
    AIEC_event_details_t* event = reminder_events(1);
    if (event == NULL) return;
    U32 found = 0;
    AIPR_index_t id = 0;
    if (AIEC_get_curr_event(&service_info[0], event) != AFW_SUCCESS) {
        fail_with("Get Current Event Failed ");
    } else if (AIEC_get_prev_n_events(event, event, 1, &found) != AFW_SUCCESS || found == 0) {
        fail_with("Previous N Events Faild ");
    } else {
        printEventInfo(event);
        // The verdict is reversed here: the event is already over, so a refusal is the pass and an
        // accepted reminder the failure.
        if (add_reminder(&service_info[0], event, &id) != AFW_SUCCESS)
            pass_with("Failed to add the Elapsed Event Test PASS");
        else
            fail_with("Allows to add a Elapsed Event");
    }
    free(event);
}

}  // namespace

void printEventInfo(const AIEC_event_details_t* event) {
    // One byte more than the source text size leaves room for the terminator when a text fills its
    // whole field.
    I8 title[ADK_EVENT_TITLE_SIZE + 1], rating[ADK_EVENT_RATING_SIZE + 1];
    // The texts are read through the pointers in the record, so the event must have had its text
    // storage attached by attach_texts or new_own_event before it was filled.
    ConvertString(&event->evnt_title, title, sizeof title);
    ConvertString(&event->evnt_rating, rating, sizeof rating);
    local_time_t start;
    AIST_convert_time_to_date(event->ec_start_time, &start);
    print_rule('-', 64);
    printf("Event id  =%d \n", event->ec_event_id.ec_evnt_key);
    printf("Start Time  DATE = %d Hrs = %d  Min = %d Month = %d Sec = %d Year = %d \n\n", start.date, start.hrs,
           start.mins, start.month, start.secs, start.year);
    printf("Event Duration  = %d \n", event->ec_duration);
    printf("Event Title = %s \n", title);
    printf("Event Rating = %s \n", rating);
    printf("\n");
    print_rule('-', 65);
}

// Ties the command names to the functions above. The names are what a caller looks up, so a
// function can be renamed freely while a changed name breaks the scripts that use it.
void ACEC_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "list_first_n_events", listFirstNEvents);
    adk_register_command(ftr_info, "list_last_n_events", listLastNEvents);
    adk_register_command(ftr_info, "list_next_n_events_by_time", listNextNEventsByTime);
    adk_register_command(ftr_info, "next_n_events_for_day", nextNEventsForDay);
    adk_register_command(ftr_info, "previous_n_events_for_day", previousNEventsForDay);
    adk_register_command(ftr_info, "get_current_event", getCurrentEvent);
    adk_register_command(ftr_info, "sort_event", sortEvent);
    adk_register_command(ftr_info, "get_total_event_for_day", getTotalEventsForDay);
    adk_register_command(ftr_info, "get_total_events", getTotalEvents);
    adk_register_command(ftr_info, "list_all_events", listAllEvents);
    adk_register_command(ftr_info, "validate_event_update", ValidateEventUpdate);
    adk_register_command(ftr_info, "events_tuner_modechange", eventsTunerModechnge);
    adk_register_command(ftr_info, "set_event_reminder", setEventReminder);
    adk_register_command(ftr_info, "set_event_reminder_diff_freq", eventReminderDiffFreq);
    adk_register_command(ftr_info, "multiple_rem_same_time", multipleReminderSameTime);
    adk_register_command(ftr_info, "multiple_reminders", multipleReminders);
    adk_register_command(ftr_info, "remove_reminders", removeReminder);
    adk_register_command(ftr_info, "max_reminders", maxReminders);
    adk_register_command(ftr_info, "new_reminders_max", newRemindersMax);
    adk_register_command(ftr_info, "display_ett", getEtt);
    adk_register_command(ftr_info, "event_reminder_elapsed", eventReminderEventElapsed);
    // Registered twice, as the interface's table has it; lookups run the first.
    adk_register_command(ftr_info, "get_total_event_for_day", getTotalEventsForDay);
}
