/* HAL suite: the front-end, video and audio HALs driven directly, and a service update
 * injected into the service layer. */
#ifndef PROCESS_TEST_APP_H
#define PROCESS_TEST_APP_H

#include "adk_command_table.h"

void Process_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

#endif
