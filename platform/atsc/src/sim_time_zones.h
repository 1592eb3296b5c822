// The time zones of the system clock (AIST_time_zone_t order) and the local time they give.
#pragma once

#include <cstdint>
#include <cstring>

struct SimTimeZone {
    const char* name;
    int16_t offset;  // minutes from UTC, daylight saving not included
};

const SimTimeZone kSimTimeZones[] = {{"SKST", 540}, {"TST", 480},   {"GMT", 0},     {"NST", -210},
                                     {"AST", -240}, {"EST", -300},  {"CST", -360},  {"MST", -420},
                                     {"PST", -480}, {"AKST", -540}, {"HAST", -600}, {"HST", -600}};
const uint32_t kSimTimeZoneCount = sizeof kSimTimeZones / sizeof kSimTimeZones[0];

// Index of the zone called `name`; false when there is none.
inline bool sim_time_zone_by_name(const char* name, uint32_t* zone) {
    for (uint32_t i = 0; i < kSimTimeZoneCount; ++i)
        if (strcmp(kSimTimeZones[i].name, name) == 0) {
            *zone = i;
            return true;
        }
    return false;
}

// Seconds local time is ahead of UTC in `zone`, daylight saving adding an hour.
inline int64_t sim_local_offset_secs(uint32_t zone, bool dst) {
    int64_t minutes = zone < kSimTimeZoneCount ? kSimTimeZones[zone].offset : 0;
    return (minutes + (dst ? 60 : 0)) * 60;
}
