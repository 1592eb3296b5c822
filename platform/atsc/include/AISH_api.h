/* Scheduler (AISH_) types shared with the reminders. */
#ifndef AISH_API_H
#define AISH_API_H

#include "atsc_types.h"

typedef U32 AISH_sched_id_t;
typedef U32 AISH_time_t; /* seconds */

typedef enum {
    AISH_TYPE_SINGLE = 0,
    AISH_TYPE_REPEAT = 1,
    AISH_TYPE_MULTI_EVENT = 2,
    AISH_TYPE_PRG_SCH = 4,
    AISH_TYPE_SRV_SCH = 8,
    AISH_TYPE_GEN_SCH = 12,
    AISH_TYPE_SLEEP = 16,
    AISH_TYPE_TIME_SCH = 20,
    AISH_TYPE_EVENT_EXPR = 24,
    AISH_TYPE_LOCK_AFTER = 28
} AISH_event_type_t;

#endif
