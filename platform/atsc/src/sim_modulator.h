// The tuner follows a test modulator (platform/test_modulator) when ATSC_SIM_MODULATOR names
// its link socket: once a middleware second the event thread asks the daemon what it airs,
// and each new switch is received as a broadcast would be: tuner unlock, the stream's tables
// and clock from its start (the data file becomes the stream's file), the tune of its first
// service, tuner lock and SERVICE_UPDATE_EVENT, then the stream's scripted changes.
#pragma once

#include <string>

// At framework start: asks the daemon once and arms the poll (nothing without the setting).
void sim_modulator_start();
// The stream file on air, "" when no modulator is followed or it airs nothing yet.
std::string sim_modulator_stream();
