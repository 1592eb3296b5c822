// Configuration files as the reader meets them: markers, objectives, command lines, the
// splitting of parameters and what does not fit the fixed buffers.
#include <gtest/gtest.h>

#include "adk_session.h"

using adk_test::objectiveResults;
using adk_test::runSession;
using kavo_test::countOccurrences;
using kavo_test::TempDir;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Checks how configuration text becomes commands and report rows by running whole sessions of the
// harness. Each case supplies the text of service_list1, which runSession reaches through the
// menus, and names the rows the report must hold along with console texts that must or must not
// appear. This command serves as the known good step: it records a PASS, so a case can show
// whether reading went on after an odd line. A separate test covers a file that does not exist.
const char kList[] = "list_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 3 3\n";

// One configuration file and what a session must make of it. Fields left out default to empty: no
// rows then means the report must have none, while empty text lists check nothing.
struct ConfigCase {
    // Also used as the test's name suffix, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string file;
    // Objective text and result, in report order. An empty result stands for an objective that was
    // announced but recorded no step.
    Rows rows = {};                            // report rows expected
    std::vector<std::string> console = {};     // texts the console must hold
    std::vector<std::string> notConsole = {};  // texts it must not hold
};

// Without this, a failing case would be printed by GoogleTest as raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class AdkConfigFile : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(AdkConfigFile, IsReadAsWritten) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("service_list1"), GetParam().file);
    // Item 3, then sub-menu choice 1, selects service_list1; 99 leaves the menu and 0 declines
    // another cycle.
    auto s = runSession(dir, "3\n1\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    // The whole list is compared, so an extra, missing or reordered row fails too.
    EXPECT_EQ(objectiveResults(s.report), GetParam().rows) << s.report;
    for (const std::string& text : GetParam().console)
        EXPECT_NE(s.run.out.find(text), std::string::npos) << text << "\n" << s.run.out;
    // Shows that something did not happen, such as a rejected command still being run.
    for (const std::string& text : GetParam().notConsole) EXPECT_EQ(s.run.out.find(text), std::string::npos) << text;
}

// The reader keeps 98 characters of the objective, counting the blank after "#". That leaves 97 of
// these letters, the number expected in the report row.
const std::string kLongObjective(150, 'o');
// Six characters over the limit of 34 for a command name.
const std::string kLongName(40, 'c');

// The limits are crossed by known amounts. The seven parameters of the listing plus 8 to 23 make
// 23, so three after the twentieth are dropped, and sixty sevens as parameter 3 are cut to 49. An
// overlong name or parameter line rejects the command, whereas dropped or cut parameters still let
// it run and pass. In the objective with two passes and one failure, the single failure decides:
// total 1, pass 0, fail 1.
INSTANTIATE_TEST_SUITE_P(
    Files, AdkConfigFile,
    ::testing::Values(
        ConfigCase{"OnlyEndMarker", "@\n", {}, {}, {"Objective of Testing", "INVALID COMMAND"}},
        ConfigCase{"TwoCommandsOneResult",
                   std::string("# Two listings\n") + kList + "sort_service AIIN_DB_NO_3 AISRV_SORTBY_NAME TRUE\n@\n",
                   {{"Two listings", "PASS"}},
                   {"Get First N Servie PASS", "Sort Service PASS"}},
        ConfigCase{"OneFailedStepFailsTheObjective",
                   std::string("# Pass, pass, fail\n") + kList + "sort_service AIIN_DB_NO_3 AISRV_SORTBY_NO TRUE\n" +
                       "sort_service AIIN_DB_NO_3 AISRV_SORTBY_NO maybe\n@\n",
                   {{"Pass, pass, fail", "FAIL"}},
                   {"CURRENT TOTAL FAIL = 1", "Summary: Total Test = 1 , Test Pass = 0 , Tes Fail = 1"}},
        ConfigCase{
            "ObjectiveWithoutStep",
            std::string("# Nothing recorded\nget_total_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL false false 0 10\n"
                        "# Recorded\n") +
                kList + "@\n",
            {{"Nothing recorded", ""}, {"Recorded", "PASS"}},
            {"Summary: Total Test = 2 , Test Pass = 1 , Tes Fail = 0"}},
        ConfigCase{"ObjectiveFollowedByObjective",
                   std::string("# First\n# Second\n") + kList + "@\n",
                   {{"First", ""}, {"Second", "PASS"}},
                   {},
                   {"INVALID COMMAND"}},
        ConfigCase{"UnknownCommandLeavesTheResult",
                   std::string("# Unknown command\n") + kList + "no_such_command 1 2\n#glued 1\n@\n",
                   {{"Unknown command", "PASS"}},
                   {"\t\tINVALID COMMAND \t\n\t\tINVALID COMMAND \t\n"}},
        ConfigCase{"EndOfFileWithoutMarker", std::string("# No end marker\n") + kList, {{"No end marker", "PASS"}}},
        ConfigCase{"NothingAfterTheEndMarkerIsRead",
                   std::string("# Before\n") + kList + "@\n# After\n" + kList,
                   {{"Before", "PASS"}}},
        ConfigCase{"BlankLinesAndExtraBlanks",
                   std::string("\n\n   #    Spaced out\n\n   ") + kList + "\n\n@",
                   {{"Spaced out", "PASS"}}},
        ConfigCase{
            "TwoBlanksSeparateTwoParameters",
            "# Symbols\nget_total_service AIIN_DB_NO_2  AISRV_FAV_GROUP_ALL false false 0 3\n@\n",
            {{"Symbols", ""}},
            {"Dbnumber Passed = 1\n", "Favorite group number passed = 4096 \n", "AISRV_get_total_services PASS"}},
        ConfigCase{"LowerCaseSymbolIsUnknown",
                   "# Lower case\nget_total_service aiin_db_no_1 true FALSE false 0 3\n@\n",
                   {{"Lower case", ""}},
                   {"Dbnumber Passed = -1\n", "Favorite group number passed = 1 \n", "AISRV_get_total_services FAIL"}},
        ConfigCase{"LastLineWithoutNewlineKeepsItsLastCharacter",
                   "# Last line\nget_total_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL false false 0 10",
                   {{"Last line", ""}},
                   {"AISRV_get_total_services PASS"}},
        ConfigCase{"LongObjectiveIsCut",
                   "# " + kLongObjective + "\n" + kList + "@\n",
                   {{std::string(97, 'o'), "PASS"}},
                   {"OBJECTIVE TEXT CUT TO 98 CHARACTERS"}},
        ConfigCase{"LongCommandNameIsRejected",
                   "# Long name\n" + kLongName + " 1 2\n" + kList + "@\n",
                   {{"Long name", "PASS"}},
                   {"command name longer than 34 characters", "INVALID COMMAND"}},
        ConfigCase{"LongParameterLineIsRejected",
                   "# Long line\nlist_first_n_service AIIN_DB_NO_3 " + std::string(200, 'x') + " 0 0 0 3 3\n@\n",
                   {{"Long line", ""}},
                   {"parameters longer than 199 characters", "INVALID COMMAND"},
                   {"Get First N Servie PASS"}},
        ConfigCase{"ParametersAfterTheTwentiethAreDropped",
                   "# Many parameters\nlist_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 3 3"
                   " 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\n@\n",
                   {{"Many parameters", "PASS"}},
                   {"3 PARAMETERS AFTER THE 20TH DROPPED"}},
        ConfigCase{"LongParameterIsCut",
                   "# Long parameter\nlist_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL " + std::string(60, '7') +
                       " 0 0 3 3\n@\n",
                   {{"Long parameter", "PASS"}},
                   {"PARAMETER 3 CUT TO 49 CHARACTERS"}}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// No configuration file is written here, so the same menu choice meets a missing one.
TEST(AdkConfigFile, MissingFileIsReportedAndTheMenuReturns) {
    TempDir dir("adk");
    auto s = runSession(dir, "3\n1\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_NE(s.run.out.find("\tFILE CANNOT BE OPENED \t\n"), std::string::npos);
    // Once for the first choice and once more after the failed open, which shows that the session
    // went on to read 99.
    EXPECT_EQ(countOccurrences(s.run.out, "Please Select Item No."), 2u);
    EXPECT_TRUE(objectiveResults(s.report).empty());
}

}  // namespace
