// Reader of the simulated broadcast's data file (format documented at the top of
// data/channels.conf).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimService {
    uint32_t rec = 0;  // service_rec, unique over all databases
    uint8_t db = 0;
    uint16_t major = 0, minor = 0;
    std::string name;
    uint32_t type = 1;   // AISRV_service_type_t
    uint32_t freq = 0;   // kHz
    uint32_t flags = 0;  // AISRV_flags_t
    uint32_t fav = 0;    // favourite-group bits
    uint32_t epg_minutes = 0;
    std::vector<std::string> titles;
    std::string rating;
    std::vector<uint8_t> genres;  // genre codes of every event of the service
};

// A scripted change of the broadcast at a stream time ("at" records).
struct SimChange {
    uint32_t at = 0;     // stream seconds
    std::string verb;    // rename, add, remove, epg
    SimService service;  // the service named (db, major, minor) and its new values
};

struct SimBroadcast {
    uint32_t clock_start = 0;          // stream seconds at start
    uint32_t time_zone = 2;            // AIST_time_zone_t of the system clock at load, GMT
    bool dst = false;                  // daylight saving at load
    std::vector<SimService> services;  // in file order
    std::vector<SimChange> changes;    // in file order
};

// Reads the file; on error returns false with "file:line: reason" in *error.
bool sim_read_channel_file(const std::string& path, SimBroadcast* out, std::string* error);
