// Scripted changes of the broadcast: at their stream time the event thread applies them to
// the loaded databases and announces them with framework events ("ett" and "version" change
// no table the middleware keeps: they only announce a new text table or table version).
#include "sim_events.h"
#include "sim_parental.h"
#include "sim_settings.h"
#include "sim_state.h"

namespace {

const uint64_t kEpgCompleteAfterUpdateMs = 1000;

uint32_t unused_rec(const SimState& st) {
    uint32_t rec = 1;
    for (const auto& db : st.db)
        for (const SimService& s : db)
            if (s.rec >= rec) rec = s.rec + 1;
    return rec;
}

// The stream's system time table jumps: the stream clock moves by the jump (the event
// schedules stay where they are) and the daylight-saving flag follows when given.
void jump_clock(SimState& st, const SimChange& change) {
    int64_t jump_ms = (static_cast<int64_t>(change.time_to) - change.at) * 1000;
    int64_t base = static_cast<int64_t>(st.clock_base_ms) - jump_ms;
    if (base >= 0 && base <= static_cast<int64_t>(sim_now_ms()))
        st.clock_base_ms = static_cast<uint64_t>(base);
    else
        st.clock_start = static_cast<uint32_t>(st.clock_start + jump_ms / 1000);
    if (change.dst >= 0) st.dst = change.dst != 0;
}

void apply(SimState& st, const SimChange& change) {
    if (change.verb == "rrt") {
        st.rrt = change.rrt;  // a new version of the downloadable table
        sim_parental_check(st, false, 0);
        return;
    }
    if (change.verb == "time") return jump_clock(st, change);
    SimService* s = sim_find_number(st, change.service.db, change.service.major, change.service.minor);
    if (change.verb == "add") {
        if (s != nullptr) return;
        SimService added = change.service;
        if (added.rec == 0 || sim_find_rec(st, added.rec) != nullptr) added.rec = unused_rec(st);
        st.db[added.db].push_back(added);
    } else if (s == nullptr) {
        return;
    } else if (change.verb == "rename") {
        s->name = change.service.name;
    } else if (change.verb == "renumber") {
        if (sim_find_number(st, s->db, change.to_major, change.to_minor) != nullptr) return;  // numbers are unique
        s->major = change.to_major;
        s->minor = change.to_minor;
    } else if (change.verb == "remove") {
        s->flags |= AISRV_TSDELETED_FLAG;
    } else if (change.verb == "epg") {
        s->epg_minutes = change.service.epg_minutes;
        s->titles = change.service.titles;
        if (!change.service.rating.empty()) s->rating = change.service.rating;
        if (!change.service.genres.empty()) s->genres = change.service.genres;
    }
}

}  // namespace

void sim_schedule_changes(SimState& st, const std::vector<SimChange>& changes) {
    for (const SimChange& change : changes) {
        uint32_t generation = st.generation;
        uint64_t due = sim_ms_at(st, change.at);
        bool epg = change.verb == "epg";
        AFW_event_t event = epg                     ? EPG_UPDATE_EVENT
                            : change.verb == "rrt"  ? RRT_UPDATE_EVENT
                            : change.verb == "ett"  ? ETT_UPDATE_EVENT
                            : change.verb == "time" ? INVALID_EVENT  // read from the clock, not announced
                                                    : SERVICE_UPDATE_EVENT;
        sim_events_post_at(event, due, [change, generation] {
            auto lock = sim_lock();
            if (sim_state().generation != generation) return false;  // the database was loaded again since
            apply(sim_state(), change);
            return true;
        });
        auto same_load = [generation] {
            auto lock = sim_lock();
            return sim_state().generation == generation;
        };
        if (change.verb == "remove") sim_events_post_at(SERVICE_DELETED_EVENT, due, same_load);
        if (epg) {
            sim_events_post_at(EPG_COMPLETE_EVENT, due + kEpgCompleteAfterUpdateMs, same_load);
            sim_events_post_at(ETT_UPDATE_EVENT, due + kEpgCompleteAfterUpdateMs, same_load);
        }
    }
}
