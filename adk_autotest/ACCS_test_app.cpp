// Channel search suite.
#include "ACCS_test_app.h"

#include <stdio.h>
#include <stdlib.h>

#include "AFW_api.h"
#include "OSAL_api.h"
#include "adk_params.h"

// Runs channel searches from named test commands and follows each one through a status callback. A
// command fills a zeroed parameter block, hands it to start_search, then blocks in
// wait_for_search_end until update_scanning_status sets while_brk to 0 from the search thread. The
// atomics carry state between the two threads: while_brk says whether the search has ended,
// scanLimit that channel 35 was reached, srv_found the last non-zero count of services. while_brk
// must be 1 before a search starts, so a command has to pass through the wait, which sets it
// again, even after a refused start.
std::atomic<U32> while_brk{1};
std::atomic<BOOL> scanLimit{0};
std::atomic<U32> srv_found{0};

namespace {

const U8 kStopChannel = 35;
const U32 kProgressPauseMs = 7000;

// calloc zeroes the block, so a field the command does not set, such as cs_end_freq outside a
// range search, goes out as 0. NULL on short memory is not reported here: callers skip the fields
// and start_search counts the failure. The caller frees the block.
AICS_search_param_t* new_search(U32 mode) {
    AICS_search_param_t* params = static_cast<AICS_search_param_t*>(calloc(1, sizeof(AICS_search_param_t)));
    if (params != NULL) params->cs_mode = mode;
    return params;
}

// Starts the search; a refusal counts a failed step and marks the search ended.
bool start_search(AICS_search_param_t* params, const char* failed) {
    if (params != NULL && AICS_start_search(params, update_scanning_status) == AFW_SUCCESS) return true;
    testFailFunction();
    printf("%s\n", failed);
    // With no search running, nothing else would clear the flag, and the caller's
    // wait_for_search_end would poll forever.
    while_brk = 0;
    return false;
}

// Polls once a second until the callback reports the search's end, then re-arms the flag.
void wait_for_search_end(void) {
    while (while_brk != 0) OSAL_task_delay(1000);
    // The flag is re-armed after the end was seen, not after a start: a short search may end
    // before start_search returns, and setting 1 at that point would wipe out its 0.
    while_brk = 1;
}

void print_auto_lines(const AICS_search_param_t* p) {
    printf("Input Number passed for Auto Search = %d \n ", p->cs_input_num);
    printf("CS type passed for Auto Search = %d \n ", p->cs_type);
}

void print_manual_lines(const AICS_search_param_t* p) {
    printf("Start Frequency for manual Search = %d \n ", p->cs_start_freq);
    printf("Input Number passed for manual Search = %d \n ", p->cs_input_num);
    printf("CS type passed for manual Search = %d \n ", p->cs_type);
}

// Standby and back on while the search runs.
void standby_cycle(void) {
    // If the search ends during these 10 seconds, while_brk keeps its 0 until the caller's wait
    // reads it, so the end is not missed.
    AIFW_powerTransition_request(1);
    OSAL_task_delay(10000);
    AIFW_powerTransition_request(0);
}

// Takes its rows as type, start frequency, input. An accepted start counts one passed step and the
// callback counts another on AICS_SRCH_OVER, so a complete run gives two.
void manual_scan(U32* /*no_of_test_parm*/) {
    printf("*************Testing MANUAL SEARCH *************\n");
    AICS_search_param_t* params = new_search(AICS_MANUAL_SEARCH);
    if (params != NULL) {
        params->cs_type = adk_enum_param(0);
        params->cs_start_freq = adk_number_param(1);
        params->cs_input_num = static_cast<U8>(adk_enum_param(2));
        print_manual_lines(params);
    }
    if (start_search(params, "Manual Channel Search Failed ")) {
        testPassFuntion();
        printf("Manual Channel Serach Sucessfull \n");
    }
    OSAL_task_delay(2000);
    wait_for_search_end();
    OSAL_task_delay(8000);
    free(params);
}

// An accepted start is printed but not counted here; the passed step comes from the callback when
// the search is over.
void auto_scan(U32* /*no_of_test_parm*/) {
    printf("***************** Testing Auto Search *************************\n");
    AICS_search_param_t* params = new_search(AICS_AUTO_SEARCH);
    if (params != NULL) {
        params->cs_input_num = static_cast<U8>(adk_enum_param(0));
        params->cs_type = adk_enum_param(1);
        print_auto_lines(params);
    }
    if (start_search(params, "Auto Channel Search Failed ")) printf("Auto  Channel Serach Sucessfull \n");
    wait_for_search_end();
    // Freed after the wait, so the block outlives the search that was given it.
    free(params);
}

void range_search(U32* /*no_of_test_parm*/) {
    printf("*****************  Testing Range Search ******************\n");
    AICS_search_param_t* params = new_search(AICS_RANGE_SEARCH);
    if (params != NULL) {
        params->cs_start_freq = adk_number_param(0);
        params->cs_end_freq = adk_number_param(1);
        params->cs_input_num = static_cast<U8>(adk_number_param(2));
        params->cs_type = adk_enum_param(3);
        printf("Start Frequency  passed for Range Search = %d \n ", params->cs_start_freq);
        printf("End Frequency passed for Range Search = %d \n ", params->cs_end_freq);
        printf("Input Number passed for Range Search = %d \n ", params->cs_input_num);
        printf("CS type passed for manual Search = %d \n ", params->cs_type);
    }
    if (start_search(params, "Range Channel Search Failed ")) {
        testPassFuntion();
        printf("Range  Channel Serach Sucessfull \n");
    }
    wait_for_search_end();
    free(params);
}

void autoScanStandby(U32* /*no_of_test_parm*/) {
    printf("*****************  Stand By During Auto Scan ******************\n");
    AICS_search_param_t* params = new_search(AICS_AUTO_SEARCH);
    if (params != NULL) {
        params->cs_input_num = static_cast<U8>(adk_number_param(0));
        params->cs_type = adk_enum_param(1);
        print_auto_lines(params);
    }
    if (start_search(params, "Auto Channel Search Failed ")) {
        // Gives the scan 20 seconds to get under way before standby is requested.
        OSAL_task_delay(20000);
        standby_cycle();
        testPassFuntion();
        printf("Auto  Channel Serach Sucessfull \n");
    }
    wait_for_search_end();
    free(params);
}

// The rows come in another order than for manual_scan: start frequency, input, type.
void manualScanStandby(U32* /*no_of_test_parm*/) {
    printf("****************** Startingf Manul Search with Standby  *****************************\n");
    AICS_search_param_t* params = new_search(AICS_MANUAL_SEARCH);
    if (params != NULL) {
        params->cs_start_freq = adk_number_param(0);
        params->cs_input_num = static_cast<U8>(adk_number_param(1));
        params->cs_type = adk_number_param(2);
        print_manual_lines(params);
    }
    if (start_search(params, "Manual Channel Search Failed ")) {
        standby_cycle();
        testPassFuntion();
        printf("Manual Channel Serach Sucessfull \n");
    }
    wait_for_search_end();
    free(params);
}

// Stops the search once it reaches channel 35. A search that ends before (a short input,
// a stop request answered at once) ends the wait as well, so the test cannot spin.
void autoscanStartStop(U32* /*no_of_test_parm*/) {
    printf("********************* Start Stop Auto Scan *************** \n");
    AICS_search_param_t* params = new_search(AICS_AUTO_SEARCH);
    if (params != NULL) {
        params->cs_input_num = static_cast<U8>(adk_enum_param(0));
        params->cs_type = adk_enum_param(1);
        print_auto_lines(params);
    }
    scanLimit = 0;  // an earlier search may have passed channel 35
    if (start_search(params, "Auto Channel Search Failed ")) {
        testPassFuntion();
        printf("Auto  Channel Serach Sucessfull \n");
        while (!scanLimit && while_brk != 0) OSAL_task_delay(1000);
        // The loop above ends on channel 35 or on the search's end. A stop is sent in the first
        // case, while while_brk is still 1; a search that has already ended gets none.
        if (while_brk != 0) AICS_stop_scan();
    }
    wait_for_search_end();
    scanLimit = 0;
    free(params);
}

}  // namespace

void update_scanning_status(AICS_search_status_t* status, AICS_search_msg_t msg) {
    switch (msg) {
        case AICS_SRCH_OVER:
            testPassFuntion();  // counted before the test thread can see the end
            while_brk = 0;
            break;
        // An error must clear the flag too, or the test thread would wait without end.
        case AICS_SRCH_ERROR:
            printf("Error in searching \n");
            while_brk = 0;
            break;
        case AICS_SRCH_PROG:
            // The pause blocks the thread that delivers the callback, for 7 seconds at each
            // progress message, and the status fields are read after it.
            OSAL_task_delay(kProgressPauseMs);
            if (status->serv_found != 0) {
                print_rule('-', 54);
                printf("progress =%d \n", status->progs);
                printf("channel_num =%d \n", status->chan_num);
                printf("service's found =%d \n", status->serv_found);
                printf("current_freq =%d \n", status->curr_freq);
                print_rule('-', 54);
                srv_found = status->serv_found;
            }
            // Checked outside the block above, so channel 35 is noticed even when no service has
            // been found yet.
            if (status->chan_num == kStopChannel) scanLimit = 1;
            break;
        default: break;
    }
}

void ACCS_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "manual_scan", manual_scan);
    adk_register_command(ftr_info, "auto_scan", auto_scan);
    adk_register_command(ftr_info, "range_search", range_search);
    adk_register_command(ftr_info, "auto_scan_standby", autoScanStandby);
    adk_register_command(ftr_info, "manual_scan_standby", manualScanStandby);
    adk_register_command(ftr_info, "autoscan_start_stop", autoscanStartStop);
}
