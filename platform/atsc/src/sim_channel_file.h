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

// A downloadable rating region table ("rrt" records): the region's name and its dimensions,
// each with its levels' abbreviated and full texts.
struct SimRrtDimension {
    std::string name;
    std::vector<std::string> abbr, text;
};
struct SimRrt {
    std::string region_name;  // empty: the stream carries no downloadable table
    std::vector<SimRrtDimension> dimensions;
};

// A scripted change of the broadcast at a stream time ("at" records).
struct SimChange {
    uint32_t at = 0;                      // stream seconds
    std::string verb;                     // rename, add, remove, epg, rrt, ett, version, renumber, time
    SimService service;                   // the service named (db, major, minor) and its new values
    SimRrt rrt;                           // "rrt": the new downloadable table
    uint16_t to_major = 0, to_minor = 0;  // "renumber": the service's new numbers
    uint32_t time_to = 0;                 // "time": the stream time the clock jumps to
    int dst = -1;                         // "time": the daylight-saving flag it announces, -1 unchanged
};

struct SimBroadcast {
    uint32_t clock_start = 0;          // stream seconds at start
    uint32_t time_zone = 2;            // AIST_time_zone_t of the system clock at load, GMT
    bool dst = false;                  // daylight saving at load
    std::vector<SimService> services;  // in file order
    std::vector<SimChange> changes;    // in file order
    SimRrt rrt;                        // the downloadable rating region table
};

// Parses the key=value words of an "rrt" record or change from `first` on (sim_parental.cpp).
bool sim_parse_rrt(const std::vector<std::string>& words, size_t first, SimRrt* out, std::string* why);

// Reads the file; on error returns false with "file:line: reason" in *error.
bool sim_read_channel_file(const std::string& path, SimBroadcast* out, std::string* error);
