// A TV sets its clock after boot. The service's own wall clock (and no one else's) is set
// while it speaks and while a silence runs, through wall_clock_shift preloaded into it: a
// jump forward must not drop audio, a jump back must not stretch a silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "qtts_protocol.h"
#include "speech_service_fixture.h"

using namespace kavo_test;

namespace {

// Over twenty of the voice kit's blocks, so the synthesis side waits for room in the audio
// queue while the clock jumps.
const std::string kVeryLong =
    "The evening news follows the weather report, and then a film about the sea, which tells "
    "of a small boat and its crew sailing north along a rocky coast for many days and nights, "
    "meeting storms, whales and other ships, and coming home at last to a quiet harbour where "
    "their families wait for them on the shore with lanterns, bread and warm blankets.";

// Frames the device recorded in its last burst (first prepare after the open to the close,
// underruns included).
uint64_t lastBurstFrames(const SpeechServiceUnderTest& service) {
    uint64_t first = 0, close = 0;
    bool opened = false;
    for (const auto& e : kavo_alsa_test::readEvents(service.eventsPath())) {
        if (e.what == "open") opened = true;
        if (e.what == "prepare" && opened) first = e.frame, opened = false;
        if (e.what == "close") close = e.frame;
    }
    return close - first;
}

std::vector<std::string> shiftedClockEnv(const std::string& shiftFile) {
    const char* asan = getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + libPath("libwall_clock_shift.so"), "WALL_CLOCK_SHIFT_FILE=" + shiftFile,
            // the shift comes first, before a sanitizer's own runtime
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
}

class WallClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.started()) << service.output();
        client = service.client();
        client->write("open\n");
        ASSERT_TRUE(client->waitForOutput("open ok", 10s)) << client->output() << service.output();
    }
    void setClock(int seconds) { ASSERT_TRUE(writeFile(clockFile, std::to_string(seconds) + "\n")); }
    TempDir dir{"wall-clock"};
    std::string clockFile = dir.file("shift");
    // The device plays twice as fast: a long sentence in ten seconds.
    SpeechServiceUnderTest service{2, shiftedClockEnv(clockFile), 2};
    std::unique_ptr<Process> client;
};

TEST_F(WallClockTest, AJumpForwardDropsNoAudio) {
    // The voice loaded first (the first sentence after the start may play in two bursts).
    client->write("say 1 Ready.\n");
    ASSERT_TRUE(client->waitForOutput(clientNote(QTTS_NOTE_SAID, 1), 60s)) << service.output();
    client->write("say 2 " + kVeryLong + "\n");
    ASSERT_TRUE(client->waitForOutput(clientNote(QTTS_NOTE_SAID, 2), 60s)) << service.output();
    ASSERT_TRUE(waitFor([&] { return service.deviceIdle(); }, 10s));
    const uint64_t whole = lastBurstFrames(service);

    client->write("say 3 " + kVeryLong + "\n");
    ASSERT_TRUE(client->waitForOutput(clientNote(QTTS_NOTE_SAYING, 3), 30s));
    // An hour forward, three times while it plays (a quarter of a second of audio apart).
    for (int hours = 1; hours <= 3; ++hours) {
        const long size = fileSize(service.wavPath());
        ASSERT_TRUE(waitFor([&] { return fileSize(service.wavPath()) >= size + 48000; }, 10s));
        setClock(3600 * hours);
    }
    ASSERT_TRUE(client->waitForOutput(clientNote(QTTS_NOTE_SAID, 3), 60s)) << service.output();
    ASSERT_TRUE(waitFor([&] { return service.deviceIdle(); }, 10s));
    // A dropped block is 10000 samples at 16 kHz, 30000 frames here; an underrun's recovery
    // may change the count by a few hundred.
    const int64_t lost = static_cast<int64_t>(whole) - static_cast<int64_t>(lastBurstFrames(service));
    EXPECT_LT(std::abs(lost), 6000) << "audio was lost\n" << readFile(service.eventsPath()) << service.output();
}

TEST_F(WallClockTest, AJumpBackDoesNotStretchASilence) {
    client->write("silence 1 2000\n");
    ASSERT_TRUE(client->waitForOutput(clientNote(QTTS_NOTE_SAYING, 1), 30s));
    setClock(-3600);
    // An hour longer if the silence were timed on the wall clock.
    EXPECT_TRUE(client->waitForOutput(clientNote(QTTS_NOTE_SAID, 1), 30s)) << service.output();
    client->write("say 2 Still here.\n");
    EXPECT_TRUE(client->waitForOutput(clientNote(QTTS_NOTE_SAID, 2), 30s)) << service.output();
}

}  // namespace
