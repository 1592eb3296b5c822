// The PSIP suite as users run it: the real adk_autotest on the simulated clock, switching
// the real test_modulator's streams, against the shipped "psip" file and hand-made cases.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "adk_session.h"
#include "modulator_daemon.h"

namespace {

using adk_test::objectiveResults;
using adk_test::runSession;
using adk_test::Session;
using kavo_test::TempDir;
using modulator_test::ModulatorDaemon;

const char kPsipMenu[] = "7\n99\n0\n";  // item 7 runs "psip", then end the cycle and the program

std::vector<std::string> linkEnv(const ModulatorDaemon& daemon) {
    return {"ADK_MODULATOR_ADDRESS=" + daemon.address(), "ATSC_SIM_MODULATOR=" + daemon.linkPath()};
}

// One run of the shipped psip file with a modulator of its own.
Session runShippedPsip(const TempDir& dir, unsigned index, bool fixedAddresses = false) {
    adk_test::copyShippedConfig(dir, "psip");
    adk_test::copyShippedConfig(dir, "psip_expected_behavior.txt");
    ModulatorDaemon daemon(dir, index);
    EXPECT_TRUE(daemon.ready());
    return runSession(dir, kPsipMenu, linkEnv(daemon), fixedAddresses);
}

bool hasNoResult(const std::string& objective) {
    return objective.find("header only") != std::string::npos || objective.find("default stream") != std::string::npos;
}

TEST(AdkPsip, ShippedFilePassesEveryComparingObjectiveAndRepeatsByteForByte) {
    std::vector<Session> runs;
    for (unsigned i = 0; i < 3; ++i) {
        TempDir dir("psip");
        runs.push_back(runShippedPsip(dir, i, true));
        ASSERT_EQ(runs.back().run.exitCode, 0) << runs.back().run.out;
    }
    auto rows = objectiveResults(runs[0].report);
    ASSERT_EQ(rows.size(), 63u);
    size_t passed = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row.second, hasNoResult(row.first) ? "" : "PASS") << row.first;
        passed += row.second == "PASS";
    }
    EXPECT_EQ(passed, 51u);
    EXPECT_EQ(kavo_test::countOccurrences(runs[0].run.out, "Test: No Update Received "), 0u);
    EXPECT_EQ(kavo_test::countOccurrences(runs[0].run.out, "======================= CALLBACK -  TUNER_UNLOCKED"), 62u);
    for (unsigned i = 1; i < runs.size(); ++i) {
        EXPECT_TRUE(runs[i].run.out == runs[0].run.out) << "console of run " << i << " differs";
        EXPECT_EQ(runs[i].report, runs[0].report);
    }
}

TEST(AdkPsip, AWrongStreamFailsExactlyItsObjectiveWithTheComparisonsLines) {
    TempDir dir("psip");
    adk_test::copyShippedConfig(dir, "psip_expected_behavior.txt");
    std::string config = kavo_test::readFile(kavo_test::sourceDir() + "/adk_autotest/configs/psip");
    const std::string right = "change_stream Stream_0300\ntestP48\n";
    size_t at = config.find(right);
    ASSERT_NE(at, std::string::npos);
    config.replace(at, right.size(), "change_stream Stream_0300L\ntestP48\n");  // an hour-3 stream: other titles
    kavo_test::writeFile(dir.file("psip"), config);
    ModulatorDaemon daemon(dir, 10);
    ASSERT_TRUE(daemon.ready());
    Session s = runSession(dir, kPsipMenu, linkEnv(daemon));
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    for (const auto& row : objectiveResults(s.report)) {
        bool wrong = row.first.find("PSIP 48:") == 0;
        EXPECT_EQ(row.second, wrong ? "FAIL" : hasNoResult(row.first) ? "" : "PASS") << row.first;
    }
    EXPECT_NE(s.run.out.find("03:00:00\n03:00:00\nFiles are same\nDawn 60\nDawn 60\nFiles are same\n"
                             "A60 Late\nA60 Early\nFiles are different\nTest is Failed\n"),
              std::string::npos);
}

// A stream made for one case: Night-like services, their first event's title "One".
std::string caseStream(const std::string& clock) {
    std::string text = "clock 2026-11-01 " + clock + "\n";
    for (int m = 1; m <= 5; ++m)
        text += "service db=2 major=" + std::to_string(m) + " minor=1 name=\"Case " + std::to_string(m) +
                "\" epg=\"60:Hour " + std::to_string(m) + "\"\n";
    return text;
}

TEST(AdkPsip, EdgeCasesOfTheClockWaitsAndHeaderOnlyTests) {
    const std::string walkOfFour =
        "Test P21\nCase 1\nHour 1\n30\nCase 2\nHour 2\n30\nCase 3\nHour 3\n30\nCase 4\nHour 4\n30\n";
    struct Case {
        const char* what;
        std::string clock;    // the stream's start: the harness first reads it 9 s later
        std::string command;  // the test run after the switch
        std::string actual;   // "Actual.txt" afterwards
        std::string result;   // the objective's status cell
        size_t waits;         // clock polls that found the moment not yet come
    } cases[] = {
        {"01:59:05 walks four channels", "01:58:56", "testP21", walkOfFour, "PASS", 0},
        {"01:59:10 keeps waiting, 51 polls", "01:59:01", "testP21", "Test P21\n", "FAIL", 51},
        {"a moment passed long ago", "02:30:00", "testP21", "Test P21\n", "FAIL", 51},
        {"header only", "01:58:56", "testP30", "Test P30\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("psip"), streams("psipstreams");
        kavo_test::writeFile(streams.file("Case.conf"), caseStream(c.clock));
        kavo_test::writeFile(dir.file("psip_expected_behavior.txt"), walkOfFour + "Test End\n");
        kavo_test::writeFile(dir.file("psip"),
                             "# case\nlist_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 5 5\n"
                             "change_stream Case\n" +
                                 c.command + "\n@\n");
        ModulatorDaemon daemon(dir, 11, streams.path());
        ASSERT_TRUE(daemon.ready());
        Session s = runSession(dir, kPsipMenu, linkEnv(daemon));
        ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
        EXPECT_EQ(kavo_test::readFile(dir.file("Actual.txt")), c.actual);
        auto rows = objectiveResults(s.report);
        ASSERT_EQ(rows.size(), 1u);
        // list_first_n_service records a pass of its own: a walk's failure still fails it,
        // and a header-only test adds nothing to it
        EXPECT_EQ(rows[0].second, c.result.empty() ? "PASS" : c.result);
        EXPECT_EQ(kavo_test::countOccurrences(s.run.out, "waiting for the start time of the streamer"), c.waits);
        EXPECT_EQ(kavo_test::countOccurrences(s.run.out, "Test: No Update Received "), c.waits ? 1u : 0u);
        EXPECT_EQ(kavo_test::countOccurrences(s.run.out, "Comparing Two FILES"), c.result.empty() ? 0u : 1u);
    }
}

// A harness holds its clock while it reads its input; meanwhile another harness switches
// another modulator and invalid names reach its own: neither may move its stream.
TEST(AdkPsip, OtherModulatorsAndInvalidNamesDoNotDisturbAHarness) {
    TempDir dir("psip"), other("psip");
    ModulatorDaemon mine(dir, 12), theirs(other, 13);
    ASSERT_TRUE(mine.ready() && theirs.ready());
    kavo_test::ProcessOptions options;
    options.cwd = dir.path();
    options.mergeStderr = true;
    options.env = {"ATSC_SIM_CLOCK=simulated"};
    for (const std::string& e : linkEnv(mine)) options.env.push_back(e);
    kavo_test::Process harness({kavo_test::binPath("adk_autotest")}, options);
    const std::string list = "list_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 5 5\n";
    harness.write("98\n" + list + "change_stream Stream_P10\nget_current_channel_info\n");
    ASSERT_TRUE(harness.waitForOutput("Service Name = Evening 20", std::chrono::seconds(30))) << harness.output();

    for (const char* bad : {"../Stream_0300", "Stream_0300/", "Stream 0300", "", "Stream_Missing"})
        ASSERT_TRUE(mine.send(bad));
    Session s = runSession(other, "98\n" + list + "change_stream Stream_0300\nget_current_channel_info\n99\n99\n0\n",
                           linkEnv(theirs));
    EXPECT_NE(s.run.out.find("Service Name = Dawn 60"), std::string::npos) << s.run.out;

    size_t from = harness.mark();
    harness.write("test_sleep 5\nget_current_channel_info\n99\n99\n0\n");
    ASSERT_TRUE(harness.waitExit(std::chrono::seconds(30)));
    std::string after = harness.output().substr(from);
    EXPECT_NE(after.find("Service Name = Evening 20"), std::string::npos) << after;
    EXPECT_EQ(after.find("TUNER_UNLOCKED"), std::string::npos) << after;
    EXPECT_EQ(mine.process().waitForCount("ignored", 5, std::chrono::seconds(20)), 5u) << mine.process().output();
    EXPECT_EQ(kavo_test::countOccurrences(mine.process().output(), "playing"), 1u);
}

// A modulator that stops answering (SIGSTOP) is given up for a while each time: a minute of
// waits costs a few seconds, the harness ends, and it says so once.
TEST(AdkPsip, AStoppedModulatorNeitherHangsTheHarnessNorChangesItsStream) {
    TempDir dir("psip");
    ModulatorDaemon daemon(dir, 14);
    ASSERT_TRUE(daemon.ready());
    ASSERT_TRUE(daemon.process().stop());
    auto start = std::chrono::steady_clock::now();
    Session s = runSession(dir, "98\nchange_stream Stream_P10\ntest_sleep 60\n99\n99\n0\n", linkEnv(daemon));
    daemon.process().signal(SIGCONT);
    EXPECT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(kavo_test::countOccurrences(s.run.out, "atsc-sim: test modulator link reply: "), 1u) << s.run.out;
    EXPECT_EQ(s.run.out.find("TUNER_UNLOCKED"), std::string::npos);
}

}  // namespace
