// The middleware's calendar over the whole U32 seconds range, past 2038 included, on every
// architecture (the target's time_t is 32 bits): conversions, days of the week and the
// clock record of the channel data file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "AFW_api.h"
#include "AIST_api.h"
#include "ATSC_service.h"
#include "kavo_test_support.h"

namespace {

// Checks the seconds-to-date conversion and the weekday lookup in two ways: against a few literal
// moments, and against a calendar the test steps forward by itself one day at a time. Impossible
// dates must be refused by the weekday lookup. The last test takes the same range through the data
// file: for each record it writes a channel file, starts the middleware, loads the file, compares
// the running clock or the error text, and shuts the middleware down again.
struct Date {
    unsigned year, month, day, hrs, mins, secs;
};

// The casts keep out-of-range values such as month 0 or hour 24 as they are, so the weekday lookup
// itself has to refuse them.
local_time_t toLocal(const Date& d) {
    local_time_t t;
    t.year = static_cast<U16>(d.year);
    t.month = static_cast<U8>(d.month);
    t.date = static_cast<U8>(d.day);
    t.hrs = static_cast<U8>(d.hrs);
    t.mins = static_cast<U8>(d.mins);
    t.secs = static_cast<U8>(d.secs);
    return t;
}

// The zero-padded form must match Moment::date character for character. It takes 19 characters,
// and 25 even with every field at its type's maximum, so 32 bytes suffice.
std::string text(const local_time_t& t) {
    char s[32];
    snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.date, t.hrs, t.mins, t.secs);
    return s;
}

struct Moment {
    U32 secs;
    const char* date;
    AIST_day_t day;
};

TEST(AtscClock, ConvertsMomentsAcrossTheWholeRange) {
    // The rows straddle the signed 32-bit limit (2147483647 and the second after it) and end at
    // the largest U32 value.
    const Moment moments[] = {
        {0, "1970-01-01 00:00:00", THURSDAY},         {951782400, "2000-02-29 00:00:00", TUESDAY},
        {2147483647, "2038-01-19 03:14:07", TUESDAY}, {2147483648u, "2038-01-19 03:14:08", TUESDAY},
        {2200000000u, "2039-09-18 23:06:40", SUNDAY}, {2208988800u, "2040-01-01 00:00:00", SUNDAY},
        {4107542400u, "2100-03-01 00:00:00", MONDAY},  // 2100 is no leap year
        {4294967295u, "2106-02-07 06:28:15", SUNDAY},
    };
    for (const Moment& m : moments) {
        local_time_t t;
        ASSERT_EQ(AIST_convert_time_to_date(m.secs, &t), AFW_SUCCESS);
        EXPECT_EQ(text(t), m.date) << m.secs;
        // 9 is no weekday, so a call that succeeds without writing the result fails the comparison
        // below.
        U32 day = 9;
        if (t.year <= 2105) {  // the last year the interface takes
            ASSERT_EQ(AIST_get_day(&t, &day), AFW_SUCCESS) << m.date;
            EXPECT_EQ(day, static_cast<U32>(m.day)) << m.date;
        }
    }
}

// Every day of the range follows the one before and has the next day of the week.
TEST(AtscClock, EveryDayOfTheRangeFollowsTheDayBefore) {
    Date expected{1970, 1, 1, 23, 59, 59};
    U32 weekday = THURSDAY;
    // 0xFFFFFFFF / 86400 is 49710, so the last day tested is 49709, whose last second is
    // 4294943999. Day 49710 is cut short by the end of the range, and its second 86399 would
    // overflow U32.
    for (U32 days = 0; days <= 0xFFFFFFFFu / 86400 - 1; ++days) {
        local_time_t t;
        ASSERT_EQ(AIST_convert_time_to_date(days * 86400 + 86399, &t), AFW_SUCCESS);
        ASSERT_TRUE(t.year == expected.year && t.month == expected.month && t.date == expected.day && t.hrs == 23 &&
                    t.mins == 59 && t.secs == 59)
            << text(t) << " on day " << days;
        if (t.year <= 2105) {
            U32 day = 9;
            ASSERT_EQ(AIST_get_day(&t, &day), AFW_SUCCESS) << text(t);
            ASSERT_EQ(day, weekday) << text(t);
        }
        weekday = (weekday + 1) % 7;
        bool leap = expected.year % 4 == 0 && (expected.year % 100 != 0 || expected.year % 400 == 0);
        const unsigned length[] = {31, leap ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The day is advanced before the comparison: 28 February 2100 becomes 29, exceeds 28 and
        // turns into 1 March.
        if (++expected.day > length[expected.month - 1]) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
}

TEST(AtscClock, DayOfTheWeekRefusesDatesThatDoNotExist) {
    const Date bad[] = {{2023, 2, 29, 0, 0, 0}, {2024, 2, 30, 0, 0, 0},  {2024, 4, 31, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},
                        {2024, 1, 1, 24, 0, 0}, {1969, 12, 31, 0, 0, 0}, {2106, 1, 1, 0, 0, 0}};
    for (const Date& d : bad) {
        local_time_t t = toLocal(d);
        U32 day = 9;
        EXPECT_EQ(AIST_get_day(&t, &day), AFW_FAILURE) << text(t);
    }
    // A real 29 February must pass, which shows that the refusals above are not aimed at the day
    // itself.
    local_time_t leapDay = toLocal({2096, 2, 29, 0, 0, 0});
    U32 day = 9;
    ASSERT_EQ(AIST_get_day(&leapDay, &day), AFW_SUCCESS);
    EXPECT_EQ(day, static_cast<U32>(WEDNESDAY));
}

struct ClockRecord {
    const char* clock;
    bool accepted;
    U32 secs;
};

// The data file's clock record takes any second of the U32 range, and only those.
TEST(AtscClock, ChannelFileClockCoversTheWholeRange) {
    const ClockRecord records[] = {
        {"1970-01-01 00:00:00", true, 0},           {"2038-01-19 03:14:08", true, 2147483648u},
        {"2040-01-01 00:00:00", true, 2208988800u}, {"2106-02-07 06:28:15", true, 4294967295u},
        {"2106-02-07 06:28:16", false, 0},          {"1969-12-31 23:59:59", false, 0},
        {"2026-02-29 12:00:00", false, 0},          {"2026-11-01 25:00:00", false, 0},
    };
    kavo_test::TempDir dir("atscclock");
    const std::string file = dir.file("channels.conf");
    for (const ClockRecord& r : records) {
        SCOPED_TRACE(r.clock);
        kavo_test::writeFile(file, std::string("clock ") + r.clock + "\nservice db=2 major=5 minor=1 name=Five\n");
        setenv("ATSC_SIM_CHANNEL_DB", file.c_str(), 1);
        ASSERT_EQ(AIFW_init(0), AFW_SUCCESS);
        testing::internal::CaptureStderr();
        AFW_errors_t loaded = ATSC_Service_db_init();
        std::string err = testing::internal::GetCapturedStderr();
        if (!r.accepted) {
            EXPECT_EQ(loaded, AFW_FAILURE);
            EXPECT_NE(err.find("clock out of range"), std::string::npos) << err;
        } else {
            // The clock runs in real time from the record (the last second of the range
            // wraps to 1970 like the broadcast's U32 counter).
            U32 now = 0;
            EXPECT_EQ(loaded, AFW_SUCCESS) << err;
            EXPECT_EQ(AIST_get_cur_time_secs(&now), AFW_SUCCESS);
            // The unsigned difference survives the wrap: for the record 4294967295 a clock already
            // at 0 gives 0 - 4294967295 = 1.
            EXPECT_LT(static_cast<U32>(now - r.secs), 3600u) << now;
        }
        AIFW_exit();
    }
    // Later tests in this process must not inherit a path into this test's temporary directory.
    unsetenv("ATSC_SIM_CHANNEL_DB");
}

}  // namespace
