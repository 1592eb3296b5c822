// The client C functions against the stand-in service in another process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "qtts_client.h"
#include "qtts_test_env.h"

using namespace kavo_test;

namespace {

// Collects notifications from the callback; the mutex is needed because they arrive while the
// test's own thread is reading.
struct Heard {
    std::mutex mutex;
    std::vector<std::pair<unsigned, int>> events;
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
    // Read under the lock too: the next notification may be on its way (the test's own
    // request to the service in another process orders it, which a race detector cannot see).
    std::vector<std::pair<unsigned, int>> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

// The callback under test: user carries the Heard object given in qtts_params.
int record(void* user, unsigned type, int value) {
    Heard* heard = static_cast<Heard*>(user);
    std::lock_guard<std::mutex> lock(heard->mutex);
    heard->events.emplace_back(type, value);
    return 0;
}

class ClientApiTest : public WithFakeService {
protected:
    // Belongs to the fixture so that it outlives the handles, which the tests destroy before they
    // end.
    Heard heard;
    qtts_params params{&heard, record};
};

TEST_F(ClientApiTest, SessionSpeaksTheWireFormatsAndHearsItsNotificationsInOrder) {
    qtts_handle h = qtts_create(&params);
    ASSERT_NE(h, nullptr);
    // The pid in the text is what the client claims, the sender is what the transport reports;
    // both must be this process.
    EXPECT_TRUE(service->waitForOutput(
        "open slot 0 [pid:" + std::to_string(getpid()) + ";] sender " + std::to_string(getpid()), 5s));
    qtts_sentence speak{};
    speak.mid = 7;
    speak.type = QTTS_SAY_SPEAK;
    speak.text = "Hello there.";
    EXPECT_EQ(qtts_say(h, &speak), 0);
    qtts_sentence silence{};
    silence.mid = 8;
    silence.type = QTTS_SAY_SILENCE;
    silence.ms = 250;
    EXPECT_EQ(qtts_say(h, &silence), 0);
    // A flush carries just mid and type, with no data after the head.
    qtts_sentence flush{};
    flush.mid = 9;
    flush.type = QTTS_SAY_FLUSH;
    EXPECT_EQ(qtts_say(h, &flush), 0);
    int command[2] = {2, 1};
    EXPECT_EQ(qtts_command(h, command), 1);  // the answer: the value now in force

    // 12 bytes, because the service drops the NUL before counting.
    EXPECT_TRUE(service->waitForOutput("sentence slot 0 mid 7 type 0 bytes 12 text [Hello there.]", 5s));
    EXPECT_TRUE(service->waitForOutput("sentence slot 0 mid 8 type 1 ms 250", 5s));
    EXPECT_TRUE(service->waitForOutput("sentence slot 0 mid 9 type 2", 5s));
    EXPECT_TRUE(service->waitForOutput("command slot 0 2 1", 5s));
    // Two events each for speech and silence and one for the flush: 2 + 2 + 1 = 5.
    ASSERT_TRUE(waitFor([&] { return heard.count() == 5; }, 5s));
    // Pairs of notification type and mid: start and end for 7 and 8, then stopped for 9.
    std::vector<std::pair<unsigned, int>> expected{{0, 7}, {1, 7}, {0, 8}, {1, 8}, {2, 9}};
    EXPECT_EQ(heard.snapshot(), expected);

    service->write("notify 0 2130706433 305419896\n");  // a code the service's menu sends
    ASSERT_TRUE(waitFor([&] { return heard.count() == 6; }, 5s));
    // The same numbers in hex: 2130706433 is 0x7F000001 and 305419896 is 0x12345678. Large values
    // must pass through unchanged.
    EXPECT_EQ(heard.snapshot().back(), std::make_pair(0x7F000001u, 0x12345678));

    EXPECT_EQ(qtts_destroy(h), 0);
    EXPECT_TRUE(service->waitForOutput("close slot 0", 5s));
    // No callback after destroy: the port is gone.
    service->write("notify 0 1 1\n");
    // The handle has left the map, so these calls fail in the client without reaching the service.
    EXPECT_EQ(qtts_say(h, &speak), QTTS_ERR_INVALID) << "destroyed handle";
    EXPECT_EQ(qtts_command(h, command), QTTS_ERR_INVALID);
    EXPECT_EQ(qtts_destroy(h), QTTS_ERR_INVALID);
}

// Bad arguments must be turned down with an error code or a null handle, with and without a live
// session.
TEST_F(ClientApiTest, NullHandlesAndArgumentsAreErrors) {
    int command[2] = {0, 1};
    qtts_sentence s{};
    EXPECT_EQ(qtts_command(nullptr, command), QTTS_ERR_INVALID);
    EXPECT_EQ(qtts_say(nullptr, &s), QTTS_ERR_INVALID);
    EXPECT_EQ(qtts_destroy(nullptr), QTTS_ERR_INVALID);
    EXPECT_EQ(qtts_create(nullptr), nullptr);
    qtts_handle h = qtts_create(&params);
    ASSERT_NE(h, nullptr);
    s.type = QTTS_SAY_SPEAK;
    s.text = nullptr;
    // The missing text is noticed before a message is sent, and the session can still be closed
    // normally afterwards.
    EXPECT_EQ(qtts_say(h, &s), QTTS_ERR_INVALID);
    EXPECT_EQ(qtts_say(h, nullptr), QTTS_ERR_INVALID);
    EXPECT_EQ(qtts_destroy(h), 0);
}

TEST_F(ClientApiTest, NoFreeSlotOrNoServiceGivesNoHandle) {
    qtts_handle h[3];
    for (auto& one : h) ASSERT_NE(one = qtts_create(&params), nullptr);
    EXPECT_EQ(qtts_create(&params), nullptr);
    EXPECT_TRUE(service->waitForOutput("open refused", 5s));
    for (auto& one : h) EXPECT_EQ(qtts_destroy(one), 0);
    // Without a process behind the port, the open transaction fails and qtts_create returns null.
    service->signal(SIGKILL);
    ASSERT_TRUE(service->waitExit(5s));
    EXPECT_EQ(qtts_create(&params), nullptr);
}

}  // namespace
