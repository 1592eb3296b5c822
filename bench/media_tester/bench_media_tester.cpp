// media_tester against gst-play-1.0 on the same file, same plugin path and same paced audio
// device, in the same run: time to PLAYING and time for a forward jump to land.
//   media_tester: "b" -> "Get state done. Fun:[start] ... state:[PLAYING]"; also from its start
//                 ">" -> "Get state done. Fun:[seek_to_time] ..." (the new position prerolled)
//   gst-play-1.0: ">" (next clip) or its start -> "Redistribute latency..." after "Prerolled.";
//                 right arrow -> the next "Prerolled." (the flushing seek has prerolled)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "kavo_test_support.h"
#include "media_test_env.h"
#include "pty_process.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Setup {
    kavo_test::TempDir dir{"bench_media_tester"};
    std::vector<std::string> env;
    std::string uri, path;
    Setup() {
        env = media_test::playerEnv(dir.file("asound.conf"), dir.file("out.wav"));
        // gst-play-1.0 finds the platform demuxer this way; media_tester finds it by itself.
        env.push_back("GST_PLUGIN_PATH=" + kavo_test::libPath("gstreamer-1.0"));
        uri = media_test::media().clip;
        path = uri.substr(strlen("file://"));
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::unique_ptr<kavo_test::Process> startTester() {
    kavo_test::ProcessOptions options;
    options.env = setup().env;
    auto p =
        std::make_unique<kavo_test::Process>(std::vector<std::string>{kavo_test::binPath("media_tester")}, options);
    p->write(setup().uri + "\n");
    p->waitForOutput("[DEBUG] One URL", 10s);
    return p;
}

const char kPlaying[] = "Fun:[start] Line:[238]. state:[PLAYING]";

void stopTester(kavo_test::Process& p) {
    p.write("q\n");
    p.waitExit(20s);
}

// "b" in a running media_tester to PLAYING, then stop and start over.
void BM_PlayToPlaying_media_tester(benchmark::State& state) {
    auto p = startTester();
    for (auto _ : state) {
        size_t from = p->mark();
        auto t0 = Clock::now();
        p->write("b\n");
        if (!p->waitForOutput(kPlaying, 20s, from)) state.SkipWithError("no PLAYING");
        state.SetIterationTime(seconds(t0));
        from = p->mark();
        p->write("s\n");
        p->waitForOutput("Pipeline in NULL state!!!.", 20s, from);
    }
    stopTester(*p);
}

// From program start to PLAYING, both programs: a new process each time.
void BM_StartToPlaying_media_tester(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = Clock::now();
        kavo_test::ProcessOptions options;
        options.env = setup().env;
        kavo_test::Process p({kavo_test::binPath("media_tester")}, options);
        p.write(setup().uri + "\nb\n");
        if (!p.waitForOutput(kPlaying, 20s)) state.SkipWithError("no PLAYING");
        state.SetIterationTime(seconds(t0));
        stopTester(p);
    }
}

// gst-play-1.0 on the clip, `count` times in its play list.
std::unique_ptr<PtyProcess> startGstPlay(int count = 1) {
    std::vector<std::string> argv = {"/usr/bin/gst-play-1.0", "--flags", "0x56", "--videosink", "fakesink sync=true"};
    for (int i = 0; i < count; i++) argv.push_back(setup().path);
    return std::make_unique<PtyProcess>(argv, setup().env);
}

// PLAYING: after "Prerolled." the sinks go to PLAYING, which posts the latency message that
// gst-play answers with "Redistribute latency...".
bool waitPlaying(PtyProcess& p, size_t from = 0) {
    return kavo_test::waitFor(
        [&] {
            std::string out = p.output();
            size_t prerolled = out.find("Prerolled.", from);
            return prerolled != std::string::npos && out.find("Redistribute latency", prerolled) != std::string::npos;
        },
        20s, 1ms);
}

void BM_StartToPlaying_gst_play(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto p = startGstPlay();
        if (!waitPlaying(*p)) state.SkipWithError("no position");
        state.SetIterationTime(seconds(t0));
    }
}

// The counterpart of "b" in a running program: ">" (next in the play list, the same clip)
// to PLAYING.
void BM_PlayToPlaying_gst_play(benchmark::State& state) {
    auto p = startGstPlay(int(state.max_iterations) + 1);
    waitPlaying(*p);
    for (auto _ : state) {
        size_t from = p->mark();
        auto t0 = Clock::now();
        p->type(">");
        if (!waitPlaying(*p, from)) state.SkipWithError("no PLAYING");
        state.SetIterationTime(seconds(t0));
    }
}

// ">" at about 1 s, timed until the jump has landed, then "<" back (untimed).
void BM_Jump_media_tester(benchmark::State& state) {
    auto p = startTester();
    p->write("b\n");
    p->waitForOutput(kPlaying, 20s);
    for (auto _ : state) {
        size_t from = p->mark();
        auto t0 = Clock::now();
        p->write(">\n");
        if (!p->waitForOutput("Fun:[seek_to_time] Line:[521]", 20s, from)) state.SkipWithError("no seek");
        state.SetIterationTime(seconds(t0));
        from = p->mark();
        p->write("<\n");
        p->waitForOutput("*** Jump -10 done.***", 20s, from);
    }
    stopTester(*p);
}

// Right arrow (8% of the duration forward), timed until gst-play reports the new position
// prerolled ("Prerolled." after the flushing seek), then "0" back to the start (untimed).
void BM_Jump_gst_play(benchmark::State& state) {
    auto p = startGstPlay();
    waitPlaying(*p);
    auto prerolledAfter = [&](size_t from) {
        return kavo_test::waitFor([&] { return p->output().find("Prerolled.", from) != std::string::npos; }, 20s, 1ms);
    };
    for (auto _ : state) {
        size_t from = p->mark();
        auto t0 = Clock::now();
        p->type("\033[C");
        if (!prerolledAfter(from)) {
            state.SkipWithError("no jump");
            break;
        }
        state.SetIterationTime(seconds(t0));
        from = p->mark();
        p->type("0");
        prerolledAfter(from);
    }
}

}  // namespace

BENCHMARK(BM_PlayToPlaying_media_tester)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayToPlaying_gst_play)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToPlaying_media_tester)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToPlaying_gst_play)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jump_media_tester)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jump_gst_play)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
