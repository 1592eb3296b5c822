// The speech service over its real ports: connections, commands, notifications and the
// audio that reaches the test device.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "qtts_protocol.h"
#include "speech_service_fixture.h"
#include "speech_test_client.h"

using namespace kavo_test;

namespace {

constexpr int32_t kSaying = QTTS_NOTE_SAYING, kSaid = QTTS_NOTE_SAID, kStopped = QTTS_NOTE_STOPPED,
                  kVerbosity = QTTS_NOTE_VERBOSITY, kCapabilities = QTTS_NOTE_CAPABILITIES,
                  kProperties = QTTS_NOTE_PROPERTIES;
const std::string kLong =
    "This sentence is long enough to keep the speaker busy for a few seconds while the test "
    "changes things around it.";

// googletest builds a new fixture for each test, so each one has its own service and its slots
// start empty. That is why tests can name slot numbers outright. Log level 4 makes the service
// print the trace lines the tests wait for.
class ServiceTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. joinAsClient comes before any
    // SpeechTestClient opens, because it puts this service's runtime folder into the test
    // process's environment.
    void SetUp() override {
        ASSERT_TRUE(service.started()) << service.output();
        service.joinAsClient();
    }
    // Starts speech_console against this service and types "c", which makes it connect. The
    // connection comes some time after the return, so callers wait for a line of output before
    // relying on it.
    std::unique_ptr<Process> console() {
        auto c = std::make_unique<Process>(std::vector<std::string>{binPath("speech_console")},
                                           ProcessOptions{{service.runtimeEnv()}, "", true});
        c->write("c\n");
        return c;
    }
    SpeechServiceUnderTest service{4};
};

TEST_F(ServiceTest, ThreeSlotsThenTheFourthGetsAnEmptyReply) {
    SpeechTestClient clients[4];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(clients[i].open(), 0);
        // The slot number shows in the port names: the second client, i = 1, gets qtts.cnn.inp.1
        // and qtts.cnn.out.1.
        EXPECT_EQ(clients[i].field("in"), "qtts.cnn.inp." + std::to_string(i));
        EXPECT_EQ(clients[i].field("out"), "qtts.cnn.out." + std::to_string(i));
        EXPECT_EQ(clients[i].field("en"), "1");
        EXPECT_EQ(clients[i].field("vb"), "0");
        EXPECT_NE(clients[i].id(), 0u);
    }
    // With every slot taken the call itself still returns 0. Only the empty reply tells of the
    // refusal, so isOpen() has to be checked as well as the return code.
    EXPECT_EQ(clients[3].open(), 0);
    EXPECT_FALSE(clients[3].isOpen()) << clients[3].reply();
    // A slot freed is taken again.
    EXPECT_EQ(clients[1].close(), 0);
    ASSERT_EQ(clients[3].open(), 0);
    EXPECT_EQ(clients[3].field("in"), "qtts.cnn.inp.1");
}

// Its earlier life killed, a process of the same name gets the old slot back: replaced at its
// open, or freed before that when the service noticed the death first.
TEST_F(ServiceTest, AReconnectingProcessWhoseEarlierLifeDiedGetsItsSlotBack) {
    // Holds slot 0, so that the console lands in slot 1, the number the expected lines below
    // contain.
    SpeechTestClient first;
    ASSERT_EQ(first.open(), 0);
    auto a = console();
    ASSERT_TRUE(service.waitForOutput("Open connection in:qtts.cnn.inp.1", 5s));
    a->signal(SIGKILL);
    ASSERT_TRUE(a->waitExit(5s));
    // Marks the end of the output so far. Without this offset the second wait would match the line
    // of the first connection and return at once.
    size_t at = service.output().size();
    auto b = console();
    ASSERT_TRUE(service.waitForOutput("Open connection in:qtts.cnn.inp.1", 5s, at)) << service.output();
    const std::string out = service.output().substr(at);
    const std::string replaced = "Replace the slot[1][speech_console] from pid(" + std::to_string(a->pid()) +
                                 ") to pid(" + std::to_string(b->pid()) + ")";
    const std::string gone = "Client pid " + std::to_string(a->pid()) + " of slot 1 is gone";
    // The replacement can only be logged after the second console starts, so the tail is enough
    // for it. The death may be noticed before the mark was taken, so that line is looked for in
    // the whole output.
    EXPECT_TRUE(out.find(replaced) != std::string::npos || service.output().find(gone) != std::string::npos)
        << service.output();
    EXPECT_NE(service.output().find("Close connection"), std::string::npos);
}

// Safety: a client naming another process's pid cannot evict that process's connection.
TEST_F(ServiceTest, AClaimedPidOfAnotherProcessIsReplacedByTheSendersOwn) {
    auto a = console();
    ASSERT_TRUE(service.waitForOutput("Open connection in:qtts.cnn.inp.0", 5s));
    SpeechTestClient impostor;
    ASSERT_EQ(impostor.open("pid:" + std::to_string(a->pid()) + ";"), 0);
    // The console keeps slot 0 and the newcomer gets the next one. Had the claimed pid been
    // believed, the two would have been taken for one process.
    EXPECT_EQ(impostor.field("in"), "qtts.cnn.inp.1");
    EXPECT_TRUE(service.waitForOutput(
        "Open request claims pid " + std::to_string(a->pid()) + ", sender is pid " + std::to_string(getpid()), 5s));
    EXPECT_EQ(countOccurrences(service.output(), "Replace the slot"), 0u);
}

TEST_F(ServiceTest, SentencesAreAnsweredInOrderWithOneSayingAndOneSaidEach) {
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    ASSERT_EQ(client.speak(1, "Hello."), 0);
    ASSERT_EQ(client.silence(2, 120), 0);
    ASSERT_EQ(client.speak(3, "Call #1 or ##now."), 0);
    // The last answer owed is Said 3, so once it is here the whole list can be compared. The 120
    // ms silence is answered with a Saying and a Said just as the sentences are.
    ASSERT_TRUE(client.waitFor(kSaid, 3, 20s));
    std::vector<Notification> expected{{0, kSaying, 1}, {1, kSaid, 1},   {0, kSaying, 2},
                                       {1, kSaid, 2},   {0, kSaying, 3}, {1, kSaid, 3}};
    EXPECT_EQ(client.notifications(), expected);
    auto wav = kavo_alsa_test::readWav(service.wavPath());
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.rate, 48000u);
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_GT(peakAmplitude(wav, 0, wav.frames()), 1000) << "speech reached the device";
}

TEST_F(ServiceTest, SpeechConsoleSpeaksAndSendsAFileThroughTheRealService) {
    std::string text;
    // Makes 300 bytes: the letters a to g in turn, with a full stop at every 40th place (i = 39,
    // 79 and so on up to 279).
    for (int i = 0; i < 300; ++i) text += i % 40 == 39 ? '.' : static_cast<char>('a' + i % 7);
    ASSERT_TRUE(writeFile(service.dir().file("story.txt"), text));
    auto c = console();
    ASSERT_TRUE(c->waitForOutput("TTS API create tts session", 5s));
    c->write("s\nx\nHello from the console.\ns\ns\n200\n");
    EXPECT_TRUE(c->waitForOutput("[REPLY] Saying id = 0 / ", 20s));
    EXPECT_TRUE(c->waitForOutput("[REPLY] Said id = 0 / ", 20s));
    EXPECT_TRUE(c->waitForOutput("[REPLY] Said id = 1 / 2", 20s)) << c->output();
    // Sends the file in pieces of 128 bytes: 300 = 128 + 128 + 44. The sentence and the pause
    // above had ids 0 and 1, so the pieces are 2, 3 and 4, and the last is logged as 45 chars with
    // its terminating zero.
    c->write("f\n" + service.dir().file("story.txt") + "\nn\n128\n");
    ASSERT_TRUE(c->waitForOutput("Read done", 60s)) << c->output();
    EXPECT_TRUE(c->waitForOutput("[REPLY] Said id = 4 / 5", 5s));
    EXPECT_TRUE(service.waitForOutput("Saying[", 5s));
    EXPECT_NE(service.output().find("mid = 4:45 chars"), std::string::npos) << "44 bytes and the end";
    c->write("q\n");
    ASSERT_TRUE(c->waitExit(10s));
    EXPECT_TRUE(service.waitForOutput("Stopping the service", 5s));
}

TEST_F(ServiceTest, FlushReportsPendingSentencesSaidThenStopped) {
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    client.speak(1, kLong);
    client.speak(2, kLong);
    client.speak(3, kLong);
    // Waiting for the first Saying puts the flush in the middle of speech, with one sentence
    // playing and two still pending.
    ASSERT_TRUE(client.waitFor(kSaying, 1, 20s));
    client.flush(9);
    ASSERT_TRUE(client.waitFor(kStopped, 9, 10s));
    auto notes = client.notifications();
    // Starts at the end of the list, so the index is valid even if no Stopped is found; the count
    // at the end of the test checks that there is exactly one.
    size_t stoppedAt = notes.size();
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].type == kStopped) stoppedAt = i;
    for (int32_t mid : {1, 2, 3}) {
        bool saidBefore = false;
        for (size_t i = 0; i < stoppedAt; ++i) saidBefore |= notes[i].type == kSaid && notes[i].value == mid;
        EXPECT_TRUE(saidBefore) << "said " << mid << " before stopped";
    }
    EXPECT_EQ(client.count(kStopped, 9), 1u);
}

TEST_F(ServiceTest, ClosingTheLastClientStopsSpeechAndTheNextOpenStartsItWithTheSameThreads) {
    {
        SpeechTestClient client;
        ASSERT_EQ(client.open(), 0);
        client.speak(1, kLong);
        ASSERT_TRUE(client.waitFor(kSaying, 1, 20s));
        ASSERT_EQ(client.close(), 0);
    }
    ASSERT_TRUE(service.waitForOutput("Stopping the service", 5s));
    SpeechTestClient again;
    ASSERT_EQ(again.open(), 0);
    again.speak(5, "Back again.");
    EXPECT_TRUE(again.waitFor(kSaid, 5, 20s));
    // The thread logs this line when it begins to run. One occurrence after a stop and a new start
    // means that the same thread went on.
    EXPECT_EQ(countOccurrences(service.output(), "AudioThread::Run()"), 1u);
}

TEST_F(ServiceTest, SetSpeedNotifiesEveryClientOnceAndARepeatNobody) {
    SpeechTestClient a, b, c;
    ASSERT_EQ(a.open(), 0);
    ASSERT_EQ(b.open(), 0);
    ASSERT_EQ(c.open(), 0);
    // Slots 0 and 2 stay in use with slot 1 empty between them, so a service that stopped at the
    // first empty slot would never notify c.
    ASSERT_EQ(b.close(), 0);  // a gap in the slots
    int32_t reply[2] = {0, 0};
    ASSERT_EQ(a.command(QTTS_CMD_SET_SPEED, 2, reply), 0);
    EXPECT_EQ(reply[1], 2);
    a.command(QTTS_CMD_SET_SPEED, 2);
    // A later change, seen by both, orders every notification of the repeat before it.
    a.command(QTTS_CMD_SET_VERBOSITY, 1);
    ASSERT_TRUE(a.waitFor(kVerbosity, 1, 5s));
    ASSERT_TRUE(c.waitFor(kVerbosity, 1, 5s));
    for (SpeechTestClient* client : {&a, &c}) {
        // The exact list is the check: a notification caused by the repeated speed would stand as
        // a third entry before the verbosity.
        std::vector<Notification> expected{{5, kProperties, 2}, {3, kVerbosity, 1}};
        EXPECT_EQ(client->notifications(), expected);
    }
    int32_t get[2];
    a.command(QTTS_CMD_GET_SPEED, 0, get);
    EXPECT_EQ(get[1], 2);
}

TEST_F(ServiceTest, DisablingWhileSpeakingReportsQueuedSentencesAndIgnoresNewOnes) {
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    client.speak(1, kLong);
    client.speak(2, kLong);
    ASSERT_TRUE(client.waitFor(kSaying, 1, 20s));
    int32_t reply[2];
    ASSERT_EQ(client.command(QTTS_CMD_SET_ENABLE, 0, reply), 0);
    EXPECT_EQ(reply[1], 0);
    // Both sentences must be reported as said although neither was played to its end, so that a
    // client waiting on them is not left hanging.
    EXPECT_TRUE(client.waitFor(kSaid, 1, 5s));
    EXPECT_TRUE(client.waitFor(kSaid, 2, 5s));
    EXPECT_TRUE(client.waitFor(kCapabilities, 0, 5s));
    client.speak(3, "Not while disabled.");
    client.command(QTTS_CMD_GET_ENABLE, 0, reply);
    EXPECT_EQ(reply[1], 0);
    client.command(QTTS_CMD_SET_ENABLE, 1);
    ASSERT_TRUE(client.waitFor(kCapabilities, 1, 5s));
    client.speak(4, "Enabled again.");
    ASSERT_TRUE(client.waitFor(kSaid, 4, 20s));
    // Sentence 4 was sent after sentence 3 and has been answered in full, so an answer to 3 would
    // have arrived by now.
    EXPECT_EQ(client.count(kSaying, 3) + client.count(kSaid, 3), 0u);
}

TEST_F(ServiceTest, VolumeAtHalfHalvesThePlayedAmplitude) {
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    const std::string text = "Volume check.";
    client.speak(1, text);
    ASSERT_TRUE(client.waitFor(kSaid, 1, 20s));
    ASSERT_TRUE(waitFor([&] { return service.deviceIdle(); }, 10s));
    // The recording is one growing file, and this frame count divides the first sentence from the
    // second. It is read only once the device is idle, or the loud tail of the first would be
    // counted with the second.
    const size_t boundary = kavo_alsa_test::readWav(service.wavPath()).frames();
    int32_t reply[2];
    // 0x4000 is 16384, half of the 0x8000 (32768) that a new service reports as its volume.
    ASSERT_EQ(client.command(QTTS_CMD_SET_VOLUME, 0x4000, reply), 0);
    EXPECT_EQ(reply[1], 0x4000);
    client.speak(2, text);
    ASSERT_TRUE(client.waitFor(kSaid, 2, 20s));
    ASSERT_TRUE(waitFor([&] { return service.deviceIdle(); }, 10s));
    // Out of range: refused, the volume stays.
    client.command(QTTS_CMD_SET_VOLUME, 0x9000, reply);
    EXPECT_EQ(reply[1], 0x4000);

    auto wav = kavo_alsa_test::readWav(service.wavPath());
    int full = peakAmplitude(wav, 0, boundary);
    int half = peakAmplitude(wav, boundary, wav.frames());
    // Guards the division below, and makes sure there is real speech to compare. With a full peak
    // of 10000, the half peak may lie between 4700 and 5300.
    ASSERT_GT(full, 1000);
    EXPECT_NEAR(static_cast<double>(half) / full, 0.5, 0.03) << full << " " << half;
}

// Packs two 32-bit words in the machine's own byte order. The length is passed explicitly because
// the bytes contain zeros, at which a plain C string would end.
std::string words(uint32_t a, uint32_t b) {
    uint32_t w[2] = {a, b};
    return std::string(reinterpret_cast<const char*>(w), sizeof w);
}

// Safety: malformed requests are refused or ignored without reading past their end.
struct BadRequest {
    const char* name;
    unsigned code;
    std::string bytes;
    unsigned replySize;  // bytes the reply must have
};

// googletest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const BadRequest& request, std::ostream* os) { *os << request.name; }

class MalformedRequestTest : public ServiceTest, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(MalformedRequestTest, IsAnsweredWithoutEffect) {
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    ConnParam reply;
    // Starts at 64 bytes, so a size of 0 afterwards must have been set by the call.
    reply.resize(64);
    EXPECT_EQ(client.raw(GetParam().code, GetParam().bytes, &reply), 0);
    EXPECT_EQ(reply.size(), GetParam().replySize);
    // A good sentence after the bad request works as a fence: when it is said, the bad one has
    // been dealt with, and the list may hold nothing but this sentence's two notifications.
    client.speak(50, "Still serving.");
    ASSERT_TRUE(client.waitFor(kSaid, 50, 20s));
    std::vector<Notification> expected{{0, kSaying, 50}, {1, kSaid, 50}};
    EXPECT_EQ(client.notifications(), expected) << "nothing came of the bad request";
    EXPECT_TRUE(service.process().running());
}

// Each case breaks one rule. ShortSentence has 4 bytes where two words take 8, ShortCommand has 6,
// and TextWithoutItsEnd lacks the closing zero. UnknownType carries a properly ended text, so only
// its type is wrong. The names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Requests, MalformedRequestTest,
                         ::testing::Values(BadRequest{"ShortSentence", 0, std::string(4, '\1'), 0},
                                           BadRequest{"TextWithoutItsEnd", 0, words(1, 0) + "no end", 0},
                                           BadRequest{"SilenceWithoutLength", 0, words(2, 1), 0},
                                           BadRequest{"UnknownType", 0, words(3, 7) + std::string("x\0", 2), 0},
                                           BadRequest{"ShortCommand", 1, std::string(6, '\0'), 0},
                                           BadRequest{"UnknownCode", 5, words(1, 2), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, UnknownCommandIsEchoedAndGetCommandsAnswer) {
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    int32_t reply[2] = {0, 0};
    // A command the service does not know comes back unchanged, number and value alike, with a
    // return code of 0.
    ASSERT_EQ(client.command(12, 77, reply), 0);
    EXPECT_EQ(reply[0], 12);
    EXPECT_EQ(reply[1], 77);
    client.command(QTTS_CMD_SET_LANG, 3, reply);
    client.command(QTTS_CMD_GET_LANG, 0, reply);
    EXPECT_EQ(reply[1], 3);
    client.command(QTTS_CMD_GET_VOLUME, 0, reply);
    EXPECT_EQ(reply[1], 0x8000);
    client.command(QTTS_CMD_GET_VERBOSITY, 0, reply);
    EXPECT_EQ(reply[1], 0);
}

}  // namespace
