/* Scheduler (AISH_, ACSH_): events fired when the system clock (AIST_, local time) shows
 * their time. A sleep timer fires SLEEP_TIMER_EVENT, every other type SCHEDULER_MSG, once;
 * an event that fired or was removed is gone, and every call naming its id fails. */
#ifndef AISH_API_H
#define AISH_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef U32 AISH_sched_id_t;
typedef U32 AISH_time_t; /* seconds of the system clock */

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

typedef struct {
    U32 sch_event; /* AISH_event_type_t */
    AISH_time_t sch_time;
    AISH_time_t sch_snooze;
    U32 sch_user_para;
    AISH_time_t app_schd_time[3];
} AISH_details_t;

/* Refused when the time has passed. */
AFW_errors_t AISH_schedule_event(AISH_details_t* details, AISH_sched_id_t* id, U32 flags);
AFW_errors_t AISH_re_schedule_event(AISH_sched_id_t* id, AISH_details_t* details);
AFW_errors_t AISH_un_schedule_event(AISH_sched_id_t* id);
AFW_errors_t AISH_get_schedule_time_remaining(AISH_sched_id_t* id, U32* remaining);
AFW_errors_t AISH_get_schedule_details(AISH_sched_id_t* id, AISH_details_t* details);
/* Drops every pending scheduled event. */
AFW_errors_t ACSH_set_default_settings(void);

#ifdef __cplusplus
}
#endif
#endif
