// Speech protocol figures against a real speech_service on the real-time test device:
//   BM_SayToSaying     qtts_say of a 10-word sentence until its saying notification
//                      (its first audio taken by the device); median and 90th percentile,
//                      right after a flush and from an idle device.
//   BM_RequestPortRoundTrip / BM_RawSocketPingPong
//                      an empty command on a request port against a raw Unix-socket
//                      ping-pong between two processes, measured in the same run.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TTSConnClient.h"
#include "kavo_alsa_test.h"
#include "kavo_test_support.h"
#include "qtts_client.h"

using namespace kavo_test;
using Clock = std::chrono::steady_clock;

namespace {

// One service for the whole run.
struct Service {
    Service() {
        runtime = dir.file("run");
        kavo_alsa_test::Config config;
        config.pcms.push_back({"kavo_out", dir.file("out.wav"), "", "", 1});
        std::string alsa = kavo_alsa_test::writeConfig(dir.file("asound.conf"), config);
        process = std::make_unique<Process>(
            std::vector<std::string>{binPath("speech_service"), "-p", buildDir() + "/share/tts", "-a", "kavo_out"},
            ProcessOptions{{"QTTS_RUNTIME_DIR=" + runtime, alsa}, dir.path(), true});
        ok = process->waitForOutput("[Setting option]", 10s);
        setenv("QTTS_RUNTIME_DIR", runtime.c_str(), 1);
    }
    TempDir dir{"bench-speech"};
    std::string runtime;
    std::unique_ptr<Process> process;
    bool ok = false;
};

Service& service() {
    static Service s;
    return s;
}

std::mutex gMutex;
std::condition_variable gCond;
unsigned gLastSaying = ~0u, gLastStopped = ~0u;

int onNotification(void*, unsigned type, int value) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (type == QTTS_NOTE_SAYING) gLastSaying = static_cast<unsigned>(value);
    if (type == QTTS_NOTE_STOPPED) gLastStopped = static_cast<unsigned>(value);
    gCond.notify_all();
    return 0;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

// state.range(0): pause in ms after each flush before the next sentence. 0 is a screen reader
// cutting speech short at every key (the device is still fading out and draining the flushed
// speech); 300 lets the device fall idle first (it is opened again for the sentence).
void BM_SayToSaying(benchmark::State& state) {
    if (!service().ok) return state.SkipWithError("speech_service did not start");
    qtts_params params{nullptr, onNotification};
    qtts_handle handle = qtts_create(&params);
    if (!handle) return state.SkipWithError("no connection");
    std::vector<double> ms;
    unsigned mid = 0;
    for (auto _ : state) {
        qtts_sentence s{};
        s.mid = ++mid;
        s.type = QTTS_SAY_SPEAK;
        s.text = "Press the red button twice to open the programme guide now.";
        auto t0 = Clock::now();
        qtts_say(handle, &s);
        std::unique_lock<std::mutex> lock(gMutex);
        if (!gCond.wait_for(lock, 5s, [&] { return gLastSaying == mid; })) return state.SkipWithError("no saying");
        double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
        lock.unlock();
        // Cut it short, as a screen reader does on the next key, and start from idle again.
        qtts_sentence stop{};
        stop.mid = ++mid;
        stop.type = QTTS_SAY_FLUSH;
        qtts_say(handle, &stop);
        lock.lock();
        gCond.wait_for(lock, 5s, [&] { return gLastStopped == mid; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    }
    qtts_destroy(handle);
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
}
BENCHMARK(BM_SayToSaying)->Arg(0)->Arg(300)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_RequestPortRoundTrip(benchmark::State& state) {
    if (!service().ok) return state.SkipWithError("speech_service did not start");
    TTSConnClient open(QTTS_SERVICE_PORT);
    ConnParam request("", 1), reply;
    reply.resize(QTTS_OPEN_REPLY_ROOM);
    if (open.transact(QTTS_CODE_OPEN, request, &reply, 0) != 0 || reply.size() == 0)
        return state.SkipWithError("no connection");
    const char* text = static_cast<const char*>(reply.data());
    char inPort[QTTS_OPEN_REPLY_ROOM], id[QTTS_OPEN_REPLY_ROOM];
    if (qtts_field(text, reply.size(), "in:", inPort, sizeof inPort) != 0 ||
        qtts_field(text, reply.size(), "id:", id, sizeof id) != 0)
        return state.SkipWithError("bad open reply");
    TTSConnClient port(inPort);
    int32_t command[2] = {QTTS_CMD_COUNT + 2, 0};  // answered by an echo, changes nothing
    for (auto _ : state) {
        ConnParam in(command, sizeof command), out;
        out.resize(sizeof command);
        if (port.transact(QTTS_CODE_COMMAND, in, &out, 0) != 0) return state.SkipWithError("transact failed");
    }
    uint32_t sid = static_cast<uint32_t>(strtoul(id, nullptr, 16));
    ConnParam close(&sid, sizeof sid);
    open.transact(QTTS_CODE_CLOSE, close, nullptr, 0);
}
BENCHMARK(BM_RequestPortRoundTrip)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

// The same exchange by hand: 24 bytes each way (a command and its reply) between two processes.
void BM_RawSocketPingPong(benchmark::State& state) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        char buffer[64];
        while (read(fds[1], buffer, 24) == 24)
            if (write(fds[1], buffer, 24) != 24) break;
        _exit(0);
    }
    close(fds[1]);
    char buffer[64] = {};
    for (auto _ : state) {
        if (write(fds[0], buffer, 24) != 24 || read(fds[0], buffer, 24) != 24)
            return state.SkipWithError("ping-pong failed");
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
}
BENCHMARK(BM_RawSocketPingPong)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
