/* Channel navigation suite and the service report of a channel change, which the
 * framework tests share. */
#ifndef AICN_TEST_APP_H
#define AICN_TEST_APP_H

#include "AICN_api.h"
#include "adk_command_table.h"

/* Major number that asks service_Info_Channel_Change for no check. */
#define ADK_NO_CHANNEL_CHECK 1000

extern U16 gMajorNumber, gMinorNumber; /* remembered by get_current_channel_info */

void ACCN_test_init(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);

/* Prints the service on air with its current event; unless major is ADK_NO_CHANNEL_CHECK,
 * says whether major-minor is what plays. Records nothing. */
void service_Info_Channel_Change(U16 major, U16 minor);
/* Fills a change from the parameters (change mode, change type, group, input as symbols,
 * major, minor) and prints it. */
void adk_read_change_param(AICN_change_param_t* change);

#endif
