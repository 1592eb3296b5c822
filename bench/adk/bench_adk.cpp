// adk_autotest end to end: simulated middleware seconds per wall second and CPU use of the
// "channel_nav" and "eas_config" files and of the channel search and six parental files on
// the simulated clock; complete automation on the simulated clock and at time scale 0.001;
// the service-list files; the "psip" file with its test modulator; the EPG event, scheduler
// and system time files with the middleware time they cover; and the CPU the harness uses
// while its tests wait in real time (polling must sleep).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "kavo_test_support.h"

extern char** environ;

namespace {

struct RunCost {
    double wallMs = 0, cpuMs = 0, simulatedMs = 0;
    bool ok = false;
};

const char kSimulated[] = "simulated";

// Middleware time at the end of a simulated run, as the middleware reports it on stderr.
double simulatedMs(const std::string& err) {
    const std::string mark = "simulated clock at ";
    size_t at = err.rfind(mark);
    return at == std::string::npos ? 0 : std::stod(err.substr(at + mark.size()));
}

// Runs adk_autotest in dir with `input` on standard input and its console thrown away, on
// the simulated clock (clock "simulated") or at a time scale; measures its wall time and the
// CPU time of the process and its threads.
RunCost runHarness(const kavo_test::TempDir& dir, const std::string& input, const std::string& clock) {
    RunCost cost;
    kavo_test::writeFile(dir.file("input.txt"), input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, dir.file("input.txt").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    if (clock == kSimulated) {
        setenv("ATSC_SIM_CLOCK", kSimulated, 1);
        unsetenv("ATSC_SIM_TIME_SCALE");
    } else {
        unsetenv("ATSC_SIM_CLOCK");
        setenv("ATSC_SIM_TIME_SCALE", clock.c_str(), 1);
    }
    std::string program = kavo_test::binPath("adk_autotest");
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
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
            cost.simulatedMs = simulatedMs(kavo_test::readFile(dir.file("stderr.txt")));
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return cost;
}

// Runs the harness once per iteration and reports its mean wall and CPU time.
void measure(benchmark::State& state, const kavo_test::TempDir& dir, const std::string& input,
             const std::string& clock) {
    RunCost total;
    int runs = 0;
    for (auto _ : state) {
        RunCost cost = runHarness(dir, input, clock);
        if (!cost.ok) {
            state.SkipWithError("adk_autotest failed");
            return;
        }
        state.SetIterationTime(cost.wallMs / 1e3);
        total.wallMs += cost.wallMs;
        total.cpuMs += cost.cpuMs;
        total.simulatedMs += cost.simulatedMs;
        ++runs;
    }
    state.counters["wall_ms"] = total.wallMs / runs;
    state.counters["cpu_ms"] = total.cpuMs / runs;
    state.counters["cpu_percent_of_wall"] = total.wallMs > 0 ? 100.0 * total.cpuMs / total.wallMs : 0;
    if (total.simulatedMs > 0) {
        state.counters["simulated_s"] = total.simulatedMs / runs / 1e3;
        state.counters["simulated_s_per_wall_s"] = total.simulatedMs / total.wallMs;
    }
}

// A scratch folder holding the shipped configuration files.
void copyShippedConfigs(const kavo_test::TempDir& dir) {
    for (const char* name :
         {"channel_nav", "service_list1", "service_list2", "service_list3", "eas_config", "channel_search", "parental",
          "mpaa", "tv_ratings", "canadian", "drrt", "service", "event_list", "schedule_config", "systime_config"})
        kavo_test::writeFile(dir.file(name),
                             kavo_test::readFile(kavo_test::sourceDir() + "/adk_autotest/configs/" + name));
}

void BM_ChannelNavFile(benchmark::State& state) {
    kavo_test::TempDir dir("benchadk");
    copyShippedConfigs(dir);
    measure(state, dir, "2\n99\n0\n", kSimulated);
}
BENCHMARK(BM_ChannelNavFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EasConfigFile(benchmark::State& state) {
    kavo_test::TempDir dir("benchadk");
    copyShippedConfigs(dir);
    measure(state, dir, "6\n99\n0\n", kSimulated);
}
BENCHMARK(BM_EasConfigFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The channel search file (menu item 1) and the parental files (item 4, sub-items 1 to 6).
void BM_ComponentFile(benchmark::State& state, const char* input) {
    kavo_test::TempDir dir("benchadk");
    copyShippedConfigs(dir);
    measure(state, dir, input, kSimulated);
}
BENCHMARK_CAPTURE(BM_ComponentFile, channel_search, "1\n99\n0\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ComponentFile, parental, "4\n1\n99\n0\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ComponentFile, mpaa, "4\n2\n99\n0\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ComponentFile, tv_ratings, "4\n3\n99\n0\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ComponentFile, canadian, "4\n4\n99\n0\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ComponentFile, drrt, "4\n5\n99\n0\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ComponentFile, service, "4\n6\n99\n0\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Complete automation (the files that exist so far), on the simulated clock and at the
// time scale the harness ran at before.
void BM_CompleteAutomation(benchmark::State& state, const char* clock) {
    kavo_test::TempDir dir("benchadk");
    copyShippedConfigs(dir);
    measure(state, dir, "10\n0\n", clock);
}
BENCHMARK_CAPTURE(BM_CompleteAutomation, simulated, kSimulated)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CompleteAutomation, scale_0_001, "0.001")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ServiceListFiles(benchmark::State& state) {
    kavo_test::TempDir dir("benchadk");
    copyShippedConfigs(dir);
    measure(state, dir, "3\n1\n3\n2\n3\n3\n99\n0\n", kSimulated);
}
BENCHMARK(BM_ServiceListFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The "psip" file against the shipped streams, with a test modulator of its own; the
// simulated seconds are the stream time it covers (every stream second is a middleware one).
void BM_PsipFile(benchmark::State& state) {
    kavo_test::TempDir dir("benchadk");
    for (const char* name : {"psip", "psip_expected_behavior.txt"})
        kavo_test::writeFile(dir.file(name),
                             kavo_test::readFile(kavo_test::sourceDir() + "/adk_autotest/configs/" + name));
    unsigned pid = static_cast<unsigned>(getpid());
    std::string address = "127.77." + std::to_string(pid % 250) + "." + std::to_string(1 + (pid / 250) % 250);
    kavo_test::Process modulator({kavo_test::binPath("test_modulator"), "--address", address, "--streams",
                                  kavo_test::buildDir() + "/share/test_modulator/streams", "--link",
                                  dir.file("modulator.sock")});
    if (!modulator.waitForOutput("listening on", std::chrono::seconds(20))) {
        state.SkipWithError("test_modulator did not start");
        return;
    }
    setenv("ADK_MODULATOR_ADDRESS", address.c_str(), 1);
    setenv("ATSC_SIM_MODULATOR", dir.file("modulator.sock").c_str(), 1);
    measure(state, dir, "7\n99\n0\n", kSimulated);
    unsetenv("ADK_MODULATOR_ADDRESS");
    unsetenv("ATSC_SIM_MODULATOR");
    modulator.signal(SIGTERM);
    modulator.waitExit(std::chrono::seconds(10));
}
BENCHMARK(BM_PsipFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One file per run from its own menu item (5 event_list, 9 schedule_config, 8 systime_config).
void BM_EpgAndTimeFile(benchmark::State& state, const char* item) {
    kavo_test::TempDir dir("benchadk");
    copyShippedConfigs(dir);
    measure(state, dir, std::string(item) + "\n99\n0\n", kSimulated);
}
BENCHMARK_CAPTURE(BM_EpgAndTimeFile, event_list, "5")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_EpgAndTimeFile, schedule_config, "9")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_EpgAndTimeFile, systime_config, "8")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Mostly waiting: the tuner-mode test holds 15 middleware seconds of pauses, plus the
// start and end pauses, at a scale where they take about 1.4 s of real time.
void BM_CpuWhileWaiting(benchmark::State& state) {
    kavo_test::TempDir dir("benchadk");
    measure(state, dir, "98\ntotal_service_cable_air\n99\n99\n0\n", "0.05");
}
BENCHMARK(BM_CpuWhileWaiting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
