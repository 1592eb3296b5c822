// Three clients speak, flush, close and get killed at random while new ones keep coming; the
// service must stay up, keep every answer it owes, and serve a newcomer at the end.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "speech_service_fixture.h"

using namespace kavo_test;

namespace {

TEST(ServiceStress, RandomClientsKilledAndReplacedLeaveTheServiceServing) {
    SpeechServiceUnderTest service;
    ASSERT_TRUE(service.started()) << service.output();
    const int seconds = 12;
    std::mt19937 random(20261216);
    auto start = [&](int lane, int budget) {
        return std::make_unique<Process>(
            std::vector<std::string>{binPath("speech_stress_client"), "stress" + std::to_string(lane),
                                     std::to_string(random()), std::to_string(budget)},
            ProcessOptions{{service.runtimeEnv()}, "", true});
    };
    std::unique_ptr<Process> lanes[3];
    for (int i = 0; i < 3; ++i) lanes[i] = start(i, seconds);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds - 2);
    int kills = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 900));
        int lane = static_cast<int>(random() % 3);
        if (!lanes[lane]->running()) continue;
        lanes[lane]->signal(SIGKILL);
        ASSERT_TRUE(lanes[lane]->waitExit(5s));
        ++kills;
        // Restarted under the same name: it takes its old connection's place.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now()).count());
        lanes[lane] = start(lane, std::max(left, 1));
    }
    for (auto& lane : lanes) {
        ASSERT_TRUE(lane->waitExit(60s)) << lane->output();
        EXPECT_EQ(lane->exitCode(), 0) << lane->output();
        EXPECT_EQ(countOccurrences(lane->output(), "MISSING"), 0u) << lane->output();
    }
    EXPECT_GT(kills, 3);
    ASSERT_TRUE(service.process().running()) << service.output();
    // A newcomer under a killed lane's name is served in full.
    auto last = start(0, 1);
    ASSERT_TRUE(last->waitExit(60s));
    EXPECT_EQ(last->exitCode(), 0) << last->output();
    EXPECT_GE(countOccurrences(last->output(), "round ok"), 1u) << last->output();
    EXPECT_TRUE(service.process().running());
}

}  // namespace
