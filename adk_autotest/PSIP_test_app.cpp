// PSIP stream tests. Every test is a row of kTests: an optional header line and a list of
// steps (markers, clock waits, update waits, channel walks, captures, service listings)
// that one runner executes before the comparison.
#include "PSIP_test_app.h"

#include <stdio.h>
#include <stdlib.h>

#include "AICN_api.h"
#include "AISRV_test_app.h"
#include "AIST_api.h"
#include "OSAL_api.h"
#include "adk_event_recorder.h"

AIEC_event_details_t event_det;
AFW_errors_t tRetValue = AFW_SUCCESS;

namespace {

const U32 kPollMs = 1000;
const U32 kClockPolls = 51;   // a moment that has not come after this many polls is given up
const S32 kUpdatePolls = 20;  // an update wait polls at most 21 times
const U32 kTitleSize = 100, kTitleStore = 100;
const S32 kAnyHour = -1;

I8 title_store[kTitleStore][kTitleSize];  // event texts: entry 0 the title, 1 the rating

void write_line(const I8* text) {
    if (ac_fp != NULL) fprintf(ac_fp, "%s\n", text);
}

void write_number(U32 value) {
    if (ac_fp != NULL) fprintf(ac_fp, "%u\n", value);
}

// A stream moment: hour (kAnyHour for any), minute, and the seconds lo..hi it may show.
struct Moment {
    S32 hour, minute, lo, hi;
};

enum StepKind {
    kPause,        // n ms
    kUpdate,       // callUpdate
    kMarker,       // write the text as a line
    kAt,           // clock wait for the moment; given up, the steps up to the next marker or
                   // wait are skipped
    kWalk,         // channel walk of n
    kCapture,      // one capture
    kServiceList,  // the listing of the command's parameters; failed, straight to the comparison
    kChannelUp,    // one channel up
    kServices,     // n services (all listed ones when n is 0)
    kListEntry,    // list entry n, when present, and a capture
    kRepeat,       // the next `n` steps `times` times
};

struct Step {
    StepKind kind;
    U32 n;
    Moment at;
    const char* text;  // marker text, or what a clock wait prints it waits for
    U32 times;
    BOOL show_service;  // a clock wait printing the service type and database on each poll
};

Step pause(U32 ms) { return {kPause, ms, {}, NULL, 0, FALSE}; }
Step update() { return {kUpdate, 0, {}, NULL, 0, FALSE}; }
Step marker(const char* text) { return {kMarker, 0, {}, text, 0, FALSE}; }
Step walk(U32 n) { return {kWalk, n, {}, NULL, 0, FALSE}; }
Step capture() { return {kCapture, 0, {}, NULL, 0, FALSE}; }
Step service_list() { return {kServiceList, 0, {}, NULL, 0, FALSE}; }
Step channel_up() { return {kChannelUp, 0, {}, NULL, 0, FALSE}; }
Step services(U32 n) { return {kServices, n, {}, NULL, 0, FALSE}; }
Step list_entry(U32 n) { return {kListEntry, n, {}, NULL, 0, FALSE}; }
Step repeat(U32 times, U32 steps) { return {kRepeat, steps, {}, NULL, times, FALSE}; }
// A wait for hour:minute with seconds lo..hi; `label` names it on the console ("the start
// time of the streamer" when the test has one moment only).
Step at(S32 hour, S32 minute, S32 lo, S32 hi, const char* label = "the start time of the streamer") {
    return {kAt, 0, {hour, minute, lo, hi}, label, 0, FALSE};
}
Step at_showing_service(S32 hour, S32 minute, S32 lo, S32 hi, const char* label) {
    Step s = at(hour, minute, lo, hi, label);
    s.show_service = TRUE;
    return s;
}

const U32 kMaxSteps = 18;
struct PsipTest {
    const char* command;
    const char* header;  // NULL: the first captured value opens the block
    BOOL compares;       // header-only tests end after their header
    Step steps[kMaxSteps];
    U32 count;
};

template <typename... Steps>
PsipTest test(const char* command, const char* header, Steps... steps) {
    static_assert(sizeof...(steps) <= kMaxSteps, "a test of more steps than kMaxSteps");
    return PsipTest{command, header, TRUE, {steps...}, sizeof...(steps)};
}
// A test that writes its header and ends: no comparison, no result.
PsipTest header_only(const char* command, const char* header) { return PsipTest{command, header, FALSE, {}, 0}; }

// The 61 tests, in their registration order.
const PsipTest kTests[] = {
    test("testP10", "Test P10", pause(1000), update(), capture()),
    test("testP11", "Test P11", pause(1000), update(), walk(4)),
    test("testP12", "Test P12", pause(1000), update(), walk(4)),
    test("testP13", "Test P13", pause(1000), update(), walk(4)),
    test("testP14", "Test P14", marker("01:04:00"), at(1, 4, 0, 9, "01:04:00"), capture(), marker("01:05:00"),
         at(1, 5, 0, 9, "01:05:00"), capture()),
    test("testP20", "Test P20", at(1, 59, 0, 59), walk(4)),
    test("testP21", "Test P21", at(1, 59, 0, 9), walk(4)),
    test("testP22", "Test P22", at(1, 0, 0, 9), walk(4)),
    test("testP23", "Test P23", pause(1000), update(), walk(4)),
    test("testP24", "Test P24", at(1, 4, 0, 9), update(), walk(5)),
    test("testP25", "Test P25", pause(1000), update(), walk(5)),
    header_only("testP30", "Test P30"),
    test("STTDaylight", NULL, at(1, 59, 0, 9), update(), capture()),
    header_only("testP31", "Test P31"),
    header_only("testP32", "Test P32"),
    header_only("testP33", "Test P33"),
    test("testP34", "Test P34", service_list(), channel_up(), at_showing_service(1, 59, 0, 9, "01:59:00"),
         marker("01:59:00"), services(12), channel_up(), at(2, 0, 0, 4, "02:00:00"), marker("02:00:00"), services(13)),
    test("testP35", "Test P35", service_list(), at(2, 1, 0, 0, "02:01:00"), update(), marker("02:01:00"), services(14),
         at(2, 1, 30, 30, "02:01:30"), update(), marker("02:01:30"), services(21), at(2, 2, 0, 59, "02:02:00"),
         update(), marker("02:02:00"), services(23)),
    test("testP36", "Test P36", at(2, 3, 1, 1), service_list(), update(), services(0), pause(20000)),
    test("testP37", "Test P37", at(1, 59, 0, 9), walk(4)),
    test("testP38", "Test P38", at(1, 59, 0, 9), walk(5)),
    test("testP39", "Test P39", at(2, 1, 0, 9), update(), walk(5)),
    test("testP40", "Test P40", at(1, 59, 0, 9), capture()),
    header_only("testP41", "Test P41"),
    header_only("testP42", "Test P42"),
    test("testP43", "Test P43", marker("01:59:00"), at(1, 59, 21, 59, "01:59:00"), capture(), marker("02:00:00"),
         at(2, 0, 21, 59, "02:00:00"), capture()),
    test("GeneralEit", NULL, service_list(), at(3, 59, 0, 9, "03:59:00"), services(1), at(3, 59, 36, 59, "03:59:30"),
         marker("03:59:30"), services(4), at(4, 0, 31, 59, "04:00:30"), list_entry(4)),
    test("EIT_10sec", NULL, pause(1000), repeat(12, 3), update(), walk(4), pause(10000)),
    test("testP44", "Test P44", at(2, 0, 0, 9), walk(9)),
    test("testP45", "Test P45", at(2, 1, 0, 9), update(), walk(10)),
    test("testP46", "Test P46", at(3, 0, 0, 9), update(), walk(5)),
    test("testP47", "Test P47", pause(1000), update(), walk(8)),
    test("testP48", "Test P48", marker("03:00:00"), at(3, 0, 0, 9, "03:00:00"), capture(), marker("03:00:30"),
         at(3, 0, 31, 59, "03:00:30"), capture()),
    test("testP49", "Test P49", marker("03:00:00"), at(3, 0, 0, 4, "03:00:00"), capture(), marker("03:00:40"),
         at(3, 0, 41, 59, "03:00:40"), capture(), marker("03:01:00"), at(3, 1, 1, 59, "03:01:00"), capture()),
    test("testP50", "Test P50", at(3, 0, 0, 9), walk(8)),
    test("testP51", "Test P51", at(3, 0, 0, 9), capture()),
    test("testP52", "Test P52", at(3, 0, 0, 9), walk(20)),
    test("testP60", "Test P60", at(1, 59, 0, 39), capture()),
    test("testP61", "Test P61", at(1, 59, 0, 39), capture()),
    test("testP62", "Test P62", at(1, 59, 0, 39), capture()),
    test("testP63", "Test P63", at(1, 59, 0, 39), capture()),
    test("testP64", "Test P64", at(1, 59, 0, 39), capture()),
    test("testP65", "Test P65", marker("02:00:00"), at(2, 0, 0, 9, "02:00:00"), capture(), marker("02:00:30"),
         at(2, 0, 31, 59, "02:00:30"), capture()),
    test("testP70", "Test P70", at(1, 59, 0, 39), walk(5)),
    test("testP71", "Test P71", at(2, 1, 0, 9), update(), walk(5)),
    test("testP72", "Test P72", marker("02:02:30"), at(2, 2, 31, 59, "02:02:30"), capture(), marker("02:03:00"),
         at(2, 3, 0, 9, "02:03:00"), capture()),
    test("RedistributerTest", NULL, marker("01:59:30"), at(kAnyHour, 59, 0, 39, "01:59:30"), walk(4),
         marker("02:00:00"), at(kAnyHour, 0, 0, 14, "02:00:00"), walk(4)),
    header_only("testP73", "Test P73"),
    header_only("testP74", "Test P74"),
    header_only("testP75", "Test P75"),
    test("BandwidthTest", NULL, marker("03:00:00"), at(3, 0, 0, 4, "03:00:00"), walk(4), marker("03:00:30"),
         at(3, 0, 31, 59, "03:00:30"), walk(4)),
    header_only("testP80", "Test P80"),
    header_only("testP81", "Test P81"),
    test("testP82", "Test P82", at(3, 0, 0, 9), walk(6)),
    test("testP83", "Test P83", at(3, 0, 0, 9), update(), walk(6)),
    test("testP84", "Test P84", marker("03:00:01"), at(3, 0, 0, 9, "03:00:01"), walk(4), marker("03:00:30"),
         at(3, 0, 31, 59, "03:00:30"), walk(4)),
    test("testP85", "Test P85", marker("03:00:00"), at(3, 0, 0, 9, "03:00:00"), walk(4), marker("03:00:45"),
         at(3, 0, 46, 59, "03:00:45"), walk(4), marker("03:01:00"), at(3, 1, 0, 9, "03:01:00"), walk(4),
         marker("03:01:14"), at(3, 1, 14, 59, "03:01:14"), walk(4)),
    test("testP86", "Test P86", marker("03:00:00"), at(3, 0, 0, 9, "03:00:00"), walk(4), marker("03:00:23"),
         at(3, 0, 24, 59, "03:00:23"), walk(4)),
    test("testP87", "Test P87", marker("03:00:00"), at(3, 0, 0, 9, "03:00:00"), walk(5), marker("03:01:00"),
         at(3, 1, 0, 9, "03:01:00"), walk(5)),
    test("testP88", "Test P88", marker("03:00:00"), at(3, 0, 0, 9, "03:00:00"), capture(), marker("03:01:00"),
         at(3, 1, 0, 9, "03:01:00"), capture()),
    test("testP89", "Test P89", pause(1000), update(), walk(4)),
};
const U32 kTestCount = sizeof kTests / sizeof kTests[0];

BOOL moment_reached(const Moment& m) {
    local_time_t now;
    if (AIST_get_cur_time_date(&now) != AFW_SUCCESS) return FALSE;
    return (m.hour == kAnyHour || now.hrs == m.hour) && now.mins == m.minute && now.secs >= m.lo && now.secs <= m.hi;
}

void show_current_service(void) {
    AISRV_service_info_t current = {};
    I8 name[ADK_SERVICE_NAME_SIZE];
    current.service_name.srv_name = name;
    current.service_name.length = ADK_SERVICE_NAME_LENGTH;
    if (AICN_get_current(&current) != AFW_SUCCESS) return;
    printf("pree:Service type=%d\n", current.service_type);
    printf("pree:db No=%d\n", current.db_no);
}

// Polls the stream clock once a second; false when the moment has not come in 51 polls.
BOOL wait_for_moment(const Step& step) {
    for (U32 polls = 0; !moment_reached(step.at); ++polls) {
        if (polls == kClockPolls) {
            printf("Test: No Update Received \n");
            return FALSE;
        }
        if (step.show_service) show_current_service();
        printf("waiting for %s\n", step.text);
        OSAL_task_delay(kPollMs);
    }
    return TRUE;
}

void wait_for_flag(const std::atomic<BOOL>& flag, const char* waiting, const char* missed, const char* received) {
    for (S32 left = kUpdatePolls; flag != 1;) {
        OSAL_task_delay(kPollMs);
        printf("%s\n", waiting);
        if (--left < 0) {
            printf("%s\n", missed);
            return;
        }
    }
    printf("%s\n", received);
}

void channel_walk(U32 count) {
    for (U32 i = 0; i < count; ++i) {
        if (tRetValue == AFW_FAILURE)
            printf("\n ========================= Channel up Failed =========================\n \n");
        else if (tRetValue == AFW_SUCCESS)
            printf("\n========================= CHANNEL UP SUCCESFULL =========================\n\n");
        storeData();
        tRetValue = AIFW_chan_up();
    }
}

// The service listing of testP34, testP35, testP36 and GeneralEit, from the command's
// parameters (database, group, two ignored, frequency, services requested, expected count).
BOOL list_services(void) {
    U32 db = get_enum_value(input_data[0]), group = get_enum_value(input_data[1]);
    U32 frequency = static_cast<U32>(atoi(input_data[4])), count = static_cast<U32>(atoi(input_data[5]));
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    if (!alloc_service_list(count)) {
        printf("**************** Memory allocation failed *******************\n");
        printf("First N Service Failed \n");
        return FALSE;
    }
    if (AISRV_get_n_services(static_cast<U8>(db), group, AISRV_SERVICE_POSITION_FIRST, &flags, frequency, NULL, &count,
                             service_info) != AFW_SUCCESS) {
        free_service_list();
        printf("First N Service Failed \n");
        return FALSE;
    }
    if (count < service_info_count) service_info_count = count;
    printf("Total No of Services Found =>  %d \n", count);
    printf("Get First N Servie PASS \n");
    return TRUE;
}

// Service printing and a capture for each of the first `count` listed services (all of
// them for 0), never past the list's end.
void capture_services(U32 first, U32 count) {
    for (U32 i = first; service_info != NULL && i < service_info_count && (count == 0 || i < first + count); ++i) {
        print_serv_info(&service_info[i]);
        storeData();
    }
}

// Runs steps[from..to) once; false when the test goes straight to its comparison.
BOOL run_steps(const Step* steps, U32 from, U32 to) {
    BOOL skipping = FALSE;  // a moment that never came: its steps are left out
    for (U32 i = from; i < to; ++i) {
        const Step& step = steps[i];
        if (skipping && step.kind != kMarker && step.kind != kAt) continue;
        skipping = FALSE;
        switch (step.kind) {
            case kPause: OSAL_task_delay(step.n); break;
            case kUpdate: callUpdate(); break;
            case kMarker: write_line(step.text); break;
            case kAt: skipping = !wait_for_moment(step); break;
            case kWalk: channel_walk(step.n); break;
            case kCapture: storeData(); break;
            case kServiceList:
                if (!list_services()) return FALSE;
                break;
            case kChannelUp: tRetValue = AIFW_chan_up(); break;
            case kServices: capture_services(0, step.n); break;
            case kListEntry: capture_services(step.n, 1); break;
            case kRepeat:
                for (U32 t = 0; t < step.times; ++t)
                    if (!run_steps(steps, i + 1, i + 1 + step.n)) return FALSE;
                i += step.n;
                break;
        }
    }
    return TRUE;
}

// The runner of every test: header, steps, comparison.
void run_psip_test(const PsipTest& test) {
    if (test.header != NULL) write_line(test.header);
    if (!test.compares) return;
    run_steps(test.steps, 0, test.count);
    Compare();
}

// Test functions are plain function pointers: one per row, each running its row.
template <U32 Row>
void psip_test(U32* /*no_of_test_parm*/) {
    run_psip_test(kTests[Row]);
}

template <U32... Rows>
struct RowList {};

template <U32 N, U32... Rows>
struct MakeRows : MakeRows<N - 1, N - 1, Rows...> {};
template <U32... Rows>
struct MakeRows<0, Rows...> {
    typedef RowList<Rows...> type;
};

template <U32... Rows>
void register_rows(fun_ptr_t* ftr_info, RowList<Rows...>) {
    const test_function_t functions[] = {psip_test<Rows>...};
    for (U32 i = 0; i < sizeof...(Rows); ++i) adk_register_command(ftr_info, kTests[i].command, functions[i]);
}

}  // namespace

void storeData(void) {
    if (service_info == NULL) {
        printf("Please Call First N service before calling this API \n");
        return;
    }
    I8 name[ADK_SERVICE_NAME_SIZE];
    if (AICN_get_current(service_info) == AFW_SUCCESS) {
        ConvertString(&service_info[0].service_name, name, sizeof name);
        printf("AICN_get_current PASS \n");
        printf("Major NO = %d \n", service_info[0].major_no);
        printf("Minor NO = %d \n", service_info[0].minor_no);
        printf("Service Name = %s \n", name);
        write_line(name);
    } else {
        printf("AICN_get_current FAIL \n");
    }
    event_det.evnt_title.srv_name = title_store[0];
    event_det.evnt_title.length = kTitleSize;
    event_det.evnt_rating.srv_name = title_store[1];
    event_det.evnt_rating.length = kTitleSize;
    if (AIEC_get_curr_event(service_info, &event_det) == AFW_SUCCESS) {
        I8 title[kTitleSize], rating[kTitleSize];
        ConvertString(&event_det.evnt_title, title, sizeof title);
        ConvertString(&event_det.evnt_rating, rating, sizeof rating);
        printf("Get Current Event PASS \n");
        print_rule('-', 68);
        printf("Event id  =%d \n", event_det.ec_event_id.ec_evnt_key);
        printf("Event Title = %s \n", title);
        printf("Event Rating = %s \n", rating);
        print_rule('-', 68);
        write_line(title);
    } else {
        printf("Get Cuttent Event FAIL \n");
    }
    U16 count = 0;
    if (AIEC_get_total_events(service_info, &count) == AFW_SUCCESS)
        printf("Total Number of Events Found = %d \n", count);
    else
        printf("AIEC_get_total_events  FAIL \n");
    write_number(count);
}

void print_serv_info(AISRV_service_info_t* service) {
    I8 name[ADK_SERVICE_NAME_SIZE];
    ConvertString(&service->service_name, name, sizeof name);
    printf("Major NO = %d \n", service->major_no);
    printf("Minor NO = %d \n", service->minor_no);
    printf("service_type  = %d \n", service->service_type);
    printf("Service Name = %s \n", name);
    print_rule('=', 58);
    write_number(service->major_no);
    write_number(service->minor_no);
}

void callUpdate(void) {
    wait_for_flag(service_update_flag, "Waiting for the Service update.", "Test: No Update Received ",
                  "Test: Service Update Received ");
    wait_for_flag(ett_update_flag, "Waiting for the ett update.", "Test: No ETT Update Received ",
                  "Test: ETT Update Received ");
}

void PSIP_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    register_rows(ftr_info, MakeRows<kTestCount>::type());
}
