/* The framework event recorder: the wait flags tests poll and the callback that sets them
 * from the middleware's threads. */
#ifndef ADK_EVENT_RECORDER_H
#define ADK_EVENT_RECORDER_H

#include <atomic>

#include "AFW_api.h"

/* Wait flags, 0 or 1, visible to the whole process under these names: the middleware's
 * service layer finds ett_update_flag and rrt_update_flag by name and raises them. Each is
 * one 32-bit word written and read atomically. */
extern "C" {
extern std::atomic<BOOL> epg_update_flag, epg_complete_event, service_update_flag, ett_flag_set, parental_update_flag,
    event_reminder, ett_update_flag, rrt_update_flag;
}

/* Prints what happened and sets the wait flags (runs on a middleware thread). */
void AppFrmCallback(AFW_event_t CallbackEvent, void* CallbackParam);

#endif
