// The harness's entry, menus, single-function mode and complete automation, driven
// through standard input.
#include <gtest/gtest.h>

#include "adk_session.h"

using adk_test::runSession;
using kavo_test::countOccurrences;
using kavo_test::TempDir;

namespace {

// Printed each time the main menu is shown, so its count tells how many answers the menu asked
// for.
const char kMenuPrompt[] = "Please Select Item No.";
// Shows that the harness tried to run a configuration file that isn't in the test's directory.
const char kCannotOpen[] = "FILE CANNOT BE OPENED";

// One objective that records a pass.
const char kOneObjective[] =
    "# List the ATSC air services\n"
    "list_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 3 3\n"
    "@\n";

TEST(AdkEntry, ExitAtFirstMenuWritesAnEmptySummary) {
    TempDir dir("adk");
    auto s = runSession(dir, "99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_EQ(countOccurrences(s.run.out, kMenuPrompt), 1u);
    EXPECT_NE(s.run.out.find("ATSC IP ADK  TEST  APPLICATION"), std::string::npos);
    EXPECT_NE(s.run.out.find("Do you want to Continue testing the Components PRESS 1 for YES and 0 NO "),
              std::string::npos);
    EXPECT_NE(s.run.out.find("Summary: Total Test = 0 , Test Pass = 0 , Tes Fail = 0 \n"), std::string::npos);
    // rfind with position 0 can match only at the start, so this checks that the report begins
    // with the heading.
    EXPECT_EQ(s.report.rfind("<HEAD><center> <font size = \"6\" color =\"#6C339F\" >", 0), 0u);
    EXPECT_NE(s.report.find("<td><font face= \"Calibri\">All Components</font></td><td> 0</td><td> 0 </td><td> 0</td>"
                            "</tr></tbody></table></BODY>\n"),
              std::string::npos);
    EXPECT_TRUE(kavo_test::fileExists(dir.file("Actual.txt")));
}

struct MenuAnswerCase {
    const char* answer;
    bool invalidEntry;  // true: " Invalid Entry ", then the (empty) file name is run
};

// Makes GoogleTest show the typed answer when a case fails; it must stay in the namespace of
// MenuAnswerCase.
void PrintTo(const MenuAnswerCase& c, std::ostream* os) { *os << c.answer; }

class AdkMenuAnswer : public ::testing::TestWithParam<MenuAnswerCase> {};

// Both kinds of answer lead back to the menu. With "0" the harness prints the error and then tries
// the file name it holds, which is still empty and can't be opened; with "11" it simply asks
// again.
TEST_P(AdkMenuAnswer, IsRejected) {
    TempDir dir("adk");
    auto s = runSession(dir, std::string(GetParam().answer) + "\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    // One prompt takes the answer under test and the next takes the 99.
    EXPECT_EQ(countOccurrences(s.run.out, kMenuPrompt), 2u);
    EXPECT_EQ(countOccurrences(s.run.out, " Invalid Entry "), GetParam().invalidEntry ? 1u : 0u);
    EXPECT_EQ(countOccurrences(s.run.out, kCannotOpen), GetParam().invalidEntry ? 1u : 0u);
    EXPECT_EQ(countOccurrences(s.run.out, "Objective of Testing"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, AdkMenuAnswer,
                         ::testing::Values(MenuAnswerCase{"0", true}, MenuAnswerCase{"abc", true},
                                           MenuAnswerCase{"11", false}, MenuAnswerCase{"97", false},
                                           MenuAnswerCase{"100", false}, MenuAnswerCase{"1234", false}),
                         [](const ::testing::TestParamInfo<MenuAnswerCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so an added answer with a space or a sign needs a
                             // different naming rule.
                             return std::string("answer_") + info.param.answer;
                         });

// Answers 3 and 1 run service_list1. The 0 is refused but leaves that name in place, so the file
// runs again and its one objective is counted twice, while the report names the file in only one
// cell.
TEST(AdkMenu, InvalidAnswerRunsThePreviousFileAgain) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("service_list1"), kOneObjective);
    auto s = runSession(dir, "3\n1\n0\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_EQ(countOccurrences(s.report, "<td>service_list1</td>"), 1u);
    EXPECT_EQ(adk_test::objectiveResults(s.report).size(), 2u);
    EXPECT_NE(s.run.out.find("Summary: Total Test = 2 , Test Pass = 2 , Tes Fail = 0"), std::string::npos);
}

// The first sub-menu answer must count as 2, with the other words dropped. The second visit to the
// sub-menu answers 9, which is refused there.
TEST(AdkMenu, SubMenuAnswerTakesItsWholeLine) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("service_list2"), kOneObjective);
    auto s = runSession(dir, "3\n2 and more words\n3\n9\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_NE(s.report.find("<td>service_list2</td>"), std::string::npos);
    EXPECT_NE(s.run.out.find("Invalid Entry Passed"), std::string::npos);
    // The refused sub-choice leaves service_list2 in the buffer: it runs a second time.
    EXPECT_EQ(adk_test::objectiveResults(s.report).size(), 2u);
    // This message belongs to the main menu. Its absence shows that the words after the 2 weren't
    // read as further main menu answers.
    EXPECT_EQ(countOccurrences(s.run.out, " Invalid Entry "), 0u);
}

TEST(AdkMenu, ComponentItemsNameTheirFiles) {
    TempDir dir("adk");
    // Eight choices in all: each number picks one file, except 4, which opens the parental
    // sub-menu where 2 picks mpaa.
    auto s = runSession(dir, "1\n2\n4\n2\n5\n6\n7\n8\n9\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    for (const char* cell :
         {"<td>channel_search</td>", "<td>channel_nav</td>", "<td>mpaa</td>", "<td>event_list</td>",
          "<td>eas_config</td>", "<td><B>psip</B></td>", "<td>systime_config</td>", "<td>schedule_config</td>"})
        EXPECT_NE(s.report.find(cell), std::string::npos) << cell;
    // No configuration was copied into the directory, so each of the eight choices must fail to
    // open its file and still be named in the report.
    EXPECT_EQ(countOccurrences(s.run.out, kCannotOpen), 8u);
}

// The unknown command and the blank line must be passed over without a message and without ending
// the mode, so that the second get_total_service still runs.
TEST(AdkSingleFunction, RunsTypedCommandsUntil99) {
    TempDir dir("adk");
    auto s = runSession(dir,
                        "98\n"
                        "get_total_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL false false 0 10\n"
                        "not_a_command 1 2\n"
                        "\n"
                        "get_total_service CABLE_INPUT AISRV_FAV_GROUP_ALL false false 0 5\n"
                        "99\n"
                        "99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_EQ(countOccurrences(s.run.out, "AISRV_get_total_services PASS"), 2u);
    EXPECT_EQ(countOccurrences(s.run.out, "INVALID COMMAND"), 0u);
    // Back in the cycle, 98 is no component: the empty file name fails to open.
    EXPECT_EQ(countOccurrences(s.run.out, " Invalid Entry "), 1u);
    EXPECT_EQ(countOccurrences(s.run.out, kCannotOpen), 1u);
    // Shown once before the 98 and once before the last 99; the commands typed in between don't
    // bring the menu back.
    EXPECT_EQ(countOccurrences(s.run.out, kMenuPrompt), 2u);
}

TEST(AdkCompleteAutomation, RunsThirteenFilesTwice) {
    TempDir dir("adk");
    for (const char* name : {"service_list1", "service_list2", "service_list3"}) adk_test::copyShippedConfig(dir, name);
    // Complete automation ends its cycle by itself, so no 99 is needed: 1 answers the question
    // about continuing, the second 10 repeats everything and 0 stops.
    auto s = runSession(dir, "10\n1\n10\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::vector<std::string> order = {
        "channel_search", "channel_nav", "service_list1", "service_list2", "service_list3", "mpaa", "tv_ratings",
        "canadian",       "drrt",        "service",       "event_list",    "eas_config",    "psip"};
    size_t at = 0;
    for (int run = 0; run < 2; ++run)
        for (const std::string& name : order) {
            // Each search starts where the last name was found, which checks the order as well as
            // the presence. The closing space and newline keep "service" from matching
            // "service_list1". The position carries over into the second run, so its names must
            // follow those of the first.
            at = s.run.out.find("Configuartion File Under Test = " + name + " \n", at);
            ASSERT_NE(at, std::string::npos) << "run " << run << " " << name;
        }
    // Thirteen names in two runs make 26, so no further file may be started beyond the ordered
    // list.
    EXPECT_EQ(countOccurrences(s.run.out, "Configuartion File Under Test = "), 26u);
    EXPECT_EQ(countOccurrences(s.run.out, "STARTING COMPLETE AUTOMATION"), 2u);
    // Three of the thirteen files were copied in, which leaves ten that can't be opened in each
    // run.
    EXPECT_EQ(countOccurrences(s.run.out, kCannotOpen), 20u);
    EXPECT_EQ(countOccurrences(s.run.out, kMenuPrompt), 2u);
    EXPECT_EQ(countOccurrences(s.report, "<br><td><b><font face= \"Calibri\">Channel Search</font></b></td>"), 2u);
    EXPECT_EQ(countOccurrences(s.report, "<tr><td><b><font face= \"Calibri\">Service Component</font></b></td>"), 2u);
    EXPECT_EQ(countOccurrences(s.report, "<tr><td><b><font face= \"Calibri\">PSIP Component</font></b></td>"), 2u);
    EXPECT_EQ(countOccurrences(s.report, "<tr><td></td>"), 2u * 6);
    // Each cycle starts the middleware afresh, so both runs give the same results.
    auto rows = adk_test::objectiveResults(s.report);
    // The rows are split in the middle to pair the runs, which makes sense only for an even count.
    ASSERT_EQ(rows.size() % 2, 0u);
    for (size_t i = 0; i < rows.size() / 2; ++i) EXPECT_EQ(rows[i], rows[i + rows.size() / 2]);
}

// Both start-up calls are made to fail, in one comma-separated fault list. Each must print its own
// error, and the objective must still run and pass.
TEST(AdkEntry, StartFailuresAreReportedAndTheRunGoesOn) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("service_list1"), kOneObjective);
    auto s = runSession(dir, "3\n1\n99\n0\n", {"ATSC_SIM_FAULTS=platform_hal_initialize,AIFW_register_frmwrk_app_cb"});
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_NE(s.run.out.find("!!!!!!!!!!Platform Intialization Fialed!!!!!!!!!!"), std::string::npos);
    EXPECT_NE(s.run.out.find(" : Error ... AIFW_register_frmwrk_app_cb()"), std::string::npos);
    EXPECT_NE(s.run.out.find("Summary: Total Test = 1 , Test Pass = 1 , Tes Fail = 0"), std::string::npos);
}

// The input stops after the sub-menu answer, with neither 99 nor 0. The harness must take this as
// the end, exit with 0 and still close the report.
TEST(AdkEntry, EndOfInputEndsTheSessionWithAReport) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("service_list1"), kOneObjective);
    auto s = runSession(dir, "3\n1\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_NE(s.run.out.find("Summary: Total Test = 1 , Test Pass = 1 , Tes Fail = 0"), std::string::npos);
    EXPECT_NE(s.report.find("</BODY>\n"), std::string::npos);
}

// The same file runs once in each cycle. The summary must say 2, because the totals carry over
// from one cycle to the next.
TEST(AdkEntry, ContinueAnswerOneStartsAnotherCycle) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("service_list1"), kOneObjective);
    auto s = runSession(dir, "3\n1\n99\n1\n3\n1\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_EQ(countOccurrences(s.run.out, "adkTestAutomate"), 2u);
    // The question comes at the end of each cycle: the first is answered with 1, the second with
    // 0.
    EXPECT_EQ(countOccurrences(s.run.out, "Do you want to Continue testing"), 2u);
    EXPECT_NE(s.run.out.find("Summary: Total Test = 2 , Test Pass = 2 , Tes Fail = 0"), std::string::npos);
}

}  // namespace
