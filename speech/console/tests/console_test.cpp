// speech_console driven through its standard input against the stand-in service.
#include <gtest/gtest.h>
#include <signal.h>

#include "qtts_test_env.h"

using namespace kavo_test;

namespace {

class ConsoleTest : public WithFakeService {
protected:
    // The binary path goes in front of the arguments, so console({"stress"}) has argc 2 and enters
    // the stress loop, while console() gets the menu. Running in work.path() makes the loop's
    // relative "qtts.txt" refer to a file the test writes there.
    std::unique_ptr<Process> console(std::vector<std::string> args = {}) {
        args.insert(args.begin(), binPath("speech_console"));
        return std::make_unique<Process>(args, ProcessOptions{{runtime.env()}, work.path(), true});
    }
    TempDir work{"console"};
};

TEST_F(ConsoleTest, MenuSessionSpeaksSendsCommandsAndPrintsEveryNotification) {
    auto c = console();
    ASSERT_TRUE(c->waitForOutput("[q]uit the test", 5s));
    c->write("c\n");
    ASSERT_TRUE(c->waitForOutput("TTS API create tts session", 5s));
    ASSERT_TRUE(service->waitForOutput("open slot 0", 5s));
    c->write("s\nx\nGood evening.\n");
    // The 13 visible characters and the line end make the 14 bytes.
    EXPECT_TRUE(service->waitForOutput("sentence slot 0 mid 0 type 0 bytes 14 text [Good evening.\n]", 5s))
        << "the typed line keeps its line end";
    EXPECT_TRUE(c->waitForOutput("[REPLY] Saying id = 0 / 1", 5s));
    EXPECT_TRUE(c->waitForOutput("[REPLY] Said id = 0 / 1", 5s));
    c->write("s\ns\n300\n");
    EXPECT_TRUE(service->waitForOutput("sentence slot 0 mid 1 type 1 ms 300", 5s));
    // The empty line cancels the number but not the request: a 0 ms item is still sent and uses up
    // mid 2.
    c->write("s\ns\n\n");
    EXPECT_TRUE(service->waitForOutput("sentence slot 0 mid 2 type 1 ms 0", 5s)) << "cancelled: 0 ms";
    c->write("s\nf\n");
    EXPECT_TRUE(service->waitForOutput("sentence slot 0 mid 3 type 2", 5s));
    EXPECT_TRUE(c->waitForOutput("[REPLY] Sopped id = 3", 5s));

    // The expected text is one unbroken run of four commands, so it also proves what is not sent:
    // neither the 5 given to "e" nor the empty line and 7 after the first "r" may produce a
    // command in between.
    c->write("e\n0\ne\n5\ne\n1\nv\n1\nr\n\n7\nr\n2\n");
    EXPECT_TRUE(
        service->waitForOutput("command slot 0 2 0\ncommand slot 0 2 1\n"
                               "command slot 0 3 1\ncommand slot 0 0 2\n",
                               5s))
        << service->output();

    // Each line makes the service send slot 0 a notification type and value. Types 3 and 4 have
    // their own replies; 5 and 9 fall to the unknown reply.
    for (const char* n : {"3 1", "4 1", "5 2", "9 9"}) service->write(std::string("notify 0 ") + n + "\n");
    EXPECT_TRUE(c->waitForOutput("[REPLY] Verosity changed", 5s));
    EXPECT_TRUE(c->waitForOutput("[REPLY] Capability changed", 5s));
    EXPECT_TRUE(c->waitForOutput("Get listen", 5s));
    // This is the end of the last notification, so waiting for it makes the count of unknown
    // replies below complete.
    ASSERT_TRUE(c->waitForOutput(" 9 : 9 leave", 5s));
    EXPECT_EQ(countOccurrences(c->output(), "[REPLY] Unkown reply"), 2u) << "types 5 and 9";

    c->write("7\n");
    EXPECT_TRUE(c->waitForOutput("Client id[7] is invalid", 5s));
    // Slot 1 becomes current without a session. The star in the status line marks the current
    // slot, and "f" there is answered with the request to connect first.
    c->write("1\nf\n");
    EXPECT_TRUE(c->waitForOutput("[0] on [*1] off", 5s));
    EXPECT_TRUE(c->waitForOutput("Please connect to TTS server first", 5s));
    c->write("0\nq\n");
    ASSERT_TRUE(c->waitExit(5s));
    EXPECT_EQ(c->exitCode(), 0);
    EXPECT_TRUE(service->waitForOutput("close slot 0", 5s));
}

// Four rounds equal TTS_TESTER_SLOTS. If destroy failed to give back its place, the fifth create
// would find the console full; it must succeed, and in slot 0 again.
TEST_F(ConsoleTest, CreateAndDestroyFourTimesLeavesCreateUsable) {
    auto c = console();
    for (int i = 0; i < 4; ++i) c->write("c\nd\n");
    c->write("c\n");
    ASSERT_EQ(c->waitForCount("TTS API create tts session", 5, 5s), 5u) << c->output();
    EXPECT_TRUE(c->waitForOutput("[*0] on", 5s));
    EXPECT_EQ(service->waitForCount("close slot", 4, 5s), 4u) << service->output();
}

TEST_F(ConsoleTest, FileModeSendsChunksOfTheMaximumSizeAndWaitsForTheLastSaid) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(writeFile(work.file("story.txt"), text));
    auto c = console();
    c->write("c\nf\n" + work.file("story.txt") + "\nn\n128\n");
    // The number after the path is the length of the path string, not the size of the file.
    EXPECT_TRUE(c->waitForOutput(
        "Open file [" + work.file("story.txt") + "] " + std::to_string(work.file("story.txt").size()), 5s));
    ASSERT_TRUE(c->waitForOutput("Read done", 5s)) << c->output();
    // 300 characters at no more than 128 each give 128, 128 and 44, so mid 2 is the last chunk and
    // the output is complete enough to examine once it shows up.
    ASSERT_TRUE(service->waitForOutput("mid 2 type 0", 5s));
    std::string out = service->output();
    EXPECT_NE(out.find("mid 0 type 0 bytes 128 text [" + text.substr(0, 128) + "]"), std::string::npos);
    EXPECT_NE(out.find("mid 1 type 0 bytes 128 text [" + text.substr(128, 128) + "]"), std::string::npos);
    EXPECT_NE(out.find("mid 2 type 0 bytes 44 text [" + text.substr(256) + "]"), std::string::npos);
    EXPECT_EQ(countOccurrences(out, "type 0 bytes"), 3u);

    c->write("f\n/no/such/file\nn\n\n");
    EXPECT_TRUE(c->waitForOutput("Read file fail", 5s));
}

TEST_F(ConsoleTest, StressLoopWithoutTextCyclesCreateEnableDisableDestroy) {
    auto c = console({"stress"});
    ASSERT_GE(service->waitForCount("close slot", 2, 10s), 2u) << service->output();
    // The stress loop never returns, so the process has to be killed.
    c->signal(SIGKILL);
    std::string out = service->output();
    EXPECT_NE(out.find("open slot 0"), std::string::npos);
    // The run of lines must be unbroken: enable, disable, close, then the next open in the same
    // slot. With no qtts.txt in the directory nothing is spoken between them, and both mids in the
    // Destroy line stay 0.
    EXPECT_NE(out.find("command slot 0 2 1\ncommand slot 0 2 0\nclose slot 0\nopen slot 0"), std::string::npos) << out;
    EXPECT_EQ(countOccurrences(out, "sentence"), 0u);
    EXPECT_TRUE(c->waitForOutput("[QTTS client] Destroy 0 / 0", 5s));
}

// The text is cut right after each stop, so the second piece keeps its leading space: 15 bytes.
// The tail has no stop and must not be sent; that is checked once mid 1 has been said.
TEST_F(ConsoleTest, StressLoopSpeaksQttsTxtCutAtFullStops) {
    ASSERT_TRUE(writeFile(work.file("qtts.txt"), "One. Two and three.Tail without stop"));
    auto c = console({"stress"});
    EXPECT_TRUE(service->waitForOutput("mid 0 type 0 bytes 4 text [One.]", 5s));
    EXPECT_TRUE(service->waitForOutput("mid 1 type 0 bytes 15 text [ Two and three.]", 5s));
    EXPECT_TRUE(c->waitForOutput("[REPLY] Said id = 1", 5s));
    EXPECT_EQ(countOccurrences(service->output(), "Tail"), 0u);
}

// A plain TEST, since the fixture would bring up the service. The argument "x" shows that only the
// number of arguments selects the stress loop, and the 0 that a failed create is not counted.
TEST(ConsoleNoService, StressLoopReportsTheFailedCreate) {
    QttsRuntimeDir runtime;
    Process c({binPath("speech_console"), "x"}, ProcessOptions{{runtime.env()}, "", true});
    EXPECT_TRUE(c.waitForOutput("TTS API create tts session fail 0", 5s)) << c.output();
}

}  // namespace
