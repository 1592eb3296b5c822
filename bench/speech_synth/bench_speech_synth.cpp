// Speed of the synthesis path:
//  - SayToFirstBlock: `say` of a 10-word sentence until its first PCM block is taken from
//    the audio queue (the audio worker opens its device for it), through VTSynthThread and
//    the real audio queue; EngineAloneFirstChunk is eSpeak NG's own first chunk. Both also
//    give the time to the first audible sample (|s| >= 64) as an idle device plays it: the
//    first block's (chunk's) time plus the samples before that one, at 16 kHz (the engine's
//    own rate): counters audible_median_ms and audible_p90_ms.
//  - KitRealTimeFactor: seconds of 16 kHz audio per CPU second (process CPU, so the kit's
//    engine thread and the resampling count) for a 600-character text, against
//    EngineAloneRealTimeFactor, eSpeak NG synthesising the same text without the kit.
#include <benchmark/benchmark.h>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kavo_test_support.h"
#include "speech_pipeline.h"
#include "tts_log.h"
#include "vtapi.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* kTenWords = "Please turn the volume down a little before the news starts.";

std::string text600() {
    std::string text;
    const char* sentence = "The evening news follows the weather report, and then a film about the sea. ";
    while (text.size() < 600) text += sentence;
    return text.substr(0, 600);
}

double processCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string dataDir() { return kavo_test::sourceDir() + "/platform/vtapi/ttsdata"; }

constexpr int kAudibleLevel = 64;

// Index of the first sample of at least kAudibleLevel, -1 when none.
long firstAudible(const int16_t* samples, long count) {
    for (long i = 0; i < count; i++)
        if (std::abs(samples[i]) >= kAudibleLevel) return i;
    return -1;
}

// An audio queue whose device takes everything at once and notes when it is first opened.
class InstantAudio : public AudioThread {
public:
    InstantAudio(MessageThread* msg, _tts_config* config) : AudioThread("BenchAudio", msg, config) {}
    int device_init(int, int) override {
        if (mDevice == nullptr) {
            mDevice = this;
            opened = true;
            written = 0;
            Clock::time_point expected{};
            firstBlock.compare_exchange_strong(expected, Clock::now());
        }
        return 1;
    }
    int device_deinit() override {
        mDevice = nullptr;
        opened = false;
        return 1;
    }
    int device_write(const void* samples, int count, int* status) override {
        *status = 0;
        if (audibleAt < 0) {
            long at = firstAudible(static_cast<const int16_t*>(samples), count);
            audibleAt = at >= 0 ? written + at : -1;
        }
        written += count;
        return count;
    }
    std::atomic<Clock::time_point> firstBlock{Clock::time_point{}};
    // Samples written since the device opened, and the index of the first audible one.
    std::atomic<long> written{0};
    std::atomic<long> audibleAt{-1};
    std::atomic<bool> opened{false};
};

class SaidCounter : public Listener {
public:
    void said(sentence_id) override {
        std::lock_guard<std::mutex> lock(mLock);
        ++mSaid;
        mCond.notify_all();
    }
    void waitSaid(int n) {
        std::unique_lock<std::mutex> lock(mLock);
        mCond.wait(lock, [&] { return mSaid >= n; });
    }
    void saying(sentence_id) override {}
    void stopped(sentence_id) override {}
    void capabilitiesChanged(sentence_id) override {}
    void verbosityChanged(sentence_id) override {}
    void propertiesChanged(sentence_id) override {}

private:
    std::mutex mLock;
    std::condition_variable mCond;
    int mSaid = 0;
};

// ---- eSpeak NG alone ----

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void audibleCounters(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["audible_median_ms"] = percentile(ms, 0.5);
    state.counters["audible_p90_ms"] = percentile(ms, 0.9);
}

struct EngineRun {
    long samples = 0;
    long audibleAt = -1;  // index of the first audible sample
    bool stopAtAudible = false;
    Clock::time_point first{};
};
EngineRun* gRun = nullptr;

int onChunk(short* samples, int count, espeak_EVENT*) {
    if (samples == nullptr || count <= 0) return 0;
    if (gRun->samples == 0) gRun->first = Clock::now();
    if (gRun->audibleAt < 0) {
        long at = firstAudible(samples, count);
        if (at >= 0) gRun->audibleAt = gRun->samples + at;
    }
    gRun->samples += count;
    return gRun->stopAtAudible && gRun->audibleAt >= 0 ? 1 : 0;
}

void initEngineAlone() {
    static bool done = false;
    if (done) return;
    espeak_ng_InitializePath(nullptr);
    espeak_ng_Initialize(nullptr);
    espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 40, nullptr);
    done = true;
}

void speakAlone(EngineRun& run, const std::string& text) {
    espeak_SetSynthCallback(onChunk);
    espeak_ng_SetVoiceByName("en-us");
    espeak_ng_SetParameter(espeakRATE, 170, 0);
    gRun = &run;
    espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    gRun = nullptr;
}

void EngineAloneFirstChunk(benchmark::State& state) {
    initEngineAlone();
    std::vector<double> audible;
    for (auto _ : state) {
        EngineRun run;
        run.stopAtAudible = true;
        Clock::time_point start = Clock::now();
        speakAlone(run, kTenWords);
        double first = std::chrono::duration<double>(run.first - start).count();
        state.SetIterationTime(first);
        audible.push_back(1000 * (first + run.audibleAt / static_cast<double>(espeak_ng_GetSampleRate())));
    }
    audibleCounters(state, audible);
}
BENCHMARK(EngineAloneFirstChunk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void EngineAloneRealTimeFactor(benchmark::State& state) {
    initEngineAlone();
    std::string text = text600();
    double audioSeconds = 0, cpu = 0;
    for (auto _ : state) {
        EngineRun run;
        double before = processCpuSeconds();
        speakAlone(run, text);
        cpu += processCpuSeconds() - before;
        audioSeconds += run.samples / static_cast<double>(espeak_ng_GetSampleRate());
    }
    state.counters["audio_s"] = audioSeconds / state.iterations();
    state.counters["rtf"] = audioSeconds / cpu;
}
BENCHMARK(EngineAloneRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- the kit (registered after the engine alone: the kit then initialises the engine last) ----

void SayToFirstBlock(benchmark::State& state) {
    tts_log_setLevel(1);
    std::string data = dataDir();
    _tts_config config[TTS_CONFIG_COUNT];
    tts_config_init(config);
    config[TTS_CONFIG_TTS_DATA].value.text = data.c_str();
    SaidCounter listener;
    SpeechPipeline<InstantAudio> speech(&listener, config);
    InstantAudio& audio = speech.audio;
    VTSynthThread& synth = speech.synth;
    // One sentence first so the engine is loaded before timing starts.
    synth.say("pico", "Ready.", sentence_id{1, 1, {0, 0, 0}});
    listener.waitSaid(1);

    int said = 1;
    uint32_t mid = 2;
    std::vector<double> audible;
    for (auto _ : state) {
        // From an idle device: the previous sentence's burst has ended.
        while (audio.opened) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        audio.firstBlock = Clock::time_point{};
        audio.audibleAt = -1;
        Clock::time_point start = Clock::now();
        synth.say("pico", kTenWords, sentence_id{mid++, 1, {0, 0, 0}});
        listener.waitSaid(++said);
        double first = std::chrono::duration<double>(audio.firstBlock.load() - start).count();
        state.SetIterationTime(first);
        audible.push_back(1000 * (first + audio.audibleAt / 16000.0));
    }
    audibleCounters(state, audible);
}
BENCHMARK(SayToFirstBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void KitRealTimeFactor(benchmark::State& state) {
    std::string pathFile = dataDir() + "/data/vtpath.ini";
    VTAPI_Init4Embedded(pathFile.c_str());
    VTAPI_ENGINE* engine = VTAPI_GetEngine("paul", "m16");
    if (VTAPI_LoadEngine(engine) != VTAPI_SUCCESS) {
        state.SkipWithError("voice kit did not load");
        return;
    }
    VTAPI_HANDLE* handle = VTAPI_CreateHandle();
    VTAPI_SetEngineHandle(handle, engine);
    VTAPI_SetAttr(handle, 1, 170);
    std::string text = text600();
    double audioSeconds = 0, cpu = 0;
    for (auto _ : state) {
        double before = processCpuSeconds();
        long samples = 0;
        VTAPI_BufferOpen(handle, text.c_str(), -1, 0, 10000);
        void* buffer = nullptr;
        int bytes;
        while ((bytes = VTAPI_GetBuffer(handle, &buffer)) > 0) {
            samples += bytes / 2;
            VTAPI_FreeBuffer(buffer);
        }
        VTAPI_BufferClose(handle);
        cpu += processCpuSeconds() - before;
        audioSeconds += samples / 16000.0;
    }
    state.counters["audio_s"] = audioSeconds / state.iterations();
    state.counters["rtf"] = audioSeconds / cpu;
    VTAPI_ReleaseHandle(handle);
    VTAPI_Exit();
}
BENCHMARK(KitRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
