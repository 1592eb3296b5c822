/* System time (AIST_): a clock of seconds since 1970-01-01 00:00 UTC that follows the
 * stream's time, or the application's in manual mode. Times stay UTC: the time zone and
 * daylight-saving setting are kept and reported, not applied. */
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
/* Non-zero: the application sets the time; zero: the clock follows the stream again. */
AFW_errors_t AIST_manual_mode_enable(BOOL manual);
/* Sets the clock to `time` and switches to manual mode. */
AFW_errors_t AIST_set_time_thru_app(local_time_t* time, BOOL dst);
AFW_errors_t AIST_get_day(local_time_t* time, U32* day);
AFW_errors_t AIST_get_DST_status(BOOL* on);
AFW_errors_t AIST_set_DST_status(BOOL on);

#ifdef __cplusplus
}
#endif
#endif
