// Front-end suite.
#include "ACFE_test_app.h"

#include <stdio.h>
#include <string.h>

#include "AIFE_api.h"
#include "OSAL_api.h"
#include "adk_params.h"

namespace {

// Two commands take tuner values from the current command's parameter rows, pass them to the AIFE_
// layer and print the outcome. ACFE_test_init has to run first, since it pairs the command names
// with these handlers. The tune request goes to AIFE_TUNER0 and is followed by a six second pause
// whether it passed or failed, while the details query reads a tuner chosen by parameter. Neither
// handler records a pass or fail verdict, so the printed text is the only outcome.
void tuneRequestFe(U32* /*no_of_test_parm*/) {
    AIFE_tuner_param_t param;
    memset(&param, 0, sizeof param);
    param.freq = adk_number_param(0);
    param.mod_type = adk_enum_param(1);
    param.tune_params.bandwidth = adk_enum_param(2);
    printf("***************** Tuner Request Through FE  ********************\n");
    printf("%s %d>Frequency Passed = %d \n", ADK_SOURCE_FILE, __LINE__, param.freq);
    printf("%s %d> Mod type  = %d \n", ADK_SOURCE_FILE, __LINE__, param.mod_type);
    printf("Bandwith  = %d \n", param.tune_params.bandwidth);
    printf("Tune Request \n");
    printf(AIFE_tune_request(AIFE_TUNER0, &param) == AFW_SUCCESS ? "AIFE_tune_request PASS" : "AIFE_tune_request FAIL");
    OSAL_task_delay(6000);
}

void getTuningDetails(U32* /*no_of_test_parm*/) {
    U32 tuner = adk_enum_param(0), mod_type = adk_enum_param(1);
    AIFE_tuner_param_t param;
    // Zeroed first, so a field the call leaves alone prints as 0 rather than as stack garbage.
    memset(&param, 0, sizeof param);
    printf(" **********************  Tuning Details ************************* \n");
    printf("Tuner no Passed = %d \n", tuner);
    printf("Mod Type Passed = %d \n", mod_type);
    if (AIFE_get_tuning_details(tuner, mod_type, &param) != AFW_SUCCESS) {
        printf("AIFE_get_tuning_details FAIL \n");
        return;
    }
    printf("AIFE_get_tuning_details PASS \n");
    printf("Frequnecy Set = %d \n", param.freq);
    printf("Mod Type Set = %d \n", param.mod_type);
}

}  // namespace

void ACFE_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "get_tuning_details", getTuningDetails);
    adk_register_command(ftr_info, "tuneRequestFe", tuneRequestFe);
}
