// EPG events of a service from its generated schedule. Event times are the stream's (UTC)
// seconds; a listing comes back in the order AIEC_sort_event chose for its database.
#include <algorithm>
#include <vector>

#include "AIEC_api.h"
#include "sim_civil_time.h"
#include "sim_epg.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

// Copies one schedule entry into the caller's record. The texts go into storage the caller has
// already attached to evnt_title and evnt_rating. The service's rec and the event's id form the
// key by which locate_event finds the entry again, so a returned record can be passed on to the
// next and previous queries.
void fill_event(const SimEvent& e, const SimService& s, AIEC_event_details_t* out) {
    out->ec_event_id.ec_db_num = s.db;
    out->ec_event_id.ec_serv_key = s.rec;
    out->ec_event_id.ec_evnt_key = e.id;
    out->ec_start_time = e.start;
    out->ec_duration = e.duration;
    sim_copy_text(e.title, &out->evnt_title);
    sim_copy_text(e.rating, &out->evnt_rating);
    out->ec_parent_stat = 0;
    out->multiple_ratings = FALSE;
    out->genre_count = static_cast<UI8>(s.genres.size());
    std::copy(s.genres.begin(), s.genres.end(), out->genre);
    out->cc_status = FALSE;
    out->usEventId = static_cast<UI16>(e.id);
}

// The service a query names, and the index of its event on air; false when none.
bool locate(SimState& st, AISRV_service_info_t* service, SimService** s, uint32_t* index) {
    // Because the database must be loaded and the service must have an event on air, queries built
    // on this fail for a service whose schedule does not cover the present stream time.
    if (!st.loaded || service == nullptr) return false;
    *s = sim_find_rec(st, service->service_rec);
    return *s != nullptr && sim_epg_index_at(**s, st.clock_start, sim_stream_secs(st), index);
}

// True when a comes before b in the order chosen for the database.
bool sorts_before(const SimState& st, uint8_t db, const SimEvent& a, const SimEvent& b) {
    bool by_title = st.event_sort[db] == AIEC_SORT_BY_TITLE;
    // Descending order swaps the operands instead of negating the result. Two equal titles then
    // come neither before nor after each other in both directions, which std::stable_sort requires
    // of its comparison, and they stay in schedule order.
    bool before = by_title ? a.title < b.title : a.id < b.id;  // ids count in time order
    bool after = by_title ? b.title < a.title : b.id < a.id;
    return st.event_sort_ascending[db] ? before : after;
}

// Fills events[0..] with the schedule entries first..first+count-1 that exist, in the
// database's order.
AFW_errors_t fill_range(SimState& st, const SimService& s, int64_t first, U32 count, AIEC_event_details_t* events,
                        U32* found) {
    int64_t total = sim_epg_count(s);
    // A negative start is moved to 0 without shortening count. With 5 entries and a request for
    // the last 10, first arrives as -5 and entries 0 to 4 are listed.
    if (first < 0) first = 0;
    std::vector<SimEvent> listed;
    // The entries are picked by schedule position before sorting, so the chosen order rearranges
    // the listing but never changes which events are in it. The loop ends at count entries or at
    // the end of the schedule.
    for (int64_t k = first; k < total && listed.size() < count; ++k)
        listed.push_back(sim_epg_event(s, st.clock_start, static_cast<uint32_t>(k)));
    std::stable_sort(listed.begin(), listed.end(),
                     [&](const SimEvent& a, const SimEvent& b) { return sorts_before(st, s.db, a, b); });
    // The caller's array needs room for count records; those past the number found are not
    // written.
    for (size_t n = 0; n < listed.size(); ++n) fill_event(listed[n], s, &events[n]);
    *found = static_cast<U32>(listed.size());
    // An empty range is a failure, yet the found count has already been set to 0 by then.
    return listed.empty() ? AFW_FAILURE : AFW_SUCCESS;
}

// The service and schedule index an event record names.
bool locate_event(SimState& st, const AIEC_event_details_t* from, SimService** s, int64_t* index) {
    // Event ids start at 1 and schedule indexes at 0, so id 1 gives index 0. An id of 0 becomes -1
    // in signed arithmetic and is refused below. The record's database number is not consulted;
    // the service key alone finds the service.
    if (!st.loaded || from == nullptr) return false;
    *s = sim_find_rec(st, from->ec_event_id.ec_serv_key);
    *index = static_cast<int64_t>(from->ec_event_id.ec_evnt_key) - 1;
    return *s != nullptr && *index >= 0 && *index < sim_epg_count(**s);
}

}  // namespace

extern "C" {

AFW_errors_t AIEC_get_curr_event(AISRV_service_info_t* service, AIEC_event_details_t* event) {
    SIM_FAULT_RETURN("AIEC_get_curr_event");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    uint32_t index = 0;
    if (event == nullptr || !locate(st, service, &s, &index)) return AFW_FAILURE;
    fill_event(sim_epg_event(*s, st.clock_start, index), *s, event);
    return AFW_SUCCESS;
}

AFW_errors_t AIEC_get_first_n_events(AISRV_service_info_t* service, AIEC_event_details_t* events, U32 count,
                                     U32* found) {
    SIM_FAULT_RETURN("AIEC_get_first_n_events");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    uint32_t index = 0;
    // With count at least 1 and an event on air, the range below cannot be empty. A count of 0 is
    // therefore refused here.
    if (events == nullptr || found == nullptr || count == 0 || !locate(st, service, &s, &index)) return AFW_FAILURE;
    return fill_range(st, *s, index, count, events, found);  // the event on air is always there
}

AFW_errors_t AIEC_get_last_n_events(AISRV_service_info_t* service, AIEC_event_details_t* events, U32 count,
                                    U32* found) {
    SIM_FAULT_RETURN("AIEC_get_last_n_events");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    uint32_t index = 0;
    if (events == nullptr || found == nullptr || !locate(st, service, &s, &index)) return AFW_FAILURE;
    int64_t total = sim_epg_count(*s);
    // With 8 entries and count 3 the range starts at 5 and lists entries 5, 6 and 7. A count of 0
    // starts at the end and so fails with nothing found.
    return fill_range(st, *s, total - count, count, events, found);
}

AFW_errors_t AIEC_get_next_n_events(AIEC_event_details_t* from, AIEC_event_details_t* events, U32 count, U32* found,
                                    U32 after_from) {
    SIM_FAULT_RETURN("AIEC_get_next_n_events");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    int64_t index = 0;
    if (events == nullptr || found == nullptr || !locate_event(st, from, &s, &index)) return AFW_FAILURE;
    // A nonzero after_from leaves out the named event itself. Asking for what follows the last
    // event yields an empty range, hence a failure with 0 found.
    return fill_range(st, *s, index + (after_from ? 1 : 0), count, events, found);
}

AFW_errors_t AIEC_get_prev_n_events(AIEC_event_details_t* from, AIEC_event_details_t* events, U32 count, U32* found) {
    SIM_FAULT_RETURN("AIEC_get_prev_n_events");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    int64_t index = 0;
    // Nothing precedes the first entry, so index 0 fails here without touching the found count.
    if (events == nullptr || found == nullptr || !locate_event(st, from, &s, &index) || index == 0) return AFW_FAILURE;
    int64_t first = index - count;
    // The count is cut to the entries that really precede the named one. For index 2 and count 5,
    // first is -3 and the count becomes 2, giving entries 0 and 1; passing 5 would let the clamped
    // range run on into the named event and beyond.
    return fill_range(st, *s, first, static_cast<U32>(index - (first < 0 ? 0 : first)), events, found);
}

AFW_errors_t AIEC_get_total_events(AISRV_service_info_t* service, U16* total) {
    SIM_FAULT_RETURN("AIEC_get_total_events");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    uint32_t index = 0;
    // The index is not used afterwards; locate serves as the check that the service exists and has
    // an event on air.
    if (total == nullptr || !locate(st, service, &s, &index)) return AFW_FAILURE;
    // The whole schedule held: it changes only when the broadcast sends a new one, never
    // because an event boundary passes.
    *total = static_cast<U16>(sim_epg_count(*s));
    return AFW_SUCCESS;
}

AFW_errors_t AIEC_get_next_n_events_by_time(AISRV_service_info_t* service, local_time_t* time,
                                            AIEC_event_details_t* events, U32 count, U32* found) {
    SIM_FAULT_RETURN("AIEC_get_next_n_events_by_time");
    int64_t at = 0;
    // The date is turned into seconds and compared with event times directly, with no zone or
    // daylight saving shift, so the caller has to give it in UTC.
    if (time == nullptr ||
        !sim_civil_to_secs({time->year, time->month, time->date, time->hrs, time->mins, time->secs}, &at))
        return AFW_FAILURE;
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    uint32_t index = 0;
    if (events == nullptr || found == nullptr || count == 0 || !locate(st, service, &s, &index)) return AFW_FAILURE;
    // The event on air at that time, or the first one after it.
    int64_t first = 0, total = sim_epg_count(*s);
    // Relies on the schedule being in time order, whatever listing order was chosen. The end of an
    // event is exclusive: one starting at 1000 and lasting 1800 is taken for time 2799, while time
    // 2800 moves on to the next. If all events have ended, first reaches total and fill_range
    // reports failure.
    while (first < total) {
        SimEvent e = sim_epg_event(*s, st.clock_start, static_cast<uint32_t>(first));
        if (e.start + static_cast<int64_t>(e.duration) > at) break;
        ++first;
    }
    return fill_range(st, *s, first, count, events, found);
}

AFW_errors_t AIEC_get_total_events_of_day(AISRV_service_info_t* service, U16 year, U8 month, U8 date, U16* total) {
    SIM_FAULT_RETURN("AIEC_get_total_events_of_day");
    int64_t day_start = 0;
    if (total == nullptr || !sim_civil_to_secs({year, month, date, 0, 0, 0}, &day_start)) return AFW_FAILURE;
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    uint32_t index = 0;
    if (!locate(st, service, &s, &index)) return AFW_FAILURE;
    U16 n = 0;
    for (uint32_t k = 0; k < sim_epg_count(*s); ++k) {
        int64_t start = sim_epg_event(*s, st.clock_start, k).start;
        // An event belongs to the UTC day in which it starts. One that begins at 23:30 and runs
        // past midnight counts for the first day only, and one starting exactly at the next
        // midnight is left out.
        n += start >= day_start && start < day_start + 86400;
    }
    *total = n;
    return AFW_SUCCESS;
}

AFW_errors_t AIEC_sort_event(U32 db, U32 sort, BOOL ascending) {
    SIM_FAULT_RETURN("AIEC_sort_event");
    if (db >= AISRV_MAX_DB || sort < AIEC_SORT_BY_TIME || sort > AIEC_SORT_BY_ID || ascending > 1) return AFW_FAILURE;
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded) return AFW_FAILURE;
    // The choice is kept per database and shared by all callers: it affects every later listing of
    // that database's services, not just those of the caller who set it.
    st.event_sort[db] = sort;
    st.event_sort_ascending[db] = ascending != 0;
    return AFW_SUCCESS;
}

}  // extern "C"
