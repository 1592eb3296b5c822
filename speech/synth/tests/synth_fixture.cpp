/*
 * Starts the message and audio threads for each test, adds a synthesis thread on request, and
 * answers queries from the listener's and the device's records.
 */
#include "synth_fixture.h"

#include <algorithm>

using namespace std::chrono_literals;

void SynthFixture::SetUp() {
    tts_config_init(config);
    msg.setListener(&listener);
    msg.Start();
    audio.Start();
    ASSERT_TRUE(kavo_test::waitFor([&] { return msg.isRunning() && audio.isRunning(); }, 5s));
}

// Held writes are released first, or the joins could hang. The synthesis thread goes before the
// audio object it points to; the second audio.stop() serves tests that started no synthesis.
void SynthFixture::TearDown() {
    audio.releaseWrites();
    if (synth) {
        synth->stop();
        audio.stop();  // wakes a synthesis worker waiting for room
        synth->joinThread();
        synth.reset();
    }
    audio.stop();
    audio.joinThread();
    msg.stop();
    msg.joinThread();
}

void SynthFixture::startSynth(SynthThread* made) {
    synth.reset(made);
    synth->Start();
}

// Searches the whole history, so a delivery made before the call also counts.
bool SynthFixture::waitFor(int type, uint32_t sid, uint32_t mid, std::chrono::milliseconds timeout) {
    RecordingListener::Delivery want{type, mid, sid};
    return kavo_test::waitFor(
        [&] {
            auto d = listener.deliveries();
            return std::find(d.begin(), d.end(), want) != d.end();
        },
        timeout);
}

size_t SynthFixture::samplesOf(uint32_t sid) {
    auto all = audio.sids();
    return static_cast<size_t>(std::count(all.begin(), all.end(), sid));
}
