// ginga_service as the firmware starts it: support check, platform bring-up, banner,
// publication, and the engine's notifications with and without a client.
#include <gtest/gtest.h>

#include <sstream>

#include "ginga_system.h"

using namespace kavo_test;

TEST(GingaStartup, WithoutGingaSupportPrintsTwoLinesAndInitialisesNothing) {
    GingaSystem sys;
    RunResult r = run({binPath("ginga_service")}, "", 10s, GingaSystem::options(sys.env({"KAVO_GINGA_SUPPORT=0"})));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Hello World! I am Ginga Server! \n\n not Support Ginga, goto exit! ! \n");
    EXPECT_EQ(sys.platformTrace(), "Init GingaSupport = 0\nDeInit GingaSupport\n");
}

TEST(GingaStartup, BannerLayersAndPublication) {
    GingaSystem sys;
    ASSERT_TRUE(sys.startServiceManager());
    ASSERT_TRUE(sys.startService());
    ASSERT_TRUE(sys.service().waitForOutput("server addservice return 0", 10s)) << sys.service().output();
    std::string out = sys.service().output();

    // Banner: fixed lines 53 characters wide, the version line 52.
    std::istringstream lines(out);
    std::vector<std::string> banner;
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("####", 0) == 0) banner.push_back(l);
    ASSERT_EQ(banner.size(), 8u) << out;
    for (size_t i = 0; i < banner.size(); ++i) {
        SCOPED_TRACE(banner[i]);
        EXPECT_EQ(banner[i].size(), i == 4 ? 52u : 53u);
    }
    EXPECT_EQ(banner[4], "####      Build Version: v2.49                  ####");
    EXPECT_EQ(banner[1], "####  Quellix Ginga Server Application           ####");

    // Layers come up in order, the demultiplexer with (0, 3, false, false).
    EXPECT_EQ(sys.platformTrace(),
              "Init GingaSupport = 1\nInit NdalSource\nInit NdalEXSource\nInit PlatOS\nInit PlatTSPU\n"
              "PLAT_TSPU_Initialize(0, 3, 0, 0) = 0\nMID_SFLT_Initialize = 0\n");
    EXPECT_EQ(out.find("Init Failed"), std::string::npos);
    // The engine's image decoders resolve from the program's global scope.
    EXPECT_NE(sys.engine("status").find("mng=1"), std::string::npos);
}

TEST(GingaStartup, FailedLayersAreReportedAndTheServiceStillServes) {
    GingaSystem sys;
    ASSERT_TRUE(sys.startServiceManager());
    ASSERT_TRUE(sys.startService({"KAVO_TVPLAT_FAIL=tspu,sflt"}));
    ASSERT_TRUE(sys.service().waitForOutput("server addservice return 0", 10s));
    std::string out = sys.service().output();
    EXPECT_EQ(countOccurrences(out, "main "), 2u) << out;
    EXPECT_NE(out.find(": Init Failed"), std::string::npos);
    auto client = sys.startClient();
    ASSERT_TRUE(client);
    EXPECT_TRUE(GingaSystem::command(*client, "hello abc", "ret_name=abc"));
}

TEST(GingaNotifications, WithoutClientTheEngineGetsMinus11AndZero) {
    GingaSystem sys;
    ASSERT_TRUE(sys.startServiceManager());
    ASSERT_TRUE(sys.startService());
    EXPECT_EQ(sys.engine("resume"), "resume -11");
    EXPECT_EQ(sys.engine("audio 14"), "audio 0");
    EXPECT_EQ(sys.engine("svc 1 2"), "svc ok");
    EXPECT_TRUE(sys.service().waitForOutput(
        "\033[30;41m[ERR_MID_DTV][QLX_GINGA_IPC_GingaServer]\033[0m[ginga_resume_main_tv_nfy_fct(): ", 5s));
    // The service logs before it answers the engine, but its log reaches us through a pipe
    // on a reader thread of our own: the later lines may not have been read yet.
    EXPECT_GE(sys.service().waitForCount("Impossible come here!", 3, 5s), 3u) << sys.service().output();
    EXPECT_TRUE(sys.service().running());
}

TEST(GingaNotifications, LastConnectWinsAndADeadClientGivesMinus12) {
    GingaSystem sys;
    ASSERT_TRUE(sys.startServiceManager());
    ASSERT_TRUE(sys.startService());
    auto first = sys.startClient();
    auto second = sys.startClient();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(GingaSystem::command(*first, "reply audio 5", "reply done"));
    ASSERT_TRUE(GingaSystem::command(*first, "connect", "connect done"));
    EXPECT_EQ(sys.engine("audio 14"), "audio 5");
    ASSERT_TRUE(GingaSystem::command(*second, "reply audio 6", "reply done"));
    ASSERT_TRUE(GingaSystem::command(*second, "connect", "connect done"));
    EXPECT_EQ(sys.engine("audio 15"), "audio 6");
    EXPECT_EQ(sys.engine("svc 3 4"), "svc ok");
    EXPECT_TRUE(second->waitForOutput("NOTIFY svc_change svl=3 rec=4", 5s));
    EXPECT_EQ(first->output().find("NOTIFY audio_source src=15"), std::string::npos);
    EXPECT_EQ(first->output().find("NOTIFY svc_change"), std::string::npos);

    second->signal(SIGKILL);
    ASSERT_TRUE(second->waitExit(5s));
    EXPECT_EQ(sys.engine("audio 16"), "audio -12");
    EXPECT_EQ(sys.engine("video 16"), "video -12");
    EXPECT_EQ(sys.engine("svc 5 6"), "svc ok");  // one-way: lost, the service runs on
    EXPECT_TRUE(GingaSystem::command(*first, "hello still", "ret_name=still"));
    EXPECT_TRUE(sys.service().running());
}
