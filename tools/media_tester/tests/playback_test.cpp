// Playback through the platform demuxer: stream report, stream switch heard on the test
// device, progress lines, end of stream, jumps, volume and mute, dual-decoder mode.
#include <cmath>
#include <cstdint>

#include "media_tester_fixture.h"

using namespace media_test;

namespace {

// Where the recording stands now, in samples.
size_t recorded(const Tester& t) { return t.recording().samples.size(); }

bool waitRecorded(const Tester& t, size_t samples) {
    return kavo_test::waitFor([&] { return recorded(t) >= samples; }, 20s, 50ms);
}

// Waits until the device received loud audio after sample `from`.
bool waitLoud(const Tester& t, size_t from) {
    return kavo_test::waitFor([&] { return peak(t.recording(), from, SIZE_MAX) > 0.3; }, 20s, 50ms);
}

void switchesAudibly(Tester& t);

TEST(MediaTesterPlayback, StreamReportAndAudibleTrackSwitch) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    ASSERT_TRUE(t.waitOut("Currently playing video stream 0, audio stream 0 and subtitle stream -1"));
    std::string report = t.sinceSend();
    EXPECT_NE(report.find("got avdemux name:GstQlxavdemux"), std::string::npos);
    EXPECT_NE(report.find("Set multiqueue max-size-bytes:0x400000"), std::string::npos);
    EXPECT_NE(report.find("1 video stream(s), 2 audio stream(s), 0 text stream(s)"), std::string::npos);
    EXPECT_NE(report.find("video stream 0:\n  codec: On2 VP8"), std::string::npos);
    EXPECT_NE(report.find("audio stream 0:\n  codec: Vorbis\n  language: en\n"), std::string::npos);

    t.send("g");
    ASSERT_TRUE(t.waitOut("cur_subtitle:"));
    EXPECT_NE(
        t.sinceSend().find(" no_video:1, cur_video:0\n\r no_audio:2, cur_audio:0\n\r no_subtitle:0, cur_subtitle:-1"),
        std::string::npos);

    ASSERT_NO_FATAL_FAILURE(switchesAudibly(t));
    EXPECT_TRUE(t.quit());
    EXPECT_EQ(t.process().errorOutput().find("CRITICAL"), std::string::npos) << t.process().errorOutput();
}

// The platform demuxer covers the TV's other containers the same way: the element of the
// container, the same counts, the audio track switched while playing.
struct ContainerCase {
    const char* name;
    std::string Media::*uri;
    const char* demuxer;  // type name reported by the element watch
    bool h264;            // software H.264: slower than real time under ThreadSanitizer
};

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class Container : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(Container, StreamReportAndAudibleTrackSwitch) {
    Tester t;
    ASSERT_TRUE(t.play(media().*GetParam().uri));
    ASSERT_TRUE(t.waitOut("Currently playing video stream 0, audio stream 0 and subtitle stream -1"));
    std::string report = t.sinceSend();
    EXPECT_NE(report.find(std::string("got avdemux name:") + GetParam().demuxer + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("1 video stream(s), 2 audio stream(s), 0 text stream(s)"), std::string::npos) << report;
    EXPECT_NE(report.find("video stream 0:\n  codec: "), std::string::npos) << report;
    if (kThreadSanitizer && GetParam().h264) {
        // libav's H.264 decoding under TSan's interceptors falls far behind real time here,
        // so the device runs dry and nothing can be heard: the switch is checked as a
        // property only.
        t.send("c1");
        t.send("g");
        EXPECT_TRUE(t.waitOut("no_audio:2, cur_audio:1"));
    } else {
        ASSERT_NO_FATAL_FAILURE(switchesAudibly(t));
    }
    EXPECT_TRUE(t.quit());
}

INSTANTIATE_TEST_SUITE_P(MediaTester, Container,
                         ::testing::Values(ContainerCase{"MpegTs", &Media::ts, "GstQlxavdemuxMpegts", true},
                                           ContainerCase{"Mp4", &Media::mp4, "GstQlxavdemuxQt", true},
                                           ContainerCase{"Ogg", &Media::ogg, "GstQlxavdemuxOgg", false}),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) {
                             return std::string(info.param.name);
                         });

// Audio alone is audio-only media, in one of those containers or bare (an MP3 stream has no
// demuxer; playbin's own counts stand in): every rate steps the audio, none runs the
// video step thread.
struct AudioOnlyCase {
    const char* name;
    std::string Media::*uri;
    const char* demuxer;  // type name reported by the element watch, null when none
    const char* rate;
};

void PrintTo(const AudioOnlyCase& c, std::ostream* os) { *os << c.name; }

class AudioOnly : public ::testing::TestWithParam<AudioOnlyCase> {};

TEST_P(AudioOnly, UsesTheAudioStepMethod) {
    const AudioOnlyCase& c = GetParam();
    Tester t;
    ASSERT_TRUE(t.play(media().*c.uri));
    if (c.demuxer)
        EXPECT_NE(t.out().find(std::string("got avdemux name:") + c.demuxer), std::string::npos) << t.out();
    else
        EXPECT_EQ(t.out().find("got avdemux name:"), std::string::npos) << t.out();
    EXPECT_NE(t.out().find("0 video stream(s), 1 audio stream(s), 0 text stream(s)"), std::string::npos) << t.out();
    EXPECT_NE(t.out().find("Currently playing video stream -1, audio stream 0 and subtitle stream -1"),
              std::string::npos)
        << t.out();
    t.send(c.rate);
    ASSERT_TRUE(t.waitOut("Duration: ["));
    EXPECT_EQ(t.sinceSend().find("movie_step_play_thread"), std::string::npos) << t.sinceSend();
    EXPECT_EQ(t.sinceSend().find("Set mute"), std::string::npos) << t.sinceSend();
    EXPECT_TRUE(t.quit());
}

INSTANTIATE_TEST_SUITE_P(MediaTester, AudioOnly,
                         ::testing::Values(AudioOnlyCase{"Ogg", &Media::audioOgg, "GstQlxavdemuxOgg", "x2"},
                                           AudioOnlyCase{"BareMp3", &Media::mp3, nullptr, "x-2"}),
                         [](const ::testing::TestParamInfo<AudioOnlyCase>& info) { return info.param.name; });

// One second of the first audio track (440 Hz), then "c1" and the second one (880 Hz).
void switchesAudibly(Tester& t) {
    Recording rec = t.recording();
    ASSERT_NE(rec.rate, 0u);
    unsigned rate = rec.rate;
    ASSERT_TRUE(waitRecorded(t, rate * 3 / 2));
    size_t switchedAt = recorded(t);
    t.send("c1");
    ASSERT_TRUE(t.waitOut("*** Set audio track:[1] ***"));
    t.send("g");
    ASSERT_TRUE(t.waitOut("no_audio:2, cur_audio:1"));
    EXPECT_NEAR(toneFrequency(t.recording(), rate / 4, rate), 440, 30);
    // What the decoders and the device already hold plays out first (about 1.5 s, more
    // when a slow build cannot keep up): then the last second recorded is the 880 Hz track.
    double heard = 0;
    EXPECT_TRUE(kavo_test::waitFor(
        [&] {
            Recording now = t.recording();
            size_t end = now.samples.size();
            heard = end >= switchedAt + 2 * rate ? toneFrequency(now, end - rate, end) : 0;
            return std::fabs(heard - 880) < 60;
        },
        30s, 200ms))
        << "last tone heard: " << heard << " Hz";

    // An index the demuxer does not have changes nothing.
    t.send("c7");
    t.send("g");
    ASSERT_TRUE(t.waitOut("no_audio:2, cur_audio:1"));
}

struct SubtitleCase {
    const char* name;
    std::string Media::*uri;
};

void PrintTo(const SubtitleCase& c, std::ostream* os) { *os << c.name; }

class Subtitles : public ::testing::TestWithParam<SubtitleCase> {};

TEST_P(Subtitles, TrackSwitch) {
    Tester t;
    ASSERT_TRUE(t.play(media().*GetParam().uri));
    ASSERT_TRUE(t.waitOut("Currently playing video stream 0, audio stream 0 and subtitle stream 0"));
    EXPECT_NE(t.out().find("1 video stream(s), 1 audio stream(s), 2 text stream(s)"), std::string::npos);
    t.send("t1");
    ASSERT_TRUE(t.waitOut("*** Set subtitle track:[1] ***"));
    t.send("g");
    ASSERT_TRUE(t.waitOut("no_subtitle:2, cur_subtitle:1"));
    t.send("t2");  // there is no third one
    ASSERT_TRUE(t.waitMenu());
    t.send("g");
    EXPECT_TRUE(t.waitOut("no_subtitle:2, cur_subtitle:1"));
    EXPECT_TRUE(t.quit());
}

INSTANTIATE_TEST_SUITE_P(MediaTester, Subtitles,
                         ::testing::Values(SubtitleCase{"Matroska", &Media::subtitled},
                                           SubtitleCase{"Mp4", &Media::subtitledMp4}),
                         [](const ::testing::TestParamInfo<SubtitleCase>& info) { return info.param.name; });

// Debian's libav demuxers match "avdemux" too but lack the properties: playbin's own
// counts stand in, writes never reach the demuxer, and GLib has nothing to complain about.
TEST(MediaTesterPlayback, DemuxerWithoutStreamPropertiesIsHarmless) {
    Tester t;
    ASSERT_TRUE(t.play(media().voc));
    ASSERT_TRUE(t.waitOut("Currently playing video stream -1, audio stream 0 and subtitle stream -1"));
    EXPECT_NE(t.out().find("got avdemux name:avdemux_voc"), std::string::npos);
    EXPECT_NE(t.out().find("0 video stream(s), 1 audio stream(s), 0 text stream(s)"), std::string::npos);
    for (const char* line : {"g", "c1", "t1"}) t.send(line);
    ASSERT_TRUE(t.waitOut("*** Set subtitle track:[1] ***"));
    EXPECT_TRUE(t.quit());
    std::string err = t.process().errorOutput();
    EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
    EXPECT_EQ(err.find("WARNING"), std::string::npos) << err;
}

TEST(MediaTesterPlayback, ProgressLinesOnlyAfterE) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    t.send("p");
    ASSERT_TRUE(t.waitOut("Fun:[pause] Line:[256]"));
    t.send("r");
    ASSERT_TRUE(t.waitOut("Fun:[resume] Line:[279]. state:[PLAYING]"));
    // Over a second of playing, with state changes behind it: neither kind of line.
    ASSERT_TRUE(waitRecorded(t, t.recording().rate * 2));
    EXPECT_EQ(t.out().find("Time: "), std::string::npos);
    EXPECT_EQ(t.out().find("old_state:"), std::string::npos);

    t.send("e");
    ASSERT_TRUE(t.waitOut("debug message"));
    ASSERT_TRUE(t.waitOut("Time: 0:00:"));
    ASSERT_TRUE(t.waitOut("\r"));
    EXPECT_GT(timeAfter(t.sinceSend(), " / "), 19.0);
    t.send("p");
    EXPECT_TRUE(t.waitOut("old_state:[PLAYING], new_state:[PAUSED], pending_state:[VOID_PENDING]"));
    EXPECT_TRUE(t.waitOut("[        playbin] old_state:[PLAYING]"));
    // "e" again turns both off.
    t.send("e");
    ASSERT_TRUE(t.waitOut("debug message"));
    t.send("r");
    ASSERT_TRUE(t.waitOut("Line:[279]"));
    EXPECT_EQ(t.sinceSend().find("old_state:"), std::string::npos);
    EXPECT_TRUE(t.quit());
}

TEST(MediaTesterPlayback, EndOfStreamReleasesAndNewStartReportsAgain) {
    Tester t;
    ASSERT_TRUE(t.play(media().shortClip));
    ASSERT_TRUE(t.waitOutWhilePlaying("Pipeline in NULL state!!!."));
    EXPECT_NE(
        t.sinceSend().find("End-Of-Stream reached.\nGet state done. Fun:[handle_message] Line:[448]. state:[NULL]"),
        std::string::npos);
    EXPECT_TRUE(t.waitOut("[gst_qlx_mem_leak] GStreamer objects:"));
    // The slot is empty now: a jump has no position.
    t.send(">");
    ASSERT_TRUE(t.waitOut("*** Jump +10 ERROR.***"));
    t.send("b");
    ASSERT_TRUE(t.waitOut("Fun:[start] Line:[238]. state:[PLAYING]"));
    ASSERT_TRUE(t.waitOutWhilePlaying("Pipeline in NULL state!!!."));
    EXPECT_EQ(count(t.out(), "1 video stream(s), 1 audio stream(s)"), 2u);
    EXPECT_TRUE(t.quit());
}

TEST(MediaTesterPlayback, StopReleasesThePipeline) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    t.send("s");
    ASSERT_TRUE(t.waitOut("Fun:[handle_keyboard] Line:[884]. state:[NULL]"));
    ASSERT_TRUE(t.waitOut("Pipeline in NULL state!!!."));
    t.send("b");
    ASSERT_TRUE(t.waitOut("Fun:[start] Line:[238]. state:[PLAYING]"));
    EXPECT_TRUE(t.quit());
    EXPECT_NE(t.sinceSend().find("Fun:[handle_keyboard] Line:[1118]. state:[NULL]"), std::string::npos);
}

TEST(MediaTesterPlayback, JumpsClampAtZeroAndPassTheEnd) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    t.send("p");
    ASSERT_TRUE(t.waitOut("Line:[256]"));
    t.send("<");
    ASSERT_TRUE(t.waitOut("*** Jump -10 done.***"));
    EXPECT_EQ(timeAfter(t.sinceSend(), "Jump to "), 0.0);
    EXPECT_NE(t.sinceSend().find("Fun:[seek_to_time] Line:[521]. state:[PAUSED]"), std::string::npos);

    t.send(">");
    ASSERT_TRUE(t.waitOut("Line:[521]"));
    EXPECT_NE(t.sinceSend().find("*** Jump +10 done.***"), std::string::npos);
    EXPECT_NEAR(timeAfter(t.sinceSend(), "Jump to "), 10.0, 0.01);
    // At 10 s, jumping back lands on 0; two jumps forward go past the end.
    t.send("<");
    ASSERT_TRUE(t.waitOut("*** Jump -10 done.***"));
    EXPECT_EQ(timeAfter(t.sinceSend(), "Jump to "), 0.0);
    for (int i = 0; i < 2; i++) {
        t.send(">");
        ASSERT_TRUE(t.waitOut("Line:[521]"));
    }
    EXPECT_NEAR(timeAfter(t.sinceSend(), "Jump to "), 20.0, 0.01);
    t.send("r");
    EXPECT_TRUE(t.waitOut("End-Of-Stream reached."));
    EXPECT_TRUE(t.quit());
}

struct VolumeCase {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;  // printed by the last line
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class Volume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(Volume, StepsStayWithinBounds) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    for (const std::string& line : GetParam().lines) {
        t.send(line);
        ASSERT_TRUE(t.waitMenu());
    }
    EXPECT_NE(t.sinceSend().find(GetParam().expected), std::string::npos) << t.sinceSend();
    EXPECT_TRUE(t.quit());
}

INSTANTIATE_TEST_SUITE_P(MediaTester, Volume,
                         ::testing::Values(VolumeCase{"UpAtTop", {"+"}, "*** Set volume:[100.00%] done.***"},
                                           VolumeCase{"Down", {"-"}, "*** Set volume:[90.00%] done.***"},
                                           VolumeCase{"DownToZero", std::vector<std::string>(11, "-"),
                                                      "*** Set volume:[0.00%] done.***"},
                                           VolumeCase{"UpFromZero",
                                                      {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "+"},
                                                      "*** Set volume:[10.00%] done.***"},
                                           VolumeCase{"Mute", {"m1"}, "*** Set mute/unmute:[1] ***"}),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// Mute and volume act on what the device receives.
TEST(MediaTesterPlayback, MuteSilencesTheDevice) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    // Heard before muting. A starved decoder leaves the device silence in between (the
    // sink fills what it was not given in time), so loudness is waited for, not expected
    // within a fixed stretch of the recording.
    ASSERT_TRUE(waitLoud(t, 0));
    t.send("m1");
    ASSERT_TRUE(t.waitOut("*** Set mute/unmute:[1] ***"));
    size_t at = recorded(t);
    const unsigned rate = t.recording().rate;
    // Half a second of device audio covers what was already past the volume element.
    ASSERT_TRUE(waitRecorded(t, at + rate * 3 / 2));
    EXPECT_EQ(peak(t.recording(), at + rate / 2, at + rate * 3 / 2), 0.0);
    t.send("m0");
    ASSERT_TRUE(t.waitOut("*** Set mute/unmute:[0] ***"));
    EXPECT_TRUE(waitLoud(t, recorded(t)));
    EXPECT_TRUE(t.quit());
}

TEST(MediaTesterPlayback, DualDecoderAlternates) {
    Tester t;
    t.send(media().clip + " " + media().audioOnly);
    ASSERT_TRUE(t.waitOut("[DEBUG] Two URLs."));
    ASSERT_TRUE(t.waitMenu());
    t.send("b");
    ASSERT_TRUE(t.waitOut("Fun:[start] Line:[238]. state:[PLAYING]"));
    ASSERT_TRUE(t.waitOut("Fun:[start] Line:[238]. state:[PAUSED]"));
    t.send("a");
    ASSERT_TRUE(t.waitOut("Fun:[resume] Line:[279]. state:[PLAYING]"));
    EXPECT_NE(t.sinceSend().find("Fun:[pause] Line:[256]. state:[PAUSED]"), std::string::npos);
    t.send("a");
    ASSERT_TRUE(t.waitOut("Fun:[resume] Line:[279]. state:[PLAYING]"));
    // Per-slot commands follow the chosen slot.
    t.send("1");
    ASSERT_TRUE(t.waitOut("*** Now you switch to pipeline[1] ***"));
    t.send("r");
    ASSERT_TRUE(t.waitOut("Fun:[resume] Line:[279]. state:[PLAYING]"));
    t.send("a");
    ASSERT_TRUE(t.waitOut("Alter Requirment"));  // both playing now
    EXPECT_TRUE(t.quit());
    EXPECT_EQ(count(t.sinceSend(), "Fun:[handle_keyboard] Line:[1118]. state:[NULL]"), 2u);
}

// Each slot's stream commands reach the demuxer of its own pipeline, whichever of the two
// was built last.
TEST(MediaTesterPlayback, DualDecoderStreamsPerSlot) {
    Tester t;
    t.send(media().clip + " " + media().audioOnly);
    ASSERT_TRUE(t.waitMenu());
    t.send("b");
    ASSERT_TRUE(t.waitOut("1 video stream(s), 2 audio stream(s), 0 text stream(s)"));
    ASSERT_TRUE(t.waitOut("0 video stream(s), 1 audio stream(s), 0 text stream(s)"));
    ASSERT_TRUE(t.waitMenu());
    for (const char* slot : {"0", "1", "0"}) {
        t.send(slot);
        t.send("g");
        ASSERT_TRUE(t.waitOut("cur_subtitle:"));
        EXPECT_NE(t.sinceSend().find(slot[0] == '0' ? "no_audio:2, cur_audio:0" : "no_audio:1, cur_audio:0"),
                  std::string::npos)
            << "slot " << slot << ": " << t.sinceSend();
    }
    // A switch on slot 1 (one track: index 1 is refused) leaves slot 0's choice alone.
    t.send("1");
    t.send("c1");
    t.send("0");
    t.send("g");
    ASSERT_TRUE(t.waitOut("cur_subtitle:"));
    EXPECT_NE(t.sinceSend().find("no_audio:2, cur_audio:0"), std::string::npos) << t.sinceSend();
    EXPECT_TRUE(t.quit());
}

}  // namespace
