// Calendar arithmetic on the middleware's clock: U32 seconds since 1970-01-01 00:00:00 UTC.
// Exact over the whole U32 range (to 2106-02-07 06:28:15) on every architecture; the C
// library's time_t is 32 bits on the target and stops in 2038.
#ifndef SIM_CIVIL_TIME_H
#define SIM_CIVIL_TIME_H

#include <cstdint>

struct SimCivilTime {
    int year;
    unsigned month, day, hour, min, sec;  // 1-12, 1-31, 0-23, 0-59, 0-59
};

inline bool sim_is_leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

inline unsigned sim_days_in_month(int year, unsigned month) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && sim_is_leap_year(year) ? 29 : kDays[month - 1];
}

// Seconds since 1970 of a calendar time (proleptic Gregorian, any year from 1 on); false when
// a field is out of range, the day of the month included.
inline bool sim_civil_to_secs(const SimCivilTime& t, int64_t* secs) {
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > sim_days_in_month(t.year, t.month) ||
        t.hour > 23 || t.min > 59 || t.sec > 59)
        return false;
    // Days counted in 400-year eras of a year that starts on 1 March, so the leap day is last.
    const int64_t y = t.year - (t.month <= 2 ? 1 : 0);
    const int64_t era = y / 400;
    const int64_t year_of_era = y - era * 400;
    const int64_t day_of_year = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const int64_t days = era * 146097 + day_of_era - 719468;  // 719468: 0000-03-01 to 1970-01-01
    *secs = days * 86400 + t.hour * 3600 + t.min * 60 + t.sec;
    return true;
}

inline SimCivilTime sim_secs_to_civil(uint32_t secs) {
    const int64_t days = secs / 86400 + 719468;  // from 0000-03-01
    const int64_t era = days / 146097;
    const int64_t day_of_era = days - era * 146097;
    const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_from_march = (5 * day_of_year + 2) / 153;
    SimCivilTime t;
    t.day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    t.month = static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    t.year = static_cast<int>(era * 400 + year_of_era + (t.month <= 2 ? 1 : 0));
    const uint32_t in_day = secs % 86400;
    t.hour = in_day / 3600;
    t.min = in_day / 60 % 60;
    t.sec = in_day % 60;
    return t;
}

#endif
