// Scheduler: each pending event is an event-thread entry due when local system time shows
// its time; a fired, unscheduled or reset one is gone and every query of its id fails.
#include "AISH_api.h"
#include "sim_events.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

// The tag is combined with the id by OR, so an entry can be cancelled later from the id alone;
// this needs ids that stay below the tag's bits.
const uint32_t kScheduleTag = 0x53000000u;  // event-thread tags of schedules: the id in the low bits

// Queues the entry of schedule `id` (the state lock is held).
void queue(SimState& st, uint32_t id, const AISH_details_t& details) {
    // The entry remembers the load it was made in, so one left over from an earlier load can be
    // told apart when it comes due.
    uint32_t generation = st.generation;
    AFW_event_t event = details.sch_event == AISH_TYPE_SLEEP ? SLEEP_TIMER_EVENT : SCHEDULER_MSG;
    sim_events_post_at(
        event, sim_ms_at(st, sim_local_to_stream(st, details.sch_time)),
        [id, generation] {
            // This runs later on the event thread, when the caller's lock is long released, so it
            // takes the lock itself and looks the state up again.
            auto lock = sim_lock();
            SimState& now = sim_state();
            // The generation is tested first, so a stale entry never erases a schedule of the
            // current load. Erasing here is what makes a fired id unknown to later queries.
            return now.generation == generation && now.schedules.erase(id) == 1;
        },
        kScheduleTag | id);
}

}  // namespace

extern "C" {

// The time must lie strictly ahead of local time; one equal to the current second is refused. The
// id is written back only on success.
AFW_errors_t AISH_schedule_event(AISH_details_t* details, AISH_sched_id_t* id, U32 /*flags*/) {
    SIM_FAULT_RETURN("AISH_schedule_event");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded || details == nullptr || id == nullptr || details->sch_time <= sim_local_secs(st))
        return AFW_FAILURE;
    *id = st.next_schedule_id++;
    st.schedules[*id] = *details;
    queue(st, *id, *details);
    return AFW_SUCCESS;
}

AFW_errors_t AISH_re_schedule_event(AISH_sched_id_t* id, AISH_details_t* details) {
    SIM_FAULT_RETURN("AISH_re_schedule_event");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (id == nullptr || details == nullptr || st.schedules.count(*id) == 0 || details->sch_time <= sim_local_secs(st))
        return AFW_FAILURE;
    // Cancelling has to come before queueing: both entries carry the same tag, so the reverse
    // order would drop the new one. Without it the old entry would fire at the old time and erase
    // the schedule.
    sim_events_cancel(kScheduleTag | *id);
    st.schedules[*id] = *details;
    queue(st, *id, *details);
    return AFW_SUCCESS;
}

AFW_errors_t AISH_un_schedule_event(AISH_sched_id_t* id) {
    SIM_FAULT_RETURN("AISH_un_schedule_event");
    auto lock = sim_lock();
    if (id == nullptr || sim_state().schedules.erase(*id) == 0) return AFW_FAILURE;
    sim_events_cancel(kScheduleTag | *id);
    return AFW_SUCCESS;
}

AFW_errors_t AISH_get_schedule_time_remaining(AISH_sched_id_t* id, U32* remaining) {
    SIM_FAULT_RETURN("AISH_get_schedule_time_remaining");
    auto lock = sim_lock();
    SimState& st = sim_state();
    // A null id is mapped to end(), so one test below covers both null and unknown ids.
    auto it = id == nullptr ? st.schedules.end() : st.schedules.find(*id);
    if (it == st.schedules.end() || remaining == nullptr) return AFW_FAILURE;
    // The clock may already have passed a schedule whose entry has not run yet. Due at 1000, it
    // gives 60 at 940 and 0 at 1005, where a plain subtraction would wrap to a huge value.
    uint32_t now = sim_local_secs(st);
    *remaining = it->second.sch_time > now ? it->second.sch_time - now : 0;
    return AFW_SUCCESS;
}

AFW_errors_t AISH_get_schedule_details(AISH_sched_id_t* id, AISH_details_t* details) {
    SIM_FAULT_RETURN("AISH_get_schedule_details");
    auto lock = sim_lock();
    SimState& st = sim_state();
    auto it = id == nullptr ? st.schedules.end() : st.schedules.find(*id);
    if (it == st.schedules.end() || details == nullptr) return AFW_FAILURE;
    *details = it->second;
    return AFW_SUCCESS;
}

AFW_errors_t ACSH_set_default_settings(void) {
    SIM_FAULT_RETURN("ACSH_set_default_settings");
    auto lock = sim_lock();
    SimState& st = sim_state();
    // The tags are built from the map's keys, so the entries are cancelled before the map is
    // cleared.
    for (const auto& entry : st.schedules) sim_events_cancel(kScheduleTag | entry.first);
    st.schedules.clear();
    return AFW_SUCCESS;
}

}  // extern "C"
