// The transport across processes (against qtts_fake_service) and its server threads in-process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

#include "ConnParam.h"
#include "TTSConnClient.h"
#include "TTSConnServer.h"
#include "qtts_status.h"
#include "qtts_test_env.h"

using namespace kavo_test;

namespace {

using FakeServiceTest = WithFakeService;

// Takes the length from size(), so replies without a NUL compare correctly.
std::string text(const ConnParam& p) { return std::string(static_cast<const char*>(p.data()), p.size()); }

TEST_F(FakeServiceTest, TransactionCarriesCodeDataAndTheSendersRealPid) {
    TTSConnClient client("qtts.echo");
    ConnParam in("hello", 5), out;
    // The size set before the call is the room offered; afterwards size() is the length of the
    // reply.
    out.resize(64);
    EXPECT_EQ(client.transact(7, in, &out, 0), 7);
    EXPECT_EQ(text(out), "hello");

    ConnParam none, pid;
    pid.resize(4);
    // The request is empty, so the pid in the answer can come only from the transport.
    ASSERT_EQ(client.transact(99, none, &pid, 0), 99);
    int32_t sender = 0;
    ASSERT_EQ(pid.read(&sender, 4), 0);
    EXPECT_EQ(sender, getpid());
}

TEST_F(FakeServiceTest, ReplyLargerThanTheRoomIsAnErrorAndTheClientStaysUsable) {
    TTSConnClient client("qtts.echo");
    uint32_t want = 64;
    ConnParam in(&want, 4), out;
    // 8 bytes of room against the 64 requested.
    out.resize(8);
    EXPECT_EQ(client.transact(97, in, &out, 0), QTTS_ERR_TOO_BIG);
    EXPECT_EQ(out.size(), 0u);
    ConnParam ping("x", 1), pong;
    pong.resize(8);
    // Same client object as before: the oversized reply must not leave bytes behind that would be
    // taken for this answer.
    EXPECT_EQ(client.transact(5, ping, &pong, 0), 5);
    EXPECT_EQ(text(pong), "x");
}

TEST_F(FakeServiceTest, OwnerKilledMidTransactionGivesAFailureNotAHang) {
    TTSConnClient client("qtts.echo");
    // Runs in another thread because the call blocks until the service dies.
    auto pending = std::async(std::launch::async, [&] {
        ConnParam in, out;
        return client.transact(98, in, &out, 0);
    });
    ASSERT_TRUE(service->waitForOutput("hanging", 5s));
    service->signal(SIGKILL);
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    // Below -1, so the failure cannot be mistaken for a -1 returned by a handler.
    EXPECT_LT(pending.get(), -1);
    ASSERT_TRUE(service->waitExit(5s));
    // The port's file is left behind by the killed owner: still a failure, at once.
    ConnParam in, out;
    EXPECT_EQ(client.transact(1, in, &out, 0), QTTS_ERR_NO_PORT);
}

// Raw frames that break the rules end that connection only; the port keeps serving.
TEST_F(FakeServiceTest, MalformedFramesCloseTheConnectionOnly) {
    // A wrong magic, a size one above the limit, and a frame that announces 100 bytes but delivers
    // 10.
    struct Case {
        uint32_t magic, size;
        size_t send;  // bytes of data actually sent
    } cases[] = {{0xdeadbeef, 0, 0}, {0x51545453, QTTS_MAX_MESSAGE + 1, 0}, {0x51545453, 100, 10}};
    for (const Case& c : cases) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s/qtts.echo", runtime.path().c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Same order as FrameHeader: magic, code, flags, size.
        uint32_t header[4] = {c.magic, 1, 0, c.size};
        std::vector<char> frame(sizeof header + c.send, 'a');
        memcpy(frame.data(), header, sizeof header);
        ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), (ssize_t)frame.size());
        // Ends the sending side, so the server sees the stream stop after 10 of 100 bytes instead
        // of waiting for more. The wrong-magic case skips this, so there the magic alone must
        // cause the close.
        if (c.send < c.size) shutdown(fd, SHUT_WR);
        char byte;
        // 0 is the end of the stream: the server closed without sending a reply.
        EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "connection should be closed";
        close(fd);
    }
    // A fresh connection shows that the port outlived the three broken ones.
    TTSConnClient client("qtts.echo");
    ConnParam in("ok", 2), out;
    out.resize(2);
    EXPECT_EQ(client.transact(3, in, &out, 0), 3);
}

TEST(Transport, NoPortAndBadNamesFail) {
    QttsRuntimeDir runtime;
    ConnParam in, out;
    EXPECT_EQ(TTSConnClient("qtts.nobody").transact(0, in, &out, 0), QTTS_ERR_NO_PORT);
    EXPECT_EQ(TTSConnClient("../escape").transact(0, in, &out, 0), QTTS_ERR_BAD_NAME);
    // 200 characters do not fit into sun_path; the name before it fails because of its slash.
    EXPECT_EQ(TTSConnClient(std::string(200, 'n').c_str()).transact(0, in, &out, 0), QTTS_ERR_BAD_NAME);
}

// An in-process server whose behaviour is set per test. Serving starts in the constructor, so
// handler must be assigned before the first transaction.
class Recorder : public TTSConnServer {
public:
    explicit Recorder(const char* port) : TTSConnServer(port) { startServing(); }
    ~Recorder() override { close(); }
    std::function<int(unsigned)> handler;
    int onTransact(unsigned code, ConnParam&, ConnParam*, unsigned) override {
        // Running the copy keeps the function alive even if it destroys this object and its
        // handler member with it.
        auto run = handler;  // the handler may delete this object
        return run(code);
    }
};

TEST(Transport, RuntimeDirIsPrivateAndOthersAreRefused) {
    QttsRuntimeDir runtime;
    {
        Recorder port("qtts.a");
        port.handler = [](unsigned) { return 0; };
        ASSERT_TRUE(port.isOpen());
        struct stat st;
        ASSERT_EQ(stat(runtime.path().c_str(), &st), 0);
        // Created by the transport itself, with access for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(fileExists(runtime.path() + "/qtts.a")) << "the name goes with its owner";
    // Write permission for group and others is what makes the directory unacceptable.
    chmod(runtime.path().c_str(), 0777);
    Recorder open("qtts.b");
    EXPECT_FALSE(open.isOpen());
    ConnParam in, out;
    // The client checks the directory as well, so the error is the bad name and not a missing
    // port.
    EXPECT_EQ(TTSConnClient("qtts.b").transact(0, in, &out, 0), QTTS_ERR_BAD_NAME);
}

// Two ports, each blocked until the other one's transaction has arrived: only possible when
// they are served at the same time.
TEST(Transport, PortsAreServedInParallelAndCloseWaitsForRunningTransactions) {
    QttsRuntimeDir runtime;
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<bool> finished{false};
    auto meet = [&](unsigned code) {
        std::unique_lock<std::mutex> lock(m);
        ++arrived;
        cv.notify_all();
        // If the ports were served one after the other, the first handler would wait here for the
        // full 5 seconds and return -1.
        bool met = cv.wait_for(lock, 5s, [&] { return arrived == 2; });
        std::this_thread::sleep_for(50ms);  // still running when the close below starts
        finished = true;
        return met ? static_cast<int>(code) : -1;
    };
    auto a = std::make_unique<Recorder>("qtts.pa");
    Recorder b("qtts.pb");
    // Both handlers are in place before the transactions start.
    a->handler = meet;
    b.handler = meet;
    auto ra = std::async(std::launch::async, [] {
        ConnParam in, out;
        return TTSConnClient("qtts.pa").transact(1, in, &out, 0);
    });
    auto rb = std::async(std::launch::async, [] {
        ConnParam in, out;
        return TTSConnClient("qtts.pb").transact(2, in, &out, 0);
    });
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard<std::mutex> l(m);
            return arrived == 2;
        },
        5s));
    a.reset();  // closes while a's transaction may still run
    // reset() must not return before a's handler has run to its end, and by then the flag is set.
    EXPECT_TRUE(finished.load());
    // Each handler returns its own code after meeting the other, and the answer still arrives
    // although a was closed.
    EXPECT_EQ(ra.get(), 1);
    EXPECT_EQ(rb.get(), 2);
}

TEST(Transport, AServerClosedFromItsOwnTransactionEndsCleanly) {
    QttsRuntimeDir runtime;
    auto port = std::make_unique<Recorder>("qtts.self");
    Recorder* raw = port.get();
    std::promise<void> closed;
    raw->handler = [&](unsigned) {
        // Destroys the server from within its own transaction, so the close cannot wait for that
        // transaction to finish.
        port.reset();
        closed.set_value();
        return 0;
    };
    ConnParam in, out;
    TTSConnClient client("qtts.self");
    EXPECT_EQ(client.transact(1, in, &out, 0), 0) << "the running transaction still answers";
    EXPECT_EQ(closed.get_future().wait_for(5s), std::future_status::ready);
    // The name went with the server, so a new client finds no port.
    EXPECT_EQ(TTSConnClient("qtts.self").transact(1, in, &out, 0), QTTS_ERR_NO_PORT);
}

TEST(ConnParamTest, ShortReadsAreReportedAndZeroFilled) {
    uint32_t words[2] = {7, 9};
    // Just 6 of the 8 bytes: the first word is whole, the second has two bytes.
    ConnParam p(words, 6);
    // Starts with all bits set, so the missing upper bytes of b must really be cleared to give 9
    // on a little-endian host.
    uint32_t a = 0, b = 0xffffffff;
    EXPECT_EQ(p.read(&a, 4), 0);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(p.read(&b, 4), -1);
    EXPECT_EQ(b, 9u) << "the two bytes present, the rest zero";
    // The failed read still used up the two bytes that were there.
    EXPECT_EQ(p.remaining(), 0u);
    EXPECT_EQ(p.resize(QTTS_MAX_MESSAGE + 1), QTTS_ERR_TOO_BIG);
}

}  // namespace
