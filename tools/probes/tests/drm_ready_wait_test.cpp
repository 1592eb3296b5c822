// drm_ready_wait with and without the DRM marker. The marker's path is fixed, so each
// run gets a private /tmp in its own mount namespace and the host's /tmp is never touched.
#include <gtest/gtest.h>

#include "host_tools.h"
#include "kavo_test_support.h"

using namespace kavo_test;

namespace {

struct Timed {
    RunResult result;
    std::chrono::milliseconds elapsed;
};

// Runs drm_ready_wait on a fresh empty /tmp, with the marker created first or not. The time
// counts from the shell's last word before it becomes drm_ready_wait: making the namespace
// and the mount take their own, varying, time on a loaded machine.
Timed runWithPrivateTmp(bool marker) {
    // The program is opened before the mount: the build tree itself may live under /tmp.
    const std::string script = std::string("exec 3<\"$0\" && mount -t tmpfs kavo_drm_tmp /tmp && ") +
                               (marker ? "touch /tmp/qlxndpdrm_completed && " : "") + "echo go && exec /proc/self/fd/3";
    Process p({hostTool("unshare"), "-m", "--propagation", "private", hostTool("sh"), "-c", script,
               binPath("drm_ready_wait")});
    p.closeStdin();
    Timed t{};
    if (!p.waitForOutput("go\n", 20s)) return t;
    auto start = std::chrono::steady_clock::now();
    bool ended = p.waitExit(20s);
    t.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    t.result = {ended ? p.exitCode() : -1, p.output().substr(3), p.errorOutput()};
    return t;
}

class DrmReadyWait : public ::testing::Test {
protected:
    void SetUp() override {
        RunResult probe = run({hostTool("unshare"), "-m", "--propagation", "private", hostTool("true")});
        if (probe.exitCode != 0) GTEST_SKIP() << "no private mount namespace here: " << probe.err;
    }
};

TEST_F(DrmReadyWait, MarkerPresentAnswersAtOnce) {
    Timed t = runWithPrivateTmp(true);
    EXPECT_EQ(t.result.exitCode, 0) << t.result.err;
    EXPECT_EQ(t.result.out, "qlxndpdrm ready\n");
    // Ten checks without the marker take at least one second; this took none of them.
    EXPECT_LT(t.elapsed, 900ms);
}

TEST_F(DrmReadyWait, MarkerAbsentEndsSilentlyAfterAboutOneSecond) {
    Timed t = runWithPrivateTmp(false);
    EXPECT_EQ(t.result.exitCode, 0) << t.result.err;
    EXPECT_EQ(t.result.out, "");
    EXPECT_GE(t.elapsed, 1000ms);  // ten sleeps of 100 ms
    EXPECT_LT(t.elapsed, 5000ms);  // and no more than ten checks
}

}  // namespace
