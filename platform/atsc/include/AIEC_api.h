/* EPG events (AIEC_) of a service, from the stream's event schedule. */
#ifndef AIEC_API_H
#define AIEC_API_H

#include "AISRV_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    U16 ec_db_num;
    U32 ec_serv_key; /* service_rec of the service */
    U32 ec_evnt_key; /* event id */
} AIEC_event_t;

typedef struct {
    AIEC_event_t ec_event_id;
    U32 ec_start_time; /* seconds of the stream clock */
    U32 ec_duration;   /* seconds */
    multiple_lang_t evnt_title;
    multiple_lang_t evnt_rating;
    U32 ec_parent_stat;
    BOOL multiple_ratings;
    UI8 ucCGMSInfo;
    UI8 genre_count;
    UI8 genre[31];
    BOOL cc_status;
    UI16 usEventId;
} AIEC_event_details_t;

/* The event on air now. */
AFW_errors_t AIEC_get_curr_event(AISRV_service_info_t* service, AIEC_event_details_t* event);
/* The first *found (in: room) events of the schedule, from the one on air now. */
AFW_errors_t AIEC_get_first_n_events(AISRV_service_info_t* service, AIEC_event_details_t* events, U32 count,
                                     U32* found);
/* The last *found (in: room) events of the schedule, in time order. */
AFW_errors_t AIEC_get_last_n_events(AISRV_service_info_t* service, AIEC_event_details_t* events, U32 count, U32* found);
/* Events of `from`'s service following it (after_from 1) or from it on (after_from 0).
 * `from` may be the first entry of `events`. */
AFW_errors_t AIEC_get_next_n_events(AIEC_event_details_t* from, AIEC_event_details_t* events, U32 count, U32* found,
                                    U32 after_from);
/* Events of `from`'s service before it, in time order, ending with the one just before. */
AFW_errors_t AIEC_get_prev_n_events(AIEC_event_details_t* from, AIEC_event_details_t* events, U32 count, U32* found);
/* Events of the schedule from the one on air now to the end. */
AFW_errors_t AIEC_get_total_events(AISRV_service_info_t* service, U16* total);

#ifdef __cplusplus
}
#endif
#endif
