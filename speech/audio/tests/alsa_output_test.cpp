// ALSAAudioThread playing through the real-time test device and the test mixers: what
// the device receives (48 kHz stereo, delay line, fade), device faults and ducking.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "alsa_audio_thread.h"
#include "kavo_alsa_test.h"
#include "kavo_test_support.h"
#include "recording_listener.h"
#include "stdout_capture.h"

using namespace std::chrono_literals;
using Delivery = RecordingListener::Delivery;

namespace {

sentence_id id(uint32_t mid) { return sentence_id{mid, 1, {0, 0, 0}}; }

PcmContainer ramp(size_t n, int from) {
    PcmContainer p;
    for (size_t i = 0; i < n; i++) p.mSamples.push_back((int16_t)(std::sin((from + i) * 0.05) * 12000));
    p.mSampleCount = (uint32_t)n;
    return p;
}

// Left channel of what the converter makes of the blocks, converted independently.
std::vector<int16_t> converted(const std::vector<PcmContainer>& blocks) {
    TTS_SRC_STATE state{};
    TTS_SRC_InitProc(&state, TTS_SRC_MONO, TTS_SRC_RATIO_16K_TO_48K, TTS_SRC_FORMAT_16);
    std::vector<int16_t> left;
    for (const auto& b : blocks) {
        std::vector<int16_t> out(6 * b.mSampleCount + 4);
        unsigned bytes = 0;
        TTS_SRC_Proc(&state, b.mSamples.data(), out.data(), b.mSampleCount * 2, b.mSampleCount * 6, &bytes);
        for (unsigned f = 0; f < bytes / 4; f++) left.push_back(out[2 * f]);
    }
    return left;
}

// The stream a burst must produce: 256 frames of silence, the converted frames except the
// newest 256, then the first 245 of those faded out (left channel; right must equal it).
std::vector<int16_t> expectedBurst(const std::vector<int16_t>& conv) {
    std::vector<int16_t> s(256, 0);
    s.insert(s.end(), conv.begin(), conv.end() - 256);
    for (int i = 0; i < 245; i++) {
        int64_t v = (int64_t)conv[conv.size() - 256 + i] * ALSAAudioThread::kFadeTable[244 - i];
        s.push_back((int16_t)(v >> 29));
    }
    return s;
}

std::vector<int16_t> leftOf(const kavo_alsa_test::Wav& wav, bool* stereoEqual) {
    std::vector<int16_t> left;
    *stereoEqual = true;
    for (size_t f = 0; f < wav.frames(); f++) {
        left.push_back(wav.samples[2 * f]);
        *stereoEqual &= wav.samples[2 * f] == wav.samples[2 * f + 1];
    }
    return left;
}

class AlsaOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavo_alsa_test::Config cfg;
        cfg.pcms.push_back({"kt_out", dir.file("out.wav"), dir.file("events.log"), dir.file("faults")});
        cfg.ctls.push_back({"kt_ui", dir.file("ui.state"), dir.file("ui.log"), {{"channel0_vol", 2, 0, 255, 255}}});
        cfg.ctls.push_back(
            {"kt_media", dir.file("media.state"), dir.file("media.log"), {{"main out gain", 1, 0, 100, 100}}});
        std::string env = kavo_alsa_test::writeConfig(dir.file("asound.conf"), cfg);
        ASSERT_FALSE(env.empty());
        setenv("ALSA_CONFIG_PATH", env.substr(env.find('=') + 1).c_str(), 1);
        tts_config_init(config);
        config[TTS_CONFIG_CARD].value.text = "kt_out";
    }
    void start() {
        msg.setListener(&listener);
        msg.Start();
        audio.reset(new ALSAAudioThread(&msg, config));
        audio->Start();
        ASSERT_TRUE(kavo_test::waitFor([&] { return msg.isRunning() && audio->isRunning(); }, 5s));
    }
    void TearDown() override {
        if (audio) {
            audio->stop();
            audio->joinThread();
        }
        msg.stop();
        msg.joinThread();
        audio.reset();
        snd_config_update_free_global();
    }
    void fault(const std::string& rule) { ASSERT_TRUE(kavo_test::writeFile(dir.file("faults"), rule + "\n")); }
    // Plays a sentence of one block (two chunks) and waits until the device is closed. One
    // block makes one burst however late the sentence's end is queued.
    std::vector<PcmContainer> playSentence() {
        std::vector<PcmContainer> blocks = {ramp(2048, 0)};
        for (const auto& b : blocks) audio->queueAudio(id(1), b);
        audio->queueAudioFinish(id(1));
        EXPECT_TRUE(kavo_test::waitFor([&] { return listener.count() == 2; }, 10s));
        EXPECT_TRUE(kavo_test::waitFor([&] { return lastEvent() == "close"; }, 10s));
        return blocks;
    }
    std::string lastEvent() {
        auto events = kavo_alsa_test::readEvents(dir.file("events.log"));
        return events.empty() ? "" : events.back().what;
    }
    // A machine too loaded to feed the device in time underruns it. The service recovers
    // and writes the same frames again, but the fade after the last chunk is only attempted
    // once; a starved run is checked without it.
    bool starved() {
        auto events = kavo_alsa_test::readEvents(dir.file("events.log"));
        return std::any_of(events.begin(), events.end(), [](const auto& e) { return e.what == "xrun"; });
    }
    void allowLostFade(std::vector<int16_t>& want, const std::vector<int16_t>& got) {
        if (starved() && got.size() + ALSAAudioThread::kFadeFrames == want.size()) want.resize(got.size());
    }
    std::vector<int16_t> recorded() {
        auto wav = kavo_alsa_test::readWav(dir.file("out.wav"));
        EXPECT_TRUE(wav.ok);
        EXPECT_EQ(48000u, wav.rate);
        EXPECT_EQ(2u, wav.channels);
        bool stereoEqual;
        auto left = leftOf(wav, &stereoEqual);
        EXPECT_TRUE(stereoEqual);
        return left;
    }

    kavo_test::TempDir dir{"alsa_output"};
    RecordingListener listener;
    MessageThread msg;
    _tts_config config[TTS_CONFIG_COUNT];
    std::unique_ptr<ALSAAudioThread> audio;
};

class AlsaOutputModes : public AlsaOutputTest, public ::testing::WithParamInterface<int> {};

TEST_P(AlsaOutputModes, BurstReachesTheDeviceAt48kStereoBehindTheDelayLineAndFadesOut) {
    config[TTS_CONFIG_MODE].value.integer = GetParam();
    start();
    auto blocks = playSentence();
    EXPECT_EQ((std::vector<Delivery>{{0, 1, 1}, {1, 1, 1}}), listener.deliveries());

    auto conv = converted(blocks);
    EXPECT_EQ(3071u + 3072u, conv.size());
    auto got = recorded();
    auto want = expectedBurst(conv);
    allowLostFade(want, got);
    ASSERT_EQ(want.size(), got.size());
    EXPECT_EQ(std::vector<int16_t>(256, 0), std::vector<int16_t>(got.begin(), got.begin() + 256));
    EXPECT_EQ(want, got);
    if (want.size() == expectedBurst(conv).size()) {
        // the fade starts at full level (the oldest held-back frame unchanged) and ends at zero
        EXPECT_EQ(conv[conv.size() - 256], got[got.size() - 245]);
        EXPECT_EQ(0, got.back());
    }

    auto events = kavo_alsa_test::readEvents(dir.file("events.log"));
    ASSERT_GE(events.size(), 2u);
    EXPECT_NE(std::string::npos, events[1].line.find("format=S16_LE channels=2 rate=48000"));
    EXPECT_NE(std::string::npos, events[1].line.find(GetParam() ? "access=MMAP_INTERLEAVED" : "access=RW_INTERLEAVED"));
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) { return e.what == "drained"; }));
}

INSTANTIATE_TEST_SUITE_P(ReadWriteAndMmap, AlsaOutputModes, ::testing::Values(0, 1));

// A burst shorter than the device's start threshold (a whole 64 ms buffer), like the first
// block of a sentence the engine is still warming up for: it is started, not drained unheard.
TEST_F(AlsaOutputTest, ShortBurstIsStartedBeforeItIsDrained) {
    start();
    audio->queueAudio(id(1), ramp(160, 0));  // 10 ms of speech: 480 frames at 48 kHz
    audio->queueAudioFinish(id(1));
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.count() == 2; }, 10s));
    ASSERT_TRUE(kavo_test::waitFor([&] { return lastEvent() == "close"; }, 10s));
    auto events = kavo_alsa_test::readEvents(dir.file("events.log"));
    auto at = [&](const char* what) {  // index of the first such event, or the count
        return std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.what == what; }) -
               events.begin();
    };
    ASSERT_LT(at("drain"), (long)events.size());
    EXPECT_LT(at("start"), at("drain")) << kavo_test::readFile(dir.file("events.log"));
}

TEST(FadeTable, SShapedWithTheListedRows) {
    const std::pair<int, double> rows[] = {{0, 0.0},     {20, 0.0001},  {60, 0.0141},  {100, 0.1939}, {122, 0.4318},
                                           {140, 0.652}, {180, 0.9533}, {220, 0.9992}, {244, 1.0}};
    for (const auto& row : rows)
        EXPECT_EQ(std::llround(row.second * (1 << 29)), ALSAAudioThread::kFadeTable[row.first]) << row.first;
    for (int i = 1; i < ALSAAudioThread::kFadeFrames; i++)
        ASSERT_LE(ALSAAudioThread::kFadeTable[i - 1], ALSAAudioThread::kFadeTable[i]) << i;
}

struct WriteFault {
    const char* rule;
    bool chunkLost;       // the first chunk never reaches the device
    const char* message;  // printed at the default level, "" for none
};

class AlsaWriteFaults : public AlsaOutputTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(AlsaWriteFaults, AreRecoveredOrSkipped) {
    fault(GetParam().rule);
    start();
    std::vector<PcmContainer> blocks;
    std::string printed;
    {
        StdoutCapture out;
        blocks = playSentence();
        printed = out.text();
    }
    EXPECT_EQ((std::vector<Delivery>{{0, 1, 1}, {1, 1, 1}}), listener.deliveries());
    EXPECT_EQ("", kavo_test::readFile(dir.file("faults")));  // it fired
    auto want = expectedBurst(converted(blocks));
    if (GetParam().chunkLost) want.erase(want.begin(), want.begin() + 3071);
    auto got = recorded();
    allowLostFade(want, got);
    ASSERT_EQ(want.size(), got.size());
    EXPECT_EQ(want, got);
    if (*GetParam().message) {
        EXPECT_NE(std::string::npos, printed.find(GetParam().message)) << printed;
    } else if (!starved()) {
        EXPECT_EQ(std::string::npos, printed.find("TTS_AUDIO_ALSA")) << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AlsaWriteFaults,
    ::testing::Values(WriteFault{"write EPIPE", false, ""},  // underrun: silently recovered, same frames again
                      WriteFault{"write EPIPE 1", false, ""}, WriteFault{"write EAGAIN", false, ""},  // waited for
                      WriteFault{"write EIO", true, "snd_pcm_writei (Input/output error)"}),
    [](const ::testing::TestParamInfo<WriteFault>& info) { return "case" + std::to_string(info.index); });

struct OpenFault {
    const char* rule;  // "" for no device name at all
    const char* message;
    bool recovers;  // the retry opens the device
};

class AlsaOpenFaults : public AlsaOutputTest, public ::testing::WithParamInterface<OpenFault> {};

// A failed open is tried again; a sentence the device never opens for is reported said, and
// the worker stays for the next one.
TEST_P(AlsaOpenFaults, AreRetriedAndASentenceThatCannotPlayIsReportedSaid) {
    if (*GetParam().rule)
        fault(GetParam().rule);
    else
        config[TTS_CONFIG_CARD].value.text = nullptr;
    start();
    const std::vector<Delivery> want =
        GetParam().recovers ? std::vector<Delivery>{{0, 1, 1}, {1, 1, 1}} : std::vector<Delivery>{{1, 1, 1}};
    std::string printed;
    {
        StdoutCapture out;
        audio->queueAudio(id(1), ramp(1024, 0));
        audio->queueAudioFinish(id(1));
        ASSERT_TRUE(kavo_test::waitFor([&] { return listener.count() >= want.size(); }, 10s));
        printed = out.text();
    }
    EXPECT_EQ(want, listener.deliveries());
    EXPECT_TRUE(audio->isRunning());
    EXPECT_NE(std::string::npos, printed.find(GetParam().message)) << printed;
}

INSTANTIATE_TEST_SUITE_P(Rules, AlsaOpenFaults,
                         ::testing::Values(OpenFault{"open ENODEV", "snd_pcm_open (No such device)", true},
                                           OpenFault{"hw_params EINVAL", "", true}, OpenFault{"", "sentence", false}),
                         [](const ::testing::TestParamInfo<OpenFault>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST_F(AlsaOutputTest, DucksTheUiAndMediaControlsWhileSpeaking) {
    config[TTS_CONFIG_UI_CARD].value.text = "kt_ui";
    config[TTS_CONFIG_UI_CTRL].value.text = "channel0_vol";
    config[TTS_CONFIG_UI_TVOL].value.integer = 200;
    config[TTS_CONFIG_MEDIA_CARD].value.text = "kt_media";
    config[TTS_CONFIG_MEDIA_CTRL].value.text = "main out gain";
    start();
    // idle at start: UI at its maximum, media at 100
    ASSERT_TRUE(kavo_test::waitFor(
        [&] { return kavo_alsa_test::readMixerLog(dir.file("media.log"), "main out gain").size() == 1; }, 5s));
    playSentence();
    ASSERT_TRUE(kavo_test::waitFor(
        [&] { return kavo_alsa_test::readMixerLog(dir.file("media.log"), "main out gain").size() == 3; }, 5s));
    EXPECT_EQ((std::vector<std::vector<long>>{{255, 255}, {200, 200}, {255, 255}}),
              kavo_alsa_test::readMixerLog(dir.file("ui.log"), "channel0_vol"));
    EXPECT_EQ((std::vector<std::vector<long>>{{100}, {50}, {100}}),
              kavo_alsa_test::readMixerLog(dir.file("media.log"), "main out gain"));
}

TEST_F(AlsaOutputTest, UnsetUiCardLeavesTheUiControlAloneAndAMissingControlIsReported) {
    config[TTS_CONFIG_UI_CTRL].value.text = "channel0_vol";
    config[TTS_CONFIG_MEDIA_CARD].value.text = "kt_media";
    config[TTS_CONFIG_MEDIA_CTRL].value.text = "no such gain";
    const std::string missing = "Could not found the card kt_media ctrl no such gain";
    std::string printed;
    {
        StdoutCapture out;
        start();
        playSentence();
        // The mixer is touched when the worker goes idle or busy, which may come after the
        // sentence's said: wait for the message itself.
        kavo_test::waitFor([&] { return out.text().find(missing) != std::string::npos; }, 10s);
        printed = out.text();
    }
    EXPECT_FALSE(kavo_test::fileExists(dir.file("ui.log")));
    EXPECT_FALSE(kavo_test::fileExists(dir.file("ui.state")));
    EXPECT_NE(std::string::npos, printed.find(missing)) << printed;
}

}  // namespace
