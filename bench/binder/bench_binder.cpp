// Binder round trips against raw Unix-socket ping-pong of the same sizes, measured in the
// same run, apart and in alternating pairs: GET_STATE (small parcel) and GET_APP_LIST (7960-byte list), plus one-way
// notification throughput. The serving side is this program re-run with --serve.
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <binder/IPCThreadState.h>
#include <binder/IServiceManager.h>
#include <binder/ProcessState.h>

#include "RecordingGinga.h"
#include "kavo_test_support.h"

using namespace kavo_android;

namespace {

constexpr size_t RAW_REQUEST = 64;
constexpr uint32_t SMALL_REPLY = 64;
constexpr uint32_t LIST_REPLY = 8 + 7960;  // result, count, list: the GET_APP_LIST reply

std::string gRawPath;

// The proxies and the callback stub print and flush a line per call; the figures compare
// transports, so while measuring those lines are dropped inside the process (no write at
// all). Returns a descriptor of the old standard output for the results.
ssize_t discard(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

int silenceStdout() {
    std::fflush(stdout);
    const int keep = ::dup(1);
    cookie_io_functions_t sink{};
    sink.write = discard;
    if (FILE* nowhere = fopencookie(nullptr, "w", sink)) stdout = nowhere;
    return keep;
}

bool readAll(int fd, void* buf, size_t len) {
    auto* p = static_cast<uint8_t*>(buf);
    while (len > 0) {
        const ssize_t n = ::read(fd, p, len);
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* buf, size_t len) {
    const auto* p = static_cast<const uint8_t*>(buf);
    while (len > 0) {
        const ssize_t n = ::write(fd, p, len);
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Raw server: each request is 64 bytes starting with the reply size wanted.
void serveRaw(int fd) {
    std::vector<uint8_t> reply(LIST_REPLY, 0x5a);
    uint8_t request[RAW_REQUEST];
    while (readAll(fd, request, sizeof request)) {
        uint32_t size;
        std::memcpy(&size, request, sizeof size);
        if (size > reply.size() || !writeAll(fd, reply.data(), size)) break;
    }
    ::close(fd);
}

int serve(const std::string& rawPath) {
    const ginga_test::Sink ignore = [](const std::string&) {};
    const sp<IServiceManager> sm = defaultServiceManager();
    if (sm->addService(String16("BenchGinga"), new ginga_test::RecordingServer(ignore)) != NO_ERROR ||
        sm->addService(String16("BenchCallBack"), new ginga_test::RecordingCallBack(ignore)) != NO_ERROR) {
        std::fprintf(stderr, "bench_binder: cannot register the bench services\n");
        return 1;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", rawPath.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 8) != 0) return 1;
    std::thread([listener] {
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            std::thread(serveRaw, fd).detach();
        }
    }).detach();
    std::printf("bench server ready\n");
    std::fflush(stdout);
    silenceStdout();
    ProcessState::self()->startThreadPool();
    IPCThreadState::self()->joinThreadPool(true);
    return 0;
}

// A connection to the raw server asking for replies of one size.
class RawClient {
public:
    explicit RawClient(uint32_t replySize) : mReply(replySize) {
        std::memcpy(mRequest, &replySize, sizeof replySize);
        mFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", gRawPath.c_str());
        if (::connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~RawClient() {
        if (mFd >= 0) ::close(mFd);
    }
    bool connected() const { return mFd >= 0; }
    bool roundTrip() { return writeAll(mFd, mRequest, sizeof mRequest) && readAll(mFd, mReply.data(), mReply.size()); }

private:
    int mFd = -1;
    uint8_t mRequest[RAW_REQUEST] = {};
    std::vector<uint8_t> mReply;
};

void rawPingPong(benchmark::State& state, uint32_t replySize) {
    RawClient raw(replySize);
    if (!raw.connected()) return state.SkipWithError("raw server not reachable");
    for (auto _ : state) {
        if (!raw.roundTrip()) return state.SkipWithError("raw ping-pong failed");
    }
}

// Raw and binder round trips in alternating blocks, each pair timed back to back (which goes
// first alternates too). The host's speed swings over seconds, far slower than a block, so
// each pair compares like with like; separate benchmarks minutes apart do not. Reports the
// median of the per-pair ratios.
constexpr int PAIR_BLOCK = 50;

template <typename Call>
void pairedRatio(benchmark::State& state, uint32_t rawReplySize, Call binderCall) {
    RawClient raw(rawReplySize);
    if (!raw.connected()) return state.SkipWithError("raw server not reachable");
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios, rawUs, binderUs;
    bool binderFirst = false;
    for (auto _ : state) {
        Clock::duration rawTime{}, binderTime{};
        for (int half = 0; half < 2; ++half) {
            const Clock::time_point start = Clock::now();
            if ((half == 0) == binderFirst) {
                for (int i = 0; i < PAIR_BLOCK; ++i) binderCall();
                binderTime = Clock::now() - start;
            } else {
                for (int i = 0; i < PAIR_BLOCK; ++i) {
                    if (!raw.roundTrip()) return state.SkipWithError("raw ping-pong failed");
                }
                rawTime = Clock::now() - start;
            }
        }
        binderFirst = !binderFirst;
        ratios.push_back(std::chrono::duration<double>(binderTime) / std::chrono::duration<double>(rawTime));
        rawUs.push_back(std::chrono::duration<double, std::micro>(rawTime).count() / PAIR_BLOCK);
        binderUs.push_back(std::chrono::duration<double, std::micro>(binderTime).count() / PAIR_BLOCK);
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["raw_us"] = median(rawUs);
    state.counters["binder_us"] = median(binderUs);
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_p10"] = ratios[ratios.size() / 10];
    state.counters["ratio_p90"] = ratios[ratios.size() * 9 / 10];
}

sp<IGingaServer> server() {
    static sp<IGingaServer> s = IGingaServer::asInterface(defaultServiceManager()->getService(String16("BenchGinga")));
    return s;
}

void BM_Raw_Small(benchmark::State& state) { rawPingPong(state, SMALL_REPLY); }
void BM_Raw_AppListSize(benchmark::State& state) { rawPingPong(state, LIST_REPLY); }

void BM_Binder_GetState(benchmark::State& state) {
    const sp<IGingaServer> s = server();
    if (s == nullptr) return state.SkipWithError("BenchGinga not found");
    for (auto _ : state) benchmark::DoNotOptimize(s->c_ginga_get_state());
}

void BM_Binder_GetAppList(benchmark::State& state) {
    const sp<IGingaServer> s = server();
    if (s == nullptr) return state.SkipWithError("BenchGinga not found");
    GINGA_APP_INFO_T apps[GINGA_APP_LIST_MAX];
    for (auto _ : state) {
        GINGA_APP_INFO_T* list = apps;
        UINT32 count = 0;
        benchmark::DoNotOptimize(s->c_ginga_get_app_list(&count, &list));
    }
}

void BM_Paired_GetState(benchmark::State& state) {
    const sp<IGingaServer> s = server();
    if (s == nullptr) return state.SkipWithError("BenchGinga not found");
    pairedRatio(state, SMALL_REPLY, [&s] { benchmark::DoNotOptimize(s->c_ginga_get_state()); });
}

void BM_Paired_GetAppList(benchmark::State& state) {
    const sp<IGingaServer> s = server();
    if (s == nullptr) return state.SkipWithError("BenchGinga not found");
    GINGA_APP_INFO_T apps[GINGA_APP_LIST_MAX];
    pairedRatio(state, LIST_REPLY, [&s, &apps] {
        GINGA_APP_INFO_T* list = apps;
        UINT32 count = 0;
        benchmark::DoNotOptimize(s->c_ginga_get_app_list(&count, &list));
    });
}

void BM_Binder_OneWayNotify(benchmark::State& state) {
    const sp<IGingaCallBack> cb =
        IGingaCallBack::asInterface(defaultServiceManager()->getService(String16("BenchCallBack")));
    if (cb == nullptr) return state.SkipWithError("BenchCallBack not found");
    for (auto _ : state) cb->notifyCallback(1, 2, 3);
    // A synchronous call on the same connection is served after every queued one-way call.
    cb->ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL_DTV);
    state.SetItemsProcessed(state.iterations());
}

// The host is shared and swings between one-CPU and two-CPU regimes: medians of repeated,
// interleaved runs.
BENCHMARK(BM_Raw_Small)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Binder_GetState)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Raw_AppListSize)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Binder_GetAppList)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
// 200 pairs of 50 + 50 calls each.
BENCHMARK(BM_Paired_GetState)->Iterations(200)->UseRealTime();
BENCHMARK(BM_Paired_GetAppList)->Iterations(200)->UseRealTime();
BENCHMARK(BM_Binder_OneWayNotify)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Prints each binder figure as a ratio of the raw figure measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::ostream& out) : mOut(out) { SetOutputStream(&out); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.iterations > 0)
                mPerCall[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("BM_Binder_GetState/repeats:5/real_time_median", "BM_Raw_Small/repeats:5/real_time_median");
        ratio("BM_Binder_GetAppList/repeats:5/real_time_median", "BM_Raw_AppListSize/repeats:5/real_time_median");
    }

private:
    void ratio(const std::string& binder, const std::string& raw) {
        if (!mPerCall.count(binder) || !mPerCall.count(raw) || mPerCall[raw] <= 0) return;
        char line[256];
        std::snprintf(line, sizeof line, "%s / %s = %.2f (target < 1.5)\n", binder.c_str(), raw.c_str(),
                      mPerCall[binder] / mPerCall[raw]);
        mOut << line << std::flush;
    }
    std::ostream& mOut;
    std::map<std::string, double> mPerCall;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) return serve(argv[2]);

    // Client and servers share one CPU (children inherit it): on two CPUs a wake-up costs
    // either a few or tens of microseconds depending on where the scheduler puts the peer,
    // which swamps the difference being measured.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);

    kavo_test::TempDir dir("bench-binder");
    setenv("KAVO_BINDER_DIR", dir.path().c_str(), 1);
    gRawPath = dir.file("raw.sock");
    char self[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    kavo_test::Process manager({kavo_test::binPath("servicemanager")});
    const bool managerReady = manager.waitForOutput("ready", std::chrono::seconds(10));
    // Started only once the manager serves: its registrations are not retried.
    kavo_test::Process peer({self, "--serve", gRawPath});
    if (!managerReady || !peer.waitForOutput("bench server ready", std::chrono::seconds(10))) {
        std::fprintf(stderr, "bench_binder: servers did not start\n%s%s", manager.errorOutput().c_str(),
                     peer.errorOutput().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    const int out = silenceStdout();
    std::ofstream results("/proc/self/fd/" + std::to_string(out));
    RatioReporter reporter(results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // What the servers said (a failed look-up or a dropped peer shows here).
    std::fprintf(stderr, "%s%s%s", manager.output().c_str(), manager.errorOutput().c_str(), peer.errorOutput().c_str());
    return 0;
}
