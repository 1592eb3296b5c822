// Runs the real media_tester with commands on its standard input, its audio going to a
// paced ALSA test device whose received audio is kept as a WAV file, and with the platform
// demuxer plugin on GStreamer's plugin path.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_test_support.h"
#include "media_test_env.h"

namespace media_test {

using namespace std::chrono_literals;

class Tester {
public:
    explicit Tester(std::vector<std::string> extraEnv = {});
    ~Tester();

    // Writes one command line.
    void send(const std::string& line);
    // Waits for text in standard output after `from` (default: after the last send).
    bool waitOut(const std::string& needle, std::chrono::milliseconds timeout = 15s);
    bool waitOutFrom(const std::string& needle, size_t from, std::chrono::milliseconds timeout = 15s);
    // Waits for text in standard output after the last send while playback goes on: the
    // bound is on a stall (no new audible frame on the device and no new output for
    // `stall`), not on the whole playback, which a loaded machine stretches well past the
    // media's own length.
    bool waitOutWhilePlaying(const std::string& needle, std::chrono::milliseconds stall = 15s);
    bool waitErr(const std::string& needle, std::chrono::milliseconds timeout = 15s);
    // Waits for the end of the menu printed after the last line sent (or at start).
    bool waitMenu();
    // Output since the last send.
    std::string sinceSend();
    size_t mark() { return mProc->mark(); }
    std::string out() { return mProc->output(); }
    // Sends "q" and waits for a clean exit.
    bool quit();
    kavo_test::Process& process() { return *mProc; }
    std::string recordPath() const { return mDir.file("out.wav"); }
    Recording recording() const { return readRecording(recordPath()); }
    // Plays a URI: sends it and "b", and waits until the pipeline runs and its streams
    // were reported.
    bool play(const std::string& uri);

private:
    std::string errorTail();

    kavo_test::TempDir mDir{"media_tester"};
    std::unique_ptr<kavo_test::Process> mProc;
    size_t mSendMark = 0;
};

// Count of `needle` in `text`.
size_t count(const std::string& text, const std::string& needle);

}  // namespace media_test
