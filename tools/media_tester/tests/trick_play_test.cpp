// Trick play: rate seeks, the video and audio step threads, and leaving them.
#include <cmath>

#include "media_tester_fixture.h"

using namespace media_test;

namespace {

const char kSeek[] = "Fun:[seek_to_time] Line:[521]";

// Steps a video step thread makes from `from` at `rate` before a bound (0 or `end`).
int videoSteps(double from, double rate, double end) {
    int n = 0;
    for (double total = from;;) {
        total += rate;
        n++;
        long long ns = (long long)(total * 1e9);
        if (ns <= 0 || ns >= (long long)llround(end * 1e9)) return n;
    }
}

TEST(MediaTesterTrickPlay, DirectRateIsAMutedSeekAndRepeatIsRefused) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    t.send("x2");
    ASSERT_TRUE(t.waitOut("Current rate: 2"));
    std::string out = t.sinceSend();
    EXPECT_NE(out.find("*** Set speed:[2.000000] ***"), std::string::npos);
    EXPECT_NE(out.find("*** Set mute in trick play.***"), std::string::npos);
    EXPECT_NE(out.find("Fun:[send_seek_event_to_movie_stream] Line:[710]. state:[PLAYING]"), std::string::npos);
    EXPECT_EQ(out.find("Duration:"), std::string::npos);  // no step thread
    t.send("x2");
    EXPECT_TRUE(t.waitErr("Rate is not change!!"));

    // The media runs at twice the pace of the device, which receives silence meanwhile.
    t.send("e");
    auto sample = [&](double* position, size_t* frames) {
        size_t from = t.mark();
        if (!t.waitOutFrom("Time: ", from, 5s)) return false;
        size_t line = t.out().find("Time: ", from);
        if (!t.waitOutFrom("\r", line, 5s)) return false;
        *position = timeAfter(t.out().substr(line), "Time: ");
        *frames = t.recording().samples.size();
        return *position >= 0;
    };
    double p0, p1;
    size_t f0, f1;
    ASSERT_TRUE(sample(&p0, &f0));
    unsigned rate = t.recording().rate;
    ASSERT_TRUE(kavo_test::waitFor([&] { return t.recording().samples.size() >= f0 + 2 * rate; }, 10s, 50ms));
    ASSERT_TRUE(sample(&p1, &f1));
    double deviceSeconds = double(f1 - f0) / rate;
    EXPECT_GT((p1 - p0) / deviceSeconds, 1.6);
    EXPECT_LT((p1 - p0) / deviceSeconds, 2.4);
    EXPECT_EQ(peak(t.recording(), f0, f1), 0.0);

    t.send("x1");
    ASSERT_TRUE(t.waitOut("Current rate: 1"));
    EXPECT_NE(t.sinceSend().find("*** Set unmute in normal play.***"), std::string::npos);
    EXPECT_TRUE(t.quit());
}

struct StepCase {
    const char* name;
    const char* jump;  // placement before stepping: "<" (to 0) or ">" (to 10 s and more)
    const char* rate;
    double perStep;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class VideoSteps : public ::testing::TestWithParam<StepCase> {};

// Each step moves by the rate in seconds; at the bound the thread unmutes and plays.
TEST_P(VideoSteps, MoveByRateUntilABound) {
    const StepCase& c = GetParam();
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    t.send("p");
    ASSERT_TRUE(t.waitOut("Line:[256]"));
    t.send(c.jump);
    ASSERT_TRUE(t.waitOut(kSeek));
    double from = timeAfter(t.sinceSend(), "Jump to ");
    t.send(c.rate);
    ASSERT_TRUE(t.waitOut("Fun:[movie_step_play_thread] Line:[632]. state:[PLAYING]"));
    std::string out = t.sinceSend();
    EXPECT_NE(out.find("Fun:[movie_step_play_thread] Line:[593]. state:[PAUSED]"), std::string::npos);
    EXPECT_NE(out.find("*** Set mute in trick play.***"), std::string::npos);
    EXPECT_NE(out.find("*** Set unmute in normal play.***"), std::string::npos);
    double end = timeAfter(out, "Duration: [");
    ASSERT_GT(end, 19.0);
    EXPECT_EQ(count(out, kSeek), size_t(videoSteps(from, c.perStep, end)));
    if (c.perStep < 0) {
        // Back at the start and playing from there.
        t.send("e");
        EXPECT_TRUE(t.waitOut("Time: 0:00:0"));
    } else {
        EXPECT_TRUE(t.waitOut("End-Of-Stream reached."));
    }
    EXPECT_TRUE(t.quit());
}

INSTANTIATE_TEST_SUITE_P(MediaTester, VideoSteps,
                         ::testing::Values(StepCase{"Forward4", "<", "x4", 4.0},
                                           StepCase{"Backward2", ">", "x-2", -2.0}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// With seeks that take a while, as on the device: p idles the steps, r resumes them
// without setting PLAYING, x1 ends the thread, unmutes and plays.
TEST(MediaTesterTrickPlay, PauseResumeAndLeaveAStepRun) {
    Tester t({"KAVO_AVDEMUX_SEEK_DELAY_MS=250"});
    ASSERT_TRUE(t.play(media().clip));
    t.send(">");
    ASSERT_TRUE(t.waitOut(kSeek));
    t.send("x-0.5");  // five characters: a command
    ASSERT_TRUE(t.waitOut(kSeek));
    t.send("p");
    ASSERT_TRUE(t.waitOut("Fun:[pause] Line:[256]. state:[PAUSED]"));
    // At most the step under way completes; then the thread idles.
    size_t paused = t.mark();
    EXPECT_FALSE(kavo_test::waitFor([&] { return count(t.out().substr(paused), kSeek) > 1; }, 1500ms));
    t.send("r");
    ASSERT_TRUE(t.waitOut("*** Resume ***"));
    ASSERT_TRUE(t.waitOut(kSeek));
    ASSERT_TRUE(t.waitMenu());
    EXPECT_EQ(t.sinceSend().find("Fun:[resume]"), std::string::npos);
    t.send("x1");
    ASSERT_TRUE(t.waitOut("Fun:[send_seek_event_to_movie_stream] Line:[710]. state:[PLAYING]"));
    std::string out = t.sinceSend();
    EXPECT_NE(out.find("*** Set unmute in normal play.***"), std::string::npos);
    EXPECT_NE(out.find("Fun:[movie_step_play_thread] Line:[632]. state:[PLAYING]"), std::string::npos);
    EXPECT_LT(out.find("Line:[632]"), out.find("Line:[710]"));
    // No step after the thread ended.
    size_t ended = t.mark();
    t.send("g");
    ASSERT_TRUE(t.waitOut("cur_subtitle"));
    EXPECT_EQ(t.out().find(kSeek, ended), std::string::npos);
    EXPECT_TRUE(t.quit());
}

TEST(MediaTesterTrickPlay, RateZeroStaysPausedAndMuted) {
    Tester t;
    t.send("e");  // state-change lines on
    ASSERT_TRUE(t.waitMenu());
    ASSERT_TRUE(t.play(media().clip));
    ASSERT_TRUE(t.waitOut("[        playbin] old_state:[PAUSED], new_state:[PLAYING]"));
    t.send("x0");
    ASSERT_TRUE(t.waitOut("Fun:[movie_step_play_thread] Line:[593]. state:[PAUSED]"));
    ASSERT_TRUE(t.waitOut("Duration: ["));
    EXPECT_NE(t.sinceSend().find("*** Set mute in trick play.***"), std::string::npos);
    EXPECT_NE(t.sinceSend().find("Current rate: 0"), std::string::npos);
    // The thread leaves its loop at once and does not play again.
    EXPECT_FALSE(t.waitOut("new_state:[PLAYING]", 1500ms)) << t.sinceSend();
    EXPECT_EQ(t.sinceSend().find(kSeek), std::string::npos);
    // A rate seek now finds the pipeline paused, as the thread left it.
    t.send("x1");
    EXPECT_TRUE(t.waitOut("Fun:[send_seek_event_to_movie_stream] Line:[710]. state:[PAUSED]")) << t.sinceSend();
    EXPECT_TRUE(t.quit());
}

// Audio-only media: every rate but 1 steps by 2 x rate seconds every 2 s while playing.
TEST(MediaTesterTrickPlay, AudioOnlyStepsAndEndsWithoutSeek) {
    Tester t;
    ASSERT_TRUE(t.play(media().audioOnly));
    ASSERT_TRUE(t.waitOut("0 video stream(s), 1 audio stream(s), 0 text stream(s)"));
    t.send("x2");
    ASSERT_TRUE(t.waitOut("Duration: ["));
    ASSERT_TRUE(t.waitOut(kSeek));
    EXPECT_NE(t.sinceSend().find("Line:[521]. state:[PLAYING]"), std::string::npos);
    EXPECT_EQ(t.sinceSend().find("Set mute"), std::string::npos);
    t.send("x2");
    EXPECT_TRUE(t.waitErr("Rate is not change!!"));

    // p and r act on the pipeline itself while the thread runs.
    t.send("p");
    ASSERT_TRUE(t.waitOut("Fun:[pause] Line:[256]. state:[PAUSED]"));
    t.send("r");
    ASSERT_TRUE(t.waitOut("Fun:[resume] Line:[273]. state:[PLAYING]"));

    // The jumps are 4 s apart in media time and 2 s apart in wall time.
    t.send("e");
    size_t from = t.mark();
    ASSERT_TRUE(t.waitOutFrom(kSeek, from, 10s));
    size_t afterSeek = t.mark();
    ASSERT_TRUE(t.waitOutFrom("Time: ", afterSeek, 5s));
    double first = timeAfter(t.out().substr(afterSeek), "Time: ");
    ASSERT_TRUE(t.waitOutFrom(kSeek, afterSeek, 10s));
    size_t afterSecond = t.mark();
    ASSERT_TRUE(t.waitOutFrom("Time: ", afterSecond, 5s));
    double second = timeAfter(t.out().substr(afterSecond), "Time: ");
    EXPECT_NEAR(second - first, 4.0, 0.5);

    t.send("x1");
    ASSERT_TRUE(t.waitOut("*** Set speed:[1.000000] ***"));
    ASSERT_TRUE(t.waitMenu());
    size_t ended = t.mark();
    t.send("g");
    ASSERT_TRUE(t.waitOut("cur_subtitle"));
    EXPECT_EQ(t.out().find(kSeek, ended), std::string::npos);
    EXPECT_EQ(t.out().find("Rate is not change", ended), std::string::npos);
    EXPECT_TRUE(t.quit());
}

struct QuitCase {
    const char* name;
    bool video;
    const char* rate;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitDuringStepRun : public ::testing::TestWithParam<QuitCase> {};

// Quitting in the middle of a step run leaves no thread (sanitizer builds check) and no
// pipeline, demuxer, bus or message behind (GStreamer's leak tracer checks at exit; it
// leaves playbin's inner elements out: this GStreamer keeps its volume element once a
// volume or mute was set, gst-play-1.0 --volume alike).
TEST_P(QuitDuringStepRun, LeavesNothingBehind) {
    const QuitCase& c = GetParam();
    Tester t({"KAVO_AVDEMUX_SEEK_DELAY_MS=200",
              "GST_TRACERS=leaks(filter=GstPipeline,GstQlxavdemux,GstMultiQueue,GstInputSelector,GstBus,GstMessage)"});
    ASSERT_TRUE(t.play(c.video ? media().clip : media().audioOnly));
    t.send("c1");  // the stream commands keep the demuxer: it must be let go as well
    ASSERT_TRUE(t.waitMenu());
    t.send(c.rate);
    ASSERT_TRUE(t.waitOut("Duration: ["));
    EXPECT_TRUE(t.quit());
    EXPECT_EQ(t.process().errorOutput().find("Leaks detected"), std::string::npos) << t.process().errorOutput();
}

INSTANTIATE_TEST_SUITE_P(MediaTester, QuitDuringStepRun,
                         ::testing::Values(QuitCase{"Video", true, "x-4"}, QuitCase{"AudioOnly", false, "x2"}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
