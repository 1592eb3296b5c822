// The simulated middleware's state: the channel databases loaded from the data file, the
// service on air, the zapping group and the stream clock. Every access holds sim_lock().
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "AICN_api.h"
#include "AISH_api.h"
#include "sim_channel_file.h"

struct SimState {
    bool loaded = false;
    uint32_t clock_start = 0;                  // stream seconds when the database was loaded
    uint64_t clock_base_ms = 0;                // sim_now_ms() at that moment
    std::vector<SimService> db[AISRV_MAX_DB];  // each in listing order
    uint32_t current_rec = 0;                  // service on air, 0 for none
    uint32_t previous_rec = 0;                 // the one before, for recall
    uint8_t input = AIIN_ATSC_AIR_INPUT;
    uint32_t nav_group = AISRV_FAV_GROUP_ALL;  // group zapping stays in
    bool standby = false;
    uint32_t custom_para[5] = {0, 0, 0, 0, 0};
    int64_t time_offset = 0;   // system time minus stream time, set by the application
    bool manual_time = false;  // time set by the application instead of the stream
    uint32_t time_zone = 2;    // AIST_time_zone_t, GMT
    bool dst = false;
    uint32_t audio_index = 0;                      // audio track of the service on air
    uint32_t eas_original_rec = 0;                 // service an alert tuned away from, 0 when none
    uint32_t pref_audio_lang = 0;                  // AICN_aud_lang_code_t
    std::map<uint32_t, AISH_details_t> schedules;  // pending scheduled events by id
    uint32_t next_schedule_id = 1;
    uint32_t generation = 0;                 // counts loads: work queued for an older load is dropped
    std::map<uint32_t, uint32_t> reminders;  // reminder id -> stream second it fires at
    uint32_t next_reminder_id = 1;
    int64_t last_reminder_ms = -1;  // when the last reminder was delivered, -1 for none
    bool tune_required = false;     // a search ended with block_play_after_scan set: zapping
                                    // answers "tune required" until a direct channel change
    bool rrt_received = false;      // the rating table came with the first digital tune
    uint32_t tune_count = 0;        // counts tunes: event boundaries of an older one are dropped
    SimRrt rrt;                     // the downloadable rating region table the stream carries
    bool rated = false;             // the programme on air is blocked by its rating

    // Order of event listings per database (AIEC_sort_event): time order after a load.
    uint32_t event_sort[AISRV_MAX_DB] = {1, 1, 1, 1};
    bool event_sort_ascending[AISRV_MAX_DB] = {true, true, true, true};
};

std::unique_lock<std::mutex> sim_lock();
SimState& sim_state();

// Loads the data file afresh and tunes the first playable ATSC air service.
bool sim_load_database(SimState& st);
// The system clock: the stream's time (plus the application's offset in manual mode).
uint32_t sim_stream_secs(const SimState& st);
// The system clock in local time: sim_stream_secs() plus the zone's offset and daylight saving.
uint32_t sim_local_secs(const SimState& st);
// The system clock (sim_stream_secs() scale) when local time shows `local_secs`.
uint32_t sim_local_to_stream(const SimState& st, uint32_t local_secs);
// The middleware time (sim_now_ms() scale) at which the system clock shows `stream_secs`;
// entries already queued keep theirs when the application sets the time.
uint64_t sim_ms_at(const SimState& st, uint32_t stream_secs);
// Queues the data file's scripted changes of the broadcast (sim_timeline.cpp).
void sim_schedule_changes(SimState& st, const std::vector<SimChange>& changes);

SimService* sim_find_rec(SimState& st, uint32_t rec);
SimService* sim_current(SimState& st);
// The service numbered major-minor in database db, whatever its flags; null when none.
SimService* sim_find_number(SimState& st, uint8_t db, uint16_t major, uint16_t minor);
bool sim_group_match(const SimService& s, uint32_t group, uint32_t frequency);
bool sim_flags_match(const SimService& s, const AISRV_flag_settings_t* flags);
bool sim_playable(const SimService& s);
// Copies a service into a caller's record; the name goes into the caller's text storage.
void sim_fill_info(const SimService& s, AISRV_service_info_t* out);
void sim_copy_text(const std::string& text, multiple_lang_t* out);

// Tunes a service (queues the locking, play, EPG and event-boundary events); returns 0 or a
// channel code.
AFW_errors_t sim_tune(SimState& st, SimService& s);
// Next (+1) or previous (-1) playable service of the current input in the zapping group.
AFW_errors_t sim_zap(SimState& st, int direction);
// sim_zap under the state lock, failing before the database is loaded.
AFW_errors_t sim_zap_locking(int direction);
// Channel change by numbers, service key or direction; the group given stays the zapping group.
AFW_errors_t sim_channel_change(SimState& st, AICN_change_param_t* param);
