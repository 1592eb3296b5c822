// The simulated engine as the service meets it: life cycle with state reports from the
// engine's own thread, the application list after a stream is selected, properties with
// their buffer rules, and the control channel raising notifications.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "c_ginga.h"
#include "kavo_test_support.h"

using namespace kavo_test;

namespace {

// What the callbacks saw. Never destroyed: the engine's thread outlives the tests.
std::mutex& gMutex = *new std::mutex;
// Holds the states of successful reports only, in order of arrival; gMutex guards it, as it does
// gAppEvents and gNotifyThread.
std::vector<int>& gStates = *new std::vector<int>;
std::vector<std::string>& gAppEvents = *new std::vector<std::string>;
// Starts at -1 so that "never called" differs from a list of 0 applications.
std::atomic<int> gAppListCount{-1};
std::thread::id gNotifyThread;
std::atomic<int> gAudioSource{-1};

void engStat(BOOL ok, GINGA_MW_STATE_T st, void*) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (ok) gStates.push_back(st);
    gNotifyThread = std::this_thread::get_id();
}
void appList(GINGA_APP_LIST_STATE_T, UINT32 n, GINGA_APP_INFO_T*, void*) { gAppListCount = static_cast<int>(n); }
void appStat(const CHAR* id, GINGA_APP_STATE_T st, void*) {
    std::lock_guard<std::mutex> lock(gMutex);
    gAppEvents.push_back(std::string(id) + ":" + std::to_string(st));
}
fpi_error audioSource(EN_PLAT_SRCIN_HAL src) {
    gAudioSource = src;
    // An arbitrary value that the control channel test looks for in the reply, to show that the
    // callback's result travels back.
    return 77;
}

size_t stateCount() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gStates.size();
}

// Registers the callbacks once for the whole suite. No video callback is among them, which the
// control channel test relies on for its "video none" answer.
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        c_ginga_eng_stat_nfy_cb(engStat, nullptr);
        c_ginga_reg_app_list_cb(appList, nullptr);
        c_ginga_reg_app_stat_cb(appStat, nullptr);
        c_ginga_reg_audio_source_change_cb(audioSource);
    }
};

}  // namespace

// Walks one engine through a table of calls, each starting from the state the previous one left,
// so the order of the rows matters. A refused call must leave the state as it was.
TEST_F(EngineTest, LifeCycleRejectsWrongStatesAndReportsFromItsOwnThread) {
    struct Step {
        INT32 (*fn)(x_ginga_eng_stat_nfy_fct, VOID*);
        INT32 result;
        GINGA_MW_STATE_T after;
    } steps[] = {
        {c_ginga_initialize, GINGAR_INV_STATE, GINGA_MW_STATE_UNLOADED},
        {c_ginga_load, GINGAR_OK, GINGA_MW_STATE_LOADED},
        {c_ginga_load, GINGAR_INV_STATE, GINGA_MW_STATE_LOADED},
        {c_ginga_active, GINGAR_INV_STATE, GINGA_MW_STATE_LOADED},
        {c_ginga_initialize, GINGAR_OK, GINGA_MW_STATE_INITIALIZED},
        {c_ginga_active, GINGAR_OK, GINGA_MW_STATE_VISIBLE},
        {c_ginga_deactive, GINGAR_OK, GINGA_MW_STATE_HIDDEN},
        {c_ginga_unload, GINGAR_INV_STATE, GINGA_MW_STATE_HIDDEN},
        {c_ginga_uninitialize, GINGAR_OK, GINGA_MW_STATE_LOADED},
        {c_ginga_unload, GINGAR_OK, GINGA_MW_STATE_UNLOADED},
    };
    // Taken before the first step, since other tests in this process may already have added
    // reports.
    size_t expectedReports = stateCount();
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].fn(nullptr, nullptr), steps[i].result);
        EXPECT_EQ(c_ginga_get_state(), steps[i].after);
        // Only an accepted call produces a report: of the ten steps, six succeed, so six reports
        // are expected.
        if (steps[i].result == GINGAR_OK) ++expectedReports;
    }
    // Reports arrive on the engine's thread some time after the call returns, hence the wait
    // before looking at them.
    ASSERT_TRUE(waitFor([&] { return stateCount() == expectedReports; }, 5s));
    std::lock_guard<std::mutex> lock(gMutex);
    EXPECT_EQ(gStates.back(), GINGA_MW_STATE_UNLOADED);
    EXPECT_NE(gNotifyThread, std::this_thread::get_id());
}

// The list is empty until a stream is selected, and an application cannot be started before that.
// Relies on the three built-in applications, so KAVO_GINGA_APPS must not name a readable file.
TEST_F(EngineTest, AppListBecomesReadyAfterStreamSelectionAndAppsStartAndStop) {
    ASSERT_EQ(c_ginga_load(nullptr, nullptr), GINGAR_OK);
    ASSERT_EQ(c_ginga_initialize(nullptr, nullptr), GINGAR_OK);
    GINGA_APP_INFO_T buf[GINGA_APP_LIST_MAX];
    GINGA_APP_INFO_T* p = buf;
    // A value the engine would not report, so the 0 expected below must have been written by the
    // call.
    UINT32 n = 99;
    EXPECT_EQ(c_ginga_get_app_list(&n, &p), GINGAR_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(c_ginga_start_app("0x0001.0002", FALSE), GINGAR_INV_STATE);

    ASSERT_EQ(c_ginga_send_network_event(GINGA_NW_EVT_TS_SELECTED), GINGAR_OK);
    // The count comes through the callback on the engine's thread; the direct query that follows
    // must agree with it.
    ASSERT_TRUE(waitFor([] { return gAppListCount == 3; }, 5s));
    EXPECT_EQ(c_ginga_get_app_list(&n, &p), GINGAR_OK);
    ASSERT_EQ(n, 3u);
    EXPECT_STREQ(buf[1].s_id, "0x0001.0002");
    EXPECT_EQ(c_ginga_start_app("0x0001.0002", FALSE), GINGAR_OK);
    // An application that is already running is refused with a state error, while an unknown id
    // gives "not found".
    EXPECT_EQ(c_ginga_start_app("0x0001.0002", FALSE), GINGAR_INV_STATE);
    EXPECT_EQ(c_ginga_start_app("nope", FALSE), GINGAR_NOT_FOUND);
    EXPECT_EQ(c_ginga_stop_app("0x0001.0002", FALSE), GINGAR_OK);
    ASSERT_TRUE(waitFor(
        [] {
            std::lock_guard<std::mutex> lock(gMutex);
            return gAppEvents.size() >= 2;
        },
        5s));
    {
        // The last two events are compared, so what came before does not matter. The number after
        // the colon is the state: 3 reported for the start, then 4 for the stop.
        std::lock_guard<std::mutex> lock(gMutex);
        EXPECT_EQ(gAppEvents[gAppEvents.size() - 2], "0x0001.0002:3");
        EXPECT_EQ(gAppEvents.back(), "0x0001.0002:4");
    }
    // Takes the engine back to unloaded, the state in which the other tests expect to find it.
    EXPECT_EQ(c_ginga_uninitialize(nullptr, nullptr), GINGAR_OK);
    EXPECT_EQ(c_ginga_unload(nullptr, nullptr), GINGAR_OK);
}

TEST_F(EngineTest, PropertiesHonourBufferLengthAndRemain) {
    UINT8 value[] = "pt-BR";
    EXPECT_EQ(c_ginga_add_property("user.language", value, 128, FALSE, FALSE), GINGAR_OK);
    EXPECT_EQ(c_ginga_add_property(nullptr, value, 5, FALSE, FALSE), GINGAR_INV_ARG);
    // One name of 129 characters, which must be refused as an argument error, like the null name
    // above.
    std::string longName(129, 'n');
    EXPECT_EQ(c_ginga_add_property(longName.c_str(), value, 5, FALSE, FALSE), GINGAR_INV_ARG);

    UINT8 buf[8];
    memset(buf, 'x', sizeof buf);
    UINT32 remain = 99;
    // The length includes the terminator: of the five characters of "pt-BR", 4 bytes hold "pt-"
    // and a NUL, which leaves 2 characters in remain.
    EXPECT_EQ(c_ginga_get_property("user.language", buf, 4, &remain), GINGAR_OK);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "pt-");
    EXPECT_EQ(remain, 2u);
    EXPECT_EQ(buf[4], 'x');  // nothing written past the given length
    // With 8 bytes the five characters and the NUL fit, so nothing remains.
    EXPECT_EQ(c_ginga_get_property("user.language", buf, 8, &remain), GINGAR_OK);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "pt-BR");
    EXPECT_EQ(remain, 0u);
    EXPECT_EQ(c_ginga_get_property("missing", buf, 8, &remain), GINGAR_NOT_FOUND);

    UINT8 fixed[] = "1";
    UINT8 other[] = "2";
    // With the last flag TRUE the first add succeeds and fixes the value; a second add under the
    // same name is refused.
    EXPECT_EQ(c_ginga_add_property("system.fixed", fixed, 1, FALSE, TRUE), GINGAR_OK);
    EXPECT_EQ(c_ginga_add_property("system.fixed", other, 1, FALSE, TRUE), GINGAR_READ_ONLY);
}

// Pairs an accepted value with a refused one for the country, the resolution and the log level.
TEST_F(EngineTest, SettingsAreRangeChecked) {
    EXPECT_EQ(c_ginga_set_country(GINGA_CNRY_AGR), GINGAR_OK);
    EXPECT_EQ(c_ginga_set_country(static_cast<GINGA_COUNTRY_CODE_T>(7)), GINGAR_INV_ARG);
    EXPECT_EQ(c_ginga_screen_setResolution(1280, 720), GINGAR_OK);
    EXPECT_EQ(c_ginga_screen_setResolution(0, 720), GINGAR_INV_ARG);
    EXPECT_EQ(c_ginga_set_log_level(3, 15), GINGAR_OK);
    EXPECT_EQ(c_ginga_set_log_level(99, 15), GINGAR_INV_ARG);
    UINT32 v1 = 0, v2 = 0;
    EXPECT_EQ(c_ginga_get_version(&v1, &v2), GINGAR_OK);
    EXPECT_NE(v1, 0u);
    EXPECT_NE(v2, 0u);
    // No test leaves the engine loaded, and a key event is refused in that state.
    EXPECT_EQ(c_ginga_send_key_event(GINGA_KEY_RED, 0, IOM_NFY_COND_T{0}), GINGAR_INV_STATE);
}

// The channel opens with the engine, so its path is set before any test runs.
static const std::string gCtlPath = [] {
    // The process id keeps test runs going on at the same time from sharing a socket.
    std::string path = "/tmp/ginga-engine-test-" + std::to_string(getpid()) + ".ctl";
    setenv("KAVO_GINGA_ENGINE_CTL", path.c_str(), 1);
    return path;
}();

// Runs the command line tool as a separate process against the engine living in this one, so the
// callbacks below are called here, on the channel's thread.
TEST_F(EngineTest, ControlChannelRaisesNotificationsAndReportsResults) {
    RunResult r = run({binPath("ginga_engine_ctl"), gCtlPath, "audio", "14"});
    EXPECT_EQ(r.out, "audio 77\n");
    // Needs no wait: the engine sends its reply only after the callback has returned.
    EXPECT_EQ(gAudioSource, 14);
    r = run({binPath("ginga_engine_ctl"), gCtlPath, "video", "1"});
    EXPECT_EQ(r.out, "video none\n");  // no video callback registered
    r = run({binPath("ginga_engine_ctl"), gCtlPath, "status"});
    // State 0 is the unloaded engine, so this too depends on earlier tests having unloaded it.
    EXPECT_NE(r.out.find("state=0 "), std::string::npos) << r.out;
    r = run({binPath("ginga_engine_ctl"), gCtlPath, "bogus"});
    EXPECT_EQ(r.out, "error unknown command\n");
    unlink(gCtlPath.c_str());
}
