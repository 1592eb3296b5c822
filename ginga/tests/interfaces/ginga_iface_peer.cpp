// Publishes a recording IGingaServer ("GingaIfaceServer") and a recording IGingaCallBack
// ("GingaIfaceCallBack"); every call they receive is printed as "CALL <call>".
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

#include <binder/IPCThreadState.h>
#include <binder/IServiceManager.h>
#include <binder/ProcessState.h>

#include <utili_prt_ctrl.h>

#include "RecordingGinga.h"

using namespace kavo_android;

int main() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test peer never outlives the test that started it
    Set_log_level_by_file("/system/com.qlx.ginga/log.ini");
    const ginga_test::Sink print = [](const std::string& call) {
        std::printf("CALL %s\n", call.c_str());
        std::fflush(stdout);
    };
    const sp<IServiceManager> sm = defaultServiceManager();
    const bool ok =
        sm->addService(String16("GingaIfaceServer"), new ginga_test::RecordingServer(print)) == NO_ERROR &&
        sm->addService(String16("GingaIfaceCallBack"), new ginga_test::RecordingCallBack(print)) == NO_ERROR;
    std::printf("ginga_iface_peer %s\n", ok ? "ready" : "not published");
    std::fflush(stdout);
    ProcessState::self()->startThreadPool();
    IPCThreadState::self()->joinThreadPool(true);
    return 0;
}
