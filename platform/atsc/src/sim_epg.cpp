/*
 * Computes a service's events on demand from its epg_minutes, titles and ratings, storing no
 * schedule. Times and indices share the origin given by schedule_start, so sim_epg_index_at and
 * sim_epg_event agree for the same clock_start.
 */
#include "sim_epg.h"

namespace {
const uint32_t kHoursBefore = 6, kHoursAfter = 24;

uint32_t schedule_start(uint32_t clock_start) {
    uint32_t hour = clock_start / 3600;
    // Rounds down to the hour and stops at 0: a start at 08:30 on a later day gives 02:00.
    return hour > kHoursBefore ? (hour - kHoursBefore) * 3600 : 0;
}
}  // namespace

std::string sim_epg_rating(const std::string& ratings, uint32_t index) {
    uint32_t count = 1;
    for (char c : ratings) count += c == '|';
    size_t pos = 0;
    for (uint32_t k = index % count; k > 0; --k) pos = ratings.find('|', pos) + 1;
    return ratings.substr(pos, ratings.find('|', pos) - pos);
}

uint32_t sim_epg_count(const SimService& s) {
    // The window is 1800 minutes, so 30-minute events give 60; a remainder too short for a whole
    // event is dropped.
    return s.epg_minutes == 0 ? 0 : (kHoursBefore + kHoursAfter) * 60 / s.epg_minutes;
}

SimEvent sim_epg_event(const SimService& s, uint32_t clock_start, uint32_t index) {
    SimEvent e;
    e.id = index + 1;
    e.duration = s.epg_minutes * 60;
    e.start = schedule_start(clock_start) + index * e.duration;
    e.title = s.titles.empty() ? s.name : s.titles[index % s.titles.size()];
    e.rating = sim_epg_rating(s.rating, index);
    return e;
}

bool sim_epg_index_at(const SimService& s, uint32_t clock_start, uint32_t now, uint32_t* index) {
    uint32_t first = schedule_start(clock_start), count = sim_epg_count(s);
    if (count == 0 || now < first) return false;
    uint32_t k = (now - first) / (s.epg_minutes * 60);
    if (k >= count) return false;
    *index = k;
    return true;
}
