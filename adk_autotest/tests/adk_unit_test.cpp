// Parameter splitting, the enumeration database, the comparison of the actual-result file
// with the expected-behaviour file, and the event recorder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "adk_event_recorder.h"
#include "common_test.h"
#include "test_adk_automate.h"
#include "kavo_test_support.h"

namespace {

// One lookup and its expected result. 0xFFFFFFFF is what a text without a match must give, while
// the empty text must give 0, so callers cannot treat the two alike.
struct EnumCase {
    const char* text;
    U32 value;
};

// Googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EnumCase; without it a failing case is shown as raw bytes.
void PrintTo(const EnumCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class AdkEnumValue : public ::testing::TestWithParam<EnumCase> {};

TEST_P(AdkEnumValue, IsLookedUp) {
    // Built in every case, because each row runs as a test of its own and may be the only one
    // selected by a filter.
    build_enum_data_base();
    EXPECT_EQ(get_enum_value(GetParam().text), GetParam().value) << GetParam().text;
}

// The misses pin down exact matching: lower case "aiin_db_no_1" and "AIIN_DB_NO_2 " with a
// trailing space are not found. Cases are named by index since an empty text or one with a space
// is not a valid test name.
INSTANTIATE_TEST_SUITE_P(Symbols, AdkEnumValue,
                         ::testing::Values(EnumCase{"AIIN_DB_NO_2", 1}, EnumCase{"AISRV_FAV_GROUP_ALL", 4096},
                                           EnumCase{"true", 1}, EnumCase{"TRUE", 1}, EnumCase{"false", 0},
                                           EnumCase{"aiin_db_no_1", 0xFFFFFFFFu}, EnumCase{"", 0},
                                           EnumCase{"AIPC_MPAA_R", 4}, EnumCase{"AIPC_RAT_NA", 4},
                                           EnumCase{"AIIN_NTSC_DB", 1}, EnumCase{"AIIN_INVALID_DB", 0xFFFFFFFFu},
                                           EnumCase{"FEHAL_MOD_VSB", 2}, EnumCase{"AIIN_DB_NO_2 ", 0xFFFFFFFFu}),
                         [](const ::testing::TestParamInfo<EnumCase>& info) { return std::to_string(info.index); });

// The size of parameters is also the expected return value, so trailing empty parameters must be
// listed: "\n" gives one empty parameter, "" gives none.
struct SplitCase {
    std::string line;
    std::vector<std::string> parameters;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.parameters.size() << " parameters"; }

class AdkSplitParameters : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AdkSplitParameters, FillsInputData) {
    std::string line = GetParam().line;
    // The splitter takes a writable C string, so it gets a copy. The iterators leave out the
    // terminator, which is therefore added by hand and also gives the empty line a valid one-byte
    // buffer.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    U32 count = adk_split_parameters(buffer.data(), TRUE);
    // Must stop the test on a mismatch: the next loop indexes the expected vector up to count and
    // would read past its end.
    ASSERT_EQ(count, GetParam().parameters.size());
    for (U32 i = 0; i < count; ++i) EXPECT_EQ(input_data[i], GetParam().parameters[i]) << i;
    // Slots beyond the count must be blank, or a short line would keep values from a longer one:
    // after the line of 25 numbers, the two-parameter line has to clear everything from slot 2 on.
    for (U32 i = count; i < ADK_MAX_PARAMETERS; ++i) EXPECT_STREQ(input_data[i], "") << i;
}

std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
    return out;
}

// Every number gets a leading space and the line ends in a newline, so numberLine(1, 3) is " 1 2
// 3\n".
std::string numberLine(int from, int to) {
    std::string line;
    for (int i = from; i <= to; ++i) line += " " + std::to_string(i);
    return line + "\n";
}

// Two spaces in a row separate only once, but a space before the newline adds an empty parameter,
// and a tab does not separate. Of 25 numbers the first 20 are kept; a parameter of 60 characters
// is cut to 49 and the rest is dropped, so "q" is still the second one.
INSTANTIATE_TEST_SUITE_P(
    Lines, AdkSplitParameters,
    ::testing::Values(SplitCase{" AIIN_DB_NO_2  AISRV_FAV_GROUP_ALL\n", {"AIIN_DB_NO_2", "AISRV_FAV_GROUP_ALL"}},
                      SplitCase{"\n", {""}}, SplitCase{" 5 \n", {"5", ""}}, SplitCase{" a\tb c\n", {"a\tb", "c"}},
                      SplitCase{" last", {"last"}}, SplitCase{"", {}}, SplitCase{numberLine(1, 25), numbers(1, 20)},
                      SplitCase{" " + std::string(60, 'p') + " q\n", {std::string(49, 'p'), "q"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::to_string(info.index); });

// File-level counters, because the table holds plain function pointers that cannot carry state.
int g_firstRuns = 0, g_secondRuns = 0;
void firstFunction(U32*) { ++g_firstRuns; }
void secondFunction(U32*) { ++g_secondRuns; }

TEST(AdkCommandTable, NameRegisteredTwiceRunsItsFirstEntryAndAFullTableRefuses) {
    fun_ptr_t table[ADK_COMMAND_TABLE_SIZE] = {};
    // The fill count is a global separate from the table. It must be zero for registration to
    // start at table[0], and is zeroed again at the end so that a full count does not leak into
    // later tests.
    array_index = 0;
    adk_register_command(table, "twice", firstFunction);
    adk_register_command(table, "other", secondFunction);
    adk_register_command(table, "twice", secondFunction);
    // A repeated name still takes a slot, giving 3 entries; the search then returns the first,
    // entry 0.
    EXPECT_EQ(array_index, 3u);
    S32 entry = adk_find_command(table, "twice");
    ASSERT_EQ(entry, 0);
    U32 count = 0;
    table[entry].function_ptr(&count);
    EXPECT_EQ(g_firstRuns, 1);
    // The unused entries are zero-filled, and an empty name must not match one of them.
    EXPECT_EQ(adk_find_command(table, ""), -1);
    EXPECT_EQ(adk_find_command(table, "missing"), -1);
    adk_register_command(table, "a_name_of_thirty_five_characters_xx", firstFunction);
    // The overlong name was refused without using a slot. The fill loop below ends only because
    // each repeated "filler" takes a slot.
    EXPECT_EQ(array_index, 3u);
    while (array_index < ADK_COMMAND_TABLE_SIZE) adk_register_command(table, "filler", firstFunction);
    testing::internal::CaptureStdout();
    adk_register_command(table, "one_too_many", firstFunction);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot register \"one_too_many\""), std::string::npos);
    // The count stays at the table size after the refusal; going past it would let a search run
    // off the end.
    EXPECT_EQ(array_index, static_cast<U32>(ADK_COMMAND_TABLE_SIZE));
    EXPECT_EQ(adk_find_command(table, "one_too_many"), -1);
    array_index = 0;
}

// Compare runs in the working directory on "Actual.txt" and "psip_expected_behavior.txt".
class AdkCompare : public ::testing::Test {
protected:
    // The old directory is saved before the change so that TearDown can return to it. The pass and
    // fail counters are globals and are zeroed for each test.
    void SetUp() override {
        ASSERT_NE(getcwd(mOldDir, sizeof mOldDir), nullptr);
        ASSERT_EQ(chdir(mDir.path().c_str()), 0);
        testPassLocal = testFailLocal = 0;
    }
    // Clears the handle after closing it, so that nothing closes it twice, and leaves the scratch
    // folder before mDir is destroyed.
    void TearDown() override {
        if (ac_fp != nullptr) fclose(ac_fp);
        ac_fp = nullptr;
        ASSERT_EQ(chdir(mOldDir), 0);
    }
    // Writes the actual lines through the harness's handle, as stream tests do.
    std::string compare(const std::string& actual, const char* expected) {
        if (expected != nullptr) kavo_test::writeFile(mDir.file("psip_expected_behavior.txt"), expected);
        // Has to precede the write, which goes through the ac_fp it opens; it also lets one test
        // call compare twice with fresh actual lines.
        restart_actual_file();
        fputs(actual.c_str(), ac_fp);
        testing::internal::CaptureStdout();
        Compare();
        return testing::internal::GetCapturedStdout();
    }
    kavo_test::TempDir mDir{"adkcmp"};
    char mOldDir[4096];
};

// The "Test P9" block is skipped, 5 matches 5, and "Test P11" closes the expected block just where
// the actual lines end, which makes it a pass.
TEST_F(AdkCompare, MatchingBlockFollowedByHeaderPasses) {
    std::string out = compare("Test P10\n5\n", "Test P9\n1\nTest P10\n5\nTest P11\n");
    EXPECT_NE(out.find("Files are same"), std::string::npos);
    EXPECT_NE(out.find("Test is Passed \n"), std::string::npos);
    EXPECT_EQ(testPassLocal, 1u);
    EXPECT_EQ(testFailLocal, 0u);
}

// The actual lines end after 5 while the expected block still holds 7. This message has a space
// before its newline, unlike the one for a differing value.
TEST_F(AdkCompare, LongerExpectedBlockFails) {
    std::string out = compare("Test P10\n5\n", "Test P10\n5\n7\nTest P11\n");
    EXPECT_NE(out.find("Test is Failed \n"), std::string::npos);
    EXPECT_EQ(testFailLocal, 1u);
}

TEST_F(AdkCompare, DifferentValueFails) {
    std::string out = compare("Test P10\n5\n", "Test P10\n6\nTest P11\n");
    EXPECT_NE(out.find("Files are different"), std::string::npos);
    EXPECT_NE(out.find("Test is Failed\n"), std::string::npos);
    EXPECT_EQ(testFailLocal, 1u);
    EXPECT_EQ(testPassLocal, 0u);
}

// Equal values alone do not count as a pass: a verdict needs a header after the block, so the last
// block of an expected file needs one behind it.
TEST_F(AdkCompare, ExpectedFileEndingAfterTheBlockGivesNoResult) {
    compare("Test P10\n5\n", "Test P10\n5\n");
    EXPECT_EQ(testPassLocal + testFailLocal, 0u);
}

TEST_F(AdkCompare, UnknownHeaderWithValuesFails) {
    compare("Test P99\n5\n", "Test P10\n5\nTest P11\n");
    EXPECT_EQ(testFailLocal, 1u);
}

TEST_F(AdkCompare, UnknownHeaderWithoutValuesGivesNoResult) {
    compare("Test P99\n", "Test P10\n5\nTest P11\n");
    EXPECT_EQ(testPassLocal + testFailLocal, 0u);
}

TEST_F(AdkCompare, MissingExpectedFileRecordsNothing) {
    std::string out = compare("Test P10\n5\n", nullptr);
    EXPECT_NE(out.find("\nError occurs in the file"), std::string::npos);
    EXPECT_EQ(testPassLocal + testFailLocal, 0u);
}

// The second pair differs only in a final "w" after 120 equal characters, so a comparison that
// stopped at the first piece would miss it. The counters run on across both calls.
TEST_F(AdkCompare, LongLinesAreComparedInPieces) {
    std::string value(120, 'v');
    compare("Test P10\n" + value + "\n", ("Test P10\n" + value + "\nTest P11\n").c_str());
    EXPECT_EQ(testPassLocal, 1u);
    compare("Test P10\n" + value + "\n", ("Test P10\n" + value + "w\nTest P11\n").c_str());
    EXPECT_EQ(testFailLocal, 1u);
}

// The event recorder: which events print, set or clear which wait flag.
struct RecorderCase {
    AFW_event_t event;
    std::atomic<BOOL>* flag;  // the flag it changes, or null
    // All the flags start at before, not just the one under test. In rows with a null flag, after
    // is not looked at.
    BOOL before, after;
    bool prints;
};

void PrintTo(const RecorderCase& c, std::ostream* os) { *os << "event " << c.event; }

class AdkEventRecorder : public ::testing::TestWithParam<RecorderCase> {};

TEST_P(AdkEventRecorder, SetsItsFlag) {
    // No row names ett_update_flag or rrt_update_flag, so these two must keep their value in every
    // case; ETT_UPDATE_EVENT raises ett_flag_set instead.
    std::atomic<BOOL>* flags[] = {&epg_update_flag,      &epg_complete_event, &service_update_flag, &ett_flag_set,
                                  &parental_update_flag, &event_reminder,     &ett_update_flag,     &rrt_update_flag};
    for (auto* flag : flags) *flag = GetParam().before;
    testing::internal::CaptureStdout();
    AppFrmCallback(GetParam().event, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(!out.empty(), GetParam().prints) << out;
    for (auto* flag : flags) EXPECT_EQ(*flag, flag == GetParam().flag ? GetParam().after : GetParam().before);
    testPassLocal = 0;
}

// Rows that clear a flag start from 1 and rows that set one start from 0, so the change can be
// seen. TUNER_UNLOCKED_EVENT, for example, must take ett_flag_set to 0 and leave the other seven
// at 1.
INSTANTIATE_TEST_SUITE_P(Events, AdkEventRecorder,
                         ::testing::Values(RecorderCase{EPG_UPDATE_EVENT, &epg_update_flag, 0, 1, true},
                                           RecorderCase{EPG_COMPLETE_EVENT, &epg_complete_event, 0, 1, true},
                                           RecorderCase{SERVICE_UPDATE_EVENT, &service_update_flag, 0, 1, true},
                                           RecorderCase{TUNER_UNLOCKED_EVENT, &ett_flag_set, 1, 0, true},
                                           RecorderCase{ETT_UPDATE_EVENT, &ett_flag_set, 0, 1, true},
                                           RecorderCase{PARENTAL_BLOCKED_EVENT, &parental_update_flag, 0, 1, true},
                                           RecorderCase{PARENTAL_UNBLOCKED_EVENT, &parental_update_flag, 1, 0, true},
                                           RecorderCase{SCHEDULER_EVENT, &event_reminder, 0, 1, true},
                                           RecorderCase{RRT_UPDATE_EVENT, nullptr, 0, 0,
                                                        true},  // only the service layer sets it
                                           RecorderCase{SERVICE_DELETED_EVENT, nullptr, 1, 1, false},
                                           RecorderCase{static_cast<AFW_event_t>(44), nullptr, 0, 0, false}));

TEST(AdkEventRecorderText, AlertTextIsPrintedWithinItsBufferAndCountsAStep) {
    testPassLocal = 0;
    std::string text(150, 'x');
    text[3] = '\0';  // NUL bytes are dropped
    // The length is passed as 150, embedded NUL included. Dropping that byte leaves 149
    // characters, of which 98 are printed; stopping at the NUL would print just 3.
    multiple_lang_t param = {&text[0], static_cast<U32>(text.size()), 0};
    testing::internal::CaptureStdout();
    AppFrmCallback(EAS_START_BLOCKING, &param);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\t EAS STRING TO BE PRINTED IN APP  = " + std::string(98, 'x') + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(testPassLocal, 2u);  // the blocking start and its text
    testPassLocal = 0;
}

}  // namespace
