// Private ALSA configurations for tests: the real-time test playback device, the test
// mixer and the plain "file" device, written into a file that only the test's own
// processes read (through ALSA_CONFIG_PATH), and readers for what the devices recorded.
//
//   kavo_alsa_test::Config cfg;
//   cfg.pcms.push_back({"kavo_out", dir.file("out.wav")});           // paced, recorded
//   cfg.ctls.push_back({"kavo_ui", dir.file("ui.state"), dir.file("ui.log"),
//                       {{"channel0_vol", 2, 0, 255, 255}}});
//   std::string env = kavo_alsa_test::writeConfig(dir.file("asound.conf"), cfg);
//   // env is "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:<dir>/asound.conf": put it in the
//   // environment of the program under test, then open "kavo_out" / "kavo_ui" there
//   // (gst-launch-1.0 ... ! alsasink device=kavo_out works the same way).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavo_alsa_test {

// A playback PCM of type "kavotest": consumes frames at real-time pace (times `speed`),
// appends what it receives to the WAV file `record`, logs its life to `events` (one line per
// open, hw_params, prepare, start, pause, resume, xrun, fault, drain, stop, close, each
// ending " at=S.N frame=N": monotonic time and frames recorded so far) and fails as the `faults` file says
// (lines "<event> <error> [<pass>]", see kavotest_common.h). Empty paths are left out.
struct PcmDevice {
    std::string name;
    std::string record;
    std::string events;
    std::string faults;
    int speed = 1;
};

// A mixer element of a test control device.
struct MixerControl {
    std::string name;
    int channels = 1;
    long min = 0, max = 255, value = 0;
};

// A control device of type "kavotest" (open it as a card name, e.g. snd_hctl_open(.., "kavo_ui")).
// `state` keeps the values across opens ("name=v0,v1" lines); `log` gets one such line per write.
struct CtlDevice {
    std::string name;
    std::string state;
    std::string log;
    std::vector<MixerControl> controls;
};

// ALSA's own "file" PCM over "null": writes a WAV at once, with no pacing.
struct FileDevice {
    std::string name;
    std::string wav;
};

struct Config {
    std::vector<PcmDevice> pcms;
    std::vector<CtlDevice> ctls;
    std::vector<FileDevice> files;
    std::string pluginDir;  // where the plugin libraries are; "" for this build's lib folder
};

// The configuration text.
std::string configText(const Config& config);
// Writes it to `path` and returns "ALSA_CONFIG_PATH=<system alsa.conf>:<path>" for a child
// process environment (or setenv before the first ALSA call of this process). "" on failure.
std::string writeConfig(const std::string& path, const Config& config);

// A WAV file as the test device wrote it.
struct Wav {
    bool ok = false;
    unsigned format = 0;  // 1 integer PCM, 3 float
    unsigned channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;  // interleaved, 16-bit files only
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};
Wav readWav(const std::string& path);

// One line of a device's event log.
struct Event {
    std::string what;    // first word: "open", "hw_params", "xrun", "fault", ...
    std::string line;    // the whole line
    uint64_t frame = 0;  // frames recorded when it happened
    double at = 0;       // when it happened: CLOCK_MONOTONIC (std::chrono::steady_clock) seconds
};
std::vector<Event> readEvents(const std::string& path);
// Values written to a test mixer, in order: one vector of channel values per write of `control`.
std::vector<std::vector<long>> readMixerLog(const std::string& path, const std::string& control);

}  // namespace kavo_alsa_test
