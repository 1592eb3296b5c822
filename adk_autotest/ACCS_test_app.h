/* Channel search suite: manual, automatic and range searches followed through the search
 * status callback, with standby and a stop at channel 35. */
#ifndef ACCS_TEST_APP_H
#define ACCS_TEST_APP_H

#include <atomic>

#include "AICS_api.h"
#include "adk_command_table.h"

/* Search state written by the status callback on the middleware's search thread. */
extern std::atomic<U32> while_brk;  /* 1 while a search runs, 0 once it ended */
extern std::atomic<BOOL> scanLimit; /* set when the search reaches channel 35 */
extern std::atomic<U32> srv_found;  /* services found so far */

void update_scanning_status(AICS_search_status_t* status, AICS_search_msg_t msg);
void ACCS_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

#endif
