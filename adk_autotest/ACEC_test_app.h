/* EPG event suite: listings, totals and sorting of the current service's events, and the
 * reminders the framework fires at an event's start. */
#ifndef ACEC_TEST_APP_H
#define ACEC_TEST_APP_H

#include "AIEC_api.h"
#include "adk_command_table.h"

#define ADK_MAX_LISTED_EVENTS 700
#define ADK_EVENT_TITLE_SIZE 100
#define ADK_EVENT_RATING_SIZE 30

extern AIEC_event_details_t* ec_event_det; /* events of the last listing, NULL before one */
extern U32 ec_event_det_count;             /* events the last listing found */
extern I8 gEventTitle[ADK_MAX_LISTED_EVENTS][ADK_EVENT_TITLE_SIZE];
extern I8 gEventRating[ADK_MAX_LISTED_EVENTS][ADK_EVENT_RATING_SIZE];
extern U16 events_found; /* count of the last total query */
extern U32 event_id_g;

void ACEC_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

void printEventInfo(const AIEC_event_details_t* event);

#endif
