// Scheduler suite: AISH_ calls on the one event the suite keeps, each recording its result.
#include "ACSCH_test_app.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ACSYS_test_app.h"
#include "AIST_api.h"

// Commands parse their text parameters from input_data, make one scheduler call and hand its
// result to record, which prints and counts it. Schedule and reschedule both refill one shared
// details record, and the details query overwrites it. The id that schedule obtains stays in
// test_sch_id, and the later commands pass it on, so schedule has to succeed before they can
// address its event. Event times are built on cur_time_sec, which the system time suite's clock
// commands set, so one of those belongs before schedule or reschedule.
AISH_details_t test_schedule_detail;
AISH_sched_id_t test_sch_id = 0;

namespace {

// Records a call's result with its PASS or FAIL line; true when it passed.
bool record(AFW_errors_t result, const char* passed, const char* failed) {
    // Any code other than AFW_SUCCESS counts as a failure here. The returned verdict lets a caller
    // print output values only after the call has filled them.
    printf("%s\n", result == AFW_SUCCESS ? passed : failed);
    result == AFW_SUCCESS ? testPassFuntion() : testFailFunction();
    return result == AFW_SUCCESS;
}

void print_details(const AISH_details_t* details) {
    printf("Schedule Event type passed = %d \n", details->sch_event);
    printf("Schedule Time passed = %d \n", details->sch_time);
    printf("Schedule Snooze passed = %d \n", details->sch_snooze);
    printf("Schedule User parm passed = %d \n", details->sch_user_para);
}

// Fills the kept record from the parameters: type, offset from cur_time_sec, snooze, user
// parameter.
void read_details(void) {
    // The record may still hold what the details query last wrote, so fields without a parameter
    // start from zero.
    memset(&test_schedule_detail, 0, sizeof test_schedule_detail);
    test_schedule_detail.sch_event = static_cast<U32>(atoi(input_data[0]));
    // With cur_time_sec at 1000, a parameter of 60 gives 1060. While no clock command has
    // succeeded the base is 0, and the offset alone becomes the time.
    test_schedule_detail.sch_time = static_cast<U32>(atoi(input_data[1])) + cur_time_sec;
    test_schedule_detail.sch_snooze = static_cast<U32>(atoi(input_data[2]));
    test_schedule_detail.sch_user_para = static_cast<U32>(atoi(input_data[3]));
}

void schedule(U32* /*no_of_test_parm*/) {
    printf("************************  Scheduling  ****************************** \n");
    read_details();
    U32 now = 0;
    // This reading is for the log only: the event time was already fixed by read_details. Printing
    // it beside cur_time_sec shows how old the base of the offset is.
    if (AIST_get_cur_time_secs(&now) != AFW_FAILURE) {
        printf("AIST_get_cur_time_secs PASS \n");
        printf("Current Time in SCHEDULER Sec = %d \n,", now);
        printf("Current Time in SYSTEM TIME = %d \n,", cur_time_sec);
    }
    print_details(&test_schedule_detail);
    if (record(AISH_schedule_event(&test_schedule_detail, &test_sch_id, 0), "AISH_schedule_event PASS ",
               "AISH_schedule_event FAIL "))
        printf("Schedule id returned = %d \n", test_sch_id);
}

void reschedule(U32* /*no_of_test_parm*/) {
    printf("********************** RE Scheduling  ************************* \n");
    read_details();
    print_details(&test_schedule_detail);
    // Passes the kept id together with the refilled record, so the event is named by the id and
    // not by its old details.
    record(AISH_re_schedule_event(&test_sch_id, &test_schedule_detail), "AISH_re_schedule_event PASS ",
           "AISH_re_schedule_event FAIL ");
}

void unSchedule(U32* /*no_of_test_parm*/) {
    printf("********************* UN Scheduling  *************************** \n");
    // The id is not reset here; a later command passes on whatever this call left in it.
    record(AISH_un_schedule_event(&test_sch_id), "AISH_un_schedule_event PASS ", "AISH_un_schedule_event FAIL ");
}

void getSchTimeRemaining(U32* /*no_of_test_parm*/) {
    printf("******************** Get Schedule Time Remaining ************************\n");
    U32 remaining = 0;
    if (record(AISH_get_schedule_time_remaining(&test_sch_id, &remaining), "AISH_get_schedule_time_remaining PASS ",
               "AISH_get_schedule_time_remaining FAIL "))
        printf("Time Remaining = %d \n", remaining);
}

void getScheduleDetails(U32* /*no_of_test_parm*/) {
    printf("************************* Get Schedule Details ************************ \n");
    // The answer lands in the shared record, replacing the values last scheduled. That does not
    // disturb a later schedule, which clears and refills the record first.
    if (record(AISH_get_schedule_details(&test_sch_id, &test_schedule_detail), "AISH_get_schedule_details PASS ",
               "AISH_get_schedule_details FAIL "))
        print_details(&test_schedule_detail);
}

void setDefaultSettings(U32* /*no_of_test_parm*/) {
    printf("************************ Set Default Settings ************************** \n");
    record(ACSH_set_default_settings(), "ACSH_set_default_settings PASS ", "ACSH_set_default_settings FAIL ");
}

}  // namespace

void ACSCH_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "schedule", schedule);
    adk_register_command(ftr_info, "reschedule", reschedule);
    adk_register_command(ftr_info, "unschedule", unSchedule);
    adk_register_command(ftr_info, "get_sch_time_remaining", getSchTimeRemaining);
    adk_register_command(ftr_info, "get_schedule_details", getScheduleDetails);
    adk_register_command(ftr_info, "set_default_settings", setDefaultSettings);
}
