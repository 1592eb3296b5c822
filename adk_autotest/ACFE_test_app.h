/* Front-end suite: tune requests and tuning details through the framework's front end. */
#ifndef ACFE_TEST_APP_H
#define ACFE_TEST_APP_H

#include "adk_command_table.h"

void ACFE_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

#endif
