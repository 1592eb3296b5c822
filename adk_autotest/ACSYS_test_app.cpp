// System time suite: AIST_ calls on the clock, time zone, daylight saving and mode, each
// recording its result (setTime only reads its number).
#include "ACSYS_test_app.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AIST_api.h"

// Commands turn input_data into zones, modes or calendar fields, call the AIST_ interface and
// count the outcome through record. The two commands that read the clock in seconds go through
// read_seconds, which also keeps the value in cur_time_sec as the base for the scheduler suite's
// offsets. The two that set the clock share read_time, so they take date and time in the same
// parameter order. Nothing else is carried from one command to the next.
U32 cur_time_sec = 0;

namespace {

// Size of the whole name buffer, terminator included: 20 bytes leave 19 for text.
const U32 kZoneNameSize = 20;
// The position is the zone's number in the AIST_ calls, so the order must not change: 0 prints "
// SKST" and 5 prints " EST". The leading space separates the name from text printed before it.
const char* const kZoneNames[] = {" SKST", " TST", " GMT", " NST",  " AST",  " EST",
                                  " CST",  " MST", " PST", " AKST", " HAST", " HST"};

// Takes a verdict instead of a result code because the callers differ: some accept anything but
// AFW_FAILURE, others only AFW_SUCCESS.
bool record(bool passed, const char* pass_line, const char* fail_line) {
    printf("%s\n", passed ? pass_line : fail_line);
    passed ? testPassFuntion() : testFailFunction();
    return passed;
}

// The zone's name without a newline; nothing for a value outside the zones.
void print_zone_name(U32 zone) {
    // The limit comes from the array itself, so a name added at the end is accepted without
    // another change. With 12 names the last valid zone is 11.
    if (zone < sizeof kZoneNames / sizeof kZoneNames[0]) printf("%s", kZoneNames[zone]);
}

// date, month, year, hour, minute, second from parameters 1 to 6.
local_time_t read_time(void) {
    local_time_t t;
    // Any field that has no parameter is handed to the AIST_ calls as zero.
    memset(&t, 0, sizeof t);
    // The cast keeps the low 8 bits, so 300 would become 44, and text that is not a number reads
    // as 0. No range is checked here; the call that receives the time has to judge it.
    t.date = static_cast<U8>(atoi(input_data[0]));
    t.month = static_cast<U8>(atoi(input_data[1]));
    // The year needs the 16-bit field: 2010 does not fit in 8 bits.
    t.year = static_cast<U16>(atoi(input_data[2]));
    t.hrs = static_cast<U8>(atoi(input_data[3]));
    t.mins = static_cast<U8>(atoi(input_data[4]));
    t.secs = static_cast<U8>(atoi(input_data[5]));
    return t;
}

void setTimeZone(U32* /*no_of_test_parm*/) {
    printf(" ***********************  Set Time Zone ************************ \n");
    U32 zone = get_enum_value(input_data[0]);
    // The result is held back so that the zone name comes out before the verdict line. The name is
    // that of the requested zone, printed even when the call fails.
    AFW_errors_t result = AIST_set_current_time_zone(zone);
    print_zone_name(zone);
    record(result == AFW_SUCCESS, "AIST_set_current_time_zone ==> PASS ", "AIST_set_current_time_zone ==>  FAIL ");
}

void setTime(U32* /*no_of_test_parm*/) {
    printf(">>>>>>>>>>>>>>>>> Set STT time <<<<<<<<<<<<<<<<<<\n");
    (void)atoi(input_data[0]);  // read and not used
}

void getCurrTimeDate(U32* /*no_of_test_parm*/) {
    printf("********************   Current Date and Time ****************\n");
    local_time_t t;
    memset(&t, 0, sizeof t);
    if (record(AIST_get_cur_time_date(&t) != AFW_FAILURE, "AIST_get_cur_time_date PASS ",
               "AIST_get_cur_time_date FAIL "))
        printf(
            "Current Time and date form the stream : DATE = %d  Hr = %d  Min = %d  Month = %d  Sec = %d  year = %d "
            "\n\n",
            t.date, t.hrs, t.mins, t.month, t.secs, t.year);
}

void getTimeZoneInfo(U32* /*no_of_test_parm*/) {
    printf("*******************  Get Time Zone Info *********************\n");
    I8 name[kZoneNameSize];
    memset(name, 0, sizeof name);
    AIST_time_zone_info_t info;
    memset(&info, 0, sizeof info);
    // The caller supplies the text buffer. It is local, so info must not be used after this
    // function returns.
    info.time_zone_name.srv_name = name;
    info.time_zone_name.length = kZoneNameSize - 1;  // the last byte keeps the text ended
    if (record(AIST_get_system_time_info(&info) == AFW_SUCCESS, "AIST_get_current_time_zone_info PASS ",
               "AIST_get_current_time_zone_info FAIL ")) {
        printf("Current Time Zone = %d \n", info.cur_time_zone);
        print_zone_name(info.cur_time_zone);
    }
}

void change_mode(U32* /*no_of_test_parm*/) {
    printf("********************  Set Mode *****************************\n");
    U32 mode = get_enum_value(input_data[0]);
    // The requested mode is reported only after success, and any non-zero value counts as manual.
    if (record(AIST_manual_mode_enable(mode) == AFW_SUCCESS, "AIST_manual_time_setting PASS ",
               "AIST_manual_time_setting FAIL "))
        printf(mode != 0 ? "MANUAL MODE SET \n" : "AUTO MODE SET \n");
}

void getDay(U32* /*no_of_test_parm*/) {
    printf("******************  Get Day based on System Time **********************\n");
    // The clock is set first, then the same time is passed on for the day lookup. Setting only
    // prints its outcome; the day lookup alone decides what is counted, so a run records one
    // result.
    local_time_t t = read_time();
    // Daylight saving is a plain number in this command, while change_time_from_app expects a
    // symbol for it.
    BOOL dst = static_cast<BOOL>(atoi(input_data[6]));
    printf(AIST_set_time_thru_app(&t, dst) == AFW_SUCCESS ? "AIST_set_time_thru_app PASS \n"
                                                          : "AIST_set_time_thru_app FAIL \n");
    U32 day = 0;
    if (!record(AIST_get_day(&t, &day) == AFW_SUCCESS, "AIST_get_day  PASS ", "AIST_get_day  FAIL ")) return;
    // The interface's names; Saturday, like any other value, prints "SUN".
    static const char* const kDays[] = {"SUNDAY", "MONDAY", "TUE", "WED", "THRU", "FRI"};
    printf("%s\n", day < sizeof kDays / sizeof kDays[0] ? kDays[day] : "SUN");
}

// One body for both clock readings: the flag selects whether only AFW_FAILURE fails or everything
// except AFW_SUCCESS does. cur_time_sec is written after the verdict, so a failed reading leaves
// the earlier base for scheduling in place.
void read_seconds(AFW_errors_t (*call)(U32*), bool only_minus_one_fails, const char* pass_line, const char* fail_line) {
    U32 secs = 0;
    AFW_errors_t result = call(&secs);
    if (!record(only_minus_one_fails ? result != AFW_FAILURE : result == AFW_SUCCESS, pass_line, fail_line)) return;
    printf("Current Time is Sec = %d \n,", secs);
    cur_time_sec = secs;
}

void getTimeInSec(U32* /*no_of_test_parm*/) {
    printf("*******************  Get Time in Sec **********************\n");
    // The local clock is read with the looser test, the UTC clock with the strict one. Both write
    // the same cur_time_sec, so whichever succeeded last sets the scheduler's base.
    read_seconds(AIST_get_cur_time_secs, true, "AIST_get_cur_time_secs PASS ", "AIST_get_cur_time_secs FAIL ");
}

void getUtcTimeInSec(U32* /*no_of_test_parm*/) {
    printf("*****************  Get Time in Sec *************************\n");
    read_seconds(AIST_get_cur_utc_time, false, "AIST_get_cur_UTC_time PASS ", "AIST_get_cur_UTC_time FAIL ");
}

void getDst(U32* /*no_of_test_parm*/) {
    printf("********************  Get Day Light Saving Status *****************\n");
    BOOL on = FALSE;
    if (record(AIST_get_DST_status(&on) == AFW_SUCCESS, "AIST_get_DST_status PASS ", "AIST_get_DST_status FAIL "))
        printf(on ? "DST ENABLED \n" : "DST DISABLED \n");
}

void setDst(U32* /*no_of_test_parm*/) {
    printf("******************  Set Day Light Saving Status ********************\n");
    record(AIST_set_DST_status(get_enum_value(input_data[0])) == AFW_SUCCESS, "AIST_set_DST_status PASS ",
           "AIST_set_DST_status FAIL ");
}

void changeTimeFromApp(U32* /*no_of_test_parm*/) {
    local_time_t t = read_time();
    BOOL dst = get_enum_value(input_data[6]);
    // Prints the fields after conversion, so the log shows the values really sent and not the text
    // that was typed.
    printf("DATE -> [%d], MONTH->[%d],YEAR->[%d],HR->[%d],MIN->[%d],SEC-> [%d],DST_FLAG->[%d]\n", t.date, t.month,
           t.year, t.hrs, t.mins, t.secs, dst);
    record(AIST_set_time_thru_app(&t, dst) == AFW_SUCCESS, "AIST_set_time_thru_app PASS ",
           "AIST_set_time_thru_app FAIL ");
}

}  // namespace

void ACSYS_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "set_time_zone", setTimeZone);
    adk_register_command(ftr_info, "setTime", setTime);
    adk_register_command(ftr_info, "get_Cur_Time_date", getCurrTimeDate);
    adk_register_command(ftr_info, "get_time_zone_info", getTimeZoneInfo);
    adk_register_command(ftr_info, "change_mode", change_mode);
    adk_register_command(ftr_info, "get_day", getDay);
    adk_register_command(ftr_info, "get_time_in_sec", getTimeInSec);
    adk_register_command(ftr_info, "get_utc_time_in_sec", getUtcTimeInSec);
    adk_register_command(ftr_info, "get_dst", getDst);
    adk_register_command(ftr_info, "set_dst", setDst);
    adk_register_command(ftr_info, "change_time_from_app", changeTimeFromApp);
}
