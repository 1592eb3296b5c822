// Entry of the ATSC ADK test harness: platform start, report files, automation cycles
// while the user asks for more, report summary and shutdown.
#include <stdio.h>

#include "AFW_api.h"
#include "AISRV_test_app.h"
#include "OSAL_api.h"
#include "common_test.h"
#include "platform_hal.h"
#include "test_adk_automate.h"

// Runs the harness from platform start to middleware exit. The platform and the clock come up
// first, then the report is opened and its head written, since the cycles add rows to it. Each
// cycle is one adkTestAutomate call, and the summary follows the last one because it prints the
// final totals.
int main(void) {
    // Keeps the console current line by line even when it goes to a pipe or file.
    setvbuf(stdout, NULL, _IOLBF, 0);
    ADK_TRACE("platform_hal_initialize");
    if (platform_hal_initialize(0) != 0) printf("!!!!!!!!!!Platform Intialization Fialed!!!!!!!!!!\n");
    ADK_TRACE("RTC_HAL_init");
    RTC_HAL_init();

    printf(" ------------------------------------------------ \n");
    printf("|                                                |\n");
    printf("|         ATSC IP ADK  TEST  APPLICATION         |\n");
    printf("|                                                |\n");
    printf(" ------------------------------------------------ \n");
    printf("\n ");

    sr = fopen("Test_Summary_ADK.html", "w+");
    ac_fp = fopen("Actual.txt", "w+");
    printf("sr = %p\n", static_cast<void*>(sr));
    printf("ac_fp = %p\n", static_cast<void*>(ac_fp));
    // The run depends on the report alone; a missing Actual.txt leaves ac_fp NULL and is
    // tolerated.
    if (sr == NULL) {
        perror("Test_Summary_ADK.html");
        return 1;
    }
    write_report_head();

    S32 again = 0;
    do {
        array_index = 0;
        ADK_TRACE("adkTestAutomate");
        adkTestAutomate();
        printf("Do you want to Continue testing the Components PRESS 1 for YES and 0 NO ");
        // Any answer but 1 ends the run, as does a closed input, which reads as 0.
        again = adk_read_number();
    } while (again == 1);

    write_report_tail();
    printf("Summary: Total Test = %d , Test Pass = %d , Tes Fail = %d \n", totalTestCases, totalPass, totalFail);
    printf("----------------------- Writing --------------- \n");
    OSAL_task_delay(5000);
    ADK_TRACE("fclose Test_Summary_ADK.html");
    fclose(sr);
    // Later report calls test this pointer and must not write to a closed file.
    sr = NULL;
    OSAL_task_delay(5000);
    ADK_TRACE("fclose Actual.txt");
    if (ac_fp != NULL) fclose(ac_fp);
    ac_fp = NULL;
    free_service_list();
    ADK_TRACE("AIFW_exit");
    AIFW_exit();
    return 0;
}
