// EPG events of a service from its generated schedule.
#include "AIEC_api.h"
#include "sim_epg.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

void fill_event(const SimEvent &e, const SimService &s, AIEC_event_details_t *out)
{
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
bool locate(SimState &st, AISRV_service_info_t *service, SimService **s, uint32_t *index)
{
    if (!st.loaded || service == nullptr)
        return false;
    *s = sim_find_rec(st, service->service_rec);
    return *s != nullptr && sim_epg_index_at(**s, st.clock_start, sim_stream_secs(st), index);
}

}  // namespace

extern "C" {

AFW_errors_t AIEC_get_curr_event(AISRV_service_info_t *service, AIEC_event_details_t *event)
{
    SIM_FAULT_RETURN("AIEC_get_curr_event");
    auto lock = sim_lock();
    SimState &st = sim_state();
    SimService *s = nullptr;
    uint32_t index = 0;
    if (event == nullptr || !locate(st, service, &s, &index))
        return AFW_FAILURE;
    fill_event(sim_epg_event(*s, st.clock_start, index), *s, event);
    return AFW_SUCCESS;
}

AFW_errors_t AIEC_get_first_n_events(AISRV_service_info_t *service, AIEC_event_details_t *events, U32 count,
                                     U32 *found)
{
    SIM_FAULT_RETURN("AIEC_get_first_n_events");
    auto lock = sim_lock();
    SimState &st = sim_state();
    SimService *s = nullptr;
    uint32_t index = 0;
    if (events == nullptr || found == nullptr || count == 0 || !locate(st, service, &s, &index))
        return AFW_FAILURE;
    uint32_t total = sim_epg_count(*s, st.clock_start), n = 0;
    for (; n < count && index + n < total; ++n)
        fill_event(sim_epg_event(*s, st.clock_start, index + n), *s, &events[n]);
    *found = n;
    return AFW_SUCCESS;
}

AFW_errors_t AIEC_get_total_events(AISRV_service_info_t *service, U16 *total)
{
    SIM_FAULT_RETURN("AIEC_get_total_events");
    auto lock = sim_lock();
    SimState &st = sim_state();
    SimService *s = nullptr;
    uint32_t index = 0;
    if (total == nullptr || !locate(st, service, &s, &index))
        return AFW_FAILURE;
    *total = static_cast<U16>(sim_epg_count(*s, st.clock_start) - index);
    return AFW_SUCCESS;
}

}  // extern "C"
