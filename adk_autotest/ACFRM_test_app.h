/* Framework-level tests: zapping, power, tuner mode, update waits, master reset, EAS
 * simulation, stream switching and pauses. */
#ifndef ACFRM_TEST_APP_H
#define ACFRM_TEST_APP_H

#include "adk_command_table.h"

/* The modulator-control server's IPv4 address (default 127.0.0.1). */
#define ADK_MODULATOR_ADDRESS_ENV "ADK_MODULATOR_ADDRESS"
#define ADK_MODULATOR_PORT 5000

void ACFRM_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

#endif
