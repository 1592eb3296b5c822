/* Channel search (AICS_): scans the RF channels of an input and reports progress through a
 * status callback called from the middleware's search thread. */
#ifndef AICS_API_H
#define AICS_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    AICS_MANUAL_SEARCH = 0, /* the one channel of cs_start_freq */
    AICS_AUTO_SEARCH = 1,   /* every channel of the input */
    AICS_RANGE_SEARCH = 2,  /* channels centred from cs_start_freq to cs_end_freq */
    AICS_BLIND_SEARCH = 3,  /* as automatic */
    AICS_FULL_SEARCH = 4    /* as automatic */
} AICS_search_mode_t;

typedef enum { AICS_SEARCH_INVALID = 0, AICS_SEARCH_ANALOG = 1, AICS_SEARCH_DIGITAL = 2 } AICS_search_type_t;

typedef enum {
    AICS_SRCH_STRD = 0,
    AICS_SRCH_PROG = 1,
    AICS_SRCH_OVER = 2,
    AICS_SRCH_PAUSE = 3,
    AICS_SRCH_RESUME = 4,
    AICS_SRCH_ERROR = 5
} AICS_search_msg_t;

typedef struct {
    U32 cs_mode;       /* AICS_search_mode_t */
    U32 cs_type;       /* AICS_search_type_t */
    U32 cs_start_freq; /* kHz */
    U32 cs_end_freq;   /* kHz */
    U8 cs_input_num;   /* input (database) searched */
} AICS_search_param_t;

typedef struct {
    U8 progs;        /* percent done */
    U8 chan_num;     /* RF channel being searched */
    U32 serv_found;  /* services found so far */
    U32 curr_freq;   /* kHz */
    U32 locked_freq; /* kHz of the last channel with services, 0 before any */
    U32 search_type;
    U32 tv_num, radio_num, data_num;
    U32 mod_type;
} AICS_search_status_t;

typedef void (*AICS_status_cb_t)(AICS_search_status_t* status, AICS_search_msg_t msg);

/* Starts a search; refused while one runs or for a bad input, type or mode. The search
 * finds the services of the input's database on the channels it visits and makes those
 * deleted by the user visible again. In standby it pauses (AICS_SRCH_PAUSE) until the set
 * is on again (AICS_SRCH_RESUME). */
AFW_errors_t AICS_start_search(AICS_search_param_t* params, AICS_status_cb_t callback);
/* Ends the running search after the channel in progress (AICS_SRCH_OVER). */
AFW_errors_t AICS_stop_scan(void);

#ifdef __cplusplus
}
#endif
#endif
