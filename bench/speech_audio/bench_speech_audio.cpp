// Speech audio output costs:
// - 16 kHz mono to 48 kHz stereo conversion of one 1024-sample chunk by TTS_SRC_Proc,
//   against a plain copy of the same output size and against libsoxr (quickest quality,
//   mono resampled then duplicated into both channels); items are input samples, and
//   "x_realtime" is input samples per second over 16000;
// - CPU time of the audio worker per second of speech played through the real-time test
//   device (whole process CPU while the worker plays and the test waits on a condition).
#include <benchmark/benchmark.h>
#include <soxr.h>
#include <sys/resource.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "alsa_audio_thread.h"
#include "kavo_alsa_test.h"
#include "kavo_test_support.h"
#include "tts_src.h"

namespace {

constexpr int kChunk = 1024;

std::vector<int16_t> speechLike(size_t n) {
    std::vector<int16_t> s(n);
    // The peaks add up to at most 8000 + 3000 = 11000, so the cast to int16_t cannot overflow.
    for (size_t i = 0; i < n; i++) s[i] = (int16_t)(8000 * std::sin(i * 0.07) + 3000 * std::sin(i * 0.31));
    return s;
}

// Call it after the timing loop, when iterations() is final. kIsRate divides the value by the
// measured time: one iteration stands for 1024 / 16000 = 0.064 s of speech, so an iteration taking
// 64 us gives an x_realtime of 1000.
void setRealtime(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kChunk);
    state.counters["x_realtime"] =
        benchmark::Counter(state.iterations() * kChunk / 16000.0, benchmark::Counter::kIsRate);
}

void BM_TTS_SRC_Proc(benchmark::State& state) {
    auto in = speechLike(kChunk);
    // Three times the rate and two channels turn 1024 input samples into 6144 output samples, or
    // 12288 bytes.
    std::vector<int16_t> out(2 * 3 * kChunk);
    TTS_SRC_STATE src{};
    TTS_SRC_InitProc(&src, TTS_SRC_MONO, TTS_SRC_RATIO_16K_TO_48K, TTS_SRC_FORMAT_16);
    unsigned bytes = 0;
    for (auto _ : state) {
        TTS_SRC_Proc(&src, in.data(), out.data(), kChunk * 2, kChunk * 6, &bytes);
        // Without these two barriers the compiler could treat the output as unused and drop the
        // writes being timed.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setRealtime(state);
}
BENCHMARK(BM_TTS_SRC_Proc);

void BM_CopyOfTheSameOutputSize(benchmark::State& state) {
    std::vector<int16_t> from(2 * 3 * kChunk, 1), to(2 * 3 * kChunk);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    // Counts 1024 input samples per iteration although 6144 are copied, which keeps x_realtime
    // comparable with the converters.
    setRealtime(state);
}
BENCHMARK(BM_CopyOfTheSameOutputSize);

void BM_Soxr16kMonoTo48kStereo(benchmark::State& state) {
    auto in = speechLike(kChunk);
    soxr_error_t err;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_QQ, 0);
    soxr_t soxr = soxr_create(16000, 48000, 1, &err, &io, &quality, nullptr);
    if (!soxr) {
        state.SkipWithError("soxr_create failed");
        return;
    }
    // The nominal output is 3072 frames; the 64 spare ones leave room because a streaming
    // resampler need not return the same count on each call. Only the frames reported in got are
    // duplicated.
    std::vector<int16_t> mono(3 * kChunk + 64), stereo(2 * (3 * kChunk + 64));
    for (auto _ : state) {
        size_t done = 0, got = 0;
        soxr_process(soxr, in.data(), kChunk, &done, mono.data(), mono.size(), &got);
        for (size_t i = 0; i < got; i++) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
        benchmark::DoNotOptimize(stereo.data());
        benchmark::ClobberMemory();
    }
    soxr_delete(soxr);
    setRealtime(state);
}
BENCHMARK(BM_Soxr16kMonoTo48kStereo);

// Lets the benchmark thread sleep until speech has ended. The flag is set under the mutex and
// tested by the wait predicate, so a said() that arrives before waitSaid() is not lost. Nothing
// clears the flag, so each utterance needs a new listener.
class SaidListener : public Listener {
public:
    void saying(sentence_id) override {}
    void said(sentence_id) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mSaid = true;
        mCond.notify_all();
    }
    void stopped(sentence_id) override {}
    void capabilitiesChanged(sentence_id) override {}
    void verbosityChanged(sentence_id) override {}
    void propertiesChanged(sentence_id) override {}
    bool waitSaid() {
        std::unique_lock<std::mutex> lock(mMutex);
        return mCond.wait_for(lock, std::chrono::seconds(30), [&] { return mSaid; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCond;
    bool mSaid = false;
};

// Adds user and system time over all threads of the process, so callers take the difference of two
// readings.
double cpuSeconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// About two seconds of speech in blocks of 10000 samples, the largest the voice engine delivers.
void BM_AudioWorkerCpuPerSecondOfSpeech(benchmark::State& state) {
    constexpr int kBlocks = 3;
    kavo_test::TempDir dir("bench_speech_audio");
    kavo_alsa_test::Config cfg;
    cfg.pcms.push_back({"kavo_out", dir.file("out.wav"), "", "", 1});
    std::string env = kavo_alsa_test::writeConfig(dir.file("asound.conf"), cfg);
    // writeConfig returns a NAME=value string, while setenv wants the value alone. This must be
    // set before the worker opens its device, because ALSA finds its configuration through this
    // variable.
    setenv("ALSA_CONFIG_PATH", env.substr(env.find('=') + 1).c_str(), 1);
    const int mode = (int)state.range(0);
    for (auto _ : state) {
        _tts_config config[TTS_CONFIG_COUNT];
        tts_config_init(config);
        config[TTS_CONFIG_CARD].value.text = "kavo_out";
        config[TTS_CONFIG_MODE].value.integer = mode;
        // The listener is declared before msg, and msg before audio, so destruction in reverse
        // order keeps each pointer valid for as long as its holder exists.
        SaidListener listener;
        MessageThread msg;
        msg.setListener(&listener);
        msg.Start();
        ALSAAudioThread audio(&msg, config);
        audio.Start();
        while (!audio.isRunning() || !msg.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PcmContainer block;
        block.mSamples = speechLike(10000);
        block.mSampleCount = 10000;
        sentence_id id{1, 1, {0, 0, 0}};
        // Read only once both threads run and the samples exist, so thread start-up and the sine
        // computation stay out of the figure.
        double before = cpuSeconds();
        auto start = std::chrono::steady_clock::now();
        // The same block is queued three times under one id, and the finish call follows the last
        // block to close the sentence.
        for (int i = 0; i < kBlocks; i++) audio.queueAudio(id, block);
        audio.queueAudioFinish(id);
        listener.waitSaid();
        double cpu = cpuSeconds() - before;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The audio worker holds a pointer to msg, so it is stopped and joined before the message
        // thread ends.
        audio.stop();
        audio.joinThread();
        msg.stop();
        msg.joinThread();
        // 3 * 10000 / 16000 = 1.875 s of speech.
        double audioSeconds = kBlocks * 10000 / 16000.0;
        state.counters["audio_s"] = audioSeconds;
        state.counters["wall_s"] = wall;
        state.counters["cpu_ms_per_audio_s"] = cpu * 1000 / audioSeconds;
        // Divides by the length of the speech, not by wall time: 18.75 ms of CPU over 1.875 s
        // gives 10 ms per audio second, or 1 percent of a core.
        state.counters["cpu_percent_of_core"] = cpu * 100 / audioSeconds;
    }
}
// Real time is used because this thread mostly sleeps while the worker plays, so its own CPU time
// would say little about the run.
BENCHMARK(BM_AudioWorkerCpuPerSecondOfSpeech)->Arg(0)->Arg(1)->ArgName("mmap")->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
