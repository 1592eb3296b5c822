// Reminders: each pending one is an event-thread entry that fires SCHEDULER_EVENT at its
// stream time. Like a scheduler queue, reminders due together are delivered one after the
// other, kReminderSpacingMs apart, so an application polling once a second sees each one.
#include "AFW_api.h"
#include "AIPR_api.h"
#include "sim_events.h"
#include "sim_faults.h"
#include "sim_settings.h"
#include "sim_state.h"

namespace {

// Event-thread tags of reminders: the id in the low bits.
const uint32_t kReminderTag = 0x52000000u;
const int64_t kReminderSpacingMs = 2000;

// Queues reminder `reminder` of load `generation` for middleware time `due_ms` (the state
// lock is held); when it comes too soon after the last one delivered, it waits its turn.
void queue_reminder(uint32_t reminder, uint32_t generation, uint64_t due_ms) {
    sim_events_post_at(
        SCHEDULER_EVENT, due_ms,
        [reminder, generation] {
            auto lock = sim_lock();
            SimState& now = sim_state();
            if (now.generation != generation || now.reminders.count(reminder) == 0) return false;
            int64_t at = static_cast<int64_t>(sim_now_ms());
            if (now.last_reminder_ms >= 0 && at < now.last_reminder_ms + kReminderSpacingMs) {
                queue_reminder(reminder, generation, static_cast<uint64_t>(now.last_reminder_ms + kReminderSpacingMs));
                return false;
            }
            now.reminders.erase(reminder);
            now.last_reminder_ms = at;
            return true;
        },
        kReminderTag | reminder);
}

}  // namespace

extern "C" {

AFW_errors_t AIPR_add(AIPR_details_t* details, AIPR_index_t* id) {
    SIM_FAULT_RETURN("AIPR_add");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded || details == nullptr || id == nullptr || !details->enable ||
        details->rem_type == AIPR_INVALID_REM || st.reminders.size() >= AIPR_MAX_REMINDERS)
        return AFW_FAILURE;
    uint32_t fires = details->start_local_time_secs + details->snooze_time_secs;
    if (fires <= sim_stream_secs(st)) return AFW_FAILURE;
    uint32_t reminder = st.next_reminder_id++, generation = st.generation;
    st.reminders[reminder] = fires;
    queue_reminder(reminder, generation, sim_ms_at(st, fires));
    *id = reminder;
    details->index = reminder;
    return AFW_SUCCESS;
}

AFW_errors_t AIPR_delete(AIPR_index_t id) {
    SIM_FAULT_RETURN("AIPR_delete");
    auto lock = sim_lock();
    if (sim_state().reminders.erase(id) == 0) return AFW_FAILURE;
    sim_events_cancel(kReminderTag | id);
    return AFW_SUCCESS;
}

}  // extern "C"
