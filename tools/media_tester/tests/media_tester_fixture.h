// Runs the real media_tester with commands on its standard input, its audio going to a
// paced ALSA test device whose received audio is kept as a WAV file, and with the platform
// demuxer plugin on GStreamer's plugin path. Test media are made once per build tree.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_test_support.h"

namespace media_test {

using namespace std::chrono_literals;

struct Media {
    std::string clip;       // 20 s: VP8 video, Vorbis 440 Hz "eng" and 880 Hz "por"
    std::string audioOnly;  // 20 s: one Vorbis track
    std::string shortClip;  // 2 s: video and audio, for end of stream
    std::string voc;        // 2 s: Creative Voice, demuxed by libav's avdemux_voc
};
// Makes the media (once; later calls reuse the files) and returns their file: URIs.
const Media& media();

// Float samples of a WAV file as the test device recorded it (mono or first channel).
struct Recording {
    unsigned rate = 0;
    std::vector<float> samples;
};
Recording readRecording(const std::string& path);
// Frequency in Hz of the tone in samples [from, to), 0 when there is none.
double toneFrequency(const Recording& rec, size_t from, size_t to);
double peak(const Recording& rec, size_t from, size_t to);

class Tester {
public:
    explicit Tester(std::vector<std::string> extraEnv = {});
    ~Tester();

    // Writes one command line.
    void send(const std::string& line);
    // Waits for text in standard output after `from` (default: after the last send).
    bool waitOut(const std::string& needle, std::chrono::milliseconds timeout = 15s);
    bool waitOutFrom(const std::string& needle, size_t from, std::chrono::milliseconds timeout = 15s);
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
    // Plays a URI: sends it and "b", and waits until the pipeline runs.
    bool play(const std::string& uri);

private:
    kavo_test::TempDir mDir{"media_tester"};
    std::unique_ptr<kavo_test::Process> mProc;
    size_t mSendMark = 0;
};

// Environment that puts the platform plugin on GStreamer's path (with a registry of this
// build tree) and the audio of ALSA's default device into a paced recording device.
std::vector<std::string> playerEnv(const std::string& alsaConf, const std::string& record);

// Count of `needle` in `text`.
size_t count(const std::string& text, const std::string& needle);
// Seconds of the first "H:MM:SS.NNNNNNNNN" after `prefix` in text, -1 when absent.
double timeAfter(const std::string& text, const std::string& prefix);

}  // namespace media_test
