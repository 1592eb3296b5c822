// The speech service on its users' bad days, through real client processes written against
// qtts_client.h (speech_c_client): a client closing from its own callback, a slow or stopped
// client, killed clients, two processes of one name, a second service, a busy device, a
// departed client's silence, the get commands and a full speech queue.
#include <gtest/gtest.h>
#include <signal.h>

#include "TTSConnClient.h"
#include "qtts_protocol.h"
#include "qtts_status.h"
#include "speech_service_fixture.h"

using namespace kavo_test;

namespace {

const std::string kLong =
    "This sentence is long enough to keep the speaker busy for a few seconds while the test "
    "changes things around it.";

class MisfortuneTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.started()) << service.output(); }
    // A client process with an open connection. Clients of one test have names of their own
    // unless the test is about one name.
    std::unique_ptr<Process> openClient(const std::string& name = "") {
        auto c = service.client(name);
        c->write("open\n");
        EXPECT_TRUE(c->waitForOutput("open ok", 10s)) << c->output() << service.output();
        return c;
    }
    // Speaks and waits for the sentence's said.
    static bool speaks(Process& c, int mid, const std::string& text = "Still here.") {
        c.write("say " + std::to_string(mid) + " " + text + "\n");
        return c.waitForOutput(clientNote(QTTS_NOTE_SAID, mid), 30s);
    }
    SpeechServiceUnderTest service;
};

TEST_F(MisfortuneTest, AClientClosingFromItsCallbackLeavesEveryoneServed) {
    auto closer = openClient("closer");
    auto other = openClient("other");
    closer->write("close-on 1\nsay 1 Goodbye.\n");
    ASSERT_TRUE(closer->waitForOutput("closed in callback = 0", 30s)) << service.output();
    EXPECT_TRUE(speaks(*other, 2));
    other->write("cmd " + std::to_string(QTTS_CMD_GET_ENABLE) + " 0\n");
    EXPECT_TRUE(other->waitForOutput("= 1\n", 10s));
    auto third = openClient("third");
    EXPECT_TRUE(speaks(*third, 3));
}

// One client's callbacks take 5 s each; the other client hears its whole sentence while the
// slow one is still inside its first callback.
TEST_F(MisfortuneTest, ASlowCallbackDelaysOnlyItsOwnClient) {
    auto slow = openClient("slow");
    auto quick = openClient("quick");
    slow->write("slow 5000\nsay 1 One.\n");
    ASSERT_TRUE(slow->waitForOutput(clientNote(QTTS_NOTE_SAYING, 1), 30s));
    quick->write("say 2 Two.\n");
    ASSERT_TRUE(quick->waitForOutput(clientNote(QTTS_NOTE_SAID, 2), 30s));
    EXPECT_EQ(slow->output().find(clientNote(QTTS_NOTE_SAID, 1)), std::string::npos)
        << "the quick client waited for the slow one's callback";
}

TEST_F(MisfortuneTest, AStoppedClientDoesNotHoldTheOthersNotifications) {
    auto stopped = openClient("stopped");
    auto other = openClient("other");
    stopped->write("say 1 " + kLong + "\n");
    ASSERT_TRUE(stopped->waitForOutput(clientNote(QTTS_NOTE_SAYING, 1), 30s));
    ASSERT_TRUE(stopped->stop());
    other->write("say 2 Two.\n");
    other->write("say 3 Three.\n");
    EXPECT_TRUE(other->waitForOutput(clientNote(QTTS_NOTE_SAID, 3), 60s)) << other->output();
    stopped->signal(SIGCONT);
    EXPECT_TRUE(stopped->waitForOutput(clientNote(QTTS_NOTE_SAID, 1), 30s));
}

TEST_F(MisfortuneTest, ThreeKilledClientsFreeTheirSlotsAndDropTheirSpeech) {
    std::vector<std::unique_ptr<Process>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(openClient("victim" + std::to_string(i)));
        clients.back()->write("say " + std::to_string(i + 1) + " " + kLong + "\n");
    }
    ASSERT_TRUE(clients[0]->waitForOutput(clientNote(QTTS_NOTE_SAYING, 1), 30s));
    for (auto& c : clients) {
        c->signal(SIGKILL);
        ASSERT_TRUE(c->waitExit(5s));
    }
    // Noticed without anybody asking: their process ended.
    EXPECT_EQ(service.process().waitForCount("is gone", 3, 10s), 3u) << service.output();
    auto newcomer = openClient("newcomer");
    EXPECT_TRUE(speaks(*newcomer, 7));
}

TEST_F(MisfortuneTest, TwoLiveProcessesOfOneNameKeepTheirOwnConnections) {
    auto first = openClient();
    auto second = openClient();  // same program, same process name
    EXPECT_EQ(countOccurrences(service.output(), "Replace the slot"), 0u) << service.output();
    first->write("say 1 One.\n");
    second->write("say 2 Two.\n");
    ASSERT_TRUE(first->waitForOutput(clientNote(QTTS_NOTE_SAID, 1), 30s));
    ASSERT_TRUE(second->waitForOutput(clientNote(QTTS_NOTE_SAID, 2), 30s));
    EXPECT_EQ(first->output().find("note 0 2"), std::string::npos) << first->output();
    EXPECT_EQ(second->output().find("note 0 1"), std::string::npos) << second->output();
    EXPECT_NE(first->output().find("say 1 = 0"), std::string::npos);

    // Its earlier life dead, a process of that name takes its slot back.
    first->signal(SIGKILL);
    ASSERT_TRUE(first->waitExit(5s));
    auto again = openClient();
    EXPECT_TRUE(speaks(*again, 3));
}

// Safety: the request port's name is no secret; another process cannot speak through it.
TEST_F(MisfortuneTest, ARequestPortServesOnlyTheProcessThatOpenedIt) {
    auto owner = openClient();
    service.joinAsClient();
    TTSConnClient intruder(QTTS_REQUEST_PORT_PREFIX ".0");
    uint32_t words[2] = {5, QTTS_SAY_SPEAK};
    ConnParam in(words, sizeof words);
    in.write("Not yours.", 11);
    EXPECT_EQ(intruder.transact(QTTS_CODE_SENTENCE, in, nullptr, 0), QTTS_RESULT_REFUSED);
    EXPECT_TRUE(speaks(*owner, 6));
    EXPECT_EQ(owner->output().find("note 0 5"), std::string::npos) << owner->output();
}

TEST_F(MisfortuneTest, ASecondServiceIsRefusedWhileTheFirstLivesAndTakesOverFromADeadOne) {
    auto second = service.start();
    ASSERT_TRUE(second->waitExit(20s)) << second->output();
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_NE(second->output().find("another speech service is running"), std::string::npos) << second->output();
    auto client = openClient();
    EXPECT_TRUE(speaks(*client, 1)) << "the first one still serves";

    service.process().signal(SIGKILL);
    ASSERT_TRUE(service.process().waitExit(5s));
    auto third = service.start();
    ASSERT_TRUE(third->waitForOutput("[Setting option]", 20s)) << third->errorOutput();
    auto late = openClient();
    EXPECT_TRUE(speaks(*late, 2));
}

// The device refuses to open once, then six times in a row (longer than the service keeps
// trying): the first sentence plays after the retry, the second is reported said without
// being played, and the third plays once the device is free again.
TEST_F(MisfortuneTest, ABusyDeviceIsRetriedAndASentenceItCannotPlayIsReported) {
    auto client = openClient();
    ASSERT_TRUE(writeFile(service.faultsPath(), "open EBUSY\n"));
    EXPECT_TRUE(speaks(*client, 1));
    EXPECT_NE(client->output().find(clientNote(QTTS_NOTE_SAYING, 1)), std::string::npos);
    std::string six;
    for (int i = 0; i < 6; ++i) six += "open EBUSY\n";
    ASSERT_TRUE(waitFor([&] { return service.deviceIdle(); }, 10s));
    ASSERT_TRUE(writeFile(service.faultsPath(), six));
    EXPECT_TRUE(speaks(*client, 2)) << service.output();
    EXPECT_EQ(client->output().find(clientNote(QTTS_NOTE_SAYING, 2)), std::string::npos);
    EXPECT_TRUE(speaks(*client, 3));
    EXPECT_NE(client->output().find(clientNote(QTTS_NOTE_SAYING, 3)), std::string::npos);
}

// A client leaves (closing, or killed) in the middle of an endless silence: the others speak.
TEST_F(MisfortuneTest, ADepartedClientsSilenceEndsAndSilencesAreBounded) {
    auto other = openClient("other");
    int mid = 0;
    for (bool killed : {false, true}) {
        auto quiet = openClient(killed ? "killed" : "closed");
        quiet->write("silence " + std::to_string(++mid) + " 4294967295\n");
        ASSERT_TRUE(quiet->waitForOutput(clientNote(QTTS_NOTE_SAYING, mid), 30s));
        if (killed) {
            quiet->signal(SIGKILL);
            ASSERT_TRUE(quiet->waitExit(5s));
        } else {
            quiet->write("close\n");
            ASSERT_TRUE(quiet->waitForOutput("closed = 0", 10s));
        }
        EXPECT_TRUE(speaks(*other, ++mid)) << (killed ? "killed" : "closed") << service.output();
    }
    EXPECT_EQ(service.process().waitForCount("cut to 60000 ms", 2, 10s), 2u) << service.output();
}

TEST_F(MisfortuneTest, CommandsReturnTheServicesAnswerAndAFullQueueIsRefused) {
    auto client = openClient();
    auto cmd = [&](int command, int value) {
        const std::string asked = "cmd " + std::to_string(command) + " " + std::to_string(value);
        size_t from = client->mark();
        client->write(asked + "\n");
        EXPECT_TRUE(client->waitForOutput(asked + " = ", 10s, from));
        size_t at = client->output().find(asked + " = ", from);
        return atoi(client->output().c_str() + at + asked.size() + 3);
    };
    EXPECT_EQ(cmd(QTTS_CMD_SET_VOLUME, 0x4000), 0x4000);
    EXPECT_EQ(cmd(QTTS_CMD_GET_VOLUME, 0), 0x4000);
    EXPECT_EQ(cmd(QTTS_CMD_GET_SPEED, 0), 1);
    EXPECT_EQ(cmd(QTTS_CMD_SET_SPEED, 2), 2);
    EXPECT_EQ(cmd(QTTS_CMD_GET_SPEED, 0), 2);
    EXPECT_EQ(cmd(QTTS_CMD_GET_ENABLE, 0), 1);

    std::string batch;
    const int count = 100;
    for (int mid = 1; mid <= count; ++mid) batch += "say " + std::to_string(mid) + " " + kLong + "\n";
    client->write(batch);
    ASSERT_TRUE(client->waitForOutput("say " + std::to_string(count) + " = ", 30s));
    const size_t refused = countOccurrences(client->output(), " = " + std::to_string(QTTS_ERR_REFUSED));
    EXPECT_GE(refused, 30u) << client->output();
    EXPECT_LT(refused, static_cast<size_t>(count));
}

}  // namespace
