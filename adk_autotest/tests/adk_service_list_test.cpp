// The service-list suite against the simulated middleware's shipped channel data: the
// shipped configuration files, and the failure paths with injected faults.
#include <gtest/gtest.h>

#include "adk_session.h"

using adk_test::objectiveResults;
using adk_test::runSession;
using kavo_test::countOccurrences;
using kavo_test::TempDir;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// All three files run in one session, so the counts below are totals over the three of them: a
// command added to or taken from one shipped file can change a number here that seems to belong to
// another.
TEST(AdkServiceList, ShippedFilesGiveTheExpectedResults) {
    TempDir dir("adk");
    // The harness works in the temporary directory: it has to find the files there under their own
    // names, and it leaves its report beside them.
    for (const char* name : {"service_list1", "service_list2", "service_list3"}) adk_test::copyShippedConfig(dir, name);
    // Each pair of lines chooses menu item 3 and then one of the files by its number; 99 and 0
    // leave the menu and the program.
    auto s = runSession(dir, "3\n1\n3\n2\n3\n3\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::string& out = s.run.out;

    Rows rows = objectiveResults(s.report);
    // Checked before the loop, which would pass without a single comparison if the report held no
    // rows.
    ASSERT_EQ(rows.size(), 24u) << s.report;
    for (const auto& row : rows) {
        // Deleting the service on air T times deletes one service: the rest stay listed.
        std::string expected = row.first.find("Delete every service") == 0 ? "FAIL" : "PASS";
        EXPECT_EQ(row.second, expected) << row.first;
    }
    // The program's own totals, held against the rows. The loop above would accept any number of
    // failing "Delete every service" rows, even none; 24 = 23 + 1 pins it to exactly one.
    EXPECT_NE(out.find("Summary: Total Test = 24 , Test Pass = 23 , Tes Fail = 1"), std::string::npos);
    // One name cell per file shows that the report covers the whole session and not just the file
    // run last.
    for (const char* cell : {"<td>service_list1</td>", "<td>service_list2</td>", "<td>service_list3</td>"})
        EXPECT_NE(s.report.find(cell), std::string::npos) << cell;

    // Listings and totals follow the shipped data.
    EXPECT_NE(out.find("Total No of Services Found =>  3 \n"), std::string::npos);  // 5 asked of favourite group 1
    // A single string spans the count and the first entry, so both must come from the same
    // listing: three services, beginning with 9-3. Spelling and the blanks before line ends are
    // the program's output and are matched literally.
    EXPECT_NE(out.find("Next N Service Sucessfull \nNo of Services Found = 3 \nMajor NO = 9 \nMinor NO = 3 \n"),
              std::string::npos);
    EXPECT_NE(out.find("Previous N Service Sucessfull \nMajor NO = 5 \nMinor NO = 2 \n"), std::string::npos);
    // Zero complaints would also be found if no total had ever been checked; the six passes on the
    // next line rule that out.
    EXPECT_EQ(countOccurrences(out, "Total Number of Service Returned is Incorrect"), 0u);
    EXPECT_EQ(countOccurrences(out, "AISRV_get_total_services PASS"), 6u);
    EXPECT_NE(out.find("AISRV_get_service_by_no PASS \nMajor NO = 65 \nMinor NO = 1 \n"), std::string::npos);
    EXPECT_NE(out.find("Service Name = Harbor TV 65 \n"), std::string::npos);
    // Zapping in favourite group 2 (three services) four times.
    EXPECT_EQ(countOccurrences(out, "Test: Correct Service Played from the Group "), 4u);
    // Together with the four correct zaps above this accounts for each zap that printed a verdict.
    EXPECT_EQ(countOccurrences(out, "Test: InCorrect Service Played from the Group "), 0u);
    EXPECT_NE(out.find("Service Removed From Fav list "), std::string::npos);
    EXPECT_NE(out.find("Service Selected is Skipped "), std::string::npos);
    // Tells something only because the line above has shown that a service was skipped: zapping
    // must then not land on it.
    EXPECT_EQ(countOccurrences(out, "Test: Skipped Service being played "), 0u);
    // Zapping T + 2 times: ten services in service_list2, eight left after two deletions in service_list3.
    EXPECT_EQ(countOccurrences(out, "Test: Correct Service PLayed "), 12u + 10u);
    EXPECT_NE(out.find("Service Unskipped : PASS"), std::string::npos);
    // Sorted by name: "Channel 7 HD" first; by number descending: 65-2 first.
    EXPECT_NE(out.find("Sort Type =  2 \nTest: isAscending =  1 \nSort Service PASS \n"), std::string::npos);
    // Both sorted listings hold the same ten services, so the first entry is what tells the two
    // orders apart: 7-1 here, 65-2 in the next check.
    EXPECT_NE(out.find("Total Number of Service Found = 10 \nMajor NO = 7 \nMinor NO = 1 \n"), std::string::npos);
    EXPECT_NE(out.find("Total Number of Service Found = 10 \nMajor NO = 65 \nMinor NO = 2 \n"), std::string::npos);
    EXPECT_NE(out.find("Service Deletio has Failed "), std::string::npos);
}

// One faulty or unusual situation: what the harness is given to run, what is made to fail
// underneath it, and what must then stand in the report and on the console.
struct FailureCase {
    const char* name;
    // Text of the configuration file. The "#" line becomes the objective's name in the report, so
    // it has to agree with the name in rows; "@" closes the file.
    std::string file;
    // Names the middleware call to disturb, in some cases with "@" and a number or "=" and a
    // value. The case ending in "=0", for example, expects a printed total of 0.
    std::string faults;  // ATSC_SIM_FAULTS
    // Compared as a whole, so number, order and status of the objectives must all agree.
    Rows rows;
    // Pieces of output that must each occur at least once; their order and number are not checked.
    std::vector<std::string> console;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Empty on purpose of the parameter alone: the test body makes its own directory and process, so
// the cases share no state and can run in any order.
class AdkServiceListFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AdkServiceListFailure, IsRecorded) {
    TempDir dir("adk");
    // The name is fixed because the input below chooses item 3 and then file 1.
    kavo_test::writeFile(dir.file("service_list1"), GetParam().file);
    // The faults travel in the environment of the child process, so they end with it and cannot
    // reach the next case.
    auto s = runSession(dir, "3\n1\n99\n0\n", {"ATSC_SIM_FAULTS=" + GetParam().faults});
    // A failed objective is a result, not a crash: the program must still finish normally, or the
    // report is not worth reading.
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_EQ(objectiveResults(s.report), GetParam().rows) << s.run.out;
    for (const std::string& text : GetParam().console)
        EXPECT_NE(s.run.out.find(text), std::string::npos) << text << "\n" << s.run.out;
}

// Put before commands that need a list; the first case shows get_service_by_no asking for one when
// the listing was refused. A later failure outweighs this command's pass: "Skip refused" expects
// FAIL although its listing worked.
const std::string kListAll = "list_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 10 10\n";

// Report and console are both checked because they can point different ways: removing 7-1 from a
// group it is not in prints "AISRV_get_service_by_no FAIL" and yet passes, while "Favourite zap
// unread" prints a correct zap and yet fails. The function at the end turns each name into part of
// the test's name, as in Cases/AdkServiceListFailure.IsRecorded/RefusedSkipUpdate, so names must
// be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdkServiceListFailure,
    ::testing::Values(
        FailureCase{
            "RefusedListingLeavesNoList",
            "# Refused listing\n" + kListAll + "get_service_by_no AIIN_DB_NO_3 5 1 0 0 AISRV_FAV_GROUP_ALL\n@\n",
            "AISRV_get_n_services",
            {{"Refused listing", ""}},
            {"First N Service Failed \n", "Please Call First N service before calling this API "}},
        FailureCase{"AskingFiveOfThreeKeepsFiveEntries",
                    "# Five of three\nlist_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_2 0 0 0 5 5\n"
                    "list_next_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL false false 0 5 5 1\n@\n",
                    "",
                    {{"Five of three", "PASS"}},
                    {"Total No of Services Found =>  3 \n", "No of Services Found = 5 \n"}},
        FailureCase{"RefusedSkipUpdate",
                    "# Skip refused\n" + kListAll + "skip_service x\n@\n",
                    "AIFW_modify_service",
                    {{"Skip refused", "FAIL"}},
                    {"Test : Skip Service FAIL \n "}},
        FailureCase{"DeletingAServiceNotOnAir",
                    "# Delete 7-1 while 5-1 plays\n" + kListAll +
                        "get_service_by_no AIIN_DB_NO_3 7 1 0 0 AISRV_FAV_GROUP_ALL\ndelete_service x\n@\n",
                    "",
                    {{"Delete 7-1 while 5-1 plays", "FAIL"}},
                    {"Test : Delete Service Pass \n ", "Flag Value = 1 \n", "Delete Service not Set : Test FAIL "}},
        FailureCase{"AddingAnUnknownChannel",
                    "# Unknown channel\n" + kListAll + "add_to_fav AIIN_DB_NO_3 99 9 AISRV_FAV_GROUP_3\n@\n",
                    "",
                    {{"Unknown channel", "FAIL"}},
                    {"AISRV_get_service_by_no FAIL "}},
        FailureCase{"RefusedGroupChange",
                    "# Group refused\n" + kListAll + "add_to_fav AIIN_DB_NO_3 7 1 AISRV_FAV_GROUP_3\n@\n",
                    "AISRV_modify_group",
                    {{"Group refused", "FAIL"}},
                    {"Test: Add to Group Failed "}},
        FailureCase{"RemovingFromAGroupItIsNotIn",
                    "# Not in the group\n" + kListAll + "remove_fav_service AIIN_DB_NO_3 7 1 AISRV_FAV_GROUP_3\n@\n",
                    "",
                    {{"Not in the group", "PASS"}},
                    {"AISRV_get_service_by_no FAIL "}},
        FailureCase{"ZappingLandsOutsideTheGroup",
                    "# Zap in group 2\nchannel_change_fav\n@\n",
                    "ACCN_channel_change",
                    {{"Zap in group 2", "FAIL"}},
                    {"Test: InCorrect Service Played from the Group "}},
        FailureCase{"TotalRefusedBeforeSkipValidation",
                    "# No total\nvalidate_skip_service 0 0 AISRV_FAV_GROUP_ALL AIIN_DB_NO_3\n@\n",
                    "AISRV_get_total_services",
                    {{"No total", "FAIL"}},
                    {"No Services were found in the Group "}},
        FailureCase{"TunerModeChangeLosesServices",
                    "# Totals differ\ntotal_service_cable_air\n@\n",
                    "AISRV_get_total_services@2=0",
                    {{"Totals differ", "FAIL"}},
                    {"Total Number Services In Air  Tuner mode Change= 0 \n",
                     "Test: No of Service are Incorrect after Tuner Mode Change"}},
        FailureCase{"BothTotalsRefused",
                    "# Both totals refused\ntotal_service_cable_air\n@\n",
                    "AISRV_get_total_services",
                    {{"Both totals refused", "FAIL"}},
                    {"Test: Tuner Mode Change or Total Services FAIL"}},
        FailureCase{"TunerModeNeverChanged",
                    "# Mode refused\ntotal_service_cable_air\n@\n",
                    "AIFW_handle_tuner_mode_change@2",
                    {{"Mode refused", "FAIL"}},
                    {"Test: Tuner Mode Change or Total Services FAIL"}},
        FailureCase{"SkipWithoutTheServiceOnAir",
                    "# Skip unread\n" + kListAll + "skip_service x\n@\n",
                    "AICN_get_current@2",
                    {{"Skip unread", "FAIL"}},
                    {"AICN_get_current FAIL "}},
        FailureCase{"DeleteWithoutTheServiceOnAir",
                    "# Delete unread\n" + kListAll + "delete_service x\n@\n",
                    "AICN_get_current",
                    {{"Delete unread", "FAIL"}},
                    {"AICN_get_current FAIL "}},
        FailureCase{"FavouriteZapWithoutTheServiceOnAir",
                    "# Favourite zap unread\nchannel_change_fav\n@\n",
                    "AICN_get_current@3",
                    {{"Favourite zap unread", "FAIL"}},
                    {"AICN_get_current FAIL ", "Test: Correct Service Played from the Group "}},
        FailureCase{"SkipValidationWhenNothingWasZapped",
                    "# Nothing zapped\nvalidate_skip_service 0 0 AISRV_FAV_GROUP_ALL AIIN_DB_NO_3\n@\n",
                    "AIFW_chan_up@2",
                    {{"Nothing zapped", "FAIL"}},
                    {"Test: Channel Up FAIL ", "Test: Correct Service PLayed "}},
        FailureCase{"ValidateSkipWithNoServicesStillZapsTwice",
                    "# Empty group\nvalidate_skip_service 0 0 AISRV_FAV_GROUP_4 AIIN_DB_NO_3\n@\n",
                    "",
                    {{"Empty group", "PASS"}},
                    {"Test: Group  Passed 128 \n"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
