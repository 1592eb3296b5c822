/* System time (AIST_): the stream clock, counted in seconds since 1970-01-01 00:00 UTC. */
#ifndef AIST_API_H
#define AIST_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

AFW_errors_t AIST_get_cur_time_secs(U32 *secs);
AFW_errors_t AIST_get_cur_time_date(local_time_t *time);
AFW_errors_t AIST_convert_time_to_date(U32 secs, local_time_t *time);

#ifdef __cplusplus
}
#endif
#endif
