// diag_listener with the platform's message service: its three error codes come back
// as error reports (9999) to the listener entry the platform library looks up in the
// program, across processes; other notifications print only their code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "host_tools.h"
#include "kavo_test_support.h"

using namespace kavo_test;

namespace {

const char kMainEnd[] = "--------log test main end ----------\n";
const char kCallback[] = "[process_error_report_callback]";

std::string report(pid_t pid, long code) {
    return "[process_error_report_callback]msg == 9999][process_error_report_callback]>>>>>>>>[PID=" +
           std::to_string(pid) + ",ERRCode=" + std::to_string(code) + "]";
}

// The reports a listener printed. Its main thread prints its last line while the callback
// thread may be between the two prints of a report, so that line is taken out first.
std::string reportsIn(Process& listener) {
    std::string out = listener.output();
    const size_t end = out.find(kMainEnd);
    if (end != std::string::npos) out.erase(end, sizeof kMainEnd - 1);
    return out;
}

class DiagListener : public ::testing::Test {
protected:
    void TearDown() override {
        if (!mService) return;
        // The service stops cleanly on SIGTERM (and the sanitizer builds check it on the way out).
        mService->signal(SIGTERM);
        EXPECT_TRUE(mService->waitExit(10s));
        EXPECT_EQ(mService->exitCode(), 0) << mService->errorOutput();
        EXPECT_FALSE(fileExists(mSocket));
    }

    void startService() {
        mService = std::make_unique<Process>(std::vector<std::string>{binPath("kavotv_msgd"), "-s", mSocket});
        ASSERT_TRUE(mService->waitForOutput("listening on", 10s)) << mService->errorOutput();
    }

    std::unique_ptr<Process> startListener(bool withEntry) {
        std::vector<std::string> env{"KAVO_TOS_MSG_SOCKET=" + mSocket, "KAVO_TOSLOG_FILE=" + mLog};
        if (withEntry) env.push_back("KAVO_TOS_HOST_ENTRY=resist_error_process_thread");
        ProcessOptions options;
        options.env = env;
        auto p = std::make_unique<Process>(std::vector<std::string>{binPath("diag_listener")}, options);
        EXPECT_TRUE(p->started());
        return p;
    }

    RunResult msgctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{binPath("kavotv_msgctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.env = {"KAVO_TOS_MSG_SOCKET=" + mSocket};
        return run(argv, "", 10s, options);
    }

    TempDir mDir{"diag_listener"};
    std::string mSocket = mDir.file("msg.sock");
    std::string mLog = mDir.file("tos.log");
    std::unique_ptr<Process> mService;
};

TEST_F(DiagListener, OwnCodesComeBackToTheLookedUpListenerAndAreLogged) {
    startService();
    auto listener = startListener(true);
    ASSERT_TRUE(listener->waitForOutput(kMainEnd, 15s)) << listener->output() << listener->errorOutput();
    const pid_t pid = listener->pid();
    ASSERT_TRUE(waitFor([&] { return reportsIn(*listener).find(report(pid, 2000000003)) != std::string::npos; }, 10s))
        << listener->output();

    const std::string out = reportsIn(*listener);
    // The platform ran the entry once, before main.
    EXPECT_EQ(out.find("--------resist_error_process_thread start----------\n"), 0u) << out;
    EXPECT_LT(out.find("--------resist_error_process_thread end----------\n"),
              out.find("--------log test main start ----------\n"));
    size_t first = out.find(report(pid, 2000000001)), second = out.find(report(pid, 2000000002)),
           third = out.find(report(pid, 2000000003));
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(countOccurrences(out, "msg == 9999]"), 3u);

    const std::string log = readFile(mLog);
    EXPECT_EQ(countOccurrences(log, " " + std::to_string(pid) + " ERROR "), 3u) << log;
    for (const char* code : {"<ERR:77359401>\"", "<ERR:77359402>\"", "<ERR:77359403>\""})
        EXPECT_NE(log.find(std::string("diag_listener.cpp: ") + code), std::string::npos) << log;

    RunResult list = msgctl({"errcodes"});
    EXPECT_NE(list.out.find("pid=" + std::to_string(pid) + " code=2000000003 count=3"), std::string::npos)
        << list.out << list.err;
}

TEST_F(DiagListener, ListenerHearsOtherProcessesAndOtherNotifications) {
    startService();
    auto listener = startListener(true);
    ASSERT_TRUE(listener->waitForOutput("resist_error_process_thread end", 10s)) << listener->errorOutput();
    auto other = startListener(false);
    ASSERT_TRUE(other->waitForOutput(kMainEnd, 15s)) << other->errorOutput();
    ASSERT_TRUE(listener->waitForOutput(kMainEnd, 15s));
    ASSERT_TRUE(
        waitFor([&] { return reportsIn(*listener).find(report(other->pid(), 2000000003)) != std::string::npos; }, 10s))
        << listener->output();
    EXPECT_NE(reportsIn(*listener).find(report(other->pid(), 2000000001)), std::string::npos);
    EXPECT_NE(reportsIn(*listener).find(report(other->pid(), 2000000002)), std::string::npos);
    // Without the entry the second program does not listen.
    EXPECT_EQ(other->output().find(kCallback), std::string::npos) << other->output();

    ASSERT_EQ(listener->waitForCount("msg == 9999]", 6, 10s), 6u) << listener->output();
    size_t mark = listener->mark();
    RunResult r = msgctl({"notify", "42", "7", "8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("delivered to 1 listener(s)"), std::string::npos) << r.out;
    ASSERT_TRUE(listener->waitForOutput("msg == 42]", 10s, mark));
    EXPECT_EQ(listener->output().substr(mark), "[process_error_report_callback]msg == 42]");
}

TEST_F(DiagListener, RunsOnWithoutMessageService) {
    auto listener = startListener(true);
    ASSERT_TRUE(listener->waitForOutput(kMainEnd, 15s)) << listener->errorOutput();
    EXPECT_NE(listener->output().find("--------resist_error_process_thread end----------"), std::string::npos);
    // Standard error has its own pipe: wait for all of it.
    EXPECT_EQ(listener->waitForErrorCount("tos_log_set_errcode(", 3, 10s), 3u) << listener->errorOutput();
    EXPECT_NE(listener->errorOutput().find("sbinder_start: message service not reachable"), std::string::npos)
        << listener->errorOutput();
    EXPECT_TRUE(listener->running());
    EXPECT_EQ(countOccurrences(readFile(mLog), " ERROR "), 3u);  // logging does not need the service
}

TEST_F(DiagListener, ServiceDropsMalformedClientAndServesOn) {
    startService();
    // A frame header announcing a payload far beyond the limit.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", mSocket.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const uint32_t header[5] = {3, 42, 0, 0, 0x7fffffff};
    ASSERT_EQ(write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
    timeval bound{10, 0};  // a service that keeps the connection fails the test, not hangs it
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound), 0);
    char c = 0;
    EXPECT_EQ(read(fd, &c, 1), 0);  // the service hung up on it
    close(fd);
    EXPECT_TRUE(mService->waitForOutput("malformed frame", 10s));

    RunResult r = msgctl({"errcode", "1234", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(msgctl({"errcodes"}).out.find("pid=1234 code=5 count=1"), std::string::npos);
}

TEST(DiagListenerProgram, ExportsTheListenerEntry) {
    RunResult nm = run({hostTool("nm"), "-D", "--defined-only", binPath("diag_listener")});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    EXPECT_NE(nm.out.find(" T resist_error_process_thread\n"), std::string::npos) << nm.out;
}

}  // namespace
