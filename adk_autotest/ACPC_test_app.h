/* Parental control suite: viewer settings, rating limits per region, unrated groups, the
 * rating region tables and locked services. */
#ifndef ACPC_TEST_APP_H
#define ACPC_TEST_APP_H

#include "adk_command_table.h"

void ACPC_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

#endif
