// A video thumbnail from the library against a plain GStreamer pipeline that decodes and
// scales the same frame, in the same run: the library's figure should be at most 0.8x the
// pipeline's. The clip (10 s, 640x360 H.264 with a Vorbis track, key frames every 1 s) is
// made here; both seek to a tenth of its length.
//   library:  tmb_get_video_thumbnail to a PNG of 168x120 at most
//   pipeline: uridecodebin ! videoconvert ! videoscale ! RGB 168x94 ! appsink, paused,
//             seeked to the same position (key frame), the prerolled sample pulled (what
//             gst-launch-1.0 would run; it stops before any encoding or writing)
// BM_VideoThumbnail_paired runs the two in turns (order swapped every round) and reports
// the ratio of their wall times over the same rounds, so both meet the same load, and of
// the CPU time of the whole process (every thread), which the load changes less.
#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <time.h>

#include <chrono>
#include <functional>

#include "kavo_test_support.h"
#include "thumbnail_create.h"

using namespace std::chrono_literals;

namespace {

struct Clip {
    kavo_test::TempDir dir{"bench_thumbnail"};
    std::string path = dir.file("clip.mkv");
    bool ok = false;
    Clip() {
        auto r = kavo_test::run({"/usr/bin/gst-launch-1.0",
                                 "-q",
                                 "videotestsrc",
                                 "num-buffers=300",
                                 "pattern=ball",
                                 "!",
                                 "video/x-raw,width=640,height=360,framerate=30/1",
                                 "!",
                                 "x264enc",
                                 "speed-preset=ultrafast",
                                 "key-int-max=30",
                                 "!",
                                 "h264parse",
                                 "!",
                                 "queue",
                                 "!",
                                 "mux.",
                                 "audiotestsrc",
                                 "num-buffers=431",
                                 "samplesperbuffer=1024",
                                 "!",
                                 "audio/x-raw,rate=44100,channels=2",
                                 "!",
                                 "vorbisenc",
                                 "!",
                                 "queue",
                                 "!",
                                 "mux.",
                                 "matroskamux",
                                 "name=mux",
                                 "!",
                                 "filesink",
                                 "location=" + path},
                                "", 120s);
        ok = r.exitCode == 0;
    }
};

const Clip& clip() {
    static Clip c;
    return c;
}

void BM_VideoThumbnail_library(benchmark::State& state) {
    if (!clip().ok) {
        state.SkipWithError("could not make the clip");
        return;
    }
    std::string out = clip().dir.file("thumb.png");
    for (auto _ : state) {
        if (tmb_get_video_thumbnail(clip().path.c_str(), out.c_str(), 0, 168, 120) != TMB_OK) {
            state.SkipWithError("no thumbnail");
            return;
        }
    }
}

// Paused pipeline, one seek to a tenth of the length, the prerolled frame taken.
bool plainPipelineFrame(const std::string& uri) {
    GError* error = nullptr;
    std::string description = "uridecodebin uri=" + uri +
                              " ! videoconvert ! videoscale ! video/x-raw,format=RGB,width=168,height=94,"
                              "pixel-aspect-ratio=1/1 ! appsink name=sink";
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    bool ok = gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
    gint64 duration = 0;
    if (ok && gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0) {
        gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE),
                                duration / 10);
        ok = gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
    }
    GstSample* sample = ok ? gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 10 * GST_SECOND) : nullptr;
    ok = sample != nullptr;
    if (sample) gst_sample_unref(sample);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return ok;
}

void BM_VideoThumbnail_plainPipeline(benchmark::State& state) {
    if (!clip().ok) {
        state.SkipWithError("could not make the clip");
        return;
    }
    gst_init(nullptr, nullptr);
    std::string uri = "file://" + clip().path;
    for (auto _ : state) {
        if (!plainPipelineFrame(uri)) {
            state.SkipWithError("no frame");
            return;
        }
    }
}

// Wall and process CPU time (every thread's) of one run, added to the totals.
struct Totals {
    double wallMs = 0, cpuMs = 0;
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool timed(const std::function<bool()>& work, Totals* totals) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = processCpuMs();
    bool ok = work();
    totals->cpuMs += processCpuMs() - cpuStart;
    totals->wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

void BM_VideoThumbnail_paired(benchmark::State& state) {
    if (!clip().ok) {
        state.SkipWithError("could not make the clip");
        return;
    }
    gst_init(nullptr, nullptr);
    std::string uri = "file://" + clip().path;
    std::string out = clip().dir.file("thumb_paired.png");
    auto library = [&] { return tmb_get_video_thumbnail(clip().path.c_str(), out.c_str(), 0, 168, 120) == TMB_OK; };
    auto pipeline = [&] { return plainPipelineFrame(uri); };
    Totals lib, pipe;
    bool ok = true;
    for (auto _ : state) {
        if (state.iterations() % 2) {
            ok = timed(library, &lib) && timed(pipeline, &pipe) && ok;
        } else {
            ok = timed(pipeline, &pipe) && timed(library, &lib) && ok;
        }
    }
    if (!ok) {
        state.SkipWithError("no thumbnail or no frame");
        return;
    }
    using benchmark::Counter;
    state.counters["library_ms"] = Counter(lib.wallMs, Counter::kAvgIterations);
    state.counters["pipeline_ms"] = Counter(pipe.wallMs, Counter::kAvgIterations);
    state.counters["ratio"] = lib.wallMs / pipe.wallMs;
    state.counters["library_cpu_ms"] = Counter(lib.cpuMs, Counter::kAvgIterations);
    state.counters["pipeline_cpu_ms"] = Counter(pipe.cpuMs, Counter::kAvgIterations);
    state.counters["cpu_ratio"] = lib.cpuMs / pipe.cpuMs;
}

}  // namespace

// Run with --benchmark_enable_random_interleaving=true so that both meet the same load.
BENCHMARK(BM_VideoThumbnail_plainPipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_VideoThumbnail_library)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_VideoThumbnail_paired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);

BENCHMARK_MAIN();
