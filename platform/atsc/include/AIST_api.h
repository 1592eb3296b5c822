/* System time (AIST_): a clock of seconds since 1970-01-01 00:00 that follows the stream's
 * UTC time, or the application's in manual mode, shown in local time: the zone's offset plus
 * an hour while daylight saving is on. AIST_get_cur_utc_time alone gives UTC. The zone and
 * daylight saving return to the channel data's values at every reload. */
#ifndef AIST_API_H
#define AIST_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    AIST_TIMEZONE_SKST = 0,
    AIST_TIMEZONE_TST = 1,
    AIST_TIMEZONE_GMT = 2,
    AIST_TIMEZONE_NST = 3,
    AIST_TIMEZONE_AST = 4,
    AIST_TIMEZONE_EST = 5,
    AIST_TIMEZONE_CST = 6,
    AIST_TIMEZONE_MST = 7,
    AIST_TIMEZONE_PST = 8,
    AIST_TIMEZONE_AKST = 9,
    AIST_TIMEZONE_HAST = 10,
    AIST_TIMEZONE_HST = 11
} AIST_time_zone_t;

typedef enum { ST_INVALID_MODE = 0, ST_AUTO_MODE = 1, ST_PROGRAM_MODE = 2 } ST_mode_t;
typedef enum { SUNDAY = 0, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY } AIST_day_t;

typedef struct {
    U32 cur_time_zone;        /* AIST_time_zone_t */
    S16 cur_time_zone_offset; /* minutes from UTC */
    U32 time_mode;            /* ST_mode_t */
    multiple_lang_t time_zone_name;
} AIST_time_zone_info_t;

AFW_errors_t AIST_get_cur_time_secs(U32* secs);
AFW_errors_t AIST_get_cur_utc_time(U32* secs);
AFW_errors_t AIST_get_cur_time_date(local_time_t* time);
AFW_errors_t AIST_convert_time_to_date(U32 secs, local_time_t* time);
AFW_errors_t AIST_set_current_time_zone(U32 zone);
AFW_errors_t AIST_get_system_time_info(AIST_time_zone_info_t* info);
/* 1: the application sets the time; 0: the clock follows the stream again; other values
 * are refused. */
AFW_errors_t AIST_manual_mode_enable(BOOL manual);
/* Sets daylight saving to `dst` and the clock so that local time shows `time`, and
 * switches to manual mode. */
AFW_errors_t AIST_set_time_thru_app(local_time_t* time, BOOL dst);
AFW_errors_t AIST_get_day(local_time_t* time, U32* day);
AFW_errors_t AIST_get_DST_status(BOOL* on);
AFW_errors_t AIST_set_DST_status(BOOL on);

#ifdef __cplusplus
}
#endif
#endif
