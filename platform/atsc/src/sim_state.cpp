/*
 * Holds the one shared receiver state and carries out tuning on it. sim_load_database replaces the
 * state from the channel file and tunes the first playable air service; sim_channel_change and
 * sim_zap pick a service and hand it to sim_tune, which updates the state and queues the events a
 * receiver would report. Functions that take a SimState expect the caller to hold sim_lock().
 * arm_transition then follows the programme boundaries from the event thread for as long as that
 * tune lasts.
 */
#include "sim_state.h"

#include <cstdio>
#include <cstring>

#include "sim_epg.h"
#include "sim_events.h"
#include "sim_parental.h"
#include "sim_settings.h"
#include "sim_time_zones.h"

namespace {
// Not recursive: code already holding it must call sim_zap rather than sim_zap_locking, which
// would wait for itself.
std::mutex g_mutex;
SimState g_state;

// Middleware milliseconds from a tune to its events.
const uint64_t kLockingDelayMs = 100, kPlayDelayMs = 200, kEpgUpdateDelayMs = 1000, kEpgCompleteDelayMs = 3000,
               kRrtDelayMs = 2000;
const uint32_t kTransitionTag = 0x54000000u;  // event-thread tag of the next event boundary
const uint32_t kUnplayableFlags =
    AISRV_SKIP_FLAG | AISRV_USRDELETED_FLAG | AISRV_TSDELETED_FLAG | AISRV_INACTIVE_CHANNEL_FLAG;
}  // namespace

std::unique_lock<std::mutex> sim_lock() { return std::unique_lock<std::mutex>(g_mutex); }
SimState& sim_state() { return g_state; }

bool sim_load_database(SimState& st) {
    SimBroadcast broadcast;
    std::string error;
    if (!sim_read_channel_file(sim_channel_db_path(), &broadcast, &error)) {
        fprintf(stderr, "atsc-sim: channel database: %s\n", error.c_str());
        return false;
    }
    // The new state is built aside and assigned only after the file has been read, so a failed
    // load leaves the running one untouched.
    SimState fresh;
    fresh.loaded = true;
    fresh.clock_start = broadcast.clock_start;
    // Ties clock_start to this moment: the stream clock begins again with each load.
    fresh.clock_base_ms = sim_now_ms();
    fresh.rrt = broadcast.rrt;
    for (const SimService& s : broadcast.services) fresh.db[s.db].push_back(s);
    memcpy(fresh.custom_para, st.custom_para, sizeof fresh.custom_para);
    fresh.time_zone = broadcast.time_zone;  // a reload restores the data file's zone and daylight saving
    fresh.dst = broadcast.dst;
    fresh.generation = st.generation + 1;
    // Carrying the count on keeps tune numbers unique across loads, so a boundary action armed
    // before the load cannot match a later tune.
    fresh.tune_count = st.tune_count;
    st = fresh;
    sim_schedule_changes(st, broadcast.changes);
    for (SimService& s : st.db[AIIN_ATSC_AIR_INPUT])
        if (sim_playable(s)) {
            sim_tune(st, s);
            break;
        }
    return true;
}

uint32_t sim_stream_secs(const SimState& st) {
    // Only whole elapsed seconds count: with clock_base_ms 5000, a time of 7999 ms gives
    // clock_start + 2, plus the set offset.
    int64_t secs = st.clock_start + static_cast<int64_t>((sim_now_ms() - st.clock_base_ms) / 1000) + st.time_offset;
    return static_cast<uint32_t>(secs < 0 ? 0 : secs);
}

static uint32_t clamp_secs(int64_t secs) {
    return static_cast<uint32_t>(secs < 0 ? 0 : (secs > UINT32_MAX ? UINT32_MAX : secs));
}

uint32_t sim_local_secs(const SimState& st) {
    return clamp_secs(static_cast<int64_t>(sim_stream_secs(st)) + sim_local_offset_secs(st.time_zone, st.dst));
}

uint32_t sim_local_to_stream(const SimState& st, uint32_t local_secs) {
    return clamp_secs(static_cast<int64_t>(local_secs) - sim_local_offset_secs(st.time_zone, st.dst));
}

// Inverse of sim_stream_secs: with clock_start 1000, no offset and clock_base_ms 5000, stream
// second 1010 falls at 15000 ms. Times before the stream's start map to the start.
uint64_t sim_ms_at(const SimState& st, uint32_t stream_secs) {
    int64_t offset = (static_cast<int64_t>(stream_secs) - st.clock_start - st.time_offset) * 1000;
    return offset > 0 ? st.clock_base_ms + static_cast<uint64_t>(offset) : st.clock_base_ms;
}

// The pointer leads into the vectors of st.db, so it must not be kept beyond the lock or across a
// load.
SimService* sim_find_rec(SimState& st, uint32_t rec) {
    for (auto& db : st.db)
        for (SimService& s : db)
            if (s.rec == rec) return &s;
    return nullptr;
}

SimService* sim_current(SimState& st) { return st.current_rec == 0 ? nullptr : sim_find_rec(st, st.current_rec); }

SimService* sim_find_number(SimState& st, uint8_t db, uint16_t major, uint16_t minor) {
    for (SimService& s : st.db[db])
        if (s.major == major && s.minor == minor) return &s;
    return nullptr;
}

// The frequency bit is tested first and overrides other bits in the group. Otherwise one shared
// bit suffices, taken from the favourites or from the service type, whose value indexes type_bits.
bool sim_group_match(const SimService& s, uint32_t group, uint32_t frequency) {
    if (group == 0 || group == AISRV_FAV_GROUP_ALL) return true;
    if (group & AISRV_FREQUENCY_GROUP) return s.freq == frequency;
    static const uint32_t type_bits[] = {AISRV_GROUP_ANALOG_SERVICE, AISRV_GROUP_DIGITAL_TV_SERVICE,
                                         AISRV_GROUP_AUDIO_SERVICE, AISRV_GROUP_DATA_SERVICE};
    uint32_t bits = s.fav | (s.type < 4 ? type_bits[s.type] : 0);
    return (bits & group) != 0;
}

bool sim_flags_match(const SimService& s, const AISRV_flag_settings_t* flags) {
    AISRV_flag_settings_t defaults;
    if (flags == nullptr) {
        ACSRV_get_default_flag_settings(&defaults);
        flags = &defaults;
    }
    // Every positive bit must be set and no negative bit may be.
    return (s.flags & flags->positive_flag) == flags->positive_flag && (s.flags & flags->negative_flag) == 0;
}

bool sim_playable(const SimService& s) { return (s.flags & kUnplayableFlags) == 0; }

void sim_copy_text(const std::string& text, multiple_lang_t* out) {
    if (out->srv_name == nullptr || out->length == 0) return;
    // Truncates to the buffer and zeroes the remainder: "NEWS" in 8 bytes leaves four zeros. Text
    // of `length` bytes or more leaves no room for a terminator, so readers must go by `length`.
    size_t n = text.size() < out->length ? text.size() : out->length;
    memcpy(out->srv_name, text.data(), n);
    memset(out->srv_name + n, 0, out->length - n);
    out->encoding_format = 0;
}

// The caller provides the buffer in out->service_name beforehand; without one the name is skipped
// and the other fields are still filled.
void sim_fill_info(const SimService& s, AISRV_service_info_t* out) {
    out->srv_id.db_no = s.db;
    out->srv_id.service_rec = s.rec;
    out->srv_id.source_id = s.rec;
    out->srv_id.major_no = s.major;
    out->srv_id.minor_no = s.minor;
    out->srv_id.program_no = s.minor;
    out->service_rec = s.rec;
    out->db_no = s.db;
    out->major_no = s.major;
    out->minor_no = s.minor;
    out->fav_group = s.fav;
    out->service_flag = s.flags;
    out->service_type = s.type;
    out->frequency = s.freq;
    sim_copy_text(s.name, &out->service_name);
}

namespace {

// Queues EVENT_TRANSITION_EVENT for the end of the event now on air of the service tuned by
// tune `tune`; each boundary queues the next while that tune lasts.
void arm_transition(SimState& st, const SimService& s, uint32_t tune) {
    // Without an event on air nothing is queued, and the chain of boundaries ends here.
    uint32_t index = 0;
    if (!sim_epg_index_at(s, st.clock_start, sim_stream_secs(st), &index)) return;
    SimEvent e = sim_epg_event(s, st.clock_start, index);
    uint32_t rec = s.rec;
    sim_events_post_at(
        EVENT_TRANSITION_EVENT, sim_ms_at(st, e.start + e.duration),
        [rec, tune] {
            // Runs later on the event thread, hence the lock and the captured numbers instead of
            // references, which a load could invalidate. Returning false suppresses the event when
            // another tune has taken over; cancelling by tag cannot stop an action that has
            // already begun and is waiting for the lock.
            auto lock = sim_lock();
            SimState& now = sim_state();
            SimService* on_air = sim_current(now);
            if (now.tune_count != tune || on_air == nullptr || on_air->rec != rec) return false;
            arm_transition(now, *on_air, tune);
            sim_parental_check(now, false, 0);  // the next programme may carry another rating
            return true;
        },
        kTransitionTag);
}

}  // namespace

AFW_errors_t sim_tune(SimState& st, SimService& s) {
    // Tuning the same service again keeps previous_rec, so it still names the service watched
    // before.
    if (st.current_rec != s.rec) st.previous_rec = st.current_rec;
    st.current_rec = s.rec;
    st.input = s.db;
    st.audio_index = 0;
    uint32_t tune = ++st.tune_count;
    sim_events_cancel(kTransitionTag);
    sim_events_post(TUNER_LOCKING_PROGRESS_EVENT, kLockingDelayMs);
    // A locked service returns before arm_transition, so no boundary or rating check runs while it
    // is tuned.
    if (s.flags & AISRV_LOCK_FLAG) {
        st.rated = false;  // the lock hides the programme whatever its rating
        sim_events_post(CURRENT_CHANNEL_LOCKED, kPlayDelayMs);
        return AFW_CHANNEL_LOCKED;
    }
    if (!st.rrt_received && s.db == AIIN_ATSC_AIR_INPUT && s.type != AISRV_ANALOG_TELEVISION) {
        // Set before the parental check below, because DR- ratings are ignored until the table
        // counts as received.
        st.rrt_received = true;  // the terrestrial tables carry the rating region table
        sim_events_post(RRT_UPDATE_EVENT, kRrtDelayMs);
    }
    // Needs current_rec as set above. A blocked programme gets PARENTAL_BLOCKED_EVENT from this
    // call in place of the play success, after the same delay.
    bool rated = sim_parental_check(st, true, kPlayDelayMs);  // the table may rate the programme
    if (!rated) sim_events_post(CURRENT_CHANNEL_PLAY_SUCCESS, kPlayDelayMs);
    arm_transition(st, s, tune);
    if (s.epg_minutes != 0) {
        sim_events_post(EPG_UPDATE_EVENT, kEpgUpdateDelayMs);
        sim_events_post(EPG_COMPLETE_EVENT, kEpgCompleteDelayMs);
    }
    return rated ? AFW_CHANNEL_RATED : AFW_SUCCESS;
}

AFW_errors_t sim_zap(SimState& st, int direction) {
    if (st.tune_required) return AFW_CHANNEL_TUN_REQUIRED;
    std::vector<SimService>& db = st.db[st.input];
    int size = static_cast<int>(db.size()), at = -1;
    for (int i = 0; i < size; ++i)
        if (db[i].rec == st.current_rec) at = i;
    // With the current service not in this list, at is -1: going up then starts at index 0. Going
    // down needs 0, so that the first step wraps to the last entry; from -1 it would skip that
    // one.
    if (at < 0 && direction < 0) at = 0;
    for (int step = 1; step <= size; ++step) {
        // Adding size keeps the index from going negative: from 0 down in a list of 5, (-1 % 5 +
        // 5) % 5 is 4. The last step comes back to the current service, which is tuned again only
        // when no other one fits.
        SimService& s = db[((at + direction * step) % size + size) % size];
        if (sim_playable(s) && sim_group_match(s, st.nav_group, s.freq) && (s.rec != st.current_rec || step == size))
            return sim_tune(st, s);
    }
    return AFW_FAILURE;
}

AFW_errors_t sim_zap_locking(int direction) {
    auto lock = sim_lock();
    return sim_state().loaded ? sim_zap(sim_state(), direction) : AFW_FAILURE;
}

AFW_errors_t sim_channel_change(SimState& st, AICN_change_param_t* param) {
    if (param == nullptr) return AFW_FAILURE;
    if (!st.loaded) return AFW_FAILURE;
    switch (param->change_mode) {
        case AICN_UP: return sim_zap(st, +1);
        case AICN_DOWN: return sim_zap(st, -1);
        case AICN_SRC_ID: {
            // Selection by record refuses skipped services, unlike the number entry below, and
            // leaves nav_group as it is.
            SimService* s = sim_find_rec(st, param->srv_id.service_rec);
            return s != nullptr && sim_playable(*s) ? sim_tune(st, *s) : AFW_FAILURE;
        }
        case AICN_MAJ_MIN:
        case AICN_FORCED_MAJ_MIN:
        case AICN_MAJ_MIN_DIGIT_ENTRY: break;
        default: return AFW_FAILURE;
    }
    // Checked before input_no indexes st.db.
    if (param->input_no >= AISRV_MAX_DB) return AFW_FAILURE;
    U32 group = param->grp_no == 0 ? static_cast<U32>(AISRV_FAV_GROUP_ALL) : param->grp_no;
    // A direct entry may tune a skipped service, or one outside the group it names (zapping
    // then stays in that group); deleted services are gone. A data or inactive service
    // carries no programme: its play fails and the service on air stays.
    for (SimService& s : st.db[param->input_no])
        if (s.major == param->major_num && s.minor == param->minor_num &&
            (s.flags & (AISRV_USRDELETED_FLAG | AISRV_TSDELETED_FLAG)) == 0) {
            if (s.type == AISRV_DIGITAL_DATA || (s.flags & AISRV_INACTIVE_CHANNEL_FLAG)) {
                sim_events_post(CURRENT_CHANNEL_PLAY_FAILURE, kPlayDelayMs);
                return AFW_FAILURE;
            }
            // Changed only once the service is known to carry a programme, so a failed entry
            // leaves the zapping group and the tune requirement as they were.
            st.tune_required = false;
            st.nav_group = group;
            return sim_tune(st, s);
        }
    return AFW_FAILURE;
}
