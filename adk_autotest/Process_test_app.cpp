// HAL suite. Each HAL call prints its status (the calls themselves record nothing).
#include "Process_test_app.h"

#include <stdio.h>
#include <string.h>

#include "ATSC_service.h"
#include "OSAL_api.h"
#include "adk_params.h"
#include "platform_hal_av.h"

namespace {

// Runs the front-end, video and audio HALs from named commands and reports each status on the
// console. Process_test_init links the names to the functions; when one runs, it reads its
// arguments from the current command's parameter rows and passes them to the HAL in a zeroed block
// where one is needed. Start and stop are separate commands, so the configuration file decides
// their order, and the video pair meets through this one fixed handle.
const U32 kVideoHandle = 0x1234;
const U32 kSignalSettleMs = 5000;

void HAL_TEST_FEHAL_Reuqest(U32* /*no_of_test_parm*/) {
    FEHAL_tune_request_params_t params;
    memset(&params, 0, sizeof params);
    params.frequency = adk_number_param(0);
    params.mod_type = adk_enum_param(1);
    // A missing or non-numeric frequency reads as 0 and an unknown modulation symbol as all bits
    // set. Either one skips the tune, but the wait and the status query below still run.
    if (params.frequency != 0 && (params.mod_type == FEHAL_MOD_QAM || params.mod_type == FEHAL_MOD_VSB))
        printf("FEHAL_tune_request = %d \n", FEHAL_tune_request(0, &params));
    OSAL_task_delay(kSignalSettleMs);  // on the middleware's clock, as every wait of the harness
    FEHAL_signal_status_t status;
    // Cleared so that lock and strength print as 0 if the HAL returns without filling them.
    memset(&status, 0, sizeof status);
    S32 result = FEHAL_get_signal_status(0, &status);
    printf("FEHAL_get_signal_status = %d , lock_status = %d , signal_strength = %d \n", result, status.lock_status,
           status.signal_strength);
}

void HAL_TEST_VHAL_StartDecoding(U32* /*no_of_test_parm*/) {
    VHAL_start_params_t params;
    memset(&params, 0, sizeof params);
    params.format_type = adk_enum_param(0);
    // An unknown symbol arrives as all bits set and falls outside this range, so the command ends
    // with no start and no status line.
    if (params.format_type < VHAL_DFMT_MPEG1 || params.format_type > VHAL_DFMT_HEVC) return;
    params.video_PID = adk_number_param(1);
    printf("VHAL_start = %d \n", VHAL_start(0, kVideoHandle, &params));
}

void HAL_TEST_VHAL_StopDecoding(U32* /*no_of_test_parm*/) { printf("VHAL_stop = %d \n", VHAL_stop(0, kVideoHandle)); }

void HAL_TEST_AUDHAL_StartDecoding(U32* /*no_of_test_parm*/) {
    AUDHAL_config_param_t config;
    memset(&config, 0, sizeof config);
    config.input_config_param.audio_pid = adk_number_param(0);
    // Taken as a plain number, unlike the video format: a symbol written here would read as 0.
    config.decode_config_param.audio_format = adk_number_param(1);
    U32 handle = 0;
    printf("AUDHAL_open = %d \n", AUDHAL_open(0, &config, &handle));
    printf("AUDHAL_command START = %d \n", AUDHAL_command(0, AUDIO_HAL_CMD_START, 0));
}

void HAL_TEST_AUDHAL_StopDecoding(U32* /*no_of_test_parm*/) {
    printf("AUDHAL_command STOP = %d \n", AUDHAL_command(0, AUDIO_HAL_CMD_STOP, 0));
}

void CB_TEST_Service_Update(U32* /*no_of_test_parm*/) { ATSC_Service_event_cb(SERVICE_UPDATE_EVENT, NULL); }

}  // namespace

// Entries go in at array_index, after those of the suites registered earlier.
void Process_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "FEHAL_Request", HAL_TEST_FEHAL_Reuqest);
    adk_register_command(ftr_info, "VHAL_StartDecoding", HAL_TEST_VHAL_StartDecoding);
    adk_register_command(ftr_info, "VHAL_StopDecoding", HAL_TEST_VHAL_StopDecoding);
    adk_register_command(ftr_info, "AUDHAL_Start", HAL_TEST_AUDHAL_StartDecoding);
    adk_register_command(ftr_info, "AUDHAL_Stop", HAL_TEST_AUDHAL_StopDecoding);
    adk_register_command(ftr_info, "Service_Update", CB_TEST_Service_Update);
}
