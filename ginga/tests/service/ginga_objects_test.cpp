// Races inside one process: connect() replacing the callback while engine notifications
// use it. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "GingaServer.h"
#include "GingaServerWrap.h"

using namespace kavo_android;

namespace {

// Handlers bump an atomic counter because notifications run on the notifier thread while the test
// thread reads the total; notifyCallback() is left out of the count. The three notifications with
// a result answer 7, 8 and 9, so a result also tells which handler produced it.
class CountingCallBack : public BnGingaCallBack {
public:
    std::atomic<int> calls{0};
    void notifyCallback(int32_t, int32_t, int32_t) override {}
    void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T*, void*) override { ++calls; }
    void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T, UINT32, GINGA_APP_INFO_T*, void*) override { ++calls; }
    void ginga_app_stat_nfy_fct(const CHAR*, GINGA_APP_STATE_T, void*) override { ++calls; }
    void ginga_eng_stat_nfy_fct(BOOL, GINGA_MW_STATE_T, void*) override { ++calls; }
    // The comma operator counts first and then yields the 7.
    INT32 ginga_resume_main_tv_nfy_fct(void*) override { return ++calls, 7; }
    fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL) override { return ++calls, 8; }
    fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL) override { return ++calls, 9; }
};

}  // namespace

TEST(GingaServerObject, ConnectDuringNotificationsKeepsEveryCallOnALiveCallback) {
    sp<GingaServer> server = new GingaServer();
    // Before a callback is connected the two notifications differ: resume reports the missing
    // callback as an error, while audio source change answers 0.
    EXPECT_EQ(server->ginga_resume_main_tv_nfy_fct(nullptr), GINGA_IPC_ERR_NO_CALLBACK);
    EXPECT_EQ(server->ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_HDMI1), 0);

    sp<CountingCallBack> first = new CountingCallBack();
    // Connected before the notifier starts, because a resume without a callback would return
    // GINGA_IPC_ERR_NO_CALLBACK and be counted as bad.
    server->connect(first);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread notifier([&] {
        GINGA_NW_SVC_SELECT_T svc = {1, 2};
        while (!stop) {
            server->ginga_svc_change_nfy_fct(&svc, nullptr);
            server->ginga_eng_stat_nfy_fct(TRUE, GINGA_MW_STATE_LOADED, nullptr);
            int r = server->ginga_resume_main_tv_nfy_fct(nullptr);
            // Every callback connected in this test answers 7, so whichever one is current the
            // result has to be 7.
            if (r != 7) ++bad;
        }
    });
    // Each replaced callback may be destroyed as soon as no notification holds it.
    for (int i = 0; i < 300; ++i) server->connect(new CountingCallBack());
    // Puts back the one callback the test still holds a reference to, so the last notification can
    // be counted on it.
    server->connect(first);
    stop = true;
    notifier.join();
    EXPECT_EQ(bad, 0);
    // Read after join(), when no other thread notifies, so the count may rise by exactly one
    // below.
    int before = first->calls;
    EXPECT_EQ(server->ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV), 9);
    EXPECT_EQ(first->calls, before + 1);
}

// binderDied() clearing the server while application threads forward through it.
#include <binder/IServiceManager.h>
#include <binder/ProcessState.h>

#include "GingaClient.h"
#include "kavo_test_support.h"

TEST(GingaClientObject, DeathDuringForwardingNeverUsesAReleasedServer) {
    kavo_test::TempDir dir("gingaobj");
    // Set in this process as well as for the child, so that both use the same binder folder.
    setenv("KAVO_BINDER_DIR", dir.file("binder").c_str(), 1);
    kavo_test::ProcessOptions opts;
    opts.env = {"KAVO_BINDER_DIR=" + dir.file("binder")};
    opts.mergeStderr = true;
    kavo_test::Process sm({kavo_test::binPath("servicemanager")}, opts);
    ASSERT_TRUE(sm.waitForOutput("servicemanager: ready", std::chrono::seconds(10)));
    ProcessState::self()->startThreadPool();
    sp<GingaServer> server = new GingaServer();
    ASSERT_EQ(defaultServiceManager()->addService(String16("GingaServer"), server, false), NO_ERROR);

    sp<GingaClient> client = new GingaClient();
    client->connect();
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::thread app([&] {
        while (!stop) {
            GINGA_MW_STATE_T st = client->c_ginga_get_state();  // 0 without a server, else the engine's
            if (st < GINGA_MW_STATE_UNLOADED || st > GINGA_MW_STATE_HIDDEN) ++unexpected;
            UINT8 v[] = "x";
            // Both results are legitimate, as the server may be cleared or restored between any
            // two calls of this loop.
            INT32 r = client->c_ginga_add_property("k", v, 1, FALSE, FALSE);
            if (r != 0 && r != GINGA_IPC_ERR_REMOTE) ++unexpected;
        }
    });
    for (int i = 0; i < 100; ++i) {
        // Calls the death handler by hand with a null reference. The server object lives on in
        // this process, which allows 100 rounds of loss and reboot without restarting anything.
        client->binderDied(wp<IBinder>());
        client->reboot_gingaserver();
    }
    stop = true;
    app.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(client->c_ginga_send_network_event(GINGA_NW_EVT_TS_SELECTED), 0);
}
