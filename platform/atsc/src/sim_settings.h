// Settings of the simulated middleware, read once from the environment, and the time base
// every simulated wait and clock follows: the simulated clock (ATSC_SIM_CLOCK=simulated,
// sim_clock.h) or the wall clock at a time scale.
#pragma once

#include <cstdint>
#include <string>

// ATSC_SIM_TIME_SCALE: real seconds per middleware second (default 1, real time;
// 0.001 runs a thousand times faster). Accepted range 0.00001 to 100.
double sim_time_scale();
// ATSC_SIM_CHANNEL_DB: the channel database file (default: the file shipped with the build).
std::string sim_channel_db_path();

// Middleware milliseconds since the process first asked for the time (since the start on
// the simulated clock).
uint64_t sim_now_ms();
// Sleeps for `ms` middleware milliseconds.
void sim_sleep_ms(uint64_t ms);
