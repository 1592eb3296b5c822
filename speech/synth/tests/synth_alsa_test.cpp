// The whole synthesis path into ALSA: VTSynthThread on the voice kit, the audio queue and
// ALSAAudioThread playing through the paced test playback device, which records a WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "alsa_audio_thread.h"
#include "kavo_alsa_test.h"
#include "kavo_test_support.h"
#include "recording_listener.h"
#include "speech_pipeline.h"

using namespace std::chrono_literals;
using Delivery = RecordingListener::Delivery;

namespace {

TEST(SynthAlsa, SentenceIsPlayedAsSpeechThroughTheTestDevice) {
    kavo_test::TempDir dir("synth_alsa");
    kavo_alsa_test::Config cfg;
    kavo_alsa_test::PcmDevice out{"kt_speech", dir.file("out.wav"), dir.file("events.log"), ""};
    out.speed = 8;  // eight times real time keeps the test short and still paced
    cfg.pcms.push_back(out);
    std::string env = kavo_alsa_test::writeConfig(dir.file("asound.conf"), cfg);
    ASSERT_FALSE(env.empty());
    setenv("ALSA_CONFIG_PATH", env.substr(env.find('=') + 1).c_str(), 1);

    std::string data = kavo_test::sourceDir() + "/platform/vtapi/ttsdata";
    _tts_config config[TTS_CONFIG_COUNT];
    tts_config_init(config);
    config[TTS_CONFIG_CARD].value.text = "kt_speech";
    config[TTS_CONFIG_TTS_DATA].value.text = data.c_str();

    RecordingListener listener;
    {
        SpeechPipeline<ALSAAudioThread> speech(&listener, config);
        speech.synth.say("pico", "Good evening. The news starts in five minutes.", sentence_id{1, 7, {0, 0, 0}});
        EXPECT_TRUE(kavo_test::waitFor([&] { return listener.count() >= 2; }, 20s));
        EXPECT_EQ((std::vector<Delivery>{{0, 1, 7}, {1, 1, 7}}), listener.deliveries());
    }
    snd_config_update_free_global();

    kavo_alsa_test::Wav wav = kavo_alsa_test::readWav(dir.file("out.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(48000u, wav.rate);
    EXPECT_EQ(2u, wav.channels);
    double seconds = wav.frames() / 48000.0;
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, 6.0);
    int peak = 0;
    for (int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000);
}

}  // namespace
