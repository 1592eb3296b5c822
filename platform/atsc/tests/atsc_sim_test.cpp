// The simulated ATSC middleware through its public calls: data file, listings, zapping,
// flags, groups, EPG, stream clock, event thread and injected faults.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "AFW_api.h"
#include "AICN_api.h"
#include "AICS_api.h"
#include "AIEC_api.h"
#include "AIFE_api.h"
#include "AIPR_api.h"
#include "AISH_api.h"
#include "AISRV_api.h"
#include "AIST_api.h"
#include "ATSC_service.h"
#include "OSAL_api.h"
#include "platform_hal_av.h"
#include "kavo_test_support.h"

namespace {

using namespace std::chrono_literals;

// Middleware time runs a thousand times faster than real time here (read at the first call).
const int kFastTimeScale = setenv("ATSC_SIM_TIME_SCALE", "0.001", 1);
// The fixtures point ATSC_SIM_CHANNEL_DB at this path, and tests that load another file set it
// back afterwards. The variable belongs to the whole process, so a path left behind would reach
// the next load.
const std::string kShippedDb = kavo_test::sourceDir() + "/platform/atsc/data/channels.conf";

// A service record with its own name storage.
struct Service {
    // The memset must come before the name pointer and length are set, or it would wipe them. The
    // name buffer is already zeroed by its own initialiser when this body runs.
    Service() {
        memset(&info, 0, sizeof info);
        info.service_name.srv_name = name;
        // 33 bytes of storage give a length of 32. The last byte stays zero when a call fills the
        // whole length, so text() still finds an end.
        info.service_name.length = sizeof name - 1;
    }
    std::string text() const { return name; }
    AISRV_service_info_t info;
    char name[33] = {};
};

// Runs each test on a freshly started middleware with the shipped channel file loaded. The helpers
// turn the C calls into values that can be compared directly, such as "5-1" for major 5, minor 1.
class AtscSim : public ::testing::Test {
protected:
    // The path has to be in the environment before ATSC_Service_db_init, which loads the file it
    // names. The default flag settings are the filter that the helpers pass to the listing calls.
    void SetUp() override {
        setenv("ATSC_SIM_CHANNEL_DB", kShippedDb.c_str(), 1);
        ASSERT_EQ(AIFW_init(0), AFW_SUCCESS);
        ASSERT_EQ(ATSC_Service_db_init(), AFW_SUCCESS);
        ACSRV_get_default_flag_settings(&mFlags);
    }
    // The event thread test has already called AIFW_exit when this runs, so a second exit in a row
    // has to stay harmless.
    void TearDown() override { AIFW_exit(); }

    Service current() {
        Service s;
        EXPECT_EQ(AICN_get_current(&s.info), AFW_SUCCESS);
        return s;
    }
    // Returns up to count services as "major-minor" strings. The reference is needed for the NEXT
    // and PREV positions and may stay null for FIRST and LAST. A failed call and an empty result
    // both come back as an empty list.
    std::vector<std::string> list(U8 db, U32 group, U32 position, U32 count, AISRV_service_info_t* ref = nullptr) {
        // Each record copied from here keeps a pointer into its Service's name buffer. This vector
        // must therefore keep its size and outlive the call that fills the records.
        std::vector<Service> services(count);
        std::vector<AISRV_service_info_t> records;
        for (auto& s : services) records.push_back(s.info);
        std::vector<std::string> names;
        // count goes in as the room available and comes back as the number filled in, so the loop
        // below reads no further than that.
        if (AISRV_get_n_services(db, group, position, &mFlags, 0, ref, &count, records.data()) != AFW_SUCCESS)
            return names;
        for (U32 i = 0; i < count; ++i)
            names.push_back(std::to_string(records[i].major_no) + "-" + std::to_string(records[i].minor_no));
        return names;
    }
    // A null flags argument means the fixture's default filter. The fourth argument of the call
    // carries the frequency for AISRV_FREQUENCY_GROUP and is 0 here, so frequency counts call the
    // function directly.
    U32 total(U8 db, U32 group, AISRV_flag_settings_t* flags = nullptr) {
        U32 n = 0;
        EXPECT_EQ(AISRV_get_total_services(db, group, flags != nullptr ? flags : &mFlags, 0, &n), AFW_SUCCESS);
        return n;
    }
    // Looks in the over-the-air input with the default filter, so a deleted service is not found.
    // A failed lookup marks the test as failed but still returns a zeroed record, and the caller
    // carries on.
    Service byNumber(U16 major, U16 minor) {
        Service s;
        EXPECT_EQ(AISRV_get_service_by_no(AIIN_ATSC_AIR_INPUT, major, minor, &mFlags, AISRV_FAV_GROUP_ALL, &s.info),
                  AFW_SUCCESS);
        return s;
    }
    // Takes one step up for a positive direction and down for anything else, then names the
    // channel that is really current. It expects plain success, so a step onto a locked channel
    // has to be made with the direct call.
    std::string zap(int direction) {
        AFW_errors_t r = direction > 0 ? AIFW_chan_up() : AIFW_chan_down();
        EXPECT_EQ(r, AFW_SUCCESS);
        Service s = current();
        return std::to_string(s.info.major_no) + "-" + std::to_string(s.info.minor_no);
    }
    AISRV_flag_settings_t mFlags;
};

TEST_F(AtscSim, ListsByPositionGroupAndType) {
    using V = std::vector<std::string>;
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_FIRST, 3), (V{"5-1", "5-2", "7-1"}));
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_LAST, 2), (V{"65-1", "65-2"}));
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_2, AISRV_SERVICE_POSITION_FIRST, 5), (V{"5-2", "7-2", "9-3"}));
    EXPECT_EQ(list(2, AISRV_GROUP_AUDIO_SERVICE, AISRV_SERVICE_POSITION_FIRST, 5), (V{"9-3"}));
    EXPECT_EQ(list(1, AISRV_GROUP_ANALOG_SERVICE, AISRV_SERVICE_POSITION_FIRST, 5), (V{"2-0", "4-0", "6-0"}));
    Service ref = byNumber(9, 1);
    // The reference itself is left out: the two services after 9-1 are 9-3 and 11-1.
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_NEXT, 2, &ref.info), (V{"9-3", "11-1"}));
    // PREV picks the two services just before 9-1 but keeps them in list order, so 7-1 comes
    // before 7-2 and the nearest one is last.
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_PREV, 2, &ref.info), (V{"7-1", "7-2"}));
    // A favourite group without members and a database number that does not exist both give an
    // empty list.
    EXPECT_TRUE(list(2, AISRV_FAV_GROUP_8, AISRV_SERVICE_POSITION_FIRST, 5).empty());
    EXPECT_TRUE(list(4, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_FIRST, 5).empty());
    U32 n = 0;
    // Counts the services carried on one frequency, given in kHz. Two of the shipped services
    // share 641000.
    EXPECT_EQ(AISRV_get_total_services(2, AISRV_FREQUENCY_GROUP, &mFlags, 641000, &n), AFW_SUCCESS);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(total(2, AISRV_FAV_GROUP_ALL), 10u);
    EXPECT_EQ(total(3, AISRV_FAV_GROUP_ALL), 5u);
    EXPECT_EQ(byNumber(65, 1).text(), "Harbor TV 65");
}

// The steps build on one another: each zap starts from the channel the previous one reached, and
// the flags set at the top stay in force to the end.
TEST_F(AtscSim, ZappingPassesSkippedAndDeletedServicesAndStaysInItsGroup) {
    EXPECT_EQ(current().text(), "KAVO 5 News");
    Service skipped = byNumber(5, 2);
    skipped.info.service_flag |= AISRV_SKIP_FLAG;
    ASSERT_EQ(AIFW_modify_service(AISRV_UPDATE_SERVICE, &skipped.info), AFW_SUCCESS);
    Service deleted = byNumber(7, 1);
    deleted.info.service_flag |= AISRV_USER_DELETE_REQUEST_FLAGS;
    ASSERT_EQ(AIFW_modify_service(AISRV_UPDATE_SERVICE, &deleted.info), AFW_SUCCESS);
    // From 5-1 the next entries are 5-2, which is skipped, and 7-1, which is deleted, so one step
    // up lands on 7-2. The step back passes the same two.
    EXPECT_EQ(zap(+1), "7-2");
    EXPECT_EQ(zap(-1), "5-1");
    EXPECT_EQ(zap(-1), "65-2");  // wraps round
    // Deleted services leave the default listing but not an unfiltered count.
    EXPECT_EQ(total(2, AISRV_FAV_GROUP_ALL), 9u);
    // Zero in both fields filters nothing, so the deleted 7-1 is counted again: 10 instead of 9.
    AISRV_flag_settings_t none = {0, 0};
    EXPECT_EQ(total(2, AISRV_FAV_GROUP_ALL, &none), 10u);
    // A direct change names the group zapping stays in afterwards.
    AICN_change_param_t change;
    // Clears the fields this test does not set, which would otherwise hold stack garbage.
    memset(&change, 0, sizeof change);
    change.change_mode = AICN_MAJ_MIN;
    change.input_no = AIIN_ATSC_AIR_INPUT;
    change.grp_no = AISRV_FAV_GROUP_2;
    change.major_num = 5;
    change.minor_num = 2;  // skipped, but a direct change may tune it
    EXPECT_EQ(ACCN_channel_change(&change), AFW_SUCCESS);
    // Group 2 holds 5-2, 7-2 and 9-3. Going up from 5-2 gives 7-2, then 9-3; the wrap would reach
    // 5-2, but that is skipped, so it lands on 7-2 again.
    EXPECT_EQ(zap(+1), "7-2");
    EXPECT_EQ(zap(+1), "9-3");
    EXPECT_EQ(zap(+1), "7-2");
    change.major_num = 7;
    change.minor_num = 1;
    // 7-1 is deleted, so even a direct change refuses it. The failed change leaves 7-2 tuned and
    // group 2 in force, which is why the next channel up reaches 9-3.
    EXPECT_EQ(ACCN_channel_change(&change), AFW_FAILURE);
    // A locked service tunes with the locked channel code and reports the locked state.
    Service locked = byNumber(9, 3);
    locked.info.service_flag |= AISRV_LOCK_FLAG;
    ASSERT_EQ(ACSRV_modify_service(AISRV_UPDATE_SERVICE, &locked.info), AFW_SUCCESS);
    // Called directly because zap() would report any code other than success as a failure.
    EXPECT_EQ(AIFW_chan_up(), AFW_CHANNEL_LOCKED);
    EXPECT_EQ(AICN_get_chan_state(), static_cast<U32>(AICN_LOCKED_STATE));
}

// Deleting the current service changes its flags but does not retune. It stays current, with the
// same record number, until a channel change leaves it.
TEST_F(AtscSim, DeletedServiceStaysOnAirUntilTheNextTune) {
    Service on_air = current();
    on_air.info.service_flag |= AISRV_USER_DELETE_REQUEST_FLAGS;
    ASSERT_EQ(AIFW_modify_service(AISRV_UPDATE_SERVICE, &on_air.info), AFW_SUCCESS);
    Service after = current();
    EXPECT_EQ(after.info.service_rec, on_air.info.service_rec);
    EXPECT_EQ(after.info.service_flag & 7u, 7u);
    EXPECT_NE(after.info.service_flag & AISRV_USRDELETED_FLAG, 0u);
    // The deleted 5-1 still has its place in the order, so one step up from it gives 5-2 and does
    // not start again from the head of the list.
    EXPECT_EQ(zap(+1), "5-2");
}

// Changing the input tunes a service of that input's own database, and channel up then moves
// within that database.
TEST_F(AtscSim, TunerModeSelectsTheInputsDatabase) {
    ASSERT_EQ(AIFW_handle_tuner_mode_change(AIIN_CABLE_QAM_INPUT), AFW_SUCCESS);
    EXPECT_EQ(AICN_get_curr_input_source(), static_cast<U32>(AIIN_CABLE_QAM_INPUT));
    EXPECT_EQ(current().text(), "Cable One");
    EXPECT_EQ(zap(+1), "101-2");
    EXPECT_EQ(AIFW_handle_tuner_mode_change(7), AFW_FAILURE);
    ASSERT_EQ(AIFW_handle_tuner_mode_change(AIIN_ATSC_AIR_INPUT), AFW_SUCCESS);
    EXPECT_EQ(current().text(), "KAVO 5 News");
    // The tunes so far were Cable One, 101-2 and then 5-1. Recall goes back one tune, to 101-2,
    // and so crosses from the air input back to cable.
    EXPECT_EQ(AIFW_recall(), AFW_SUCCESS);
    EXPECT_EQ(current().text(), "Cable Movies");
}

TEST_F(AtscSim, FavouriteGroupsAndSorting) {
    Service s = byNumber(11, 1);
    EXPECT_EQ(AISRV_modify_group(AISRV_ADD_TO_GROUP, AISRV_FAV_GROUP_3, &s.info), AFW_SUCCESS);
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_3, AISRV_SERVICE_POSITION_FIRST, 5), std::vector<std::string>{"11-1"});
    EXPECT_EQ(AISRV_modify_group(AISRV_DELETE_FROM_GROUP, AISRV_FAV_GROUP_3, &s.info), AFW_SUCCESS);
    // The service has just left the group, so removing it again is an error and not a silent
    // success.
    EXPECT_EQ(AISRV_modify_group(AISRV_DELETE_FROM_GROUP, AISRV_FAV_GROUP_3, &s.info), AFW_FAILURE);
    // This group follows from the kind of service, so it takes no members by hand, unlike the
    // numbered favourite groups.
    EXPECT_EQ(AISRV_modify_group(AISRV_ADD_TO_GROUP, AISRV_GROUP_DIGITAL_TV_SERVICE, &s.info), AFW_FAILURE);
    // The last argument picks the direction: TRUE sorts upwards, FALSE downwards. Sorting changes
    // the stored order, so later listings by position follow it.
    ASSERT_EQ(AISRV_sort_services(2, AISRV_SORTBY_NAME, TRUE), AFW_SUCCESS);
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_FIRST, 2), (std::vector<std::string>{"7-1", "65-2"}));
    // The minor number takes part in the sort: downwards, 65-2 comes before 65-1.
    ASSERT_EQ(AISRV_sort_services(2, AISRV_SORTBY_NO, FALSE), AFW_SUCCESS);
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_FIRST, 2),
              (std::vector<std::string>{"65-2", "65-1"}));
    EXPECT_EQ(AISRV_sort_services(2, 9, TRUE), AFW_FAILURE);
    // A fresh load brings the shipped order back.
    ASSERT_EQ(ATSC_Service_db_init(), AFW_SUCCESS);
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_FIRST, 1), std::vector<std::string>{"5-1"});
}

// Checks the clock first and the schedule second, because the expected event follows from how far
// the clock has been moved on.
TEST_F(AtscSim, StreamClockAndEventScheduleFollowTheTimeScale) {
    const U32 clockStart = 1793498280;  // 2026-11-01 01:58:00 UTC, the shipped clock record
    local_time_t t;
    ASSERT_EQ(AIST_convert_time_to_date(clockStart, &t), AFW_SUCCESS);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 11);
    EXPECT_EQ(t.date, 1);
    EXPECT_EQ(t.hrs, 1);
    EXPECT_EQ(t.mins, 58);
    EXPECT_EQ(t.secs, 0);
    U32 before = 0, after = 0;
    ASSERT_EQ(AIST_get_cur_time_secs(&before), AFW_SUCCESS);
    EXPECT_GE(before, clockStart);
    EXPECT_LT(before, clockStart + 3600);  // loaded in SetUp, far less than a middleware hour ago
    auto start = std::chrono::steady_clock::now();
    // At a scale of 0.001 the 120000 ms take about 120 ms of real time. They move the clock from
    // 01:58 to 02:00 or later, so the event that starts at 02:00 is on air. It lasts 1800 seconds,
    // or 1.8 real seconds, which leaves room for a slow machine.
    OSAL_task_delay(120000);  // two middleware minutes
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_EQ(AIST_get_cur_time_secs(&after), AFW_SUCCESS);
    // The delay and the stream clock must use the same scale. If only one of them were scaled, the
    // clock would not advance by the 120 seconds waited.
    EXPECT_GE(after - before, 120u);

    Service s = current();  // 5-1: 30-minute events, from 19:00 the day before
    char title[40] = {}, rating[16] = {};
    AIEC_event_details_t event;
    memset(&event, 0, sizeof event);
    // The caller owns the text buffers and the call fills them. The length is one less than the
    // storage, so the zeroed last byte still ends the string for the comparison below.
    event.evnt_title = {title, sizeof title - 1, 0};
    event.evnt_rating = {rating, sizeof rating - 1, 0};
    ASSERT_EQ(AIEC_get_curr_event(&s.info, &event), AFW_SUCCESS);
    EXPECT_LE(event.ec_start_time, after);
    EXPECT_GT(event.ec_start_time + event.ec_duration, after);
    EXPECT_EQ(event.ec_duration, 1800u);
    EXPECT_STREQ(rating, "TV-PG");
    EXPECT_EQ(event.ec_event_id.ec_evnt_key, 15u);  // 02:00 is the 15th half hour from 19:00
    U16 total = 0;
    ASSERT_EQ(AIEC_get_total_events(&s.info, &total), AFW_SUCCESS);
    EXPECT_EQ(total, 60u);           // the whole schedule, 30 hours of half-hour events, whatever is on air
    Service data = byNumber(65, 2);  // no schedule
    EXPECT_EQ(AIEC_get_curr_event(&data.info, &event), AFW_FAILURE);
}

// Guards g_events and g_alertText, which the middleware thread writes while the test thread polls
// them.
std::mutex g_eventsMutex;
// Each event is kept with the thread that delivered it, in order of arrival. The list is shared by
// the tests of this program, so a test that records events clears it first.
std::vector<std::pair<AFW_event_t, std::thread::id>> g_events;
std::string g_alertText;  // text of the last alert event

// Runs on the middleware's thread, so it only takes the lock, stores and returns. The parameter is
// read as text for the two alert start events alone, since its type depends on the event. The text
// is copied by its length, so no closing zero is needed.
void recordEvent(AFW_event_t event, void* param) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_events.emplace_back(event, std::this_thread::get_id());
    if ((event == EAS_START_BLOCKING || event == EAS_START_NON_BLOCKING) && param != nullptr) {
        const multiple_lang_t* text = static_cast<const multiple_lang_t*>(param);
        g_alertText.assign(text->srv_name, text->length);
    }
}

// Looks through the events since the last clear and removes none, so an event from an earlier step
// of the same test also counts. Use seenAfter() where the order matters.
bool seen(AFW_event_t event) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    for (auto& e : g_events)
        if (e.first == event) return true;
    return false;
}

// True once `later` came after the last `first`.
bool seenAfter(AFW_event_t first, AFW_event_t later) {
    // Each new `first` starts the search again. With play, EPG, play recorded the answer is false,
    // because no EPG has followed the second play; one more EPG makes it true.
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    bool after = false, found = false;
    for (auto& e : g_events) {
        if (e.first == first)
            after = true, found = false;
        else if (after && e.first == later)
            found = true;
    }
    return found;
}

TEST_F(AtscSim, EventsComeFromTheMiddlewareThreadThroughTheServiceLayer) {
    {
        // Events of earlier tests would otherwise satisfy the waits below. The inner block frees
        // the lock before the middleware is called, since its thread needs the lock to record.
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        g_events.clear();
    }
    // The listener is set before the middleware gets the service layer's callback, so the first
    // event passed on already reaches the recorder.
    ATSC_Service_set_app_listener(recordEvent);
    ASSERT_EQ(AIFW_register_frmwrk_app_cb(ATSC_Service_event_cb), AFW_SUCCESS);
    ASSERT_EQ(AIFW_chan_up(), AFW_SUCCESS);
    // Events of the tune at start-up may still come in after registering on a slow machine;
    // this tune's come last, in time order: play success, then the EPG.
    EXPECT_TRUE(kavo_test::waitFor([] { return seenAfter(CURRENT_CHANNEL_PLAY_SUCCESS, EPG_COMPLETE_EVENT); }, 5s));
    Service s = current();
    s.info.service_flag |= AISRV_SKIP_FLAG;
    ASSERT_EQ(AIFW_modify_service(AISRV_UPDATE_SERVICE, &s.info), AFW_SUCCESS);
    EXPECT_TRUE(kavo_test::waitFor([] { return seen(SERVICE_UPDATE_EVENT); }, 5s));
    // The middleware is stopped first and the listener removed after it, so events are still
    // recorded up to the end.
    AIFW_exit();
    ATSC_Service_set_app_listener(nullptr);
    // Held to the end of the test, because the checks read g_events directly. Calling seen() or
    // seenAfter() from here on would lock the same mutex twice.
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    ASSERT_FALSE(g_events.empty());
    for (auto& e : g_events) EXPECT_NE(e.second, std::this_thread::get_id());
    // In time order, for the channel up (the last tune): the tuner locks, the play succeeds,
    // then the EPG comes.
    auto last = [](AFW_event_t event) {
        // Gives the position of the last such event counted from 1, or 0 if it never came. For A,
        // B, A the last A is 3, the last B is 2 and C is 0.
        size_t i = g_events.size();
        while (i > 0 && g_events[i - 1].first != event) --i;
        return i;
    };
    // Without this check a missing lock event would give 0, and the next comparison would pass by
    // mistake.
    EXPECT_GT(last(TUNER_LOCKING_PROGRESS_EVENT), 0u);
    EXPECT_LT(last(TUNER_LOCKING_PROGRESS_EVENT), last(CURRENT_CHANNEL_PLAY_SUCCESS));
    EXPECT_LT(last(CURRENT_CHANNEL_PLAY_SUCCESS), last(EPG_UPDATE_EVENT));
}

// The fault file is looked at again while the middleware runs, so each change to it takes effect
// on the following calls without a restart.
TEST_F(AtscSim, FaultFileArmsAndDisarmsCallsWhileRunning) {
    kavo_test::TempDir dir("atscfault");
    // The file does not exist yet. A missing fault file means no faults, so the first channel up
    // succeeds.
    setenv("ATSC_SIM_FAULT_FILE", dir.file("faults").c_str(), 1);
    EXPECT_EQ(AIFW_chan_up(), AFW_SUCCESS);
    // A name with a value makes that call return the value, and a name alone makes it return
    // AFW_FAILURE. The line starting with # is passed over.
    kavo_test::writeFile(dir.file("faults"), "# lock the next channels\nAIFW_chan_up=0x20100\nAICN_get_current\n");
    EXPECT_EQ(AIFW_chan_up(), 0x20100);
    AISRV_service_info_t info;
    EXPECT_EQ(AICN_get_current(&info), AFW_FAILURE);
    kavo_test::writeFile(dir.file("faults"), "");
    EXPECT_EQ(AIFW_chan_up(), AFW_SUCCESS);
    // The variable outlives the test, so it is removed to keep later tests from reading this fault
    // file.
    unsetenv("ATSC_SIM_FAULT_FILE");
}

// One broken channel file. A null text means that no file is written at all, and error is what
// must follow the path and a colon in the message, starting with the line number.
struct BadFileCase {
    const char* name;
    const char* text;
    const char* error;
};

// Lets GoogleTest show the case by its name in messages, in place of a dump of the struct's bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// Does not start the middleware: the loader is called on its own and must refuse the file without
// it.
class AtscSimDataFile : public ::testing::TestWithParam<BadFileCase> {};

// The load has to fail and also say where. For the UnknownKey case, stderr must contain the file's
// path followed by ":2: unknown key".
TEST_P(AtscSimDataFile, IsRefusedWithItsLine) {
    kavo_test::TempDir dir("atscdb");
    if (GetParam().text != nullptr) kavo_test::writeFile(dir.file("bad.conf"), GetParam().text);
    setenv("ATSC_SIM_CHANNEL_DB", dir.file("bad.conf").c_str(), 1);
    // The capture surrounds the load alone and is ended before the checks, so their own output is
    // not swallowed.
    testing::internal::CaptureStderr();
    AFW_errors_t result = ATSC_Service_db_init();
    std::string err = testing::internal::GetCapturedStderr();
    setenv("ATSC_SIM_CHANNEL_DB", kShippedDb.c_str(), 1);
    EXPECT_EQ(result, AFW_FAILURE);
    EXPECT_NE(err.find(dir.file("bad.conf") + ":" + GetParam().error), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtscSimDataFile,
    ::testing::Values(
        BadFileCase{"NoClock", "service db=2 major=1 minor=1 name=A\n", "0: no clock record"},
        BadFileCase{"BadClock", "clock 2026-11-01\n", "1: clock wants"},
        BadFileCase{"UnknownKey", "clock 2026-11-01 01:00:00\nservice db=2 major=1 minor=1 name=A colour=red\n",
                    "2: unknown key \"colour\""},
        BadFileCase{"MissingName", "clock 2026-11-01 01:00:00\n\nservice db=2 major=1 minor=1\n",
                    "3: a service needs db, major, minor and name"},
        BadFileCase{"BadDatabase", "clock 2026-11-01 01:00:00\nservice db=4 major=1 minor=1 name=A\n",
                    "2: bad value for db"},
        BadFileCase{"OpenQuote", "clock 2026-11-01 01:00:00\nservice db=2 major=1 minor=1 name=\"A\n",
                    "2: unterminated quote"},
        BadFileCase{
            "TwiceTheSameChannel",
            "clock 2026-11-01 01:00:00\nservice db=2 major=1 minor=1 name=A\nservice db=2 major=1 minor=1 name=B\n",
            "3: channel 1-1 twice in database 2"},
        BadFileCase{"UnknownRecord", "clock 2026-11-01 01:00:00\nchannel 1\n", "2: unknown record \"channel\""},
        BadFileCase{"RatingPartTooLong",
                    "clock 2026-11-01 01:00:00\nservice db=2 major=1 minor=1 name=A rating=\"TV-G|"
                    "TV-14-V,CE-14+,CF-13+,DR-1:12\"\n",
                    "2: bad value for rating"},
        BadFileCase{"RrtLevelWithoutText", "clock 2026-11-01 01:00:00\nrrt name=R dimension=\"A:a\"\n",
                    "2: bad rrt word \"dimension=A:a\""},
        BadFileCase{"RrtWithoutDimension", "clock 2026-11-01 01:00:00\nrrt name=R\n",
                    "2: an rrt needs name= and at least one dimension="},
        BadFileCase{"TimeWithoutTarget", "clock 2026-11-01 01:00:00\nat 01:00:05 time dst=1\n",
                    "2: time wants to=HH:MM:SS"},
        BadFileCase{"TimeBadFlag", "clock 2026-11-01 01:00:00\nat 01:00:05 time to=01:10:00 dst=2\n",
                    "2: time wants to=HH:MM:SS and dst=0 or dst=1, got \"dst=2\""},
        BadFileCase{"RenumberWithoutTarget",
                    "clock 2026-11-01 01:00:00\nservice db=2 major=1 minor=1 name=A\n"
                    "at 01:00:05 renumber db=2 major=1 minor=1 to=2\n",
                    "3: renumber wants to=MAJOR-MINOR"},
        BadFileCase{"UnknownZone", "clock 2026-11-01 01:00:00\nzone UTC\n", "2: zone wants a zone name"},
        BadFileCase{"GenreOverAByte", "clock 2026-11-01 01:00:00\nservice db=2 major=1 minor=1 name=A genre=0x100\n",
                    "2: bad value for genre"},
        BadFileCase{"Missing", nullptr, " cannot open"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A broadcast whose tables change ten stream minutes (0.6 s at this scale) after the start.
const char kTimelineDb[] =
    "clock 2026-11-01 01:59:50\n"
    "service db=2 major=5 minor=1 name=\"Five\" epg=\"30:Early|Late\"\n"
    "service db=2 major=7 minor=1 name=\"Seven\"\n"
    "at 02:09:50 rename db=2 major=5 minor=1 name=\"Five HD\"\n"
    "at 02:09:51 add db=2 major=5 minor=2 name=\"Five Two\"\n"
    "at 02:09:52 epg db=2 major=5 minor=1 epg=\"10:Night Owl\"\n"
    "at 02:09:53 remove db=2 major=7 minor=1\n";

// Runs on the small scripted broadcast with the event recorder attached. SetUp and TearDown
// replace those of AtscSim and do not call them, since the base would load the shipped file.
class AtscSimTimeline : public AtscSim {
protected:
    void SetUp() override {
        kavo_test::writeFile(mDir.file("timeline.conf"), kTimelineDb);
        setenv("ATSC_SIM_CHANNEL_DB", mDir.file("timeline.conf").c_str(), 1);
        ASSERT_EQ(AIFW_init(0), AFW_SUCCESS);
        ASSERT_EQ(ATSC_Service_db_init(), AFW_SUCCESS);
        // The broadcast is loaded by now, so the variable can go back at once, and a later test
        // does not inherit a path into this test's directory.
        setenv("ATSC_SIM_CHANNEL_DB", kShippedDb.c_str(), 1);
        ACSRV_get_default_flag_settings(&mFlags);
        {
            std::lock_guard<std::mutex> lock(g_eventsMutex);
            g_events.clear();
        }
        ATSC_Service_set_app_listener(recordEvent);
        ASSERT_EQ(AIFW_register_frmwrk_app_cb(ATSC_Service_event_cb), AFW_SUCCESS);
    }
    void TearDown() override {
        // Stops the middleware before the listener goes, so no event arrives while the recorder is
        // being taken away.
        AIFW_exit();
        ATSC_Service_set_app_listener(nullptr);
    }
    // Unlike byNumber(), a miss is an ordinary answer here and no test failure, so this can be
    // polled until a service appears or goes.
    bool found(U16 major, U16 minor) {
        Service s;
        return AISRV_get_service_by_no(2, major, minor, &mFlags, AISRV_FAV_GROUP_ALL, &s.info) == AFW_SUCCESS;
    }
    // Returns the title of the current event, or an empty string when there is none, so it too can
    // be polled.
    std::string title() {
        Service s = current();
        char text[32] = {};
        AIEC_event_details_t event;
        memset(&event, 0, sizeof event);
        event.evnt_title = {text, sizeof text - 1, 0};
        return AIEC_get_curr_event(&s.info, &event) == AFW_SUCCESS ? text : "";
    }
    // A member, so the directory exists before SetUp writes the channel file into it.
    kavo_test::TempDir mDir{"atsctl"};
};

TEST_F(AtscSimTimeline, ScriptedChangesApplyAtTheirStreamTime) {
    // Has to run before the first scripted change, 600 stream seconds or about 0.6 real seconds
    // after the start.
    EXPECT_EQ(current().text(), "Five");
    // The rename reaches the current service without a retune: the same channel is read again and
    // carries the new name.
    EXPECT_TRUE(kavo_test::waitFor([this] { return current().text() == "Five HD"; }, 5s));
    EXPECT_TRUE(kavo_test::waitFor([this] { return found(5, 2); }, 5s));
    EXPECT_TRUE(kavo_test::waitFor([this] { return title() == "Night Owl"; }, 5s));
    EXPECT_TRUE(kavo_test::waitFor([this] { return !found(7, 1); }, 5s));
    // 5-2 was added and 7-1 removed, so exactly these two are left.
    EXPECT_EQ(list(2, AISRV_FAV_GROUP_ALL, AISRV_SERVICE_POSITION_FIRST, 5), (std::vector<std::string>{"5-1", "5-2"}));
    EXPECT_TRUE(kavo_test::waitFor([] { return seen(ETT_UPDATE_EVENT) && seen(EPG_COMPLETE_EVENT); }, 5s));
    EXPECT_TRUE(seen(SERVICE_UPDATE_EVENT));
    EXPECT_TRUE(seen(EPG_UPDATE_EVENT));
}

// Two reminders are added and the one due earlier is deleted. The only event that may come is that
// of the later one, at its own time.
TEST_F(AtscSimTimeline, RemindersFireAtTheirStartUnlessDeleted) {
    U32 now = 0;
    ASSERT_EQ(AIST_get_cur_time_secs(&now), AFW_SUCCESS);
    AIPR_details_t details;
    memset(&details, 0, sizeof details);
    details.rem_type = AIPR_EVT_REM;
    details.enable = TRUE;
    AIPR_index_t first = 0, second = 0, refused = 0;
    details.start_local_time_secs = now - 1;
    EXPECT_EQ(AIPR_add(&details, &refused), AFW_FAILURE);  // already elapsed
    details.start_local_time_secs = now + 900;             // 0.9 s at this scale
    ASSERT_EQ(AIPR_add(&details, &first), AFW_SUCCESS);
    // Due 300 seconds before the first one. If the delete did not work, this one would fire early
    // and the time check below would fail.
    details.start_local_time_secs = now + 600;
    ASSERT_EQ(AIPR_add(&details, &second), AFW_SUCCESS);
    EXPECT_EQ(AIPR_delete(second), AFW_SUCCESS);
    EXPECT_EQ(AIPR_delete(second), AFW_FAILURE);
    EXPECT_TRUE(kavo_test::waitFor([] { return seen(SCHEDULER_EVENT); }, 5s));
    U32 fired = 0;
    ASSERT_EQ(AIST_get_cur_time_secs(&fired), AFW_SUCCESS);
    // A reminder may be noticed a little late but not early, so there is only a lower limit.
    EXPECT_GE(fired, now + 900);
    EXPECT_EQ(AIPR_delete(first), AFW_FAILURE);  // fired, no longer pending
    // At most AIPR_MAX_REMINDERS pending.
    details.start_local_time_secs = now + 3600;
    AIPR_index_t id = 0;
    // The start is 3600 seconds ahead, about 3.6 real seconds, so none of these fires and frees
    // its place while the table is being filled.
    for (int i = 0; i < AIPR_MAX_REMINDERS; ++i) EXPECT_EQ(AIPR_add(&details, &id), AFW_SUCCESS) << i;
    // The refused add leaves id as it was. It still names the last reminder accepted, which the
    // delete below relies on.
    EXPECT_EQ(AIPR_add(&details, &id), AFW_FAILURE);
    EXPECT_EQ(AIPR_delete(id), AFW_SUCCESS);
    // The delete has freed one place, so the same add that was just refused now succeeds.
    EXPECT_EQ(AIPR_add(&details, &id), AFW_SUCCESS);
}

// Event keys count up from 1 through the schedule, so the neighbours of an event can be checked by
// adding to its key.
TEST_F(AtscSim, EventsBeforeAndAfterAnEvent) {
    Service s = current();
    char titles[3][40] = {};
    AIEC_event_details_t events[3];
    memset(events, 0, sizeof events);
    for (int i = 0; i < 3; ++i) events[i].evnt_title = {titles[i], sizeof titles[i] - 1, 0};
    ASSERT_EQ(AIEC_get_curr_event(&s.info, &events[0]), AFW_SUCCESS);
    U32 id = events[0].ec_event_id.ec_evnt_key, found = 0;
    // events[0] is both the reference and the first result, so its key is kept in id beforehand.
    // From key 14, the event on air at 01:58, the results are 15 and 16.
    ASSERT_EQ(AIEC_get_next_n_events(&events[0], events, 2, &found, 1), AFW_SUCCESS);
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(events[0].ec_event_id.ec_evnt_key, id + 1);
    EXPECT_EQ(events[1].ec_event_id.ec_evnt_key, id + 2);
    // The reference is now id + 1. The three events before it come back oldest first: for id 14
    // they are 12, 13 and 14, so id itself is in the last slot.
    ASSERT_EQ(AIEC_get_prev_n_events(&events[0], events, 3, &found), AFW_SUCCESS);
    EXPECT_EQ(found, 3u);
    EXPECT_EQ(events[2].ec_event_id.ec_evnt_key, id);
    ASSERT_EQ(AIEC_get_last_n_events(&s.info, events, 1, &found), AFW_SUCCESS);
    EXPECT_EQ(events[0].ec_event_id.ec_evnt_key, 60u);
    // events[0] is the last event of the schedule, number 60. Having nothing after it counts as a
    // failure, not as a success with no results.
    EXPECT_EQ(AIEC_get_next_n_events(&events[0], events, 1, &found, 1), AFW_FAILURE);
}

}  // namespace

namespace {

// Fills in the date and time only. The weekday is worked out separately by AIST_get_day.
local_time_t date(U16 year, U8 month, U8 day, U8 hrs, U8 mins, U8 secs) {
    local_time_t t;
    t.year = year;
    t.month = month;
    t.date = day;
    t.hrs = hrs;
    t.mins = mins;
    t.secs = secs;
    return t;
}

TEST_F(AtscSim, SystemTimeSettings) {
    U32 day = 9;
    local_time_t sunday = date(2026, 11, 1, 1, 58, 0), saturday = date(2026, 11, 7, 23, 0, 0),
                 bad = date(2026, 13, 1, 0, 0, 0);
    ASSERT_EQ(AIST_get_day(&sunday, &day), AFW_SUCCESS);
    EXPECT_EQ(day, static_cast<U32>(SUNDAY));
    ASSERT_EQ(AIST_get_day(&saturday, &day), AFW_SUCCESS);
    EXPECT_EQ(day, static_cast<U32>(SATURDAY));
    // Month 13 is refused and not carried over into the next year.
    EXPECT_EQ(AIST_get_day(&bad, &day), AFW_FAILURE);

    char name[20] = {};
    AIST_time_zone_info_t info;
    info.time_zone_name = {name, sizeof name - 1, 0};
    ASSERT_EQ(AIST_set_current_time_zone(AIST_TIMEZONE_CST), AFW_SUCCESS);
    ASSERT_EQ(AIST_set_DST_status(TRUE), AFW_SUCCESS);
    ASSERT_EQ(AIST_get_system_time_info(&info), AFW_SUCCESS);
    EXPECT_EQ(info.cur_time_zone, static_cast<U32>(AIST_TIMEZONE_CST));
    // The offset is in minutes and includes daylight saving: CST is 360 behind, and the hour added
    // by daylight saving makes it -300.
    EXPECT_EQ(info.cur_time_zone_offset, -300);
    EXPECT_STREQ(name, "CST");
    EXPECT_EQ(info.time_mode, static_cast<U32>(ST_AUTO_MODE));
    EXPECT_EQ(AIST_set_current_time_zone(12), AFW_FAILURE);
    // Zone and daylight saving are put back so that they do not shift the dates checked below.
    AIST_set_current_time_zone(AIST_TIMEZONE_GMT);
    AIST_set_DST_status(FALSE);

    local_time_t later = date(2030, 1, 2, 3, 4, 5);
    // Setting the time from the application also takes the clock off the stream: the mode changes
    // from automatic to program mode.
    ASSERT_EQ(AIST_set_time_thru_app(&later, FALSE), AFW_SUCCESS);
    local_time_t now;
    ASSERT_EQ(AIST_get_cur_time_date(&now), AFW_SUCCESS);
    EXPECT_EQ(now.year, 2030);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.date, 2);
    ASSERT_EQ(AIST_get_system_time_info(&info), AFW_SUCCESS);
    EXPECT_EQ(info.time_mode, static_cast<U32>(ST_PROGRAM_MODE));
    // Turning manual mode off brings back the stream's own clock, so the year is 2026 again and
    // not 2030.
    ASSERT_EQ(AIST_manual_mode_enable(FALSE), AFW_SUCCESS);
    ASSERT_EQ(AIST_get_cur_time_date(&now), AFW_SUCCESS);
    EXPECT_EQ(now.year, 2026);
}

// Follows one timer through scheduling, moving and firing, while a second one is cancelled before
// its time.
TEST_F(AtscSimTimeline, ScheduledEventsFireOnceAtTheirTime) {
    U32 now = 0, remaining = 0;
    ASSERT_EQ(AIST_get_cur_time_secs(&now), AFW_SUCCESS);
    AISH_details_t details = {};
    details.sch_event = AISH_TYPE_SLEEP;
    AISH_sched_id_t sleep = 0, other = 0;
    details.sch_time = now - 10;
    EXPECT_EQ(AISH_schedule_event(&details, &sleep, 0), AFW_FAILURE);
    details.sch_time = now + 3600;
    details.sch_user_para = 77;
    ASSERT_EQ(AISH_schedule_event(&details, &sleep, 0), AFW_SUCCESS);
    ASSERT_EQ(AISH_get_schedule_time_remaining(&sleep, &remaining), AFW_SUCCESS);
    // The lower limit allows 600 stream seconds, about 0.6 real seconds, to pass between the two
    // calls.
    EXPECT_GT(remaining, 3000u);
    EXPECT_LE(remaining, 3600u);
    details.sch_time = now + 600;  // 0.6 s at this scale
    // The id stays valid and the time moves forward from 3600 to 600 seconds ahead, so the timer
    // fires within the wait below.
    ASSERT_EQ(AISH_re_schedule_event(&sleep, &details), AFW_SUCCESS);
    AISH_details_t back = {};
    ASSERT_EQ(AISH_get_schedule_details(&sleep, &back), AFW_SUCCESS);
    EXPECT_EQ(back.sch_time, now + 600);
    EXPECT_EQ(back.sch_user_para, 77u);
    details.sch_event = AISH_TYPE_GEN_SCH;
    // Due before the sleep timer. By the time that one has fired, this one would have too, so the
    // missing SCHEDULER_MSG shows that the cancel worked.
    details.sch_time = now + 300;
    ASSERT_EQ(AISH_schedule_event(&details, &other, 0), AFW_SUCCESS);
    ASSERT_EQ(AISH_un_schedule_event(&other), AFW_SUCCESS);
    EXPECT_EQ(AISH_un_schedule_event(&other), AFW_FAILURE);
    EXPECT_TRUE(kavo_test::waitFor([] { return seen(SLEEP_TIMER_EVENT); }, 5s));
    EXPECT_FALSE(seen(SCHEDULER_MSG));
    EXPECT_EQ(AISH_get_schedule_details(&sleep, &back), AFW_FAILURE);  // fired
    details.sch_time = now + 7200;
    ASSERT_EQ(AISH_schedule_event(&details, &other, 0), AFW_SUCCESS);
    // Going back to the defaults also drops pending timers. This one is 7200 seconds ahead, about
    // 7.2 real seconds, so it cannot have ended by firing.
    ASSERT_EQ(ACSH_set_default_settings(), AFW_SUCCESS);
    EXPECT_EQ(AISH_get_schedule_time_remaining(&other, &remaining), AFW_FAILURE);
}

}  // namespace

namespace {

TEST_F(AtscSimTimeline, AlertTunesTheDetailsChannelAndReturns) {
    SEASEventInfo_t alert = {};
    alert.stOriginalChannelInfo = {5, 1, TRUE};
    // The script removes 7-1 at 02:09:53, 603 stream seconds after the start, so the alert has to
    // tune it within about 0.6 real seconds.
    alert.stDetailsChannelInfo = {7, 1, TRUE};
    char text[] = "AFW EAS TESTING IN PROGRESS";
    // sizeof counts the closing zero, which makes 28 bytes for 27 characters. The text that
    // reaches the listener is compared without that zero.
    alert.stAlertText = {reinterpret_cast<UI8*>(text), sizeof text, 0};
    alert.ucAlertPriority = EAS_BLOCKING_PRIORITY;
    ASSERT_EQ(FW_eas_callback(EAS_CHANNEL_CHANGE, 0, &alert), AFW_SUCCESS);
    // The tune is done when the callback returns, so it is checked at once. The event comes from
    // another thread and has to be waited for.
    EXPECT_EQ(current().text(), "Seven");
    EXPECT_TRUE(kavo_test::waitFor([] { return seen(EAS_START_BLOCKING); }, 5s));
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        EXPECT_EQ(g_alertText, "AFW EAS TESTING IN PROGRESS");
    }
    // Going back needs no alert details: the original channel is remembered from the alert before.
    ASSERT_EQ(FW_eas_callback(EAS_RETURN_TO_ORIGINAL_CHANNEL, 0, nullptr), AFW_SUCCESS);
    EXPECT_EQ(current().text(), "Five");
    EXPECT_TRUE(kavo_test::waitFor([] { return seen(EAS_STOP_EVENT); }, 5s));
    alert.stDetailsChannelInfo = {99, 1, TRUE};
    EXPECT_EQ(FW_eas_callback(EAS_CHANNEL_CHANGE, 0, &alert), AFW_FAILURE);
    alert.ucAlertPriority = 1;
    alert.stAlertText = {nullptr, 0, 0};
    // The details channel is still 99-1, which has just been refused. Showing text does not tune,
    // so the call succeeds, and an empty text is accepted too.
    ASSERT_EQ(FW_eas_callback(EAS_TEXT_DISPLAY, 0, &alert), AFW_SUCCESS);
    EXPECT_TRUE(kavo_test::waitFor([] { return seen(EAS_START_NON_BLOCKING); }, 5s));
}

TEST_F(AtscSim, AudioTracksAndPreferredLanguage) {
    EXPECT_EQ(AIFW_change_audio(2), AFW_SUCCESS);
    // Track numbers start at 0, so 2 is the third and last track of this channel. In the same way
    // 1 is already too high on the analogue channel, which has a single track.
    EXPECT_EQ(AIFW_change_audio(3), AFW_FAILURE);
    ASSERT_EQ(AIFW_handle_tuner_mode_change(AIIN_ANALOG_AIR_INPUT), AFW_SUCCESS);
    EXPECT_EQ(AIFW_change_audio(1), AFW_FAILURE);  // analogue: one track
    U32 code = 9;
    ASSERT_EQ(AICN_set_pref_aud_lang(AICN_LANG_CODE_SPA), AFW_SUCCESS);
    ASSERT_EQ(AICN_get_pref_aud_lang(&code), AFW_SUCCESS);
    EXPECT_EQ(code, static_cast<U32>(AICN_LANG_CODE_SPA));
    EXPECT_EQ(AICN_set_pref_aud_lang(0xFFFFFFFFu), AFW_FAILURE);  // a symbol missing from the harness's table
}

}  // namespace

namespace {

// One call of the search callback. The status is stored by value, so it keeps what was reported at
// that moment.
struct SearchReport {
    AICS_search_msg_t msg;
    AICS_search_status_t status;
    std::thread::id thread;
};
std::mutex g_searchMutex;
std::vector<SearchReport> g_search;
std::atomic<int> g_stopAtChannel{0};  // the callback stops the search there, 0 never

// Runs on the search's own thread. It records every message and can also stop the search from
// inside the callback.
void recordSearch(AICS_search_status_t* status, AICS_search_msg_t msg) {
    {
        // The lock is released before AICS_stop_scan is called. A message sent from within the
        // stop would come back here and wait for a lock that its own thread holds.
        std::lock_guard<std::mutex> lock(g_searchMutex);
        g_search.push_back({msg, *status, std::this_thread::get_id()});
    }
    if (msg == AICS_SRCH_PROG && status->chan_num == g_stopAtChannel) { EXPECT_EQ(AICS_stop_scan(), AFW_SUCCESS); }
}

class AtscSimSearch : public AtscSim {
protected:
    void SetUp() override {
        AtscSim::SetUp();
        // Cleared for each test, or a stop channel set by an earlier one would cut this search
        // short.
        g_stopAtChannel = 0;
        std::lock_guard<std::mutex> lock(g_searchMutex);
        g_search.clear();
    }
    // Tells whether the search was accepted, not how it ended. The end comes later through the
    // callback.
    bool start(U32 mode, U32 type, U32 from, U32 to, U8 input) {
        AICS_search_param_t p = {mode, type, from, to, input};
        return AICS_start_search(&p, recordSearch) == AFW_SUCCESS;
    }
    // A search ends with either OVER or ERROR as its last message. Reports of an earlier search
    // also count, so the list must be cleared before another one is started.
    bool ended() {
        std::lock_guard<std::mutex> lock(g_searchMutex);
        return !g_search.empty() && (g_search.back().msg == AICS_SRCH_OVER || g_search.back().msg == AICS_SRCH_ERROR);
    }
    // Waits for the end and returns a copy, which the test can read without the lock. After ten
    // seconds it marks a failure and returns what has arrived so far. The wait comes before the
    // lock because ended() takes the same mutex.
    std::vector<SearchReport> reports() {
        EXPECT_TRUE(kavo_test::waitFor([this] { return ended(); }, 10s));
        std::lock_guard<std::mutex> lock(g_searchMutex);
        return g_search;
    }
    // Works on the list it is given and takes no lock, so a caller that passes g_search itself
    // must hold g_searchMutex.
    size_t count(const std::vector<SearchReport>& r, AICS_search_msg_t msg) {
        size_t n = 0;
        for (const auto& report : r) n += report.msg == msg;
        return n;
    }
};

TEST_F(AtscSimSearch, AutomaticSearchVisitsEveryChannelFromItsOwnThread) {
    // 5-1 is deleted first, so that the total rising from 9 back to 10 shows that the search
    // restores what it finds.
    Service deleted = byNumber(5, 1);
    deleted.info.service_flag |= AISRV_USER_DELETE_REQUEST_FLAGS;
    ASSERT_EQ(AIFW_modify_service(AISRV_UPDATE_SERVICE, &deleted.info), AFW_SUCCESS);
    ASSERT_EQ(total(2, AISRV_FAV_GROUP_ALL), 9u);
    ASSERT_TRUE(start(AICS_AUTO_SEARCH, AICS_SEARCH_DIGITAL, 0, 0, AIIN_ATSC_AIR_INPUT));
    EXPECT_FALSE(start(AICS_AUTO_SEARCH, AICS_SEARCH_DIGITAL, 0, 0, AIIN_ATSC_AIR_INPUT));  // one at a time
    auto r = reports();
    // Stops the test here if reports are missing, since front() and back() need a list that is not
    // empty.
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r.front().msg, AICS_SRCH_STRD);
    EXPECT_EQ(count(r, AICS_SRCH_PROG), 68u);  // RF channels 2 to 69
    EXPECT_EQ(r.back().msg, AICS_SRCH_OVER);
    EXPECT_EQ(r.back().status.serv_found, 10u);
    // Television, radio and data add up to the services found: 8 + 1 + 1 = 10.
    EXPECT_EQ(r.back().status.tv_num, 8u);
    EXPECT_EQ(r.back().status.radio_num, 1u);
    EXPECT_EQ(r.back().status.data_num, 1u);
    EXPECT_EQ(r.back().status.progs, 100);
    EXPECT_EQ(r.back().status.locked_freq, 641000u);  // channel 42, the last one with services
    for (const auto& report : r) EXPECT_NE(report.thread, std::this_thread::get_id());
    EXPECT_EQ(total(2, AISRV_FAV_GROUP_ALL), 10u);  // the search found the deleted service again
}

TEST_F(AtscSimSearch, ManualAndRangeSearchesVisitTheirChannels) {
    ASSERT_TRUE(start(AICS_MANUAL_SEARCH, AICS_SEARCH_DIGITAL, 641000, 0, AIIN_ATSC_AIR_INPUT));
    auto r = reports();
    ASSERT_EQ(count(r, AICS_SRCH_PROG), 1u);
    // r[0] is the start message, so the one channel visited is r[1]. 641000 kHz is the centre of
    // channel 42.
    EXPECT_EQ(r[1].status.chan_num, 42);
    EXPECT_EQ(r.back().status.serv_found, 2u);
    {
        std::lock_guard<std::mutex> lock(g_searchMutex);
        // Without this, reports() would see the end of the previous search and return before the
        // new one has run.
        g_search.clear();
    }
    // The limits are band edges in kHz: 174000 to 180000 is channel 7, then 8 up to 186000 and 9
    // up to 192000.
    ASSERT_TRUE(start(AICS_RANGE_SEARCH, AICS_SEARCH_DIGITAL, 174000, 192000, AIIN_ATSC_AIR_INPUT));
    r = reports();
    EXPECT_EQ(count(r, AICS_SRCH_PROG), 3u);  // channels 7, 8 and 9
    EXPECT_EQ(r.back().status.serv_found, 4u);
    {
        std::lock_guard<std::mutex> lock(g_searchMutex);
        g_search.clear();
    }
    // No channel lies at 1000 kHz. The search is still accepted and fails through the callback,
    // whereas the invalid search type below is refused at the start.
    ASSERT_TRUE(start(AICS_MANUAL_SEARCH, AICS_SEARCH_DIGITAL, 1000, 0, AIIN_ATSC_AIR_INPUT));
    r = reports();
    EXPECT_EQ(r.back().msg, AICS_SRCH_ERROR);
    EXPECT_FALSE(start(AICS_AUTO_SEARCH, AICS_SEARCH_INVALID, 0, 0, AIIN_ATSC_AIR_INPUT));
}

TEST_F(AtscSimSearch, StopAndStandby) {
    // Standby comes before the search, so the search pauses and waits there for the test.
    ASSERT_EQ(AIFW_powerTransition_request(1), AFW_SUCCESS);
    ASSERT_TRUE(start(AICS_AUTO_SEARCH, AICS_SEARCH_DIGITAL, 0, 0, AIIN_CABLE_QAM_INPUT));
    EXPECT_TRUE(kavo_test::waitFor(
        [this] {
            // count() reads the shared list here while the search thread may be adding to it.
            std::lock_guard<std::mutex> lock(g_searchMutex);
            return count(g_search, AICS_SRCH_PAUSE) == 1;
        },
        5s));
    // Set while the search is paused, so it cannot run past channel 35 before the stop is in
    // place.
    g_stopAtChannel = 35;
    ASSERT_EQ(AIFW_powerTransition_request(0), AFW_SUCCESS);
    auto r = reports();
    EXPECT_EQ(count(r, AICS_SRCH_RESUME), 1u);
    // Channel 35 is reported before the stop takes effect, so 2 to 35 inclusive gives 34 messages.
    EXPECT_EQ(count(r, AICS_SRCH_PROG), 34u);  // cable channels 2 to 35 of 2 to 135
    // A stopped search ends with OVER, as a finished one does, and not with ERROR. With no search
    // left, another stop fails.
    EXPECT_EQ(r.back().msg, AICS_SRCH_OVER);
    EXPECT_EQ(AICS_stop_scan(), AFW_FAILURE);
}

}  // namespace

namespace {

// Tuner, video and audio calls remember what was asked of them: a query before any request, a
// second start and a second stop all fail.
TEST_F(AtscSim, FrontEndAndDecodersKeepTheirState) {
    AIFE_tuner_param_t tune = {}, details = {};
    EXPECT_EQ(AIFE_get_tuning_details(AIFE_TUNER0, AIFE_8VSB, &details), AFW_FAILURE);
    tune.freq = 641000;
    tune.mod_type = AIFE_8VSB;
    tune.tune_params.bandwidth = AIFE_TUNER_6_MHZ_BW;
    ASSERT_EQ(AIFE_tune_request(AIFE_TUNER0, &tune), AFW_SUCCESS);
    ASSERT_EQ(AIFE_get_tuning_details(AIFE_TUNER0, AIFE_8VSB, &details), AFW_SUCCESS);
    EXPECT_EQ(details.freq, 641000u);
    EXPECT_EQ(details.locked_freq, 641000u);
    EXPECT_EQ(details.tune_params.bandwidth, static_cast<U32>(AIFE_TUNER_6_MHZ_BW));
    // The details belong to the modulation that was tuned, so asking for another one fails
    // although the tuner is locked.
    EXPECT_EQ(AIFE_get_tuning_details(AIFE_TUNER0, AIFE_QAM256, &details), AFW_FAILURE);
    tune.freq = 650000;
    ASSERT_EQ(AIFE_tune_request(AIFE_TUNER0, &tune), AFW_SUCCESS);
    ASSERT_EQ(AIFE_get_tuning_details(AIFE_TUNER0, AIFE_8VSB, &details), AFW_SUCCESS);
    // The request for 650000 is accepted, but nothing is found there. A locked frequency of 0 is
    // how that shows.
    EXPECT_EQ(details.locked_freq, 0u);
    // AIFE_TUNER0 is not the number 0, so a plain 0 names no tuner here. The FEHAL calls below do
    // take 0.
    EXPECT_EQ(AIFE_tune_request(0, &tune), AFW_FAILURE);

    FEHAL_tune_request_params_t hal = {};
    FEHAL_signal_status_t signal = {};
    hal.frequency = 189000;
    hal.mod_type = FEHAL_MOD_VSB;
    // The calls of the hardware layer return 0 for success and -1 for failure, not the AFW codes.
    ASSERT_EQ(FEHAL_tune_request(0, &hal), 0);
    ASSERT_EQ(FEHAL_get_signal_status(0, &signal), 0);
    EXPECT_EQ(signal.lock_status, 1u);
    hal.frequency = 0;
    EXPECT_EQ(FEHAL_tune_request(0, &hal), -1);

    VHAL_start_params_t video = {};
    video.format_type = 0xFFFFFFFFu;  // a symbol missing from the harness's table
    EXPECT_EQ(VHAL_start(0, 0x1234, &video), -1);
    video.format_type = VHAL_DFMT_H264;
    // The refused format above has started nothing, so the same decoder and id can still be used.
    // A second start with them is refused until they are stopped.
    EXPECT_EQ(VHAL_start(0, 0x1234, &video), 0);
    EXPECT_EQ(VHAL_start(0, 0x1234, &video), -1);
    EXPECT_EQ(VHAL_stop(0, 0x1234), 0);
    EXPECT_EQ(VHAL_stop(0, 0x1234), -1);

    AUDHAL_config_param_t audio = {};
    U32 handle = 0;
    EXPECT_EQ(AUDHAL_command(0, AUDIO_HAL_CMD_START, 0), -1);  // not open
    ASSERT_EQ(AUDHAL_open(0, &audio, &handle), 0);
    // The same command failed before the open, so it was the missing open and not the command that
    // was refused.
    EXPECT_EQ(AUDHAL_command(0, AUDIO_HAL_CMD_START, 0), 0);
    EXPECT_EQ(AUDHAL_command(0, AUDIO_HAL_CMD_STOP, 0), 0);
    EXPECT_EQ(AUDHAL_command(0, AUDIO_HAL_CMD_STOP, 0), -1);
}

}  // namespace
