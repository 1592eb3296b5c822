// The channel search, front-end and HAL suites through the real adk_autotest on the
// simulated clock: the shipped "channel_search" file and the front-end/HAL script.
#include <gtest/gtest.h>

#include "adk_session.h"

using adk_test::objectiveOutput;
using adk_test::objectiveResults;
using adk_test::runSession;
using kavo_test::countOccurrences;
using kavo_test::TempDir;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The highest "channel_num =" a piece of console output shows, 0 for none.
int lastChannel(const std::string& text) {
    int last = 0;
    for (size_t at = text.find("channel_num ="); at != std::string::npos; at = text.find("channel_num =", at + 1))
        last = std::max(last, atoi(text.c_str() + at + 13));
    return last;
}

TEST(AdkChannelSearch, ShippedFileSearchesStopsAndRefusesAsItsObjectivesSay) {
    TempDir dir("adk");
    adk_test::copyShippedConfig(dir, "channel_search");
    const std::string input = "1\n99\n0\n";
    auto s = runSession(dir, input, {}, true);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::string& out = s.run.out;

    Rows rows = objectiveResults(s.report);
    ASSERT_EQ(rows.size(), 12u) << s.report;
    for (const auto& row : rows)
        EXPECT_EQ(row.second, row.first.rfind("FAILS:", 0) == 0 ? "FAIL" : "PASS") << row.first;

    // Progress lines where services are found: KAVO 5 on channel 7 (177000 kHz).
    std::string manual = objectiveOutput(out, "Manual search of KAVO 5");
    EXPECT_NE(manual.find("channel_num =7 \nservice's found =2 \ncurrent_freq =177000 \n"), std::string::npos);
    EXPECT_EQ(lastChannel(objectiveOutput(out, "Automatic search of the analogue")), 69);
    // Stopped once channel 35 is reached: it ends after the channel in progress.
    std::string stop = objectiveOutput(out, "Automatic search stopped");
    EXPECT_GE(lastChannel(stop), 35);
    EXPECT_LE(lastChannel(stop), 36);
    // A frequency without a channel and a reversed range end in an error.
    EXPECT_EQ(countOccurrences(out, "Error in searching \n"), 2u);
    // Refused starts count one failure each.
    EXPECT_EQ(countOccurrences(out, "Auto Channel Search Failed \n"), 2u);
    EXPECT_EQ(countOccurrences(out, "Range Channel Search Failed \n"), 1u);
    // After the searches zapping needs a tune until the direct change.
    EXPECT_NE(objectiveOutput(out, "A direct channel change").find("Major and Minor number after Channel Change "),
              std::string::npos);

    auto again = runSession(dir, input, {}, true);
    ASSERT_EQ(again.run.exitCode, 0);
    EXPECT_EQ(again.run.out, out);
    EXPECT_EQ(again.report, s.report);
}

// Two start-stop searches in a row: the second runs to channel 35 as well (the flag of the
// first is not taken for its own), and neither spins.
TEST(AdkChannelSearch, EachStartStopSearchRunsToChannel35) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("channel_search"),
                         "# first\nautoscan_start_stop ATSC_INPUT AICS_SEARCH_DIGITAL\n"
                         "# second\nautoscan_start_stop CABLE_INPUT AICS_SEARCH_DIGITAL\n@\n");
    auto s = runSession(dir, "1\n99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    for (const char* objective : {"first", "second"}) {
        int last = lastChannel(objectiveOutput(s.run.out, objective));
        EXPECT_GE(last, 35) << objective;
        EXPECT_LE(last, 36) << objective;
    }
}

TEST(AdkFrontEndAndHals, ScriptDrivesTheFrontEndAndHals) {
    TempDir dir("adk");
    adk_test::copyShippedConfig(dir, "fe_hal");
    auto s = runSession(dir, "98\n" + kavo_test::readFile(dir.file("fe_hal")) + "99\n0\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::string& out = s.run.out;
    EXPECT_EQ(countOccurrences(out, "INVALID COMMAND"), 0u);
    EXPECT_EQ(countOccurrences(out, "AIFE_tune_request PASS"), 1u);
    EXPECT_EQ(countOccurrences(out, "AIFE_tune_request FAIL"), 1u);  // frequency 0
    EXPECT_NE(out.find("AIFE_get_tuning_details PASS \nFrequnecy Set = 177000 \nMod Type Set = 64 \n"),
              std::string::npos);
    // QAM at frequency 0 skips the tune but still reads the status of the tuner.
    EXPECT_EQ(countOccurrences(out, "FEHAL_tune_request = 0 \n"), 1u);
    EXPECT_EQ(countOccurrences(out, "FEHAL_get_signal_status = 0 , lock_status = 1 , signal_strength = 80 \n"), 2u);
    // A format missing from the enumeration database calls nothing: the second stop fails.
    EXPECT_EQ(countOccurrences(out, "VHAL_start = 0 \n"), 1u);
    EXPECT_EQ(countOccurrences(out, "VHAL_start ="), 1u);
    EXPECT_NE(out.find("VHAL_stop = 0 \n"), std::string::npos);
    EXPECT_NE(out.find("VHAL_stop = -1 \n"), std::string::npos);
    EXPECT_NE(out.find("AUDHAL_open = 0 \nAUDHAL_command START = 0 \n"), std::string::npos);
    EXPECT_NE(out.find("AUDHAL_command STOP = 0 \n"), std::string::npos);
    EXPECT_EQ(countOccurrences(out, "CALLBACK - SERVICE_UPDATED"), 1u);
    // The HAL's five-second waits and the front end's six run on the middleware's clock.
    size_t at = out.find("atsc-sim: simulated clock at ");  // standard error, merged
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(atol(out.c_str() + at + 29), 2 * 5000 + 2 * 6000);
}

}  // namespace
