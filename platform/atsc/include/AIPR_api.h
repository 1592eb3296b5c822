/* Reminders (AIPR_): the framework sends SCHEDULER_EVENT when a reminder's start time
 * comes on the stream clock; reminders due together come one after the other, two
 * middleware seconds apart. At most AIPR_MAX_REMINDERS are pending at once; a reload of the
 * channel data drops them. */
#ifndef AIPR_API_H
#define AIPR_API_H

#include "AIEC_api.h"
#include "AISH_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AIPR_MAX_REMINDERS 10

typedef enum { AIPR_INVALID_REM = 0, AIPR_EVT_REM = 1, AIPR_SRV_REM = 2 } AIPR_type_t;
typedef U32 AIPR_index_t;

typedef struct {
    AISRV_service_id_t srv_id;
} AIPR_srv_record_t;

typedef struct {
    AIEC_event_t event_id;
    multiple_lang_t event_title;
    multiple_lang_t event_rating;
    U32 event_no;
} AIPR_event_record_t;

typedef struct {
    AIPR_type_t rem_type;
    union {
        AIPR_srv_record_t srv_rec;
        AIPR_event_record_t evt_rec;
    } rem_details;
    AISH_sched_id_t sch_id;
    AIPR_index_t index;
    U32 start_local_time_secs;
    U32 snooze_time_secs;
    BOOL enable;
} AIPR_details_t;

/* Schedules a reminder; refused when its start has passed, when it is not enabled or when
 * AIPR_MAX_REMINDERS are pending. */
AFW_errors_t AIPR_add(AIPR_details_t* details, AIPR_index_t* id);
AFW_errors_t AIPR_delete(AIPR_index_t id);

#ifdef __cplusplus
}
#endif
#endif
