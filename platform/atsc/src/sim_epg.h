// Event schedule of a service, generated from its epg= record: events of equal length
// back to back from six hours before the stream's start hour to a day after it, titles
// taken in turn, ids counted from 1.
#pragma once

#include <cstdint>
#include <string>

#include "sim_channel_file.h"

struct SimEvent {
    uint32_t id = 0;
    uint32_t start = 0;     // stream seconds
    uint32_t duration = 0;  // seconds
    std::string title, rating;
};

// The rating of event `index` from a service's "A|B|C" ratings, taken in turn.
std::string sim_epg_rating(const std::string& ratings, uint32_t index);
uint32_t sim_epg_count(const SimService& s);
SimEvent sim_epg_event(const SimService& s, uint32_t clock_start, uint32_t index);
// Index of the event on air at `now`; false when the schedule does not cover it.
bool sim_epg_index_at(const SimService& s, uint32_t clock_start, uint32_t now, uint32_t* index);
