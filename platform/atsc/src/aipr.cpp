// Reminders: each pending one is an event-thread entry that fires SCHEDULER_EVENT at its
// stream time.
#include "AFW_api.h"
#include "AIPR_api.h"
#include "sim_events.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {
// Event-thread tags of reminders: the id in the low bits.
const uint32_t kReminderTag = 0x52000000u;
}

extern "C" {

AFW_errors_t AIPR_add(AIPR_details_t *details, AIPR_index_t *id)
{
    SIM_FAULT_RETURN("AIPR_add");
    auto lock = sim_lock();
    SimState &st = sim_state();
    if (!st.loaded || details == nullptr || id == nullptr || !details->enable ||
        details->rem_type == AIPR_INVALID_REM || st.reminders.size() >= AIPR_MAX_REMINDERS)
        return AFW_FAILURE;
    uint32_t fires = details->start_local_time_secs + details->snooze_time_secs;
    if (fires <= sim_stream_secs(st))
        return AFW_FAILURE;
    uint32_t reminder = st.next_reminder_id++, generation = st.generation;
    st.reminders[reminder] = fires;
    sim_events_post_at(SCHEDULER_EVENT, sim_ms_at(st, fires), [reminder, generation] {
        auto lock = sim_lock();
        SimState &now = sim_state();
        return now.generation == generation && now.reminders.erase(reminder) == 1;
    }, kReminderTag | reminder);
    *id = reminder;
    details->index = reminder;
    return AFW_SUCCESS;
}

AFW_errors_t AIPR_delete(AIPR_index_t id)
{
    SIM_FAULT_RETURN("AIPR_delete");
    auto lock = sim_lock();
    if (sim_state().reminders.erase(id) == 0)
        return AFW_FAILURE;
    sim_events_cancel(kReminderTag | id);
    return AFW_SUCCESS;
}

}  // extern "C"
