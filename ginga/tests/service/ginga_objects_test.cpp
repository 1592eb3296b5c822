// Races inside one process: connect() replacing the callback while engine notifications
// use it. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "GingaServer.h"
#include "GingaServerWrap.h"

using namespace kavo_android;

namespace {

class CountingCallBack : public BnGingaCallBack {
public:
    std::atomic<int> calls{0};
    void notifyCallback(int32_t, int32_t, int32_t) override {}
    void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T*, void*) override { ++calls; }
    void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T, UINT32, GINGA_APP_INFO_T*, void*) override { ++calls; }
    void ginga_app_stat_nfy_fct(const CHAR*, GINGA_APP_STATE_T, void*) override { ++calls; }
    void ginga_eng_stat_nfy_fct(BOOL, GINGA_MW_STATE_T, void*) override { ++calls; }
    INT32 ginga_resume_main_tv_nfy_fct(void*) override { return ++calls, 7; }
    fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL) override { return ++calls, 8; }
    fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL) override { return ++calls, 9; }
};

}  // namespace

TEST(GingaServerObject, ConnectDuringNotificationsKeepsEveryCallOnALiveCallback) {
    sp<GingaServer> server = new GingaServer();
    EXPECT_EQ(server->ginga_resume_main_tv_nfy_fct(nullptr), GINGA_IPC_ERR_NO_CALLBACK);
    EXPECT_EQ(server->ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_HDMI1), 0);

    sp<CountingCallBack> first = new CountingCallBack();
    server->connect(first);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread notifier([&] {
        GINGA_NW_SVC_SELECT_T svc = {1, 2};
        while (!stop) {
            server->ginga_svc_change_nfy_fct(&svc, nullptr);
            server->ginga_eng_stat_nfy_fct(TRUE, GINGA_MW_STATE_LOADED, nullptr);
            int r = server->ginga_resume_main_tv_nfy_fct(nullptr);
            if (r != 7) ++bad;
        }
    });
    // Each replaced callback may be destroyed as soon as no notification holds it.
    for (int i = 0; i < 300; ++i) server->connect(new CountingCallBack());
    server->connect(first);
    stop = true;
    notifier.join();
    EXPECT_EQ(bad, 0);
    int before = first->calls;
    EXPECT_EQ(server->ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV), 9);
    EXPECT_EQ(first->calls, before + 1);
}
