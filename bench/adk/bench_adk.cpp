// adk_autotest end to end: wall time of the three service-list files at middleware time
// scale 0.001, and the CPU the harness uses while its tests wait (polling must sleep).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "kavo_test_support.h"

extern char **environ;

namespace {

struct RunCost {
    double wallMs = 0, cpuMs = 0;
    bool ok = false;
};

// Runs adk_autotest in dir with `input` on standard input and its console thrown away;
// measures its wall time and the CPU time of the process and its threads.
RunCost runHarness(const kavo_test::TempDir &dir, const std::string &input, const std::string &scale)
{
    RunCost cost;
    kavo_test::writeFile(dir.file("input.txt"), input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, dir.file("input.txt").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    setenv("ATSC_SIM_TIME_SCALE", scale.c_str(), 1);
    std::string program = kavo_test::binPath("adk_autotest");
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        struct rusage usage;
        if (wait4(pid, &status, 0, &usage) == pid) {
            cost.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            cost.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return cost;
}

// Runs the harness once per iteration and reports its mean wall and CPU time.
void measure(benchmark::State &state, const kavo_test::TempDir &dir, const std::string &input, const std::string &scale)
{
    RunCost total;
    int runs = 0;
    for (auto _ : state) {
        RunCost cost = runHarness(dir, input, scale);
        if (!cost.ok) {
            state.SkipWithError("adk_autotest failed");
            return;
        }
        state.SetIterationTime(cost.wallMs / 1e3);
        total.wallMs += cost.wallMs;
        total.cpuMs += cost.cpuMs;
        ++runs;
    }
    state.counters["wall_ms"] = total.wallMs / runs;
    state.counters["cpu_ms"] = total.cpuMs / runs;
    state.counters["cpu_percent_of_wall"] = total.wallMs > 0 ? 100.0 * total.cpuMs / total.wallMs : 0;
}

void BM_ServiceListFiles(benchmark::State &state)
{
    kavo_test::TempDir dir("benchadk");
    for (const char *name : {"service_list1", "service_list2", "service_list3"})
        kavo_test::writeFile(dir.file(name),
                             kavo_test::readFile(kavo_test::sourceDir() + "/adk_autotest/configs/" + name));
    measure(state, dir, "3\n1\n3\n2\n3\n3\n99\n0\n", "0.001");
}
BENCHMARK(BM_ServiceListFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Mostly waiting: the tuner-mode test holds 15 middleware seconds of pauses, plus the
// start and end pauses, at a scale where they take about 1.4 s of real time.
void BM_CpuWhileWaiting(benchmark::State &state)
{
    kavo_test::TempDir dir("benchadk");
    measure(state, dir, "98\ntotal_service_cable_air\n99\n99\n0\n", "0.05");
}
BENCHMARK(BM_CpuWhileWaiting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
