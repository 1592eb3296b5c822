/*
 * Runs a real speech_service as a child process inside a temporary folder that holds its ports,
 * ALSA configuration, recording and event log. The constructor writes the configuration, starts
 * the service and waits for its menu; started() tells whether that worked, so tests check it
 * first. Clients reach the service through the runtime folder, passed in their environment.
 */
#include "speech_service_fixture.h"

#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <utility>

using namespace kavo_test;

std::string SpeechServiceUnderTest::ttsDataDir() { return buildDir() + "/share/tts"; }

SpeechServiceUnderTest::SpeechServiceUnderTest(int logLevel, std::vector<std::string> serviceEnv, int deviceSpeed)
    : mServiceEnv(std::move(serviceEnv)) {
    mRuntime = mDir.file("run");
    kavo_alsa_test::Config config;
    config.pcms.push_back({"kavo_out", mDir.file("out.wav"), mDir.file("events.log"), faultsPath(), deviceSpeed});
    mAlsaEnv = kavo_alsa_test::writeConfig(mDir.file("asound.conf"), config);
    mProcess = start();
    mStarted = mProcess->waitForOutput("[Setting option]", 10s);
    // Level 2 leaves the menu untouched. For level 4 the wait is for "(0-5)[4]:", which proves
    // that the typed lines were taken in.
    if (mStarted && logLevel != 2) {
        // Set it, then open the prompt once more (cancelled) to see the new value shown.
        menu("l");
        menu(std::to_string(logLevel));
        menu("l");
        menu("");
        mStarted = mProcess->waitForOutput("(0-5)[" + std::to_string(logLevel) + "]:", 5s);
    }
}

std::unique_ptr<Process> SpeechServiceUnderTest::start() const {
    std::vector<std::string> env{runtimeEnv(), mAlsaEnv};
    env.insert(env.end(), mServiceEnv.begin(), mServiceEnv.end());
    return std::make_unique<Process>(
        std::vector<std::string>{binPath("speech_service"), "-p", ttsDataDir(), "-a", "kavo_out"},
        ProcessOptions{env, mDir.path(), true});
}

std::unique_ptr<Process> SpeechServiceUnderTest::client(const std::string& name) const {
    std::vector<std::string> argv{binPath("speech_c_client")};
    if (!name.empty()) argv.push_back(name);
    return std::make_unique<Process>(argv, ProcessOptions{{runtimeEnv()}, "", true});
}

// An empty log counts as not idle, since the device has not played yet.
bool SpeechServiceUnderTest::deviceIdle() const {
    auto list = kavo_alsa_test::readEvents(eventsPath());
    return !list.empty() && list.back().what == "close";
}

SpeechServiceUnderTest::~SpeechServiceUnderTest() {
    // The process is killed and waited for before the members go, so it no longer uses the folder
    // when mDir is destroyed.
    mProcess->signal(SIGKILL);
    mProcess->waitExit(5s);
}

void SpeechServiceUnderTest::menu(const std::string& line) { mProcess->write(line + "\n"); }

void SpeechServiceUnderTest::joinAsClient() const { setenv("QTTS_RUNTIME_DIR", mRuntime.c_str(), 1); }

int peakAmplitude(const kavo_alsa_test::Wav& wav, size_t from, size_t to) {
    int peak = 0;
    // Samples are interleaved: with 2 channels, frame 10 starts at sample 20. A range past the end
    // is cut short, and an empty one gives 0.
    for (size_t i = from * wav.channels; i < to * wav.channels && i < wav.samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(wav.samples[i])));
    return peak;
}
