// The speech service's figures as its users meet them: a real speech_service on the paced
// test device, this process a client through libqtts.so, neighbours speech_c_client processes.
//   BM_SayToAudibleAtDevice  qtts_say of a 10-word sentence from an idle device until the
//                            device plays its first audible sample (|s| >= 64): the device's
//                            logged start time plus that frame's place in the stream
//                            (start_median_ms: say until the device started).
//   BM_EngineAloneFirstAudible
//                            eSpeak NG synthesising the same sentence in this process: its
//                            first chunk's time plus the samples before the first audible one.
//   BM_SayToSayingBesideASlowNeighbour
//                            qtts_say until saying from an idle device while a neighbour is
//                            inside a callback that takes 5 s.
//   BM_SettingWhileANeighbourCloses
//                            a setting (the speed it already has) while a neighbour closes
//                            during its speech: the slowest and the median answer.
#include <benchmark/benchmark.h>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "qtts_client.h"
#include "qtts_protocol.h"
#include "speech_service_fixture.h"

using namespace kavo_test;
using Clock = std::chrono::steady_clock;

namespace {

const char* kTenWords = "Please turn the volume down a little before the news starts.";
const std::string kLong =
    "This sentence is long enough to keep the speaker busy for a few seconds while the "
    "neighbour does what it does.";
constexpr int kAudibleLevel = 64;

double seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void msCounters(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

// Notifications of this process's connection.
std::mutex gMutex;
std::condition_variable gCond;
unsigned gSaying = ~0u, gStopped = ~0u;

int onNotification(void*, unsigned type, int value) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (type == QTTS_NOTE_SAYING) gSaying = static_cast<unsigned>(value);
    if (type == QTTS_NOTE_STOPPED) gStopped = static_cast<unsigned>(value);
    gCond.notify_all();
    return 0;
}

bool waitNote(const unsigned& note, unsigned mid) {
    std::unique_lock<std::mutex> lock(gMutex);
    return gCond.wait_for(lock, 10s, [&] { return note == mid; });
}

int say(qtts_handle handle, unsigned mid, int type, const char* text = "") {
    qtts_sentence s{};
    s.mid = mid;
    s.type = type;
    s.text = text;
    return qtts_say(handle, &s);
}

// A service of our own and this process's connection to it.
struct Session {
    Session() {
        service.joinAsClient();
        qtts_params params{nullptr, onNotification};
        if (service.started()) handle = qtts_create(&params);
    }
    ~Session() {
        if (handle) qtts_destroy(handle);
    }
    // A neighbour application with an open connection.
    std::unique_ptr<Process> neighbour() {
        auto c = service.client();
        c->write("open\n");
        return c->waitForOutput("open ok", 10s) ? std::move(c) : nullptr;
    }
    SpeechServiceUnderTest service;
    qtts_handle handle = nullptr;
    unsigned mid = 0;
};

// The last burst on the device: when it started and when its first sample at least
// kAudibleLevel loud was played, in steady_clock seconds (0 when not yet).
struct Burst {
    double start = 0, audible = 0;
};
Burst lastBurst(const SpeechServiceUnderTest& service) {
    auto events = kavo_alsa_test::readEvents(service.eventsPath());
    const kavo_alsa_test::Event *prepare = nullptr, *start = nullptr;
    for (const auto& e : events) {
        if (e.what == "prepare") prepare = &e, start = nullptr;
        if (e.what == "start" && prepare) start = &e;
    }
    Burst burst;
    if (!start) return burst;
    burst.start = start->at;
    auto wav = kavo_alsa_test::readWav(service.wavPath());
    for (size_t frame = prepare->frame; frame < wav.frames(); ++frame)
        if (std::abs(wav.samples[frame * wav.channels]) >= kAudibleLevel) {
            burst.audible = start->at + static_cast<double>(frame - prepare->frame) / wav.rate;
            break;
        }
    return burst;
}

void BM_SayToAudibleAtDevice(benchmark::State& state) {
    Session session;
    if (!session.handle) return state.SkipWithError("speech_service did not start");
    // One sentence first so the voice is loaded before timing starts.
    say(session.handle, ++session.mid, QTTS_SAY_SPEAK, "Ready.");
    waitNote(gSaying, session.mid);
    std::vector<double> ms, startMs;
    for (auto _ : state) {
        if (!waitFor([&] { return session.service.deviceIdle(); }, 10s)) return state.SkipWithError("device busy");
        const unsigned mid = ++session.mid;
        const double t0 = seconds(Clock::now());
        say(session.handle, mid, QTTS_SAY_SPEAK, kTenWords);
        if (!waitNote(gSaying, mid)) return state.SkipWithError("no saying");
        Burst burst;
        waitFor([&] { return (burst = lastBurst(session.service)).audible > t0; }, 5s);
        if (burst.audible <= t0) return state.SkipWithError("nothing audible");
        // Cut it short and let the device fall idle for the next one.
        say(session.handle, ++session.mid, QTTS_SAY_FLUSH);
        waitNote(gStopped, session.mid);
        state.SetIterationTime(burst.audible - t0);
        ms.push_back(1000 * (burst.audible - t0));
        startMs.push_back(1000 * (burst.start - t0));
    }
    msCounters(state, ms);
    state.counters["start_median_ms"] = percentile(startMs, 0.5);
}
BENCHMARK(BM_SayToAudibleAtDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

struct EngineRun {
    long samples = 0;
    long audibleAt = -1;
    Clock::time_point first{};
};
EngineRun* gRun = nullptr;

int onChunk(short* samples, int count, espeak_EVENT*) {
    if (samples == nullptr || count <= 0) return 0;
    if (gRun->samples == 0) gRun->first = Clock::now();
    for (int i = 0; i < count && gRun->audibleAt < 0; ++i)
        if (std::abs(samples[i]) >= kAudibleLevel) gRun->audibleAt = gRun->samples + i;
    gRun->samples += count;
    return gRun->audibleAt >= 0 ? 1 : 0;  // enough heard
}

void BM_EngineAloneFirstAudible(benchmark::State& state) {
    espeak_ng_InitializePath(nullptr);
    espeak_ng_Initialize(nullptr);
    espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 40, nullptr);
    espeak_SetSynthCallback(onChunk);
    espeak_ng_SetVoiceByName("en-us");
    espeak_ng_SetParameter(espeakRATE, 170, 0);
    const double rate = espeak_ng_GetSampleRate();
    std::vector<double> ms;
    for (auto _ : state) {
        EngineRun run;
        gRun = &run;
        auto t0 = Clock::now();
        espeak_ng_Synthesize(kTenWords, strlen(kTenWords) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        gRun = nullptr;
        double audible = std::chrono::duration<double>(run.first - t0).count() + run.audibleAt / rate;
        state.SetIterationTime(audible);
        ms.push_back(1000 * audible);
    }
    msCounters(state, ms);
}
BENCHMARK(BM_EngineAloneFirstAudible)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SayToSayingBesideASlowNeighbour(benchmark::State& state) {
    Session session;
    if (!session.handle) return state.SkipWithError("speech_service did not start");
    auto slow = session.neighbour();
    if (!slow) return state.SkipWithError("no neighbour");
    slow->write("slow 5000\n");
    std::vector<double> ms;
    int neighbourMid = 1000;
    for (auto _ : state) {
        // The neighbour's sentence starts: its saying callback now takes 5 s.
        const size_t from = slow->mark();
        slow->write("say " + std::to_string(++neighbourMid) + " One.\n");
        if (!slow->waitForOutput("note 0 " + std::to_string(neighbourMid) + "\n", 30s, from))
            return state.SkipWithError("the neighbour did not speak");
        // Its sentence over, its said waits behind that callback; the device is free for ours.
        if (!waitFor([&] { return session.service.deviceIdle(); }, 10s)) return state.SkipWithError("device busy");
        const unsigned mid = ++session.mid;
        auto t0 = Clock::now();
        say(session.handle, mid, QTTS_SAY_SPEAK, "Two.");
        if (!waitNote(gSaying, mid)) return state.SkipWithError("no saying");
        double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(elapsed);
        ms.push_back(1000 * elapsed);
        // Both done before the next round (the neighbour's callbacks of this one included).
        slow->waitForOutput("note 1 " + std::to_string(neighbourMid) + "\n", 60s, from);
    }
    msCounters(state, ms);
}
BENCHMARK(BM_SayToSayingBesideASlowNeighbour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SettingWhileANeighbourCloses(benchmark::State& state) {
    Session session;
    if (!session.handle) return state.SkipWithError("speech_service did not start");
    std::vector<double> slowest, all;
    int neighbourMid = 0;
    for (auto _ : state) {
        auto closer = session.neighbour();
        if (!closer) return state.SkipWithError("no neighbour");
        // Enough queued that the synthesis side waits for room in the audio queue.
        std::string batch;
        for (int i = 0; i < 4; ++i) batch += "say " + std::to_string(++neighbourMid) + " " + kLong + "\n";
        closer->write(batch);
        if (!closer->waitForOutput("note 0 ", 30s)) return state.SkipWithError("the neighbour did not speak");
        std::this_thread::sleep_for(200ms);  // well into its speech
        const size_t from = closer->mark();
        closer->write("close\n");
        double worst = 0;
        const int command[2] = {QTTS_CMD_SET_SPEED, 1};  // the speed already in force
        auto start = Clock::now();
        do {
            auto t0 = Clock::now();
            qtts_command(session.handle, command);
            double ms = 1000 * std::chrono::duration<double>(Clock::now() - t0).count();
            worst = std::max(worst, ms);
            all.push_back(ms);
            std::this_thread::sleep_for(1ms);
        } while (!closer->waitForOutput("closed = ", 0ms, from) && Clock::now() - start < 10s);
        state.SetIterationTime(worst / 1000);
        slowest.push_back(worst);
        closer->write("quit\n");
        closer->waitExit(5s);
    }
    state.counters["slowest_median_ms"] = percentile(slowest, 0.5);
    state.counters["slowest_max_ms"] = *std::max_element(slowest.begin(), slowest.end());
    state.counters["median_ms"] = percentile(all, 0.5);
}
BENCHMARK(BM_SettingWhileANeighbourCloses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
