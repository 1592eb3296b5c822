// GingaClient through the ginga_client tool: the life cycle with its notifications, the
// answers without a service, and the replay of the engine state into a restarted service.
#include <gtest/gtest.h>

#include <sstream>

#include "ginga_system.h"

using namespace kavo_test;

namespace {

// Names of the transactions the service's stub executed, in order, from its log.
std::vector<std::string> executedTransactions(const std::string& log) {
    std::vector<std::string> names;
    std::istringstream in(log);
    const std::string marker = "QLX_GINGA_IPC_BnGingaServer # ";
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find(marker);
        if (at == std::string::npos || line.find("Completed") != std::string::npos) continue;
        std::string rest = line.substr(at + marker.size());
        size_t end = rest.find(" Excute");
        if (end != std::string::npos) names.push_back(rest.substr(0, end));
    }
    return names;
}

class GingaClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys.startServiceManager());
        ASSERT_TRUE(sys.startService());
        client = sys.startClient();
        ASSERT_TRUE(client);
        ASSERT_TRUE(GingaSystem::command(*client, "connect", "connect done"));
    }
    bool cmd(const std::string& line, const std::string& until) { return GingaSystem::command(*client, line, until); }
    // Restarts the service after a SIGKILL and replays the client's state into it.
    void restartAndReboot() {
        sys.killService();
        ASSERT_TRUE(client->waitForOutput("EVENT service died", 10s));
        ASSERT_TRUE(cmd("state", "state -> 0"));  // no server: 0 and "Please call connect first."
        ASSERT_TRUE(sys.startService());
        ASSERT_TRUE(cmd("reboot", "reboot done"));
        ASSERT_TRUE(sys.service().waitForOutput("SEND_NETWORK_EVENT Excute Completed", 10s));
    }

    GingaSystem sys;
    std::unique_ptr<Process> client;
};

}  // namespace

TEST_F(GingaClientTest, DrivesTheWholeLifeCycleAndReceivesEveryNotification) {
    EXPECT_TRUE(cmd("load", "load -> 0"));
    EXPECT_TRUE(client->waitForOutput("NOTIFY eng_stat ok=1 state=1", 5s));
    EXPECT_TRUE(cmd("load", "load -> -2"));  // the engine's own result passes through
    EXPECT_TRUE(cmd("init", "init -> 0"));
    EXPECT_TRUE(cmd("active", "active -> 0"));
    EXPECT_TRUE(cmd("net 1", "net -> 0"));
    EXPECT_TRUE(client->waitForOutput("NOTIFY app_list cond=1 count=3 0x0001.0001 0x0001.0002 0x0001.0003", 5s));
    EXPECT_TRUE(cmd("apps", "apps -> 0 count=3"));
    EXPECT_TRUE(cmd("start 0x0001.0002", "start -> 0"));
    EXPECT_TRUE(client->waitForOutput("NOTIFY app_stat id=0x0001.0002 state=3", 5s));
    EXPECT_TRUE(cmd("stop 0x0001.0002", "stop -> 0"));
    EXPECT_TRUE(client->waitForOutput("NOTIFY app_stat id=0x0001.0002 state=4", 5s));
    EXPECT_TRUE(cmd("netex 5 1 65537 3 4 9", "netex -> 0"));
    EXPECT_TRUE(client->waitForOutput("NOTIFY svc_change svl=1 rec=4", 5s));  // ts id cut to 16 bits
    EXPECT_TRUE(cmd("addprop user.lang pt-BR", "addprop -> 0"));
    EXPECT_TRUE(cmd("getprop user.lang 3", "getprop -> 0 value=\"pt\" remain=3"));
    EXPECT_TRUE(cmd("getprop user.lang", "getprop -> 0 value=\"pt-BR\" remain=0"));
    EXPECT_TRUE(cmd("version", "version -> 0 v1=0x00010003 v2=20180111"));
    EXPECT_TRUE(cmd("res 1280 720", "res -> 0"));
    EXPECT_TRUE(cmd("country 1", "country -> 0"));
    EXPECT_TRUE(cmd("loglevel 3 15", "loglevel -> 0"));
    EXPECT_TRUE(cmd("autostart 1", "autostart -> 0"));
    EXPECT_TRUE(client->waitForOutput("NOTIFY app_stat id=0x0001.0001 state=3", 5s));
    EXPECT_TRUE(cmd("key 16 0 0", "key -> 0"));  // EXIT closes the application, the TV resumes
    EXPECT_TRUE(client->waitForOutput("NOTIFY resume_main_tv -> 0", 5s));
    EXPECT_TRUE(cmd("deactive", "deactive -> 0"));
    EXPECT_TRUE(cmd("state", "state -> 3"));
    EXPECT_TRUE(cmd("uninit", "uninit -> 0"));
    EXPECT_TRUE(cmd("unload", "unload -> 0"));
    EXPECT_TRUE(client->waitForOutput("NOTIFY eng_stat ok=1 state=0", 5s));
    // The stub hands the engine no callback and FALSE for the sync flag.
    EXPECT_NE(sys.engineTrace().find("start_app sync=0"), std::string::npos);
}

TEST_F(GingaClientTest, UnregisteredHandlersLogAndAnswerTheirDefaults) {
    ASSERT_TRUE(cmd("unreg all", "unreg done"));
    EXPECT_EQ(sys.engine("resume"), "resume -11");
    EXPECT_EQ(sys.engine("audio 14"), "audio 0");
    EXPECT_TRUE(client->waitForOutput("Err: not reg qlx_fpp_Audio_PathSetup_FUNC! ", 5s));
    EXPECT_EQ(sys.engine("video 14"), "video 0");
    EXPECT_TRUE(client->waitForOutput("Err: not reg qlx_fpp_video_PathSetup_FUNC! ", 5s));
    EXPECT_EQ(sys.engine("svc 1 1"), "svc ok");
    EXPECT_TRUE(client->waitForOutput("Err: not reg x_ginga_svc_change_nfy_fct! ", 5s));
}

TEST_F(GingaClientTest, RebootReplaysConnectLoadCountryPropertiesInitializeAndStreamSelection) {
    ASSERT_TRUE(cmd("country 1", "country -> 0"));
    ASSERT_TRUE(cmd("addprop a 1", "addprop -> 0"));
    ASSERT_TRUE(cmd("addprop b 2", "addprop -> 0"));
    ASSERT_TRUE(cmd("addprop a 3", "addprop -> 0"));  // same name: one row with the new value
    EXPECT_EQ(sys.engine("audio 14"), "audio 0");     // HDMI1: the flag is set
    ASSERT_TRUE(client->waitForOutput("NOTIFY audio_source src=14", 5s));

    restartAndReboot();
    std::string log = sys.service().output();
    std::vector<std::string> expected = {"CONNECT",      "LOAD",       "SET_COUNTRY",       "ADD_PROPERTY",
                                         "ADD_PROPERTY", "INITIALIZE", "SEND_NETWORK_EVENT"};
    EXPECT_EQ(executedTransactions(log), expected) << log;
    std::string trace = sys.engineTrace();
    EXPECT_NE(trace.find("add_property a=3 len=128 const_engine=0 const_native=0"), std::string::npos) << trace;
    EXPECT_NE(trace.find("add_property b=2 len=128 const_engine=0 const_native=0"), std::string::npos);
    // The audio handler got DTV back before the engine was reloaded.
    size_t dtv = client->output().find("NOTIFY audio_source src=1 ");
    EXPECT_NE(dtv, std::string::npos);
    // The replayed engine announces its application list again.
    EXPECT_TRUE(client->waitForOutput("NOTIFY app_list cond=1 count=3", 5s));
}

TEST_F(GingaClientTest, PropertyCacheHoldsSixtyFourRowsAndRefusesLongNames) {
    for (int i = 0; i < 65; ++i) ASSERT_TRUE(cmd("addprop p" + std::to_string(i) + " v", "addprop -> 0"));
    // The service's log lines of those calls may still be on their way through its pipe.
    ASSERT_EQ(sys.service().waitForCount("ADD_PROPERTY Excute Completed", 65, 10s), 65u);
    size_t from = sys.service().mark();
    ASSERT_TRUE(cmd("addprop " + std::string(129, 'n') + " v", "addprop -> -1"));
    EXPECT_TRUE(client->waitForOutput("len error", 5s));
    EXPECT_TRUE(cmd("hello sync", "hello done"));
    EXPECT_EQ(sys.service().output().find("ADD_PROPERTY", from), std::string::npos);  // nothing was sent

    restartAndReboot();
    std::vector<std::string> names = executedTransactions(sys.service().output());
    EXPECT_EQ(std::count(names.begin(), names.end(), "ADD_PROPERTY"), 64);
    EXPECT_EQ(countOccurrences(sys.engineTrace(), "add_property p64=v len=128"), 0u);
    EXPECT_EQ(countOccurrences(sys.engineTrace(), "add_property p63=v len=128"), 1u);
}

TEST(GingaClientAlone, WithoutAServiceEveryCallAnswersMinus12) {
    GingaSystem sys;
    Process client({binPath("ginga_client")}, GingaSystem::options(sys.env({"KAVO_BINDER_LOOKUP_MS=200"})));
    ASSERT_TRUE(client.waitForOutput("ginga_client ready", 10s));
    // The line names the function that failed to find the service.
    EXPECT_NE(client.output().find("[GingaClient(): "), std::string::npos);
    EXPECT_NE(client.output().find("# QLX_GINGA_IPC_GingaClient # \n ERR: get null binder !!!!"), std::string::npos);
    EXPECT_EQ(client.output().find("lookUpServer"), std::string::npos);
    EXPECT_TRUE(GingaSystem::command(client, "load", "load -> -12"));
    EXPECT_TRUE(GingaSystem::command(client, "state", "state -> 0"));
    EXPECT_TRUE(GingaSystem::command(client, "addprop a b", "addprop -> -12"));
    EXPECT_TRUE(GingaSystem::command(client, "connect", "connect done"));
    EXPECT_GE(countOccurrences(client.output(), "Please call connect first."), 4u);
    EXPECT_TRUE(GingaSystem::command(client, "reboot", "reboot done"));
    EXPECT_NE(client.output().find("[reboot_gingaserver(): "), std::string::npos);
}
