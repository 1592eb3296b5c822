/* Service list suite and the service list buffer the other suites read. */
#ifndef AISRV_TEST_APP_H
#define AISRV_TEST_APP_H

#include "AISRV_api.h"
#include "test_adk_automate.h"

#define ADK_SERVICE_LIST_MAX 50
#define ADK_SERVICE_NAME_SIZE 50
#define ADK_SERVICE_NAME_LENGTH 32 /* the length handed to the middleware */

extern AISRV_service_info_t* service_info; /* NULL while no list is held */
extern U32 service_info_count;             /* entries of the held list */
extern U32 service_index, first_service_index;

void ACSRC_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

/* Replaces the held list by one of `count` empty entries (1 to 50) with their name
 * buffers; false when the count is out of range or memory is short (no list is held then). */
BOOL alloc_service_list(U32 count);
void free_service_list(void);
void print_srv_info(AISRV_service_info_t* service);
/* Adds the service given by the parameters (database; major; minor; group) to the group
 * and finds it there, printing it when print_found is set; false when no list is held or
 * the service is not found at all (the caller then skips its pause). */
BOOL add_service_to_fav(BOOL print_found);

#endif
