// EPG events of a service from its generated schedule.
#include "AIEC_api.h"
#include "sim_epg.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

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
    out->genre_count = 0;
    out->cc_status = FALSE;
    out->usEventId = static_cast<UI16>(e.id);
}

// The service a query names, and the index of its event on air; false when none.
bool locate(SimState& st, AISRV_service_info_t* service, SimService** s, uint32_t* index) {
    if (!st.loaded || service == nullptr) return false;
    *s = sim_find_rec(st, service->service_rec);
    return *s != nullptr && sim_epg_index_at(**s, st.clock_start, sim_stream_secs(st), index);
}

// Fills events[0..] with the schedule entries first..first+count-1 that exist.
AFW_errors_t fill_range(SimState& st, const SimService& s, int64_t first, U32 count, AIEC_event_details_t* events,
                        U32* found) {
    int64_t total = sim_epg_count(s);
    if (first < 0) first = 0;
    U32 n = 0;
    for (; n < count && first + n < total; ++n)
        fill_event(sim_epg_event(s, st.clock_start, static_cast<uint32_t>(first + n)), s, &events[n]);
    *found = n;
    return n == 0 ? AFW_FAILURE : AFW_SUCCESS;
}

// The service and schedule index an event record names.
bool locate_event(SimState& st, const AIEC_event_details_t* from, SimService** s, int64_t* index) {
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
    return fill_range(st, *s, index + (after_from ? 1 : 0), count, events, found);
}

AFW_errors_t AIEC_get_prev_n_events(AIEC_event_details_t* from, AIEC_event_details_t* events, U32 count, U32* found) {
    SIM_FAULT_RETURN("AIEC_get_prev_n_events");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    int64_t index = 0;
    if (events == nullptr || found == nullptr || !locate_event(st, from, &s, &index) || index == 0) return AFW_FAILURE;
    int64_t first = index - count;
    return fill_range(st, *s, first, static_cast<U32>(index - (first < 0 ? 0 : first)), events, found);
}

AFW_errors_t AIEC_get_total_events(AISRV_service_info_t* service, U16* total) {
    SIM_FAULT_RETURN("AIEC_get_total_events");
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = nullptr;
    uint32_t index = 0;
    if (total == nullptr || !locate(st, service, &s, &index)) return AFW_FAILURE;
    *total = static_cast<U16>(sim_epg_count(*s) - index);
    return AFW_SUCCESS;
}

}  // extern "C"
