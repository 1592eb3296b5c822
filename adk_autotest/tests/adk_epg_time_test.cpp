// The EPG event, scheduler and system time suites through the real adk_autotest on the
// simulated clock: the shipped files with every command's PASS and FAIL lines, reminders
// that arrive and one that never does, event totals across a boundary, the time zone the
// channel data gives back at a reload, and repeatable runs.
#include <gtest/gtest.h>

#include <regex>

#include "adk_session.h"

using adk_test::objectiveResults;
using adk_test::runSession;
using kavo_test::countOccurrences;
using kavo_test::TempDir;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The console between the announcement of the objective whose text begins `objective` and
// the next announcement.
std::string objectiveText(const std::string& out, const std::string& objective) {
    // The announcement prints "= " and then the objective with the blank that followed "#", hence
    // two blanks in the search text.
    size_t at = out.find("Objective of Testing =  " + objective);
    // An empty result makes a later search for a wanted text fail. A check that a text is absent
    // would pass on it, so it needs a check for a present text beside it.
    if (at == std::string::npos) return "";
    // The search starts one character on, because the announcement just found would match this
    // shorter text as well. The last objective of a session has no successor and runs to the end
    // of the output.
    size_t end = out.find("Objective of Testing = ", at + 1);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// One session runs the three shipped files and its output is checked area by area: listings,
// reminders, scheduler, system time. It is then run again to show that nothing in the output
// depends on real time.
TEST(AdkEpgTime, ShippedFilesPassAndFailAsTheirObjectivesSayAndRepeatExactly) {
    TempDir dir("adk");
    for (const char* name : {"event_list", "schedule_config", "systime_config"}) adk_test::copyShippedConfig(dir, name);
    // The scheduler file first: its first objective schedules before any time read.
    const std::string input = "9\n5\n8\n99\n0\n";
    // Items 9, 5 and 8 run the scheduler, event and system time files in that order; 99 leaves the
    // menu and 0 ends the program.
    auto s = runSession(dir, input, {}, true);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::string& out = s.run.out;

    // The helper returns an empty text when the results agree, so on a failure the difference
    // itself is printed.
    EXPECT_EQ(adk_test::shippedResultsMismatch(s, 47), "") << s.report;

    // Listings, the current event with its genres, totals and the sort.
    EXPECT_EQ(adk_test::consoleMismatch(
                  out,
                  {"AIEC_get_first_n_events PASS \n", "AIEC_get_last_n_events PASS \n",
                   "AIEC_get_next_n_events_by_time PASS \n",
                   "AIEC_get_total_events_of_day  PASS \nTotal no of events Found = 48 \n",
                   "Total Number of Events Found = 60 \n",
                   "Get Cuttent Event PASS \nGenre Value  = 0x20\nGenre Value  = 0x27\n", "Event Sort PASS \n",
                   "No of Events Requested = 701 is outside 1 to 700 \n", "Event Title = Farm Report \n",
                   "Events Foudn before and After Tuner Mode Change Before = 60, After = 60 \n"},
                  {}),
              "");
    std::string sorted = objectiveText(out, "Events sorted by title");
    // The title is captured without the blank before the newline, and [^\n] keeps a match from
    // running over into the next line.
    std::regex titles("Event Title = ([^\n]*) \n");
    std::vector<std::string> order;
    for (std::sregex_iterator it(sorted.begin(), sorted.end(), titles), end; it != end; ++it)
        order.push_back((*it)[1].str());
    // Guards the range below, which reaches up to begin() + 12. A shorter list stops the test here
    // instead of reading past the end.
    ASSERT_GE(order.size(), 12u);
    // The four titles at index 8 to 11 run backwards through the alphabet, W, T, T, M, with equal
    // titles next to each other.
    EXPECT_EQ(std::vector<std::string>(order.begin() + 8, order.begin() + 12),
              (std::vector<std::string>{"Weather Watch", "Traffic Now", "Traffic Now", "Morning News"}));

    // Reminders: each arrives within its budget, two due together both arrive, the limit.
    EXPECT_EQ(countOccurrences(out, "Reminder Received \n"), 1u);
    EXPECT_EQ(countOccurrences(out, "MUltiple Reminders Received \n"), 1u);
    // None of the shipped reminders may use up its waiting time. The case with a reminder that
    // never arrives is tested separately below.
    EXPECT_EQ(out.find("No Event Trigger Received "), std::string::npos);
    // Ten reminders are accepted, and the message about the exceeded limit shows that a further
    // one was tried and refused.
    std::string max = objectiveText(out, "The middleware takes 10 reminders");
    EXPECT_EQ(countOccurrences(max, "REMINDER SET PASS \n"), 10u);
    EXPECT_NE(max.find("Program Reminder Setting Failed After Max Limit Exceeded \n"), std::string::npos);
    // Here the objective is meant to fail: the limit given to the command is lower than what the
    // middleware accepts, so two PASS lines are followed up by the complaint about the limit.
    std::string two = objectiveText(out, "FAILS: with a limit of 2");
    EXPECT_EQ(countOccurrences(two, "REMINDER SET PASS \n"), 2u);
    EXPECT_NE(two.find("No Of SuccessFull Reminders Set is above Permissible Linit \n"), std::string::npos);
    std::string renew = objectiveText(out, "FAILS: the eleventh reminder");
    // This count also proves that the objective was found, without which the absence check after
    // it would mean nothing.
    EXPECT_EQ(countOccurrences(renew, "Scduling the Reminder Failed \n"), 1u);
    EXPECT_EQ(renew.find("Adding New Reminder Faile"), std::string::npos);
    // PASS here means that the middleware refused a reminder for an event already over.
    EXPECT_NE(out.find("Failed to add the Elapsed Event Test PASS\n"), std::string::npos);
    EXPECT_NE(out.find("Deleting Reminder PASS \n"), std::string::npos);
    // The update already seen passes at once; none follows.
    EXPECT_NE(out.find("Event Update Received - TEST PASS \n"), std::string::npos);
    EXPECT_NE(out.find("No Event update Received \n"), std::string::npos);

    // Scheduler and system time: every command's PASS and FAIL line.
    EXPECT_EQ(adk_test::consoleMismatch(out,
                                        {"AISH_schedule_event PASS \nSchedule id returned = ",
                                         "AISH_schedule_event FAIL \n",
                                         "AISH_re_schedule_event PASS \n",
                                         "AISH_re_schedule_event FAIL \n",
                                         "AISH_un_schedule_event PASS \n",
                                         "AISH_un_schedule_event FAIL \n",
                                         "AISH_get_schedule_time_remaining PASS \nTime Remaining = 120 \n",
                                         "Time Remaining = 21660 \n",
                                         "AISH_get_schedule_time_remaining FAIL \n",
                                         "AISH_get_schedule_details PASS \n",
                                         "AISH_get_schedule_details FAIL \n",
                                         "ACSH_set_default_settings PASS \n",
                                         "CALLBACK -  SLEEP_TIMER_EVENT",
                                         " CSTAIST_set_current_time_zone ==> PASS \n",
                                         "AIST_set_current_time_zone ==>  FAIL \n",
                                         "AIST_get_current_time_zone_info PASS \nCurrent Time Zone = 6 \n CST",
                                         "AIST_get_cur_time_date PASS \nCurrent Time and date form the stream : DATE = "
                                         "31  Hr = 19  Min = 58  Month "
                                         "= 10  Sec = 4  year = 2026 \n",
                                         "DATE = 31  Hr = 20  Min = 58",
                                         "DATE = 6  Hr = 12  Min = 30  Month = 3  Sec = 0  year = 2027",
                                         "AIST_manual_time_setting PASS \nMANUAL MODE SET \n",
                                         "AIST_manual_time_setting PASS \nAUTO MODE SET \n",
                                         "AIST_manual_time_setting FAIL \n",
                                         "AIST_get_day  PASS \nSUNDAY\n",
                                         "AIST_get_day  PASS \nSUN\n",
                                         "AIST_set_time_thru_app FAIL \nAIST_get_day  FAIL \n",
                                         "AIST_get_DST_status PASS \nDST ENABLED \n",
                                         "AIST_get_DST_status PASS \nDST DISABLED \n",
                                         "AIST_set_DST_status PASS \n",
                                         "AIST_set_DST_status FAIL \n",
                                         "AIST_set_time_thru_app PASS \n",
                                         "AIST_get_cur_UTC_time PASS \n",
                                         "AIST_get_cur_time_secs PASS \n",
                                         ">>>>>>>>>>>>>>>>> Set STT time <<<<<<<<<<<<<<<<<<\n"},
                                        {}),
              "");
    // Before any time read the offset counts from 0.
    EXPECT_NE(
        objectiveText(out, "FAILS: scheduling before any time read")
            .find("Current Time in SYSTEM TIME = 0 \n,Schedule Event type passed = 0 \nSchedule Time passed = 60 \n"),
        std::string::npos);
    // Local and UTC seconds differ by six hours in CST.
    std::string cst = objectiveText(out, "In CST local time");
    // Captures the seconds printed by both time commands, in the order in which they ran.
    std::regex secs("Current Time is Sec = ([0-9]+) \n");
    std::vector<long long> read;
    for (std::sregex_iterator it(cst.begin(), cst.end(), secs), end; it != end; ++it)
        read.push_back(std::stoll((*it)[1].str()));
    // Both readings must exist before they are indexed.
    ASSERT_EQ(read.size(), 2u) << cst;
    // The UTC reading comes second and is ahead by 6 * 3600 = 21600 seconds. An exact match also
    // needs the clock to stand still between the two commands, which the simulated one does.
    EXPECT_EQ(read[1] - read[0], 6 * 3600);

    // The same input gives the same console and report, byte for byte.
    auto again = runSession(dir, input, {}, true);
    // The second run used the same directory. The program opens its report with "w+", which
    // empties it first, so nothing of the first run can slip into the comparison.
    ASSERT_EQ(again.run.exitCode, 0);
    EXPECT_EQ(again.run.out, out);
    EXPECT_EQ(again.report, s.report);
}

// One objective with its commands, what is changed in the simulation around them, and the outcome.
// Cases that differ in just one of these fields show what that field brings about.
struct EpgTimeCase {
    const char* name;
    std::string commands;  // one objective's command lines
    // Entries have the form call=value, separated by commas; a call named without a value fails
    // with -1. An empty text injects nothing.
    std::string faults;    // ATSC_SIM_FAULTS
    std::string changes;   // records added to the shipped channel data
    // Several commands still give one result, so a case with a passing and a failing command
    // expects "FAIL".
    std::string result;    // "PASS", "FAIL" or "" (records nothing)
    std::vector<std::string> console;
    // Texts that must not appear. Useful where the wanted text is already printed by an earlier
    // command of the same case.
    std::vector<std::string> absent = {};
};

// Lets GoogleTest show a failing case by its name instead of dumping its bytes.
void PrintTo(const EpgTimeCase& c, std::ostream* os) { *os << c.name; }

class AdkEpgTimeCommand : public ::testing::TestWithParam<EpgTimeCase> {};

// The commands are run as a single objective named "case" in the event_list file, reached through
// menu item 5. Exactly one report row is therefore expected.
TEST_P(AdkEpgTimeCommand, Records) {
    TempDir dir("adk");
    auto s = adk_test::runObjective(dir, "event_list", "5", GetParam().commands, GetParam().faults, GetParam().changes);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_EQ(objectiveResults(s.report), (Rows{{"case", GetParam().result}})) << s.run.out;
    // An empty text means that all wanted texts were found and none of the unwanted ones.
    EXPECT_EQ(adk_test::consoleMismatch(s.run.out, GetParam().console, GetParam().absent), "") << s.run.out;
}

// The reminder commands work on the service list this command fetches; without it they ask for the
// list and record nothing, as one of the cases shows.
const std::string kList = "list_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 10 10\n";
// The stream starts at 01:58:00 and the cycle at 01:58:02: the sleep brings it to 01:59:57,
// three seconds before the next event boundary.
const std::string kToBoundary = "test_sleep 115\n";

// The waiting time can be checked from the two clock readings: 1793498420 - 1793498282 = 138
// seconds, made up of 118 to the event start and 20 more. The injected error codes show where the
// commands differ: the local date accepts -2 and the local seconds accept -3, while the UTC
// command fails on -3 and so decides that case. In the reload case the wanted zone and DST texts
// are already printed before the change, so it is the absent texts that prove GMT and the disabled
// DST did not survive reset_all.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdkEpgTimeCommand,
    ::testing::Values(
        EpgTimeCase{"TotalsStayAcrossAnEventBoundary",
                    kList + kToBoundary + "events_tuner_modechange\n",
                    "",
                    "",
                    "PASS",
                    {"CALLBACK  -  EVENT_TRANSITION",
                     "Events Foudn before and After Tuner Mode Change Before = 60, After = 60 \n"}},
        EpgTimeCase{"TotalsFollowANewSchedule",
                    kList + kToBoundary + "events_tuner_modechange\n",
                    "",
                    "at 01:59:59 epg db=2 major=5 minor=1 epg=\"60:Long News\"\n",
                    "FAIL",
                    {"Total EVents after tuner mode change Incorrect \n"}},
        EpgTimeCase{"ReminderThatNeverArrivesFailsAfterItsBudget",
                    kList + "get_time_in_sec\nset_event_reminder_diff_freq\nget_time_in_sec\n",
                    "AIPR_add=0",
                    "",
                    "FAIL",
                    // 01:58:02 to 02:00:00 and 20 seconds more: 138 polls.
                    {"Current Time is Sec = 1793498282 \n", "Total Time to Wait = 138 \n",
                     "No Event Trigger Received \n*******************  Get Time in Sec **********************\n"
                     "AIST_get_cur_time_secs PASS \nCurrent Time is Sec = 1793498420 \n"},
                    {"Reminder Received "}},
        EpgTimeCase{"ReminderArrivesAtTheEventStart",
                    kList + "set_event_reminder_diff_freq\nget_Cur_Time_date\n",
                    "",
                    "",
                    "PASS",
                    {"Reminder Received \n", "DATE = 1  Hr = 2  Min = 0  Month = 11  Sec = 0  year = 2026"},
                    {"No Event Trigger Received "}},
        EpgTimeCase{"ReminderWithoutAServiceListRecordsNothing",
                    "set_event_reminder\nmax_reminders 3\n",
                    "",
                    "",
                    "",
                    {" Please call First N Service before Scheduling \n"}},
        EpgTimeCase{"ElapsedEventAcceptedFails",
                    kList + "event_reminder_elapsed\n",
                    "AIPR_add=0",
                    "",
                    "FAIL",
                    {"Allows to add a Elapsed Event\n"}},
        EpgTimeCase{"TwoRemindersDueTogetherBothArrive",
                    kList + "multiple_rem_same_time\n",
                    "",
                    "",
                    "PASS",
                    {"First Reminder Set \n", "Secoud Reminder Set \n", "MUltiple Reminders Received \n"}},
        EpgTimeCase{"CurrentDateFailsOnlyOnMinusOne",
                    "get_Cur_Time_date\n",
                    "AIST_get_cur_time_date=-2",
                    "",
                    "PASS",
                    {"AIST_get_cur_time_date PASS \n"}},
        EpgTimeCase{"CurrentDateMinusOneFails",
                    "get_Cur_Time_date\nget_time_in_sec\n",
                    "AIST_get_cur_time_date",
                    "",
                    "FAIL",
                    {"AIST_get_cur_time_date FAIL \n", "AIST_get_cur_time_secs PASS \n"}},
        EpgTimeCase{"TimeInSecondsFailsOnlyOnMinusOne",
                    "get_time_in_sec\nget_utc_time_in_sec\n",
                    "AIST_get_cur_time_secs=-3,AIST_get_cur_utc_time=-3",
                    "",
                    "FAIL",
                    {"AIST_get_cur_time_secs PASS \n", "AIST_get_cur_UTC_time FAIL \n"}},
        EpgTimeCase{"ReloadRestoresTheChannelDataZone",
                    "get_time_zone_info\nget_dst\nset_time_zone AIST_TIMEZONE_GMT\nset_dst FALSE\nreset_all\n"
                    "get_time_zone_info\nget_dst\n",
                    "",
                    "zone EST dst\n",
                    "PASS",
                    {"Current Time Zone = 5 \n EST", " GMTAIST_set_current_time_zone ==> PASS \n", "DST ENABLED \n"},
                    {"Current Time Zone = 2 \n", "DST DISABLED"}}),
    [](const ::testing::TestParamInfo<EpgTimeCase>& info) { return std::string(info.param.name); });

}  // namespace
