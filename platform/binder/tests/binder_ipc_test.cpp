// Cross-process behaviour of the runtime: a real servicemanager daemon, peers in their own
// processes, this test process as the client.
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <binder/ProcessState.h>

#include "kavo_test_support.h"
#include "test_peer_protocol.h"

using namespace kavo_android;
using namespace kavo_test;

namespace {

// A local object the peer calls back: answers CALLED with twice the value.
class Doubler : public BBinder {
protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override {
        if (code != peer::CALLED) return BBinder::onTransact(code, data, reply, flags);
        reply->writeInt32(data.readInt32() * 2);
        return NO_ERROR;
    }
};

// Records a death notice for a test thread that polls mCount. mWhen is not atomic, so it may be
// read only after mCount has been seen to rise.
class Obituary : public IBinder::DeathRecipient {
public:
    void binderDied(const wp<IBinder>& who) override {
        mWhen = std::chrono::steady_clock::now();
        // The raw address is taken without promoting the weak pointer; the tests only compare it
        // and do not dereference it.
        mWho = who.unsafe_get();
        mCount++;  // published after mWhen
    }
    std::chrono::steady_clock::time_point mWhen;
    std::atomic<int> mCount{0};
    std::atomic<IBinder*> mWho{nullptr};
};

class BinderIpc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = new TempDir("binder");
        // The folder is exported before any process starts, so that the manager, the peers and
        // this process all look for sockets in the same place.
        setenv("KAVO_BINDER_DIR", sDir->path().c_str(), 1);
        sManager = new Process({binPath("servicemanager")});
        // The manager has to be ready first, because the peer publishes itself there as soon as it
        // starts.
        ASSERT_TRUE(sManager->waitForOutput("ready", 10s)) << sManager->errorOutput();
        sPeer = startPeer("peer");
    }
    static void TearDownTestSuite() {
        // What the peer said on its error stream (a sanitizer report, say) helps a failure.
        if (sPeer != nullptr && !sPeer->errorOutput().empty())
            std::fprintf(stderr, "peer: %s\n", sPeer->errorOutput().c_str());
        // The processes go before the folder that holds their sockets. Deleting a null pointer
        // does nothing, which covers a setup that stopped early.
        delete sPeer;
        delete sManager;
        delete sDir;
    }
    // The caller owns the returned process. EXPECT is used because ASSERT needs a function
    // returning void, so a peer that failed to publish is reported but still returned.
    static Process* startPeer(const std::string& name) {
        auto* p = new Process({binPath("binder_test_peer"), name});
        EXPECT_TRUE(p->waitForOutput("ready", 10s)) << p->errorOutput();
        return p;
    }
    static sp<IBinder> service(const char* name) { return defaultServiceManager()->getService(String16(name)); }

    static TempDir* sDir;
    static Process* sManager;
    static Process* sPeer;
};
// Static pointers start out null, and the teardown relies on that when the setup did not get as
// far as the peer.
TempDir* BinderIpc::sDir;
Process* BinderIpc::sManager;
Process* BinderIpc::sPeer;

TEST_F(BinderIpc, RoundTripReachesThePeerProcess) {
    const sp<IBinder> svc = service("peer");
    ASSERT_NE(svc, nullptr);
    // No local binder means that this is a proxy, so the calls below really leave the process.
    EXPECT_EQ(svc->localBinder(), nullptr);
    Parcel data, reply;
    data.writeInt32(42);
    data.writeCString("hello");
    ASSERT_EQ(svc->transact(peer::ECHO, data, &reply), NO_ERROR);
    EXPECT_EQ(reply.readInt32(), 42);
    EXPECT_STREQ(reply.readCString(), "hello");
    // The peer writes its own getpid(), which shows that the handler ran over there.
    EXPECT_EQ(reply.readInt32(), sPeer->pid());
    EXPECT_EQ(svc->getInterfaceDescriptor(), String16(peer::DESCRIPTOR));
    EXPECT_EQ(svc->pingBinder(), NO_ERROR);
}

TEST_F(BinderIpc, LargeRepliesArriveWhole) {
    const sp<IBinder> svc = service("peer");
    ASSERT_NE(svc, nullptr);
    Parcel data, reply;
    // This stays below the 1 << 20 bytes that the peer accepts for RAW.
    data.writeInt32(300000);
    ASSERT_EQ(svc->transact(peer::RAW, data, &reply), NO_ERROR);
    std::vector<uint8_t> bytes(300000);
    ASSERT_EQ(reply.read(bytes.data(), bytes.size()), NO_ERROR);
    // The peer sets byte i to i modulo 256. As 4099 is 16 * 256 + 3, the expected samples run 0,
    // 3, 6 and so on, so a reply with a piece lost or shifted would show up.
    for (size_t i = 0; i < bytes.size(); i += 4099) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i));
    // One more byte must fail, so the reply is not longer than requested either.
    EXPECT_NE(reply.read(bytes.data(), 1), NO_ERROR);
}

TEST_F(BinderIpc, ServiceManagerListsAndLooksUpWithBoundedWait) {
    ASSERT_NE(service("peer"), nullptr);
    const auto names = defaultServiceManager()->listServices();
    EXPECT_NE(std::find(names.begin(), names.end(), String16("peer")), names.end());

    // Shortens the time getService spends on a name that nobody publishes.
    setenv("KAVO_BINDER_LOOKUP_MS", "300", 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(service("no.such.service"), nullptr);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The variable belongs to the whole process, so it is removed before other tests look services
    // up.
    unsetenv("KAVO_BINDER_LOOKUP_MS");
    EXPECT_GE(waited, 300ms);  // it retried rather than giving up at once
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(defaultServiceManager()->checkService(String16("no.such.service")), nullptr);
}

TEST_F(BinderIpc, ObjectsComeBackAsThemselves) {
    const sp<IBinder> svc = service("peer");
    ASSERT_NE(svc, nullptr);
    // Our own object makes a round trip and is our local object again.
    const sp<IBinder> mine = new Doubler;
    Parcel d1, r1;
    d1.writeStrongBinder(mine);
    ASSERT_EQ(svc->transact(peer::RETURN_BINDER, d1, &r1), NO_ERROR);
    // Comparing strong pointers compares addresses: a new proxy wrapped around our own object
    // would fail here.
    EXPECT_EQ(r1.readStrongBinder(), mine);
    // The peer's object, sent back to the peer, returns as the very same proxy.
    Parcel d2, r2;
    d2.writeStrongBinder(svc);
    ASSERT_EQ(svc->transact(peer::RETURN_BINDER, d2, &r2), NO_ERROR);
    EXPECT_EQ(r2.readStrongBinder(), svc);
}

TEST_F(BinderIpc, ObjectHandedOutIsReleasedOnceNobodyHoldsIt) {
    const sp<IBinder> svc = service("peer");
    ASSERT_NE(svc, nullptr);
    sp<IBinder> mine = new Doubler;
    // The weak pointer watches the object without keeping it alive.
    const wp<IBinder> weak = mine;
    for (int i = 0; i < 3; ++i) {
        Parcel data, reply;
        data.writeStrongBinder(mine);
        data.writeInt32(i);
        ASSERT_EQ(svc->transact(peer::CALL_BACK, data, &reply), NO_ERROR);  // the peer holds it meanwhile
        // The first value is the status of the peer's nested call and the second its result, so
        // round 2 must give NO_ERROR and then 4.
        EXPECT_EQ(reply.readInt32(), NO_ERROR);
        EXPECT_EQ(reply.readInt32(), 2 * i);
    }
    // From here on only references held by the runtime can keep the object alive. They may be
    // dropped a little after the reply, hence the polling; each promoted pointer is a temporary
    // and does not prolong the life it checks.
    mine.clear();
    // The peer's handle went with its request: the runtime lets go of the object too.
    EXPECT_TRUE(waitFor([&] { return weak.promote() == nullptr; }, 5s));
}

// Each call makes the peer call back into this process while the caller is still waiting, so up to
// six outer calls and their nested ones are in flight together.
TEST_F(BinderIpc, NestedCallBacksFromManyThreadsDoNotDeadlock) {
    const sp<IBinder> svc = service("peer");
    ASSERT_NE(svc, nullptr);
    const sp<IBinder> cb = new Doubler;
    std::atomic<int> good{0};
    std::vector<std::future<void>> threads;
    for (int t = 0; t < 6; ++t) {
        threads.push_back(std::async(std::launch::async, [&, t] {
            for (int i = 0; i < 40; ++i) {
                Parcel data, reply;
                data.writeStrongBinder(cb);
                // With i below 40, no two calls send the same number: thread 2, call 5 sends 205
                // and must read 410. An answer delivered to the wrong thread is therefore not
                // counted as good.
                data.writeInt32(t * 100 + i);
                if (svc->transact(peer::CALL_BACK, data, &reply) == NO_ERROR && reply.readInt32() == NO_ERROR &&
                    reply.readInt32() == 2 * (t * 100 + i)) {
                    good++;
                }
            }
        }));
    }
    for (auto& f : threads) ASSERT_EQ(f.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(good.load(), 6 * 40);
}

TEST_F(BinderIpc, ParallelTransactionsAllAnswered) {
    const sp<IBinder> svc = service("peer");
    ASSERT_NE(svc, nullptr);
    std::atomic<int> good{0};
    std::vector<std::future<void>> threads;
    for (int t = 0; t < 8; ++t) {
        threads.push_back(std::async(std::launch::async, [&, t] {
            for (int i = 0; i < 150; ++i) {
                Parcel data, reply;
                // The numbers are unique across threads here too, as i stays below 1000: thread 3,
                // call 7 sends 3007 and accepts only that.
                data.writeInt32(t * 1000 + i);
                data.writeCString("x");
                if (svc->transact(peer::ECHO, data, &reply) == NO_ERROR && reply.readInt32() == t * 1000 + i) good++;
            }
        }));
    }
    for (auto& f : threads) ASSERT_EQ(f.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(good.load(), 8 * 150);
}

TEST_F(BinderIpc, OneWayFloodArrivesBeforeTheNextSyncCall) {
    const sp<IBinder> svc = service("peer");
    ASSERT_NE(svc, nullptr);
    Parcel none, before;
    ASSERT_EQ(svc->transact(peer::GET_COUNT, none, &before), NO_ERROR);
    // The counter lives as long as the peer, so the test compares a difference instead of assuming
    // that it starts at zero.
    const int32_t start = before.readInt32();
    for (int i = 0; i < 3000; ++i) {
        Parcel data;
        ASSERT_EQ(svc->transact(peer::COUNT_ONEWAY, data, nullptr, IBinder::FLAG_ONEWAY), NO_ERROR);
    }
    Parcel after;
    ASSERT_EQ(svc->transact(peer::GET_COUNT, none, &after), NO_ERROR);
    // The equality holds only if GET_COUNT did not overtake any of the one-way calls and none was
    // lost or delivered twice.
    EXPECT_EQ(after.readInt32(), start + 3000);
}

// Uses a peer of its own, since BLOCK never returns and would take serving threads away from the
// shared one.
TEST_F(BinderIpc, PoolBoundIsSetFromTheEnvironment) {
    ProcessOptions options;
    options.env = {"KAVO_BINDER_MAX_THREADS=2"};
    Process bounded({binPath("binder_test_peer"), "bounded"}, options);
    ASSERT_TRUE(bounded.waitForOutput("ready", 10s)) << bounded.errorOutput();
    const sp<IBinder> svc = service("bounded");
    ASSERT_NE(svc, nullptr);
    // Calls that never return hold serving threads: the one that joins and two more.
    std::vector<std::future<status_t>> stuck;
    // Five calls compete for three threads, so two of them must remain waiting.
    for (int i = 0; i < 5; ++i) {
        stuck.push_back(std::async(std::launch::async, [svc] {
            Parcel data, reply;
            return svc->transact(peer::BLOCK, data, &reply);
        }));
    }
    // The peer prints and flushes "blocked" once for each call it starts to hold, so the number of
    // occurrences is the number of threads taken. Its service name must not contain that word.
    const auto held = [&] {
        const std::string out = bounded.output();
        int n = 0;
        for (size_t at = out.find("blocked"); at != std::string::npos; at = out.find("blocked", at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return held() == 3; }, 10s)) << held();
    auto echo = std::async(std::launch::async, [svc] {
        Parcel data, reply;
        data.writeInt32(7);
        return svc->transact(peer::ECHO, data, &reply);
    });
    EXPECT_EQ(echo.wait_for(500ms), std::future_status::timeout);  // waits for a free thread
    EXPECT_EQ(held(), 3);                                          // no thread beyond the bound took a call
    // The kill has to come before the futures are read: while the peer lives, the BLOCK calls do
    // not finish and get() would wait for them.
    bounded.signal(SIGKILL);
    // Held calls fail with DEAD_OBJECT; a connection never accepted with TIMED_OUT.
    EXPECT_NE(echo.get(), NO_ERROR);
    for (auto& call : stuck) EXPECT_NE(call.get(), NO_ERROR);
}

TEST_F(BinderIpc, ObjectsQueuedForADroppedPeerAreLetGo) {
    std::unique_ptr<Process> sleeper(startPeer("sleeper"));
    const sp<IBinder> svc = service("sleeper");
    ASSERT_NE(svc, nullptr);
    // The peer is suspended, not ended: its sockets stay open, but nothing reads from them.
    ASSERT_TRUE(sleeper->stop());
    const std::vector<uint8_t> pad(4096, 0x5a);
    // About 300 KiB without objects: more than the socket holds, less than the queue's bound...
    for (int i = 0; i < 75; ++i) {
        Parcel data;
        data.write(pad.data(), pad.size());
        ASSERT_EQ(svc->transact(peer::COUNT_ONEWAY, data, nullptr, IBinder::FLAG_ONEWAY), NO_ERROR);
    }
    // ...so every call carrying our object waits in the queue until the peer, reading
    // nothing, is dropped.
    sp<IBinder> mine = new Doubler;
    const wp<IBinder> weak = mine;
    status_t st = NO_ERROR;
    // The loop ends at the first error. The limit of 1000 calls, about 4 MB of padding, stops the
    // test if the queue never reaches its bound.
    for (int i = 0; i < 1000 && st == NO_ERROR; ++i) {
        Parcel data;
        data.writeStrongBinder(mine);
        data.write(pad.data(), pad.size());
        st = svc->transact(peer::COUNT_ONEWAY, data, nullptr, IBinder::FLAG_ONEWAY);
    }
    EXPECT_EQ(st, DEAD_OBJECT);
    // The parcels of the loop are already gone, so after this only the runtime's queue for the
    // dropped peer could still hold the object.
    mine.clear();
    EXPECT_TRUE(waitFor([&] { return weak.promote() == nullptr; }, 5s));
    // SIGKILL also ends a stopped process, which a signal such as SIGTERM would not do until it is
    // continued.
    sleeper->signal(SIGKILL);
}

TEST_F(BinderIpc, KilledPeerSendsDeathNoticeAndLeavesTheRegistry) {
    std::unique_ptr<Process> victim(startPeer("victim"));
    sp<IBinder> svc = service("victim");
    ASSERT_NE(svc, nullptr);
    const sp<Obituary> linked = new Obituary;
    // This recipient is linked and then unlinked, to show that unlinking one leaves the other in
    // place and that it gets no notice itself.
    const sp<Obituary> unlinked = new Obituary;
    ASSERT_EQ(svc->linkToDeath(linked, nullptr, 0), NO_ERROR);
    ASSERT_EQ(svc->linkToDeath(unlinked, nullptr, 0), NO_ERROR);
    EXPECT_EQ(svc->unlinkToDeath(unlinked, nullptr, 0, nullptr), NO_ERROR);
    EXPECT_TRUE(svc->isBinderAlive());

    const auto killed = std::chrono::steady_clock::now();
    victim->signal(SIGKILL);
    // Seeing the count also makes mWhen readable for the printout below.
    ASSERT_TRUE(waitFor([&] { return linked->mCount.load() == 1; }, 5s));
    std::printf(
        "death notice %lld us after SIGKILL\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(linked->mWhen - killed).count()));
    EXPECT_EQ(linked->mWho.load(), svc.get());
    EXPECT_EQ(unlinked->mCount.load(), 0);
    EXPECT_FALSE(svc->isBinderAlive());
    Parcel data, reply;
    EXPECT_NE(svc->transact(peer::ECHO, data, &reply), NO_ERROR);
    // Linking to an object already known to be dead is refused at once, so a caller cannot wait
    // for a notice that would never come.
    EXPECT_EQ(svc->linkToDeath(linked, nullptr, 0), DEAD_OBJECT);
    // The manager notices the death on its own, perhaps later than this process, so the entry is
    // polled for.
    EXPECT_TRUE(waitFor([] { return defaultServiceManager()->checkService(String16("victim")) == nullptr; }, 5s));
}

TEST_F(BinderIpc, CallInProgressFailsWhenThePeerDies) {
    std::unique_ptr<Process> victim(startPeer("blocker"));
    const sp<IBinder> svc = service("blocker");
    ASSERT_NE(svc, nullptr);
    auto call = std::async(std::launch::async, [svc] {
        Parcel data, reply;
        return svc->transact(peer::BLOCK, data, &reply);
    });
    // The pause gives the call time to reach the peer; killing it sooner could test a failed send
    // instead of a call in progress.
    EXPECT_EQ(call.wait_for(200ms), std::future_status::timeout);  // the peer holds the call
    victim->signal(SIGKILL);
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(call.get(), DEAD_OBJECT);
}

TEST_F(BinderIpc, PeerThatDiesAfterACallLeavesTheCallerIdle) {
    std::unique_ptr<Process> victim(startPeer("answered"));
    const sp<IBinder> svc = service("answered");
    ASSERT_NE(svc, nullptr);
    const sp<Obituary> obit = new Obituary;
    ASSERT_EQ(svc->linkToDeath(obit, nullptr, 0), NO_ERROR);
    // A one-way call that finds the socket full leaves this thread's request socket with the
    // death watch; the synchronous call after it empties the queue.
    std::thread([&] {
        // Eight blobs of 256 KiB make 2 MiB, sent without waiting for the peer to read.
        std::vector<uint8_t> blob(256 * 1024, 7);
        for (int i = 0; i < 8; ++i) {
            Parcel big;
            big.write(blob.data(), blob.size());
            // The status is not checked, since these calls only serve to fill the socket; the
            // synchronous call below must succeed.
            svc->transact(peer::COUNT_ONEWAY, big, nullptr, IBinder::FLAG_ONEWAY);
        }
        Parcel data, reply;
        data.writeInt32(1);
        data.writeCString("x");
        EXPECT_EQ(svc->transact(peer::ECHO, data, &reply), NO_ERROR);
        victim->signal(SIGKILL);
        // This thread lives on (its request socket too) while the process is watched.
        EXPECT_TRUE(waitFor([&] { return obit->mCount.load() == 1; }, 5s));
        const auto cpu = [] {
            // This clock adds up the CPU time of all threads in the process, so a loop in a
            // background thread of the runtime counts as well.
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
        };
        const auto cpuBefore = cpu();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(500ms);  // the measured interval, not a wait for an event
        const auto cpuUsed = cpu() - cpuBefore;
        const auto wall = std::chrono::steady_clock::now() - wallBefore;
        // A thread polling the dead socket would use most of the interval.
        EXPECT_LT(cpuUsed, wall / 10) << std::chrono::duration_cast<std::chrono::milliseconds>(cpuUsed).count()
                                      << " ms of CPU in an idle interval";
    }).join();
}

TEST_F(BinderIpc, SocketFolderIsPrivate) {
    ASSERT_NE(service("peer"), nullptr);
    struct stat st {};
    ASSERT_EQ(stat(sDir->path().c_str(), &st), 0);
    // The mask keeps the permission bits of group and others: mode 0700 gives 0, while 0755 would
    // give 055.
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(stat(sDir->file("servicemanager").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace

namespace {

// The second manager must find the running one before it touches the socket; if it replaced the
// file first, the lookups at the end could fail.
TEST_F(BinderIpc, SecondServiceManagerIsRefusedAndTheFirstKeepsServing) {
    RunResult second = run({binPath("servicemanager")}, "", 10s);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("another servicemanager is running in " + sDir->path()), std::string::npos) << second.err;
    EXPECT_TRUE(sManager->running());
    EXPECT_NE(service("peer"), nullptr);
    EXPECT_NE(defaultServiceManager()->checkService(String16("peer")), nullptr);
}

// Works in a folder of its own, so killing this manager does not disturb the one that the other
// tests share.
TEST(BinderServiceManager, TakesOverTheSocketOfADeadManager) {
    TempDir dir("binder-takeover");
    ProcessOptions options;
    options.env = {"KAVO_BINDER_DIR=" + dir.path()};
    {
        Process first({binPath("servicemanager")}, options);
        ASSERT_TRUE(first.waitForOutput("ready", 10s));
        first.signal(SIGKILL);
        // The first manager must be gone before the next one starts, or the next could find it
        // still running and refuse.
        ASSERT_TRUE(first.waitExit(10s));
    }
    ASSERT_TRUE(fileExists(dir.file("servicemanager")));  // left behind by the killed one
    Process next({binPath("servicemanager")}, options);
    EXPECT_TRUE(next.waitForOutput("ready", 10s)) << next.errorOutput();
}

}  // namespace
