// The speaker in-process: built, used by a client while it speaks, and torn down by
// tts_speaker_destroy with every thread joined and every port closed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "kavo_alsa_test.h"
#include "kavo_test_support.h"
#include "speech_test_client.h"
#include "tts_speaker.h"

using namespace kavo_test;

namespace {

TEST(SpeakerTeardown, DestroyWhileSpeakingJoinsEverythingAndClosesThePorts) {
    TempDir dir("speaker");
    kavo_alsa_test::Config alsa;
    alsa.pcms.push_back({"kavo_out", dir.file("out.wav"), "", "", 1});
    std::string env = kavo_alsa_test::writeConfig(dir.file("asound.conf"), alsa);
    // writeConfig returns a NAME=value entry, while setenv wants the value alone, so everything up
    // to the equals sign is cut off. Both variables are set before the speaker is built.
    setenv("ALSA_CONFIG_PATH", env.substr(env.find('=') + 1).c_str(), 1);
    setenv("QTTS_RUNTIME_DIR", dir.file("run").c_str(), 1);
    std::string data = buildDir() + "/share/tts";
    char* argv[] = {const_cast<char*>("speech_service"),
                    const_cast<char*>("-p"),
                    data.data(),
                    const_cast<char*>("-a"),
                    const_cast<char*>("kavo_out"),
                    nullptr};
    _tts_config config[TTS_CONFIG_COUNT];
    tts_config_init(config);
    // The count of 5 leaves out the closing nullptr. The data string must outlive the parsing, as
    // argv points into it.
    ASSERT_EQ(tts_config_parse(config, 5, argv), 0);

    tts_speaker_service = new TTSSpeaker(config);
    SpeechTestClient client;
    ASSERT_EQ(client.open(), 0);
    client.speak(1, "A sentence that is still playing when the service goes away.");
    // Without this wait the speaker could be destroyed before it had begun on the sentence.
    ASSERT_TRUE(client.waitFor(0, 1, 20s));
    EXPECT_EQ(tts_speaker_destroy(), 0);
    EXPECT_EQ(tts_speaker_service, nullptr);
    EXPECT_EQ(tts_speaker_destroy(), 0) << "nothing left to destroy";
    EXPECT_LT(client.speak(2, "Nobody listens."), -1);
    SpeechTestClient late;
    EXPECT_LT(late.open(), -1);
    // The port's file must be gone too, or later clients would find a port that nobody serves.
    EXPECT_FALSE(fileExists(dir.file("run/qtts.srv")));
}

}  // namespace
