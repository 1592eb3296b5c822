/* Scheduler suite: one scheduled event, kept by id between commands, with times as offsets
 * from the clock the system time suite last read. */
#ifndef ACSCH_TEST_APP_H
#define ACSCH_TEST_APP_H

#include "AISH_api.h"
#include "adk_command_table.h"

extern AISH_details_t test_schedule_detail;
extern AISH_sched_id_t test_sch_id;

void ACSCH_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

#endif
