/* System time suite: the broadcast clock, time zone, daylight saving and time mode. */
#ifndef ACSYS_TEST_APP_H
#define ACSYS_TEST_APP_H

#include "adk_command_table.h"

extern U32 cur_time_sec; /* the clock as get_time_in_sec or get_utc_time_in_sec last read it */

void ACSYS_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

#endif
