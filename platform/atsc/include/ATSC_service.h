/* Service layer between the framework and the application. */
#ifndef ATSC_SERVICE_H
#define ATSC_SERVICE_H

#include "AFW_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    U32 block_play_after_scan;
    U32 tuner_lock_wait_in_ms;
    U32 tuner_cable_vsb_wait_in_ms;
    U32 DBB_wait_time_in_ms;
    U32 customized_flow;
} ST_ATSC_SERVICE_DATA;

/* Fills the platform's start-up data. */
AFW_errors_t ATSC_Service_init(ST_ATSC_SERVICE_DATA* data);
/* Loads the channel database of the platform (afresh at every start). */
AFW_errors_t ATSC_Service_db_init(void);
/* The service layer's framework callback: hands events to the application's listener.
 * Forwarding ETT_UPDATE_EVENT or RRT_UPDATE_EVENT, it first raises the process-wide flag
 * `ett_update_flag` or `rrt_update_flag` (a 32-bit word the application exports under that
 * name; nothing happens without it). */
void ATSC_Service_event_cb(AFW_event_t event, void* param);
/* The application's listener for events passing through the service layer. */
void ATSC_Service_set_app_listener(frmwrk_app_cb_t listener);

#ifdef __cplusplus
}
#endif
#endif
