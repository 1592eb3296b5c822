/* EPG events (AIEC_) of a service, from the stream's event schedule. Times are the stream's
 * (UTC) seconds. Listings come back in the order AIEC_sort_event set for the service's
 * database (time order after each load). */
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
/* Events of the whole schedule held for the service: it changes only with a new schedule. */
AFW_errors_t AIEC_get_total_events(AISRV_service_info_t* service, U16* total);
/* Events from the one on air at `time` (UTC), or the first one after it. */
AFW_errors_t AIEC_get_next_n_events_by_time(AISRV_service_info_t* service, local_time_t* time,
                                            AIEC_event_details_t* events, U32 count, U32* found);
/* Events of the schedule that start on that day (UTC). */
AFW_errors_t AIEC_get_total_events_of_day(AISRV_service_info_t* service, U16 year, U8 month, U8 date, U16* total);

typedef enum { AIEC_SORT_BY_TIME = 1, AIEC_SORT_BY_TITLE = 2, AIEC_SORT_BY_ID = 3 } AIEC_sort_t;
/* Orders later listings of database `db`: by time, title or event id, ascending or not. */
AFW_errors_t AIEC_sort_event(U32 db, U32 sort, BOOL ascending);

#ifdef __cplusplus
}
#endif
#endif
