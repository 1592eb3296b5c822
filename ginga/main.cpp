// ginga_service: checks that this TV supports Ginga, brings up the platform layers and
// serves the "GingaServer" binder service.
#include <cstdio>

#include "GingaServerWrap.h"
#include "tv_platform.h"
#include "utili_prt_ctrl.h"

int main(int /*argc*/, char** /*argv*/) {
    printf("Hello World! I am Ginga Server! \n");
    fflush(stdout);
    Init_Server_Check_GingaSupport();
    // The flag belongs to the check above; this exit undoes just that step, as nothing else has
    // been initialised yet.
    if (!gb_Server_SupportGinga) {
        printf("\n not Support Ginga, goto exit! ! \n");
        DeInit_Server_Check_GingaSupport();
        return 0;
    }

    Init_Ndal_Source();
    Init_Ndal_EX_Source();
    Init_Plat_OS();
    Init_Plat_TSPU();
    // A failure here, or in the next block, is printed and the start goes on.
    if (PLAT_TSPU_Initialize(0, 3, false, false) != EN_PLAT_TSPU_SUCCESS) {
        printf("%s %d: Init Failed", __FUNCTION__, __LINE__);
        fflush(stdout);
    }
    if (MID_SFLT_Initialize() != EN_MID_SFLT_SUCCESS) {
        printf("%s %d: Init Failed", __FUNCTION__, __LINE__);
        fflush(stdout);
    }
    UTILI_PRT_CTRL_Init();

    GingaServer_Service_Main_Task(NULL);

    // Teardown runs in the reverse order of the Init calls, so the support check, done first, is
    // released last.
    DeInit_Plat_TSPU();
    DeInit_Plat_OS();
    DeInit_Ndal_EX_Source();
    DeInit_Ndal_Source();
    DeInit_Server_Check_GingaSupport();
    return 0;
}
