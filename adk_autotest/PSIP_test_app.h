/* PSIP stream tests: each waits for moments of the stream clock the test modulator plays,
 * writes what the middleware reports to "Actual.txt" and compares it with
 * "psip_expected_behavior.txt". */
#ifndef PSIP_TEST_APP_H
#define PSIP_TEST_APP_H

#include "AFW_api.h"
#include "AIEC_api.h"
#include "adk_command_table.h"

extern AIEC_event_details_t event_det; /* the current event of the last capture */
extern AFW_errors_t tRetValue;         /* the last channel-up result of a walk */

void PSIP_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

/* One capture of the service on air: its name, current event title and event count. */
void storeData(void);
/* Prints a listed service and writes its major and minor numbers. */
void print_serv_info(AISRV_service_info_t* service);
/* Waits (at most 21 polls each) for the service update, then for the ETT update. */
void callUpdate(void);

#endif
