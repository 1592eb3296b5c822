// CPU time that log_collector itself spends (not its collectors, which are separate
// processes) while idle and while collecting, with 3 s passes and with -r (1 s passes).
// Each case runs the real program in a private root for LOG_BENCH_SECONDS (default 30 s)
// and reports its share of one core; the share over 10 minutes is the same figure, so
// cpu_s_per_10min is that share extrapolated.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "log_scene.h"

using namespace log_test;

namespace {

// Time the process has run on a CPU, in nanoseconds (its own, not its children's).
double cpuNs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

int benchSeconds() {
    const char* v = getenv("LOG_BENCH_SECONDS");
    return v && atoi(v) > 0 ? atoi(v) : 30;
}

void runCase(benchmark::State& state, bool collecting, bool rotate) {
    for (auto _ : state) {
        LogScene scene;
        scene.seedStandardFakes();
        scene.seedFile("userdata/runingtime.bin", std::string(4, '\0'));
        if (collecting) scene.seedFile("mnt/usb/S/kavolog.txt", "");
        SceneOptions options;
        options.args = {"-u"};
        if (rotate) options.args.push_back("-r");
        scene.start(options);
        if (collecting && scene.waitOutput("{LOGOUT:01213}", std::chrono::seconds(10)) == std::string::npos) {
            state.SkipWithError("collection did not start");
            return;
        }
        double before = cpuNs(scene.pid());
        auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(benchSeconds()));
        double used = cpuNs(scene.pid()) - before;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        state.counters["cpu_ms"] = used / 1e6;
        state.counters["core_percent"] = 100.0 * used / 1e9 / wall;
        state.counters["cpu_s_per_10min"] = used / 1e9 / wall * 600.0;
    }
}

}  // namespace

BENCHMARK_CAPTURE(runCase, idle_3s_passes, false, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(runCase, idle_1s_passes_r, false, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(runCase, collecting_3s_passes, true, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(runCase, collecting_1s_passes_r, true, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
