// The debug menu of the real service, typed on its standard input.
#include <gtest/gtest.h>

#include "speech_service_fixture.h"
#include "speech_test_client.h"

using namespace kavo_test;

namespace {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.started()) << service.output();
        service.joinAsClient();
    }
    // Types lines and waits for the menu to be drawn again after them.
    bool type(const std::string& lines, const std::string& expect) {
        size_t mark = service.process().mark();
        service.process().write(lines);
        return service.waitForOutput(expect, 5s, mark);
    }
    SpeechServiceUnderTest service;
};

TEST_F(MenuTest, WithoutASelectedSessionSessionCommandsAskForOne) {
    size_t mark = service.process().mark();
    service.process().write("d\ns\nm\n1\n");
    ASSERT_TRUE(service.waitForOutput("Session id[1] is not connected or invalid", 5s, mark));
    EXPECT_EQ(countOccurrences(service.output().substr(mark), "Please connect to active session!"), 3u);
    EXPECT_NE(service.output().find("[Session status](* means selected. Type number to select.)\n"
                                    "\t[0](-1)off [1](-1)off [2](-1)off \n"),
              std::string::npos);
}

TEST_F(MenuTest, SessionDisplaySettingsAndMixerCodesReachTheClient) {
    Process console({binPath("speech_console")}, ProcessOptions{{service.runtimeEnv()}, "", true});
    console.write("c\n");
    // Created, and its notification port served.
    ASSERT_TRUE(console.waitForOutput("TTS API create tts session", 5s));
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    ASSERT_TRUE(type("0\n", "[*0](" + std::to_string(console.pid()) + ")speech_console [1](0) [2](-1)off"));
    ASSERT_TRUE(type("1\nd\n",
                     "\trate = Norm pitch = Norm\n{IPC setting}\n\tINP port: qtts.cnn.inp.1\n"
                     "\tOUT port: qtts.cnn.out.1\n"));
    // Session setting: rate Fast (notified to both clients), pitch Low (not notified).
    ASSERT_TRUE(type("s\n2\n0\n", "[Setting option]"));
    ASSERT_TRUE(client.waitFor(5, 2, 5s));
    EXPECT_TRUE(console.waitForOutput("[TTS API] Get listen", 5s)) << "type 5 reaches the console too";
    ASSERT_TRUE(type("d\n", "\trate = Fast pitch = Low\n"));
    // The same rate again: nothing queued.
    ASSERT_TRUE(type("s\n2\n\n", "Please type pitch[Low]"));
    // Mixer debug codes on the client's notification port.
    ASSERT_TRUE(type("m\nd\n", "[Setting option]"));
    ASSERT_TRUE(client.waitFor(0x7F000001, 0x12345678, 5s));
    ASSERT_TRUE(type("m\nl\n3\n", "[Setting option]"));
    ASSERT_TRUE(client.waitFor(0x7F000002, 3, 5s));
    ASSERT_TRUE(type("m\nx\nm\nl\n\n", "[Setting option]"));
    auto notes = client.notifications();
    ASSERT_EQ(notes.size(), 3u) << "rate once, then the two mixer codes, nothing for the cancelled ones";
    EXPECT_EQ(notes[1].code, 0x7F000001u);
    EXPECT_EQ(notes[2].code, 0x7F000002u);
}

TEST_F(MenuTest, GlobalSettingsApplyWithTheirNotificationsAndRefuseOutOfRange) {
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    // Five empty answers change nothing.
    ASSERT_TRUE(type("g\n\n\n\n\n\n",
                     "\tEnable    = True\n\tVerbosity = Low\n\tSpeed     = Norm\n\tPitch     = Norm\n"
                     "\tVolume     = 32768\n"));
    // Verbosity High, rate Slow, pitch High, volume 40000 refused.
    ASSERT_TRUE(type("g\n\n1\n0\n2\n40000\n",
                     "\tVerbosity = High\n\tSpeed     = Slow\n\tPitch     = High\n"
                     "\tVolume     = 32768\n"));
    ASSERT_TRUE(type("g\n\n\n\n\n16384\n", "\tVolume     = 16384\n"));
    ASSERT_TRUE(client.waitFor(3, 1, 5s));
    ASSERT_TRUE(client.waitFor(5, 0, 5s));
    // Disable, then enable: capabilities changed twice.
    ASSERT_TRUE(type("g\n0\n\n\n\n\n", "\tEnable    = False\n"));
    ASSERT_TRUE(type("g\n1\n\n\n\n\n", "\tEnable    = True\n"));
    // The value is the setting when the message is delivered: the last one is sure to say 1.
    ASSERT_TRUE(client.waitCount(4, 5s));
    auto notes = client.notifications();
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0], (Notification{3, 3, 1}));
    EXPECT_EQ(notes[1], (Notification{5, 5, 0}));
    EXPECT_EQ(notes[2].type, 4);
    EXPECT_EQ(notes[3], (Notification{4, 4, 1}));
    // A connection opened now takes the new pitch; the log level prompt shows and takes levels.
    ASSERT_TRUE(type("l\n9\nl\n\n", "Please set debug level(0-5)[2]:"));
    ASSERT_TRUE(type("l\n0\nl\n\n", "Please set debug level(0-5)[0]:"));
}

}  // namespace
