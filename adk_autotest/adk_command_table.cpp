// The command table and the registration of the suites.
#include "adk_command_table.h"

#include <stdio.h>
#include <string.h>

#include "ACCS_test_app.h"
#include "ACEC_test_app.h"
#include "ACFE_test_app.h"
#include "ACFRM_test_app.h"
#include "ACPC_test_app.h"
#include "ACSCH_test_app.h"
#include "ACSYS_test_app.h"
#include "AICN_test_app.h"
#include "AISRV_test_app.h"
#include "PSIP_test_app.h"
#include "Process_test_app.h"

U32 array_index = 0;
fun_ptr_t adk_command_table[ADK_COMMAND_TABLE_SIZE];

namespace {

// Suites in their registration order; each appends its commands at array_index. Lookups
// scan from the first entry, so the order decides which of two equal names runs.
typedef void (*suite_init_t)(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);
const suite_init_t kSuites[] = {
    ACFRM_test_init, ACCS_test_init,  ACSRC_test_init, ACCN_test_init, ACEC_test_init,    ACFE_test_init,
    ACSCH_test_init, ACSYS_test_init, ACPC_test_init,  PSIP_test_init, Process_test_init,
};

}  // namespace

void adk_register_all_suites(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data) {
    memset(ftr_info, 0, sizeof(fun_ptr_t) * ADK_COMMAND_TABLE_SIZE);
    for (suite_init_t init : kSuites) init(ftr_info, test_configuration_data);
}

void adk_register_command(fun_ptr_t* ftr_info, const I8* name, test_function_t function) {
    if (array_index >= ADK_COMMAND_TABLE_SIZE || strlen(name) >= ADK_COMMAND_NAME_SIZE) {
        printf("COMMAND TABLE: cannot register \"%s\"\n", name);
        return;
    }
    snprintf(ftr_info[array_index].list_of_cmd, ADK_COMMAND_NAME_SIZE, "%s", name);
    ftr_info[array_index].function_ptr = function;
    ++array_index;
}

S32 adk_find_command(const fun_ptr_t* ftr_info, const I8* name) {
    if (name[0] == '\0') return -1;  // empty entries never match
    for (U32 i = 0; i < ADK_COMMAND_TABLE_SIZE; ++i)
        if (ftr_info[i].function_ptr != NULL && strcmp(ftr_info[i].list_of_cmd, name) == 0) return static_cast<S32>(i);
    return -1;
}

U32 get_commnad_index(U32* command_index, U32 /*major*/, U32 /*minor*/, test_conf_t* test_configuration_data,
                      fun_ptr_t* ftr_info) {
    S32 entry = adk_find_command(ftr_info, test_configuration_data->local_test_info.command_to_exe);
    if (entry < 0) return 0;
    *command_index = static_cast<U32>(entry);
    return 1;
}
