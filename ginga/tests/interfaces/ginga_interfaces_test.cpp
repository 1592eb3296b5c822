// Every transaction of IGingaServer and IGingaCallBack, marshalled by the proxy and
// unmarshalled by the stub, in-process and across processes, with a recording fake behind
// the stub; then the wire form's edge cases with hand-made requests.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <binder/IServiceManager.h>

#include "RecordingGinga.h"
#include "kavo_test_support.h"

using namespace kavo_android;
using namespace kavo_test;
using namespace ginga_test;

namespace {

// Calls recorded by an in-process fake.
struct Recorder {
    // Guards calls, which binder threads may fill while the test thread reads.
    std::mutex lock;
    std::vector<std::string> calls;
    Sink sink() {
        // The function keeps a pointer to this Recorder, so the Recorder has to outlive the fake
        // that holds it. Declaring it before the fake gives that order.
        return [this](const std::string& c) {
            std::lock_guard<std::mutex> g(lock);
            calls.push_back(c);
        };
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> g(lock);
        // The result is moved out while the lock is held and leaves calls empty, so the next take
        // returns just what came later.
        return std::move(calls);
    }
};

// One servicemanager and one ginga_iface_peer for the cross-process cases, started on first use.
struct PeerWorld {
    // Members are destroyed in reverse order: the peer stops first, then the manager, and the
    // directory goes last.
    TempDir dir{"ginga-iface"};
    std::unique_ptr<Process> manager, peer;
    PeerWorld() {
        // Set before the manager starts and before this process looks up a service. Cross-process
        // tests therefore have to call get before lookUp.
        setenv("KAVO_BINDER_DIR", dir.path().c_str(), 1);
        writeFile(dir.file("log.ini"), "# BnGingaServer: debug lines, no traces\n21 = 4\n");
        manager = std::make_unique<Process>(std::vector<std::string>{binPath("servicemanager")});
        // The peer registers its services as soon as it runs, so the manager must be ready by
        // then.
        EXPECT_TRUE(manager->waitForOutput("ready", 10s));
        peer = startPeer();
    }
    std::unique_ptr<Process> startPeer() {
        ProcessOptions o;
        o.env = {"KAVO_LOG_LEVEL_FILE=" + dir.file("log.ini")};
        auto p = std::make_unique<Process>(std::vector<std::string>{binPath("ginga_iface_peer")}, o);
        // The peer prints ready after both services were registered; a failed registration prints
        // another line, and the wait runs out.
        EXPECT_TRUE(p->waitForOutput("ginga_iface_peer ready", 10s)) << p->errorOutput();
        return p;
    }
    static PeerWorld& get() {
        static PeerWorld world;  // its processes are stopped when the test program ends
        return world;
    }
};

sp<IBinder> lookUp(const char* name) { return defaultServiceManager()->getService(String16(name)); }

// ---------------------------------------------------------------- IGingaServer table

struct ServerCase {
    // Becomes part of the test name, so it has to be unique within the table and made of letters,
    // digits and underscores.
    const char* name;
    std::function<std::string(IGingaServer&)> call;  // returns the results as text
    // What the fake records, which is the call as it arrived and not as it was sent.
    std::string expectedCall;
    std::string expectedResult;
};

// A real function address, so that the null in the expected lines proves it was dropped on the
// way.
void engStat(BOOL, GINGA_MW_STATE_T, void*) {}

std::string appListResult(IGingaServer& s) {
    GINGA_APP_INFO_T apps[GINGA_APP_LIST_MAX];
    std::memset(apps, 0xee, sizeof apps);  // the reply must overwrite all 10 records
    GINGA_APP_INFO_T* list = apps;
    // A junk count: the expected line has count=0, which shows that this value does not reach the
    // fake.
    UINT32 count = 99;
    const INT32 ret = s.c_ginga_get_app_list(&count, &list);
    std::string text = std::to_string(ret) + " count=" + std::to_string(count) + " ids=";
    // The second bound keeps a wrong count from running past the array.
    for (UINT32 i = 0; i < count && i < GINGA_APP_LIST_MAX; ++i) text += std::string(i ? "," : "") + apps[i].s_id;
    bool restZero = true;
    // Checks the bytes after the last counted record: with 3 records of 796 bytes, offsets 2388 to
    // 7959 must be zero, replacing the 0xee filled in above.
    for (size_t i = count * sizeof(GINGA_APP_INFO_T); i < sizeof apps; ++i)
        restZero &= reinterpret_cast<uint8_t*>(apps)[i] == 0;
    return text + (restZero ? " rest=zero" : " rest=garbage");
}

std::string propertyResult(IGingaServer& s, const char* name, SIZE_T len) {
    // Zeroed and 16 bytes longer than len, so the value can be read as text even if it fills len
    // completely.
    std::vector<UINT8> buf(static_cast<size_t>(len) + 16, 0);
    UINT32 remain = 0;
    const INT32 ret = s.c_ginga_get_property(name, buf.data(), len, &remain);
    return std::to_string(ret) + " value=" + reinterpret_cast<const char*>(buf.data()) +
           " remain=" + std::to_string(remain);
}

std::string n(INT32 v) { return std::to_string(v); }

// One row per transaction code, and two for GET_PROPERTY: 23 rows for 22 codes. A new code needs
// its row here to be covered on both routes.
const std::vector<ServerCase>& serverCases() {
    static const std::vector<ServerCase> cases = {
        {"SayHello",
         [](IGingaServer& s) {
             s.sayhello("abc");
             return std::string("-");
         },
         "sayhello(abc)", "-"},
        {"Connect", [](IGingaServer& s) { return n(s.connect(new RecordingCallBack([](const std::string&) {}))); },
         "connect(set)", "0"},
        {"SendNetworkEvent",
         [](IGingaServer& s) { return n(s.c_ginga_send_network_event(GINGA_NW_EVT_SERVICE_SELECTED)); },
         "c_ginga_send_network_event(5)", "1003"},
        {"Load", [](IGingaServer& s) { return n(s.c_ginga_load(engStat, SENDER_TAG)); }, "c_ginga_load(null,null)",
         "1004"},
        {"Initialize", [](IGingaServer& s) { return n(s.c_ginga_initialize(engStat, SENDER_TAG)); },
         "c_ginga_initialize(null,null)", "1005"},
        {"Active", [](IGingaServer& s) { return n(s.c_ginga_active(engStat, SENDER_TAG)); },
         "c_ginga_active(null,null)", "1006"},
        {"Deactive", [](IGingaServer& s) { return n(s.c_ginga_deactive(engStat, SENDER_TAG)); },
         "c_ginga_deactive(null,null)", "1007"},
        {"Uninitialize", [](IGingaServer& s) { return n(s.c_ginga_uninitialize(engStat, SENDER_TAG)); },
         "c_ginga_uninitialize(null,null)", "1008"},
        {"Unload", [](IGingaServer& s) { return n(s.c_ginga_unload(engStat, SENDER_TAG)); },
         "c_ginga_unload(null,null)", "1009"},
        {"GetState", [](IGingaServer& s) { return n(s.c_ginga_get_state()); }, "c_ginga_get_state()", "3"},
        {"GetAppList", appListResult, "c_ginga_get_app_list(count=0)", "1011 count=3 ids=app0,app1,app2 rest=zero"},
        {"StartAppSyncBecomesFalse", [](IGingaServer& s) { return n(s.c_ginga_start_app("abc", TRUE)); },
         "c_ginga_start_app(abc,0)", "1012"},
        {"StopApp", [](IGingaServer& s) { return n(s.c_ginga_stop_app("abc", TRUE)); }, "c_ginga_stop_app(abc,0)",
         "1013"},
        {"SetAppAutoStart", [](IGingaServer& s) { return n(s.c_ginga_set_app_auto_start(TRUE)); },
         "c_ginga_set_app_auto_start(1)", "1014"},
        {"SendKeyEvent",
         [](IGingaServer& s) {
             IOM_NFY_COND_T c{3};
             return n(s.c_ginga_send_key_event(GINGA_KEY_RED, 0x1234, c));
         },
         "c_ginga_send_key_event(17,4660,3)", "1015"},
        {"SendNetworkEventEx",
         [](IGingaServer& s) {
             return n(s.c_ginga_send_network_event_ex(GINGA_NW_EVT_SCANNING_STATUS, 0xffff, 2, 3, 4, 0x12345678));
         },
         "c_ginga_send_network_event_ex(9,0xffff,0x2,0x3,0x4,0x12345678)", "1016"},
        {"AddProperty",
         [](IGingaServer& s) {
             // The other 125 bytes are zero. nz=3 in the expected line shows that the 128 bytes
             // arrived with nothing stray in them.
             UINT8 value[128] = {'a', 'b', 'c'};
             return n(s.c_ginga_add_property("name", value, 128, TRUE, FALSE));
         },
         "c_ginga_add_property(name,abc,128,1,0,nz=3)", "1017"},
        {"GetPropertyWithEmbeddedNul", [](IGingaServer& s) { return propertyResult(s, "nul", 64); },
         "c_ginga_get_property(nul,64)", "1018 value=ab remain=7"},
        {"GetPropertyLongerThan64IsBounded", [](IGingaServer& s) { return propertyResult(s, "long", 100); },
         "c_ginga_get_property(long,64)", "1018 value=" + std::string(64, 'x') + " remain=7"},
        {"ScreenSetResolution", [](IGingaServer& s) { return n(s.c_ginga_screen_setResolution(1920, 1080)); },
         "c_ginga_screen_setResolution(1920,1080)", "1019"},
        {"SetCountry", [](IGingaServer& s) { return n(s.c_ginga_set_country(GINGA_CNRY_AGR)); },
         "c_ginga_set_country(1)", "1020"},
        {"SetLogLevel", [](IGingaServer& s) { return n(s.c_ginga_set_log_level(21, 8)); },
         "c_ginga_set_log_level(21,8)", "1021"},
        {"GetVersion",
         [](IGingaServer& s) {
             UINT32 v1 = 0, v2 = 0;
             const INT32 r = s.c_ginga_get_version(&v1, &v2);
             return n(r) + " v=" + std::to_string(v1) + "." + std::to_string(v2);
         },
         "c_ginga_get_version(0,0)", "1022 v=2.49"},
    };
    return cases;
}

// Without this, the test framework would print a row as raw bytes. It has to stay in the namespace
// of ServerCase to be found.
void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

// The bool picks the route: false runs against a stub in this process, true against the peer.
class ServerTransactions : public ::testing::TestWithParam<std::tuple<ServerCase, bool>> {};

TEST_P(ServerTransactions, ProxyMarshalsStubUnmarshals) {
    const ServerCase& c = std::get<0>(GetParam());
    if (!std::get<1>(GetParam())) {
        Recorder rec;
        const sp<RecordingServer> stub = new RecordingServer(rec.sink());
        // asInterface would return the stub itself and skip the Parcel, so the proxy is built by
        // hand. The call then goes through proxy, transact and onTransact within this process.
        const sp<IGingaServer> proxy = new BpGingaServer(stub);  // the proxy over a local object
        EXPECT_EQ(c.call(*proxy), c.expectedResult);
        EXPECT_EQ(rec.take(), std::vector<std::string>{c.expectedCall});
        return;
    }
    PeerWorld& w = PeerWorld::get();
    const sp<IGingaServer> proxy = IGingaServer::asInterface(lookUp("GingaIfaceServer"));
    ASSERT_NE(proxy, nullptr);
    // A null local binder proves that the object lives in the other process; otherwise this run
    // would repeat the one above.
    ASSERT_EQ(proxy->asBinder()->localBinder(), nullptr);
    // The peer serves many cases and its output piles up, so the search starts from this point and
    // an equal line from an earlier test cannot match.
    const size_t mark = w.peer->mark();
    EXPECT_EQ(c.call(*proxy), c.expectedResult);
    // The printed line comes by another channel than the reply and may arrive later, so it is
    // waited for. The closing newline makes the match cover the line to its end.
    EXPECT_TRUE(w.peer->waitForOutput("CALL " + c.expectedCall + "\n", 5s, mark)) << w.peer->output().substr(mark);
}

// Each row runs twice, 46 tests from 23 rows, with names such as Load_InProcess and
// Load_CrossProcess.
INSTANTIATE_TEST_SUITE_P(Ginga, ServerTransactions,
                         ::testing::Combine(::testing::ValuesIn(serverCases()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_CrossProcess" : "_InProcess");
                         });

// ---------------------------------------------------------------- IGingaCallBack table

struct CallBackCase {
    const char* name;
    std::function<std::string(IGingaCallBack&)> call;
    std::string expectedCall;
    std::string expectedResult;
};

// Nine rows for eight codes, since APP_LIST has a second row for the empty list. Where a tag is
// passed it is SENDER_TAG, and the expected tag=fresh shows that the handler gets a zeroed buffer
// and not the sender's pointer value.
const std::vector<CallBackCase>& callBackCases() {
    static const std::vector<CallBackCase> cases = {
        {"NotifyCallback",
         [](IGingaCallBack& c) {
             c.notifyCallback(1, 2, 3);
             return std::string("-");
         },
         "notifyCallback(1,2,3)", "-"},
        {"SvcSelect",
         [](IGingaCallBack& c) {
             GINGA_NW_SVC_SELECT_T s{16, 32};
             c.ginga_svc_change_nfy_fct(&s, SENDER_TAG);
             return std::string("-");
         },
         "ginga_svc_change_nfy_fct(16,32,tag=fresh)", "-"},
        {"AppList",
         [](IGingaCallBack& c) {
             GINGA_APP_INFO_T apps[3];
             fillApps(apps, 3);
             c.ginga_app_list_nfy_fct(GINGA_APP_LIST_READY, 3, apps, SENDER_TAG);
             return std::string("-");
         },
         "ginga_app_list_nfy_fct(1,3,[app0,app1,app2],tag=fresh)", "-"},
        {"AppListEmpty",
         [](IGingaCallBack& c) {
             // With a count of 0 the proxy must not read the list, so null is allowed.
             c.ginga_app_list_nfy_fct(GINGA_APP_LIST_NOT_READY, 0, nullptr, SENDER_TAG);
             return std::string("-");
         },
         "ginga_app_list_nfy_fct(0,0,[],tag=fresh)", "-"},
        {"AppStat",
         [](IGingaCallBack& c) {
             c.ginga_app_stat_nfy_fct("app1", GINGA_APP_STARTED, SENDER_TAG);
             return std::string("-");
         },
         "ginga_app_stat_nfy_fct(app1,3,tag=fresh)", "-"},
        {"EngStat",
         [](IGingaCallBack& c) {
             c.ginga_eng_stat_nfy_fct(TRUE, GINGA_MW_STATE_HIDDEN, SENDER_TAG);
             return std::string("-");
         },
         "ginga_eng_stat_nfy_fct(1,3,tag=fresh)", "-"},
        {"ResumeMainTv", [](IGingaCallBack& c) { return n(c.ginga_resume_main_tv_nfy_fct(SENDER_TAG)); },
         "ginga_resume_main_tv_nfy_fct(tag=fresh)", "5"},
        {"AudioSourceChange",
         [](IGingaCallBack& c) { return n(c.ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_HDMI1)); },
         "ginga_audio_source_change_nfy_fct(14)", "114"},
        {"VideoSourceChange",
         [](IGingaCallBack& c) { return n(c.ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV)); },
         "ginga_video_source_change_nfy_fct(1)", "201"},
    };
    return cases;
}

void PrintTo(const CallBackCase& c, std::ostream* os) { *os << c.name; }

class CallBackTransactions : public ::testing::TestWithParam<std::tuple<CallBackCase, bool>> {};

TEST_P(CallBackTransactions, ProxyMarshalsStubUnmarshals) {
    const CallBackCase& c = std::get<0>(GetParam());
    if (!std::get<1>(GetParam())) {
        Recorder rec;
        const sp<RecordingCallBack> stub = new RecordingCallBack(rec.sink());
        const sp<IGingaCallBack> proxy = new BpGingaCallBack(stub);
        EXPECT_EQ(c.call(*proxy), c.expectedResult);
        EXPECT_EQ(rec.take(), std::vector<std::string>{c.expectedCall});
        return;
    }
    PeerWorld& w = PeerWorld::get();
    const sp<IGingaCallBack> proxy = IGingaCallBack::asInterface(lookUp("GingaIfaceCallBack"));
    ASSERT_NE(proxy, nullptr);
    const size_t mark = w.peer->mark();
    EXPECT_EQ(c.call(*proxy), c.expectedResult);
    // A one-way notification such as notifyCallback returns before the peer has handled it, so
    // this wait is what shows that it arrived.
    EXPECT_TRUE(w.peer->waitForOutput("CALL " + c.expectedCall + "\n", 5s, mark)) << w.peer->output().substr(mark);
}

INSTANTIATE_TEST_SUITE_P(Ginga, CallBackTransactions,
                         ::testing::Combine(::testing::ValuesIn(callBackCases()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_CrossProcess" : "_InProcess");
                         });

// ---------------------------------------------------------------- hand-made requests

Parcel& withToken(Parcel& p, const char* token) {
    // The token must come first, where the stub looks for it. The Parcel is returned so that the
    // first field can be written in the same statement; writeInt32 returns a status, so later
    // fields need statements of their own.
    p.writeInterfaceToken(String16(token));
    return p;
}

TEST(GingaWire, AsInterfaceGivesLocalObjectOrNull) {
    const sp<RecordingServer> local = new RecordingServer([](const std::string&) {});
    EXPECT_EQ(IGingaServer::asInterface(local).get(), static_cast<IGingaServer*>(local.get()));
    EXPECT_EQ(IGingaServer::asInterface(nullptr), nullptr);
    EXPECT_EQ(local->getInterfaceDescriptor(), String16("com.qlx.ginga"));
    EXPECT_EQ(IGingaCallBack::descriptor, String16("com.qlx.gingacallback"));
}

TEST(GingaWire, WrongTokenIsRefusedForEveryCodeWithoutACall) {
    Recorder rec;
    const sp<RecordingServer> server = new RecordingServer(rec.sink());
    for (uint32_t code = IGingaServer::SAY_HELLO; code <= IGingaServer::GET_VERSION; ++code) {
        Parcel data, reply;
        // The other interface's token: well formed, but wrong for this stub. The loop covers codes
        // 1 to 22.
        withToken(data, "com.qlx.gingacallback").writeInt32(1);
        EXPECT_EQ(server->transact(code, data, &reply), PERMISSION_DENIED) << code;
        // A refusal writes nothing, not even a result code.
        EXPECT_EQ(reply.dataSize(), 0u) << code;
    }
    const sp<RecordingCallBack> callback = new RecordingCallBack(rec.sink());
    for (uint32_t code = IGingaCallBack::NOTIFY_CALLBACK; code <= IGingaCallBack::VIDEO_SOURCE_CHANGE; ++code) {
        Parcel data, reply;
        withToken(data, "com.qlx.ginga").writeInt32(1);
        EXPECT_EQ(callback->transact(code, data, &reply), PERMISSION_DENIED) << code;
        EXPECT_EQ(reply.dataSize(), 0u) << code;
    }
    EXPECT_TRUE(rec.take().empty());
}

TEST(GingaWire, WrongTokenIsRefusedAcrossProcesses) {
    PeerWorld& w = PeerWorld::get();
    const sp<IBinder> server = lookUp("GingaIfaceServer");
    ASSERT_NE(server, nullptr);
    const size_t mark = w.peer->mark();
    Parcel data, reply;
    withToken(data, "com.qlx.gingacallback");
    EXPECT_EQ(server->transact(IGingaServer::LOAD, data, &reply), PERMISSION_DENIED);
    Parcel ok, okReply;
    withToken(ok, "com.qlx.ginga");
    EXPECT_EQ(server->transact(IGingaServer::GET_STATE, ok, &okReply), NO_ERROR);
    // Absence cannot be waited for. The accepted GET_STATE comes after the refused LOAD, so once
    // its line is there, a line from LOAD would be there too.
    ASSERT_TRUE(w.peer->waitForOutput("CALL c_ginga_get_state()", 5s, mark));
    EXPECT_EQ(w.peer->output().substr(mark).find("c_ginga_load"), std::string::npos);
}

TEST(GingaWire, UnknownCodesGoToTheDefaultHandler) {
    const sp<RecordingServer> server = new RecordingServer([](const std::string&) {});
    Parcel data, reply;
    // 23 is one past GET_VERSION. The Parcel has no token, yet the answer is UNKNOWN_TRANSACTION
    // and not PERMISSION_DENIED: the token matters for known codes alone.
    EXPECT_EQ(server->transact(23, data, &reply), UNKNOWN_TRANSACTION);
    // Answered by the default handler with the descriptor, also without a token.
    EXPECT_EQ(server->transact(IBinder::INTERFACE_TRANSACTION, data, &reply), NO_ERROR);
    EXPECT_EQ(reply.readString16(), String16("com.qlx.ginga"));
    const sp<RecordingCallBack> callback = new RecordingCallBack([](const std::string&) {});
    EXPECT_EQ(callback->transact(9, data, &reply), UNKNOWN_TRANSACTION);
}

TEST(GingaWire, GetAppListReplyAlwaysCarries7960Bytes) {
    const sp<RecordingServer> server = new RecordingServer([](const std::string&) {});
    Parcel data, reply;
    withToken(data, "com.qlx.ginga");
    ASSERT_EQ(server->transact(IGingaServer::GET_APP_LIST, data, &reply), NO_ERROR);
    // The reply holds the result, 1000 + 11, then the count, then the records. Ten are sent though
    // three are in use: 10 x 796 = 7960.
    EXPECT_EQ(reply.readInt32(), 1011);
    EXPECT_EQ(reply.readInt32(), 3);
    EXPECT_EQ(reply.dataAvail(), 7960u);
}

TEST(GingaWire, IdsAreCutTo16BitsAndMissingFieldsReadAsZero) {
    Recorder rec;
    const sp<RecordingServer> server = new RecordingServer(rec.sink());
    Parcel ex, r1;
    // The event code comes first, then four ids and ui4_comp_tag. The ids lose their upper half:
    // 0xabcde becomes 0xbcde, 0x10000 becomes 0 and -1 becomes 0xffff, while the last value stays
    // whole.
    withToken(ex, "com.qlx.ginga").writeInt32(5);
    ex.writeInt32(0x12345);
    ex.writeInt32(0xabcde);
    ex.writeInt32(0x10000);
    ex.writeInt32(-1);
    ex.writeInt32(0x7fffffff);
    ASSERT_EQ(server->transact(IGingaServer::SEND_NETWORK_EVENT_EX, ex, &r1), NO_ERROR);
    Parcel key, r2;
    // No fields after the token: the three arguments of the key event come out as 0.
    withToken(key, "com.qlx.ginga");
    ASSERT_EQ(server->transact(IGingaServer::SEND_KEY_EVENT, key, &r2), NO_ERROR);
    Parcel version, r3;
    withToken(version, "com.qlx.ginga").writeInt32(5);
    version.writeInt32(6);
    ASSERT_EQ(server->transact(IGingaServer::GET_VERSION, version, &r3), NO_ERROR);
    EXPECT_EQ(rec.take(),
              (std::vector<std::string>{"c_ginga_send_network_event_ex(5,0x2345,0xbcde,0x0,0xffff,0x7fffffff)",
                                        "c_ginga_send_key_event(0,0,0)", "c_ginga_get_version(5,6)"}));
}

TEST(GingaWire, MissingStringsNeverReachTheEngine) {
    Recorder rec;
    const sp<RecordingServer> server = new RecordingServer(rec.sink());
    for (uint32_t code :
         {IGingaServer::START_APP, IGingaServer::STOP_APP, IGingaServer::ADD_PROPERTY, IGingaServer::GET_PROPERTY}) {
        Parcel data, reply;
        withToken(data, "com.qlx.ginga");
        // The transaction itself succeeds; the -1 in the reply is what tells the caller, and
        // nothing is recorded for these four codes.
        ASSERT_EQ(server->transact(code, data, &reply), NO_ERROR) << code;
        EXPECT_EQ(reply.readInt32(), -1) << code;
    }
    Parcel hello, helloReply;
    withToken(hello, "com.qlx.ginga");
    // A missing name differs from a missing id: it becomes an empty string, the handler runs, and
    // the reply echoes it.
    ASSERT_EQ(server->transact(IGingaServer::SAY_HELLO, hello, &helloReply), NO_ERROR);
    EXPECT_STREQ(helloReply.readCString(), "");
    EXPECT_EQ(rec.take(), std::vector<std::string>{"sayhello()"});

    const sp<RecordingCallBack> callback = new RecordingCallBack(rec.sink());
    Parcel stat, statReply;
    withToken(stat, "com.qlx.gingacallback");
    // This notification has no result to carry -1, so the error is the status of the transaction.
    EXPECT_NE(callback->transact(IGingaCallBack::APP_STAT, stat, &statReply), NO_ERROR);
    EXPECT_TRUE(rec.take().empty());
}

TEST(GingaWire, ShortOrOversizedNotificationsCallNoHandler) {
    Recorder rec;
    const sp<RecordingCallBack> callback = new RecordingCallBack(rec.sink());
    // SVC_SELECT with 2 of its 4 bytes.
    Parcel token;
    withToken(token, "com.qlx.gingacallback");
    // Built from raw bytes because Parcel writes are padded to four bytes, so a two-byte tail
    // cannot be made with them.
    std::vector<uint8_t> bytes(token.data(), token.data() + token.dataSize());
    bytes.push_back(1);
    bytes.push_back(2);
    Parcel shortSelect, reply;
    shortSelect.setData(bytes.data(), bytes.size());
    EXPECT_EQ(callback->transact(IGingaCallBack::SVC_SELECT, shortSelect, &reply, IBinder::FLAG_ONEWAY),
              NOT_ENOUGH_DATA);
    // APP_LIST announcing more records than it carries, and one announcing 11.
    GINGA_APP_INFO_T apps[11];
    fillApps(apps, 11);
    // 3 comes with two records, so the data runs out; 11 comes with its full number of records but
    // exceeds the limit of ten; -1 is negative and must not turn into a huge unsigned count.
    for (int32_t count : {3, 11, -1}) {
        Parcel list;
        withToken(list, "com.qlx.gingacallback").writeInt32(GINGA_APP_LIST_READY);
        list.writeInt32(count);
        list.write(apps, (count == 3 ? 2 : 11) * sizeof apps[0]);
        // A normal tag block, length 4 and four zero bytes, so that the list alone can be the
        // cause of the refusal.
        list.writeInt32(4);
        list.writeInt32(0);
        EXPECT_NE(callback->transact(IGingaCallBack::APP_LIST, list, &reply, IBinder::FLAG_ONEWAY), NO_ERROR) << count;
    }
    EXPECT_TRUE(rec.take().empty());
}

TEST(GingaWire, TagBlocksOfOtherLengthsStillGiveAFreshBuffer) {
    Recorder rec;
    const sp<RecordingCallBack> callback = new RecordingCallBack(rec.sink());
    // No bytes follow the length, whatever it says: 0 and 1 differ from the usual 4, 1 << 30 would
    // mean a 1 GiB buffer, and -5 is negative. The handler still gets four zeroed bytes.
    for (int32_t len : {0, 1, 1 << 30, -5}) {
        Parcel data, reply;
        withToken(data, "com.qlx.gingacallback");
        data.writeInt32(len);
        ASSERT_EQ(callback->transact(IGingaCallBack::RESUME_MAIN_TV, data, &reply), NO_ERROR);
        EXPECT_EQ(reply.readInt32(), RESUME_RESULT);
    }
    EXPECT_EQ(rec.take(), std::vector<std::string>(4, "ginga_resume_main_tv_nfy_fct(tag=fresh)"));
}

TEST(GingaWire, ProxyPrintsTheEchoedName) {
    const sp<RecordingServer> stub = new RecordingServer([](const std::string&) {});
    const sp<IGingaServer> proxy = new BpGingaServer(stub);
    ::testing::internal::CaptureStdout();
    // The name in the captured output has made the full trip: into the request, back in the stub's
    // reply, and printed by the proxy.
    proxy->sayhello("abc");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[sayhello(): "), std::string::npos) << out;
    EXPECT_NE(out.find("] # QLX_GINGA_IPC_BpGingaServer # in BpGingaServer.ret_name=abc \n\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" Exit>>"), std::string::npos);
}

TEST(GingaWire, StubLogLinesFollowTheLogLevelFile) {
    PeerWorld& w = PeerWorld::get();
    const sp<IGingaServer> server = IGingaServer::asInterface(lookUp("GingaIfaceServer"));
    const sp<IGingaCallBack> callback = IGingaCallBack::asInterface(lookUp("GingaIfaceCallBack"));
    ASSERT_NE(server, nullptr);
    ASSERT_NE(callback, nullptr);
    const size_t mark = w.peer->mark();
    EXPECT_EQ(server->c_ginga_initialize(nullptr, nullptr), 1005);
    GINGA_APP_INFO_T apps[2];
    fillApps(apps, 2);
    // Sent second, so waiting for its line below also covers the output of the initialize call.
    callback->ginga_app_list_nfy_fct(GINGA_APP_LIST_READY, 2, apps, nullptr);
    ASSERT_TRUE(w.peer->waitForOutput("CALL ginga_app_list_nfy_fct", 5s, mark));
    const std::string out = w.peer->output().substr(mark);
    // Module 21 at level 4 only (the file says "21 = 4"): debug lines, no trace lines.
    EXPECT_NE(out.find("# QLX_GINGA_IPC_BnGingaServer # INITIALIZE Excute !\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n <BnGingaServer> Excute Func: onTransact 2! \n"), std::string::npos) << out;
    EXPECT_NE(out.find("# QLX_GINGA_IPC_BnGingaServer # INITIALIZE Excute Completed! ret:1005 \n"), std::string::npos);
    EXPECT_EQ(out.find("# QLX_GINGA_IPC_BnGingaServer # <<Enter"), std::string::npos) << out;
    // The callback stub prints without a level check.
    EXPECT_NE(
        out.find("# QLX_GINGA_IPC_BnGingaCallBack # --------------------BnGingaCallBack::onTransact recv APP_LIST!\n"),
        std::string::npos);
    EXPECT_NE(out.find("# QLX_GINGA_IPC_BnGingaCallBack # The number of ginga app is 2\n"), std::string::npos);
    EXPECT_NE(out.find("# QLX_GINGA_IPC_BnGingaCallBack # [1] id:app1, name:Application 1.\n"), std::string::npos);
}

TEST(GingaWire, DeadClientGivesRemoteError) {
    PeerWorld& w = PeerWorld::get();
    // Killing a second peer leaves the shared process running.
    std::unique_ptr<Process> doomed = w.startPeer();  // re-registers both names
    const sp<IGingaCallBack> callback = IGingaCallBack::asInterface(lookUp("GingaIfaceCallBack"));
    ASSERT_NE(callback, nullptr);
    // Shows that the proxy works before the kill: 100 + 15 = 115.
    ASSERT_EQ(callback->ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_HDMI2), 115);
    doomed->signal(SIGKILL);
    ASSERT_TRUE(doomed->waitExit(5s));
    // The exit of the process and the news of it reach this side separately, so the proxy is
    // polled until it knows.
    ASSERT_TRUE(waitFor([&] { return !callback->asBinder()->isBinderAlive(); }, 5s));
    // With no reply to read, calls that return a value give GINGA_IPC_ERR_REMOTE in place of the
    // peer's 5 or 100 + source.
    EXPECT_EQ(callback->ginga_resume_main_tv_nfy_fct(nullptr), GINGA_IPC_ERR_REMOTE);
    EXPECT_EQ(callback->ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV), GINGA_IPC_ERR_REMOTE);
    EXPECT_EQ(callback->ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV), GINGA_IPC_ERR_REMOTE);
    callback->notifyCallback(1, 2, 3);  // one-way to a dead client: lost, no hang
}

TEST(GingaWire, NestedResumeCallBackWhileTheClientWaits) {
    // The client connects its callback, then makes a synchronous call during which the
    // service calls the client back synchronously (the fake does so on the EXIT key).
    PeerWorld& w = PeerWorld::get();
    Recorder rec;
    // Lives in this process and is called from the peer, the reverse of the other cross-process
    // cases.
    const sp<RecordingCallBack> mine = new RecordingCallBack(rec.sink());
    const sp<IGingaServer> server = IGingaServer::asInterface(lookUp("GingaIfaceServer"));
    ASSERT_NE(server, nullptr);
    const size_t mark = w.peer->mark();
    ASSERT_EQ(server->connect(mine), NO_ERROR);
    IOM_NFY_COND_T cond{0};
    // The result passes through two calls: the callback here returns 5 to the peer, which returns
    // it as the answer to the key event. Without a thread here able to serve the inner call, the
    // outer one could not finish.
    EXPECT_EQ(server->c_ginga_send_key_event(GINGA_KEY_EXIT, 0, cond), RESUME_RESULT);
    // The peer passes a null tag, and the handler still gets a zeroed buffer.
    EXPECT_EQ(rec.take(), std::vector<std::string>{"ginga_resume_main_tv_nfy_fct(tag=fresh)"});
    EXPECT_TRUE(w.peer->waitForOutput("CALL c_ginga_send_key_event(16,0,0) resume=5\n", 5s, mark));
}

}  // namespace
