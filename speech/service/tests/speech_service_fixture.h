// The real speech_service for tests: its own transport runtime folder, the real-time test
// playback device recording to a WAV file, the shipped voice data, and its menu on standard
// input. Log level 4 is set through the menu when asked, so tests can read the trace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_alsa_test.h"
#include "kavo_test_support.h"

class SpeechServiceUnderTest {
public:
    // serviceEnv: "NAME=value" entries added to the service's environment; deviceSpeed: the
    // test device plays that many times faster than real time.
    explicit SpeechServiceUnderTest(int logLevel = 2, std::vector<std::string> serviceEnv = {}, int deviceSpeed = 1);
    ~SpeechServiceUnderTest();

    bool started() const { return mStarted; }
    kavo_test::Process& process() { return *mProcess; }
    // Types a line into the menu (a line end is added).
    void menu(const std::string& line);
    std::string output() { return mProcess->output(); }
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout, size_t from = 0) {
        return mProcess->waitForOutput(text, timeout, from);
    }

    std::string runtimeEnv() const { return "QTTS_RUNTIME_DIR=" + mRuntime; }
    std::string alsaEnv() const { return mAlsaEnv; }
    const std::string& runtimeDir() const { return mRuntime; }
    std::string wavPath() const { return mDir.file("out.wav"); }
    std::string eventsPath() const { return mDir.file("events.log"); }
    // Faults the test device injects at its next opens (lines "open EBUSY" ...).
    std::string faultsPath() const { return mDir.file("faults"); }
    // The device is idle once its event log ends with the close of the last burst.
    bool deviceIdle() const;
    // Another speech_service on the same ports and device.
    std::unique_ptr<kavo_test::Process> start() const;
    // A client application (speech_c_client, through libqtts.so) of this service; `name`
    // becomes its process name (the service tells clients apart by it), else the program's.
    std::unique_ptr<kavo_test::Process> client(const std::string& name = "") const;
    const kavo_test::TempDir& dir() const { return mDir; }

    // Makes this test process a client of the service (QTTS_RUNTIME_DIR in our environment).
    void joinAsClient() const;

    static std::string ttsDataDir();

private:
    kavo_test::TempDir mDir{"speech-svc"};
    std::string mRuntime;
    std::string mAlsaEnv;
    std::vector<std::string> mServiceEnv;
    std::unique_ptr<kavo_test::Process> mProcess;
    bool mStarted = false;
};

// The line speech_c_client prints for a notification.
inline std::string clientNote(int type, int value) {
    return "note " + std::to_string(type) + " " + std::to_string(value) + "\n";
}

// Peak absolute sample of frames [from, to) of a recorded WAV.
int peakAmplitude(const kavo_alsa_test::Wav& wav, size_t from, size_t to);
