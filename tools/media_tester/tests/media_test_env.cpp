/*
 * Encodes the test media with gst-launch, prepares the environment a player runs in, and measures
 * what that player recorded or printed. The media files and the plugin registry stay in the build
 * directory, so later runs reuse them, while two function statics limit the set-up to once per
 * process. A test plays a URI from media() under playerEnv(), then loads the recorded WAV with
 * readRecording() and passes sample ranges of it to toneFrequency() or peak(). Encoding failures
 * do not stop anything here: they collect in Media::error, which callers have to check.
 */
#include "media_test_env.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "kavo_test_support.h"

#include "kavo_alsa_test.h"

namespace media_test {

using namespace std::chrono_literals;

namespace {

// Splits at whitespace and knows no quoting, so no single argument in a pipeline text may contain
// a space, the build directory inside the subtitle pipelines included.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Encodes `pipeline` into `path` unless a previous run already did; the file appears
// whole (written aside, then renamed) so parallel tests never read a partial one.
std::string make(const std::string& dir, const std::string& name, std::string* error, const std::string& pipeline) {
    std::string path = dir + "/" + name;
    // An existing file is reused whatever pipeline made it: after changing a recipe, delete the
    // old file or the change has no effect.
    if (!kavo_test::fileExists(path)) {
        // The process id keeps two test processes encoding the same file from writing into one
        // part file.
        std::string part = path + ".part" + std::to_string(getpid());
        std::vector<std::string> argv = {"/usr/bin/gst-launch-1.0", "-q"};
        for (const std::string& w : words(pipeline)) argv.push_back(w);
        // The sink is linked to the last element of the text, so each recipe must end with the
        // element whose output belongs in the file. Adding the location after the split keeps it
        // one argument.
        argv.push_back("!");
        argv.push_back("filesink");
        argv.push_back("location=" + part);
        auto r = kavo_test::run(argv, "", 60s);
        // The rename is tried only after a successful encode, so a broken part file never takes
        // the final name.
        if (r.exitCode != 0 || rename(part.c_str(), path.c_str()) != 0)
            *error += "could not make " + name + ": " + r.err + "\n";
    }
    return "file://" + path;
}

Media makeMedia() {
    std::string dir = kavo_test::buildDir() + "/media_tester_media";
    // The result is ignored because the directory normally exists already from an earlier run.
    mkdir(dir.c_str(), 0755);
    // 200 frames at 10 per second give 20 s, with a key frame at least once a second for seeks to
    // land on. The trailing space matters, as the next branch is appended directly.
    const std::string video =
        "videotestsrc num-buffers=200 ! video/x-raw,width=160,height=120,framerate=10/1 "
        "! vp8enc deadline=1 keyframe-max-dist=10 ! queue ! mux. ";
    // 431 buffers of 1024 samples at 22050 Hz last 20.02 s, matching the video. The text ends at
    // "freq=" so that the caller appends the number.
    const std::string tone = "audiotestsrc num-buffers=431 samplesperbuffer=1024 freq=";
    const std::string vorbis = " ! audio/x-raw,rate=22050,channels=1 ! vorbisenc ! ";
    Media m;
    // Each branch has its own queue, and so its own thread; otherwise the muxer, waiting for data
    // on one pad, could block the branch that has to supply another.
    m.clip = make(dir, "clip.mkv", &m.error,
                  video + tone + "440" + vorbis + "taginject tags=language-code=eng ! queue ! mux. " + tone + "880" +
                      vorbis + "taginject tags=language-code=por ! queue ! mux. matroskamux name=mux");
    m.audioOnly = make(dir, "audio.mka", &m.error, tone + "440" + vorbis + "matroskamux");
    m.shortClip = make(dir, "short.mkv", &m.error,
                       "videotestsrc num-buffers=20 ! video/x-raw,width=160,height=120,framerate=10/1 ! vp8enc "
                       "deadline=1 ! queue ! mux. audiotestsrc num-buffers=43 freq=440" +
                           vorbis + "queue ! mux. matroskamux name=mux");
    // These must be written before the subtitled recipes below read them. The single cue, 0.5 s to
    // 4.5 s, fits in the 5 s clips and names its language, which tells the two tracks apart.
    for (const char* lang : {"en", "pt"})
        kavo_test::writeFile(dir + "/" + lang + ".srt",
                             std::string("1\n00:00:00,500 --> 00:00:04,500\nsubtitle ") + lang + "\n\n");
    const std::string subtitles = "filesrc location=" + dir + "/en.srt ! subparse ! queue ! mux.subtitle_%u " +
                                  "filesrc location=" + dir + "/pt.srt ! subparse ! queue ! mux.subtitle_%u ";
    m.subtitled = make(dir, "subtitled.mkv", &m.error,
                       "videotestsrc num-buffers=50 ! video/x-raw,width=160,height=120,framerate=10/1 ! vp8enc "
                       "deadline=1 ! queue ! mux. audiotestsrc num-buffers=108" +
                           vorbis + "queue ! mux. " + subtitles + "matroskamux name=mux");
    // I420 is fixed so that x264enc cannot negotiate another chroma format, such as 4:4:4, that
    // many decoders refuse.
    const std::string h264 =
        "videotestsrc num-buffers=200 ! video/x-raw,width=160,height=120,framerate=10/1 ! videoconvert "
        "! video/x-raw,format=I420 ! x264enc speed-preset=ultrafast key-int-max=10 ! h264parse ! queue ! mux. ";
    const std::string mp3 = " ! audio/x-raw,rate=22050,channels=1 ! lamemp3enc ! mpegaudioparse ! queue ! mux. ";
    m.ts = make(dir, "clip.ts", &m.error, h264 + tone + "440" + mp3 + tone + "880" + mp3 + "mpegtsmux name=mux");
    m.mp4 = make(dir, "clip.mp4", &m.error, h264 + tone + "440" + mp3 + tone + "880" + mp3 + "mp4mux name=mux");
    m.subtitledMp4 =
        make(dir, "subtitled.mp4", &m.error,
             "videotestsrc num-buffers=50 ! video/x-raw,width=160,height=120,framerate=10/1 ! videoconvert "
             "! video/x-raw,format=I420 ! x264enc speed-preset=ultrafast key-int-max=10 ! h264parse ! "
             "queue ! mux. audiotestsrc num-buffers=108" +
                 mp3 + subtitles + "mp4mux name=mux");
    m.ogg = make(dir, "clip.ogg", &m.error,
                 "videotestsrc num-buffers=200 ! video/x-raw,width=160,height=120,framerate=10/1 ! theoraenc ! queue "
                 "! mux. " +
                     tone + "440" + vorbis + "queue ! mux. " + tone + "880" + vorbis + "queue ! mux. oggmux name=mux");
    m.audioOgg = make(dir, "audio.ogg", &m.error, tone + "440" + vorbis + "oggmux");
    m.mp3 = make(dir, "tone.mp3", &m.error, tone + "440 ! audio/x-raw,rate=22050,channels=1 ! lamemp3enc");
    // 16 buffers of 1024 samples at 8000 Hz last 2.05 s.
    m.voc = make(dir, "tone.voc", &m.error,
                 "audiotestsrc num-buffers=16 ! audio/x-raw,format=S16LE,rate=8000,channels=1 ! avmux_voc");
    return m;
}

}  // namespace

const Media& media() {
    // Initialisation of a local static runs once even with several threads, and the returned
    // reference stays valid until the program exits.
    static const Media m = makeMedia();
    return m;
}

Recording readRecording(const std::string& path) {
    Recording rec;
    std::string data = kavo_test::readFile(path);
    // A missing or foreign file gives rate 0 and no samples, which toneFrequency() and peak() both
    // report as 0.
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0) return rec;
    unsigned format = 0, channels = 1, bits = 0;
    for (size_t at = 12; at + 8 <= data.size();) {
        uint32_t size;
        // Fields are copied with memcpy because they may be unaligned; their little-endian order
        // is taken as the host's own.
        memcpy(&size, &data[at + 4], 4);
        std::string id = data.substr(at, 4);
        if (id == "fmt ") {
            uint16_t f, c, b;
            memcpy(&f, &data[at + 8], 2);
            memcpy(&c, &data[at + 10], 2);
            memcpy(&rec.rate, &data[at + 12], 4);
            memcpy(&b, &data[at + 22], 2);
            format = f, channels = c, bits = b;
        } else if (id == "data") {
            // The size in the header can exceed what is in the file, for instance when the
            // recorder was stopped early, so the end is cut to the bytes present.
            size_t end = std::min(data.size(), at + 8 + size);
            // Two 16-bit channels make a 4-byte frame, of which only the first channel is read.
            // Without an earlier "fmt " chunk the frame is 0, and the loop condition then prevents
            // an endless loop.
            size_t frame = channels * bits / 8;
            for (size_t p = at + 8; frame && p + frame <= end; p += frame) {
                if (format == 3 && bits == 32) {
                    float v;
                    memcpy(&v, &data[p], 4);
                    rec.samples.push_back(v);
                } else if (format == 1 && bits == 16) {
                    int16_t v;
                    memcpy(&v, &data[p], 2);
                    rec.samples.push_back(v / 32768.0f);
                }
            }
            break;
        }
        // Chunks are padded to an even length: one of size 5 advances by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return rec;
}

double toneFrequency(const Recording& rec, size_t from, size_t to) {
    to = std::min(to, rec.samples.size());
    // Half periods between sign changes of clearly non-silent samples; their median
    // ignores the odd gap a slow (sanitizer) build leaves in the stream.
    std::vector<size_t> halfPeriods;
    // Zero means that no sign change has been seen yet, so nothing is measured until there is a
    // start point.
    size_t last = 0;
    int sign = 0;
    for (size_t i = from; i < to; i++) {
        float v = rec.samples[i];
        // Skipping quiet samples stops noise around zero from counting as sign changes; the sign
        // from before a gap is kept.
        if (std::fabs(v) < 0.05f) continue;
        int s = v > 0 ? 1 : -1;
        if (sign && s != sign && last) halfPeriods.push_back(i - last);
        if (s != sign) last = i;
        sign = s;
    }
    if (!rec.rate || halfPeriods.size() < 10) return 0;
    std::nth_element(halfPeriods.begin(), halfPeriods.begin() + halfPeriods.size() / 2, halfPeriods.end());
    // Half periods are whole samples, so the result is coarse: 440 Hz at a rate of 48000 gives 54
    // or 55 samples, hence 444.4 or 436.4 Hz. Compare with a tolerance.
    return rec.rate / (2.0 * halfPeriods[halfPeriods.size() / 2]);
}

double peak(const Recording& rec, size_t from, size_t to) {
    double p = 0;
    // An empty range, or one that starts past the end, gives 0.
    for (size_t i = from; i < std::min(to, rec.samples.size()); i++) p = std::max(p, double(std::fabs(rec.samples[i])));
    return p;
}

std::vector<std::string> playerEnv(const std::string& alsaConf, const std::string& record) {
    kavo_alsa_test::Config cfg;
    kavo_alsa_test::PcmDevice device;
    device.name = "kavo_out";
    device.record = record;
    cfg.pcms.push_back(device);
    std::string alsa = kavo_alsa_test::writeConfig(alsaConf, cfg);
    // playbin's audio sink opens ALSA's default device.
    std::ofstream(alsaConf, std::ios::app) << "pcm.!default \"kavo_out\"\n";
    // media_tester loads its platform plugin by itself. The registry of installed plugins
    // is this tree's own, built once beforehand by GStreamer's uninstrumented tools: a
    // sanitizer build of media_tester never loads every installed plugin into itself (their
    // libraries' own faults would end it under TSan).
    std::string registry = "GST_REGISTRY=" + kavo_test::buildDir() + "/media_tester-registry.bin";
    static const bool primed = [&] {
        kavo_test::ProcessOptions options;
        options.env = {registry};
#ifdef MEDIA_TEST_FOREIGN_HOST_TOOLS
        // The build machine's tools list plugins of another architecture: the players (never
        // sanitized in a cross build) write their own registry. A player that finds none scans
        // every installed plugin first, which under emulation can outlast a test's start-up
        // bound, so one player (quitting at the end of its input) writes it beforehand.
        if (access((kavo_test::buildDir() + "/media_tester-registry.bin").c_str(), F_OK) == 0) return true;
        return kavo_test::run({kavo_test::binPath("media_tester")}, "", 300s, options).exitCode == 0;
#else
        // Any GStreamer start-up brings the registry up to date; inspecting playbin is just a
        // short way to cause one.
        return kavo_test::run({"/usr/bin/gst-inspect-1.0", "playbin"}, "", 300s, options).exitCode == 0;
#endif
    }();
    // A failure is only reported, and again on each call, since the static keeps the first result.
    if (!primed) fprintf(stderr, "media tests: the plugin registry could not be built beforehand\n");
    return {alsa, registry};
}

double timeAfter(const std::string& text, const std::string& prefix) {
    size_t at = text.find(prefix);
    unsigned h, m, s, ns;
    // The fraction is read as a count of nanoseconds, so it needs all nine digits:
    // "0:00:01.500000000" gives 1.5. Only the first occurrence of the prefix is tried.
    if (at == std::string::npos || sscanf(text.c_str() + at + prefix.size(), "%u:%u:%u.%u", &h, &m, &s, &ns) != 4)
        return -1;
    return h * 3600.0 + m * 60.0 + s + ns / 1e9;
}

}  // namespace media_test
