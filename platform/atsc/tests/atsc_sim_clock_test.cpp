// The simulated middleware on the simulated clock: waits of any length cost no wall time,
// every thread wakes at its exact middleware time and in a fixed order, a running
// participant holds the clock; and the broadcast's own reasons for channel codes and
// events (tune required after a search, play failures, event boundaries, power states,
// master reset, process-wide update flags); schedules in local time and the zone a reload
// gives back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AFW_api.h"
#include "AICN_api.h"
#include "AICS_api.h"
#include "AIPR_api.h"
#include "AISH_api.h"
#include "AIST_api.h"
#include "ATSC_service.h"
#include "OSAL_api.h"
#include "kavo_test_support.h"

// Process-wide flags the service layer raises by name (this program exports them).
extern "C" {
// Tests the middleware by moving its simulated clock and counting the events that arrive. The
// fixture loads the shipped channel file, registers a listener that records every event, lets the
// first tune finish and empties the record; each test then waits with OSAL_task_delay and compares
// counts just before and just after an event is due. Tests that need their own broadcast point
// ATSC_SIM_CHANNEL_DB at a temporary file, reload through AIFW_master_reset and put the variable
// back. The two flags are process-wide and the fixture leaves them alone, so a test that reads one
// clears it first.
std::atomic<U32> ett_update_flag{0}, rrt_update_flag{0};
}

namespace {

// Evaluated during static initialisation, so the clock mode is in the environment before the first
// AIFW_init.
const int kSimulatedClock = setenv("ATSC_SIM_CLOCK", "simulated", 1);
const std::string kShippedDb = kavo_test::sourceDir() + "/platform/atsc/data/channels.conf";

// Guards g_events, which the listener fills while the test thread reads and clears it.
std::mutex g_mutex;
std::vector<AFW_event_t> g_events;

void record(AFW_event_t event, void* /*param*/) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back(event);
}

// Counts from the fixture's clear onwards, so later expectations in a test include the events
// already counted earlier in it.
size_t seen(AFW_event_t event) {
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t n = 0;
    for (AFW_event_t e : g_events) n += e == event;
    return n;
}

// This is local time: zone and daylight saving are included. It equals the stream's own second
// only under GMT without daylight saving, which is what the shipped file sets.
U32 stream_secs() {
    U32 secs = 0;
    EXPECT_EQ(AIST_get_cur_time_secs(&secs), AFW_SUCCESS);
    return secs;
}

AICN_change_param_t change_to(U16 major, U16 minor) {
    AICN_change_param_t change = {};
    change.change_mode = AICN_MAJ_MIN;
    change.input_no = AIIN_ATSC_AIR_INPUT;
    change.grp_no = AISRV_FAV_GROUP_ALL;
    change.major_num = major;
    change.minor_num = minor;
    return change;
}

class AtscSimClock : public ::testing::Test {
protected:
    // The listener and the callback are in place before the load, so the first tune's events have
    // somewhere to go. Waiting 5 seconds lets them all arrive, and the clear then gives each test
    // an empty record with the stream at 01:58:05.
    void SetUp() override {
        (void)kSimulatedClock;
        setenv("ATSC_SIM_CHANNEL_DB", kShippedDb.c_str(), 1);
        ASSERT_EQ(AIFW_init(0), AFW_SUCCESS);
        ATSC_Service_set_app_listener(record);
        ASSERT_EQ(AIFW_register_frmwrk_app_cb(ATSC_Service_event_cb), AFW_SUCCESS);
        ASSERT_EQ(ATSC_Service_db_init(), AFW_SUCCESS);
        OSAL_task_delay(5000);  // the first tune's events
        std::lock_guard<std::mutex> lock(g_mutex);
        g_events.clear();
    }
    void TearDown() override {
        AIFW_exit();
        ATSC_Service_set_app_listener(nullptr);
    }
};

TEST_F(AtscSimClock, HalfAnHourOfWaitsMovesTheStreamClockExactly) {
    U32 before = stream_secs();
    // 35 waits of 60000 ms make 2100 seconds. The sum below must match exactly, since nothing but
    // waits moves this clock.
    for (int i = 0; i < 35; ++i) OSAL_task_delay(60000);
    EXPECT_EQ(stream_secs(), before + 2100);  // a scaled wall clock would take the ctest timeout
    // From 01:58:05 to 02:33:05 the half-hour events of 5-1 changed at 02:00 and 02:30.
    EXPECT_EQ(seen(EVENT_TRANSITION_EVENT), 2u);
}

TEST_F(AtscSimClock, ThreadsWakeAtTheirTimesInOrderAndARunningThreadHoldsTheClock) {
    std::vector<std::string> order;
    std::mutex order_mutex;
    // Both threads append, so the lock covers the push. Each entry carries the second at which its
    // thread woke, for example "helper@" followed by start + 1.
    auto note = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(order_mutex);
        order.push_back(what + "@" + std::to_string(stream_secs()));
    };
    U32 start = stream_secs();
    std::atomic<bool> helper_done{false};
    std::thread helper([&] {
        OSAL_task_delay(1000);
        note("helper");
        OSAL_task_delay(2000);
        note("helper");
        helper_done = true;
    });
    // This thread runs (outside any wait) for a while of wall time: the helper cannot wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        // The lock is released at the end of this block. Held across the wait below, it would
        // block the helper inside note().
        std::lock_guard<std::mutex> lock(order_mutex);
        EXPECT_TRUE(order.empty());
    }
    OSAL_task_delay(2000);
    note("main");
    // Takes the clock to start + 7, past the helper's last wake at start + 3. Joining without this
    // wait would hang: a thread blocked in join still counts as running and holds the clock, so
    // the helper would never wake.
    OSAL_task_delay(5000);
    helper.join();
    EXPECT_TRUE(helper_done);
    std::string s1 = std::to_string(start + 1), s2 = std::to_string(start + 2), s3 = std::to_string(start + 3);
    EXPECT_EQ(order, (std::vector<std::string>{"helper@" + s1, "main@" + s2, "helper@" + s3}));
}

TEST_F(AtscSimClock, TuneEventsComeAtTheirMiddlewareTimes) {
    AICN_change_param_t change = change_to(7, 1);
    ASSERT_EQ(AIFW_channel_change(&change), AFW_SUCCESS);
    // The two waits bracket the start of play: at 150 ms the tuner is locking, and by 250 ms the
    // service plays while no guide data has arrived yet.
    OSAL_task_delay(150);
    EXPECT_EQ(seen(TUNER_LOCKING_PROGRESS_EVENT), 1u);
    EXPECT_EQ(seen(CURRENT_CHANNEL_PLAY_SUCCESS), 0u);
    OSAL_task_delay(100);
    EXPECT_EQ(seen(CURRENT_CHANNEL_PLAY_SUCCESS), 1u);
    EXPECT_EQ(seen(EPG_UPDATE_EVENT), 0u);
    OSAL_task_delay(3000);
    EXPECT_EQ(seen(EPG_COMPLETE_EVENT), 1u);
}

TEST_F(AtscSimClock, DataAndInactiveServicesFailToPlayAndTheServiceOnAirStays) {
    AISRV_service_info_t before = {}, after = {};
    ASSERT_EQ(AICN_get_current(&before), AFW_SUCCESS);
    AICN_change_param_t change = change_to(65, 2);
    // The refused change must still announce a play failure, and the service on air must keep its
    // record number.
    EXPECT_EQ(ACCN_channel_change(&change), AFW_FAILURE);
    OSAL_task_delay(1000);
    EXPECT_EQ(seen(CURRENT_CHANNEL_PLAY_FAILURE), 1u);
    ASSERT_EQ(AICN_get_current(&after), AFW_SUCCESS);
    EXPECT_EQ(after.service_rec, before.service_rec);
}

TEST_F(AtscSimClock, ZappingAfterASearchNeedsADirectChangeFirst) {
    ASSERT_EQ(ACFW_QLX_set_custom_para(EN_CUS_PARA_BLOCK_PLAY_AFTER_SCAN, 1), AFW_SUCCESS);
    // Setting the parameter does not block zapping by itself; only a search that ends while it is
    // set does.
    EXPECT_EQ(AIFW_chan_up(), AFW_SUCCESS);
    // Static because the search callback is a lambda without captures, passed as a plain function.
    // It is cleared on the next line because a static keeps its value if the test runs again in
    // the same process.
    static std::atomic<bool> over{false};
    over = false;
    AICS_search_param_t search = {};
    search.cs_mode = AICS_MANUAL_SEARCH;
    search.cs_type = AICS_SEARCH_DIGITAL;
    search.cs_input_num = AIIN_ATSC_AIR_INPUT;
    search.cs_start_freq = 177000;
    ASSERT_EQ(AICS_start_search(&search,
                                [](AICS_search_status_t*, AICS_search_msg_t msg) {
                                    if (msg == AICS_SRCH_OVER) over = true;
                                }),
              AFW_SUCCESS);
    // Waits at most 100 times 100 ms, ten seconds of middleware time. The wait is also what lets
    // the clock, and with it the search, move on.
    for (int i = 0; i < 100 && !over; ++i) OSAL_task_delay(100);
    ASSERT_TRUE(over);
    EXPECT_EQ(AIFW_chan_up(), AFW_CHANNEL_TUN_REQUIRED);
    EXPECT_EQ(ACCN_chan_down(), AFW_CHANNEL_TUN_REQUIRED);
    EXPECT_EQ(AIFW_recall(), AFW_CHANNEL_TUN_REQUIRED);
    AICN_change_param_t change = change_to(9, 1);
    // A direct change lifts the block, so the zap that follows succeeds again.
    EXPECT_EQ(AIFW_channel_change(&change), AFW_SUCCESS);
    EXPECT_EQ(AIFW_chan_up(), AFW_SUCCESS);
    ASSERT_EQ(ACFW_QLX_set_custom_para(EN_CUS_PARA_BLOCK_PLAY_AFTER_SCAN, 0), AFW_SUCCESS);
}

TEST_F(AtscSimClock, PowerTransitionToTheStateHeldIsRefused) {
    // The middleware starts in state 0, so asking for 0 is refused at first and accepted only
    // after the change to 1.
    EXPECT_EQ(AIFW_powerTransition_request(0), AFW_FAILURE);
    EXPECT_EQ(AIFW_powerTransition_request(1), AFW_SUCCESS);
    EXPECT_EQ(AIFW_powerTransition_request(1), AFW_FAILURE);
    EXPECT_EQ(AIFW_powerTransition_request(0), AFW_SUCCESS);
}

TEST_F(AtscSimClock, MasterResetFailsWithoutChannelDataAndKeepsWhatItHad) {
    kavo_test::TempDir dir("atscclock");
    // No file of this name is ever written, so the reload has nothing to read.
    setenv("ATSC_SIM_CHANNEL_DB", dir.file("gone.conf").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AIFW_master_reset(), AFW_FAILURE);
    testing::internal::GetCapturedStderr();
    setenv("ATSC_SIM_CHANNEL_DB", kShippedDb.c_str(), 1);
    AISRV_service_info_t on_air = {};
    EXPECT_EQ(AICN_get_current(&on_air), AFW_SUCCESS);
    // Gives a late event time to show up before the count is checked.
    OSAL_task_delay(2000);
    EXPECT_EQ(seen(SERVICE_UPDATE_EVENT), 0u);
    EXPECT_EQ(AIFW_master_reset(), AFW_SUCCESS);
    OSAL_task_delay(2000);
    EXPECT_EQ(seen(SERVICE_UPDATE_EVENT), 1u);  // the service list was rebuilt
}

TEST_F(AtscSimClock, ScriptedChangesAnnounceRemovalsAndRaiseTheProcessFlags) {
    kavo_test::TempDir dir("atscclock");
    kavo_test::writeFile(dir.file("db.conf"), kavo_test::readFile(kShippedDb) +
                                                  "at 01:59:00 remove db=3 major=103 minor=1\n"
                                                  "at 01:59:30 epg db=2 major=9 minor=1 epg=\"30:Night News\"\n");
    setenv("ATSC_SIM_CHANNEL_DB", dir.file("db.conf").c_str(), 1);
    // Cleared before the reset, because the reload's first tune is what raises the rating table
    // flag again.
    rrt_update_flag = 0;
    ett_update_flag = 0;
    ASSERT_EQ(AIFW_master_reset(), AFW_SUCCESS);
    setenv("ATSC_SIM_CHANNEL_DB", kShippedDb.c_str(), 1);
    // The reset set the stream back to 01:58:00, so this wait ends at 01:58:59, one second before
    // the removal, and the next at 01:59:01.
    OSAL_task_delay(59000);
    EXPECT_EQ(seen(SERVICE_DELETED_EVENT), 0u);
    OSAL_task_delay(2000);
    EXPECT_EQ(seen(SERVICE_DELETED_EVENT), 1u);
    EXPECT_EQ(rrt_update_flag, 1u);  // the rating table came with the first ATSC air tune
    EXPECT_EQ(ett_update_flag, 0u);
    // The stream is now at 01:59:32. The guide change was due at 01:59:30, and its text table
    // event follows 1000 ms after it.
    OSAL_task_delay(31000);
    EXPECT_EQ(seen(ETT_UPDATE_EVENT), 1u);
    EXPECT_EQ(ett_update_flag, 1u);
}

TEST_F(AtscSimClock, StreamTableChangesRenumberAnnounceAndJumpTheSystemTime) {
    kavo_test::TempDir dir("atscclock");
    // The second renumber asks for 5-9 five seconds after 5-2 has taken it, so it must leave 7-1
    // unchanged. The last line moves the clock from 01:59:00 to 01:59:20.
    kavo_test::writeFile(dir.file("db.conf"), kavo_test::readFile(kShippedDb) +
                                                  "at 01:58:30 ett db=2 major=5 minor=1\n"
                                                  "at 01:58:40 version db=2 major=5 minor=1\n"
                                                  "at 01:58:50 renumber db=2 major=5 minor=2 to=5-9\n"
                                                  "at 01:58:55 renumber db=2 major=7 minor=1 to=5-9\n"
                                                  "at 01:59:00 time to=01:59:20 dst=1\n");
    setenv("ATSC_SIM_CHANNEL_DB", dir.file("db.conf").c_str(), 1);
    ett_update_flag = 0;
    ASSERT_EQ(AIFW_master_reset(), AFW_SUCCESS);
    setenv("ATSC_SIM_CHANNEL_DB", kShippedDb.c_str(), 1);
    U32 start = stream_secs();  // 01:58:00
    OSAL_task_delay(31000);
    EXPECT_EQ(seen(ETT_UPDATE_EVENT), 1u);
    EXPECT_EQ(ett_update_flag, 1u);
    EXPECT_EQ(seen(SERVICE_UPDATE_EVENT), 1u);  // the reset's
    OSAL_task_delay(10000);
    EXPECT_EQ(seen(SERVICE_UPDATE_EVENT), 2u);  // a new version, nothing else
    // The stream reaches 01:58:56, after both renumbers and before the time change, so daylight
    // saving must still be off.
    OSAL_task_delay(15000);
    AISRV_service_info_t found = {};
    EXPECT_EQ(AISRV_get_service_by_no(AIIN_ATSC_AIR_INPUT, 5, 9, nullptr, AISRV_FAV_GROUP_ALL, &found), AFW_SUCCESS);
    EXPECT_EQ(found.service_rec, 2u);  // 5-2 took 5-9; 7-1 could not take it
    EXPECT_EQ(AISRV_get_service_by_no(AIIN_ATSC_AIR_INPUT, 7, 1, nullptr, AISRV_FAV_GROUP_ALL, &found), AFW_SUCCESS);
    BOOL dst = FALSE;
    EXPECT_EQ(AIST_get_DST_status(&dst), AFW_SUCCESS);
    EXPECT_FALSE(dst);
    OSAL_task_delay(5000);
    // The waits add up to 31 + 10 + 15 + 5 = 61 seconds, and the jump adds 20.
    EXPECT_EQ(stream_secs(), start + 61 + 20 + 3600);  // local time: daylight saving adds its hour
    EXPECT_EQ(AIST_get_DST_status(&dst), AFW_SUCCESS);
    EXPECT_TRUE(dst);
}

AFW_errors_t add_reminder(U32 start_secs) {
    AIPR_details_t details = {};
    details.rem_type = AIPR_EVT_REM;
    details.start_local_time_secs = start_secs;
    details.enable = TRUE;
    AIPR_index_t id = 0;
    return AIPR_add(&details, &id);
}

TEST_F(AtscSimClock, RemindersDueTogetherComeOneAfterTheOtherAndAReloadDropsThem) {
    U32 start = stream_secs() + 60;
    ASSERT_EQ(add_reminder(start), AFW_SUCCESS);
    ASSERT_EQ(add_reminder(start), AFW_SUCCESS);
    // Stops one millisecond before the reminders are due. This is exact because the fixture leaves
    // the clock on a whole second, so stream_secs() drops no fraction.
    OSAL_task_delay(59999);
    EXPECT_EQ(seen(SCHEDULER_EVENT), 0u);
    OSAL_task_delay(1);
    EXPECT_EQ(seen(SCHEDULER_EVENT), 1u);
    // The second reminder, due at the same moment, is held back until 2000 ms after the first.
    OSAL_task_delay(1999);
    EXPECT_EQ(seen(SCHEDULER_EVENT), 1u);
    OSAL_task_delay(1);
    EXPECT_EQ(seen(SCHEDULER_EVENT), 2u);

    ASSERT_EQ(add_reminder(stream_secs() + 60), AFW_SUCCESS);
    ASSERT_EQ(AIFW_master_reset(), AFW_SUCCESS);
    // Twice the minute the third reminder was set for, so it would have fired by now if the reload
    // had kept it.
    OSAL_task_delay(120000);
    EXPECT_EQ(seen(SCHEDULER_EVENT), 2u);
}

TEST_F(AtscSimClock, SchedulesFireWhenLocalTimeShowsThemAndAreThenGone) {
    // Zone and daylight saving are set before local time is read, because the schedule below is
    // given in local seconds.
    ASSERT_EQ(AIST_set_current_time_zone(AIST_TIMEZONE_CST), AFW_SUCCESS);
    ASSERT_EQ(AIST_set_DST_status(TRUE), AFW_SUCCESS);
    U32 local = 0, utc = 0;
    ASSERT_EQ(AIST_get_cur_time_secs(&local), AFW_SUCCESS);
    ASSERT_EQ(AIST_get_cur_utc_time(&utc), AFW_SUCCESS);
    EXPECT_EQ(utc - local, 5u * 3600);  // CST is six hours behind, daylight saving gives one back

    AISH_details_t details = {};
    details.sch_event = AISH_TYPE_SLEEP;
    details.sch_time = local + 30;
    AISH_sched_id_t id = 0;
    ASSERT_EQ(AISH_schedule_event(&details, &id, 0), AFW_SUCCESS);
    U32 remaining = 0;
    ASSERT_EQ(AISH_get_schedule_time_remaining(&id, &remaining), AFW_SUCCESS);
    EXPECT_EQ(remaining, 30u);
    OSAL_task_delay(29999);
    EXPECT_EQ(seen(SLEEP_TIMER_EVENT), 0u);
    OSAL_task_delay(1);
    EXPECT_EQ(seen(SLEEP_TIMER_EVENT), 1u);
    // Once fired, the schedule is forgotten: reading, moving and cancelling it by its id all fail.
    EXPECT_EQ(AISH_get_schedule_time_remaining(&id, &remaining), AFW_FAILURE);
    EXPECT_EQ(AISH_get_schedule_details(&id, &details), AFW_FAILURE);
    // A time in the future, so the refusal below comes from the spent id and not from a time
    // already past.
    details.sch_time = local + 600;
    EXPECT_EQ(AISH_re_schedule_event(&id, &details), AFW_FAILURE);
    EXPECT_EQ(AISH_un_schedule_event(&id), AFW_FAILURE);

    EXPECT_EQ(AIST_manual_mode_enable(2), AFW_FAILURE);
    // A reload gives back the data file's zone and daylight saving (GMT, none).
    ASSERT_EQ(AIFW_master_reset(), AFW_SUCCESS);
    ASSERT_EQ(AIST_get_cur_time_secs(&local), AFW_SUCCESS);
    ASSERT_EQ(AIST_get_cur_utc_time(&utc), AFW_SUCCESS);
    EXPECT_EQ(local, utc);
    // Starts as TRUE, so the FALSE expected below has to come from the call.
    BOOL dst = TRUE;
    ASSERT_EQ(AIST_get_DST_status(&dst), AFW_SUCCESS);
    EXPECT_EQ(dst, static_cast<BOOL>(FALSE));
}

}  // namespace
