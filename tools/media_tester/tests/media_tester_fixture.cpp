/*
 * Drives one player process through its standard input and judges it by its output and the audio
 * it records. Each send moves a mark to the current end of output, and the default waits search
 * from that mark, so several waits after one command look through the same text and do not prove
 * the order of its lines. The child's environment has to be complete before it is launched, and
 * the constructor returns only after checking for the first menu.
 */
#include "media_tester_fixture.h"

#include <algorithm>
#include <cmath>

namespace media_test {

Tester::Tester(std::vector<std::string> extraEnv) {
    kavo_test::ProcessOptions options;
    options.env = playerEnv(mDir.file("asound.conf"), recordPath());
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    mProc = std::make_unique<kavo_test::Process>(std::vector<std::string>{kavo_test::binPath("media_tester")}, options);
    // Commands sent from here on are answered after the start-up menu.
    EXPECT_TRUE(waitMenu());
}

bool Tester::waitMenu() {
    return waitOut("to quit.                                                                  *****\n" +
                   std::string(96, '*') + "\n");
}

Tester::~Tester() {
    // A test that has already quit skips this; otherwise an unclean exit here still fails the
    // test.
    if (mProc->running()) quit();
}

void Tester::send(const std::string& line) {
    // Marked before the write, so a fast reply cannot land ahead of the mark and be missed.
    mSendMark = mProc->mark();
    mProc->write(line + "\n");
}

bool Tester::waitOut(const std::string& needle, std::chrono::milliseconds timeout) {
    return mProc->waitForOutput(needle, timeout, mSendMark);
}

bool Tester::waitOutFrom(const std::string& needle, size_t from, std::chrono::milliseconds timeout) {
    return mProc->waitForOutput(needle, timeout, from);
}

bool Tester::waitOutWhilePlaying(const std::string& needle, std::chrono::milliseconds stall) {
    size_t heard = 0, printed = 0;
    auto progressed = std::chrono::steady_clock::now();
    while (!waitOut(needle, 200ms)) {
        const std::vector<float> samples = recording().samples;
        // Samples at or below 0.05 do not count, so a device fed only silence is no progress.
        size_t nowHeard = std::count_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 0.05f; });
        size_t nowPrinted = mark();
        auto now = std::chrono::steady_clock::now();
        // Either change restarts the stall clock: with a 15 s stall, a 40 s playback passes if
        // something changes at least every 15 s.
        if (nowHeard != heard || nowPrinted != printed) {
            heard = nowHeard;
            printed = nowPrinted;
            progressed = now;
        } else if (now - progressed > stall) {
            return false;
        }
    }
    return true;
}

bool Tester::waitErr(const std::string& needle, std::chrono::milliseconds timeout) {
    return mProc->waitForError(needle, timeout);
}

std::string Tester::sinceSend() {
    std::string all = mProc->output();
    return mSendMark < all.size() ? all.substr(mSendMark) : std::string();
}

bool Tester::quit() {
    send("q");
    if (mProc->waitExit(30s) && mProc->exitCode() == 0) return true;
    ADD_FAILURE() << "exit code " << mProc->exitCode() << ", standard error ends:\n" << errorTail();
    return false;
}

bool Tester::play(const std::string& uri) {
    if (!media().error.empty()) ADD_FAILURE() << media().error;
    send(uri);
    if (!waitOut("[DEBUG] One URL") || !waitMenu()) return false;
    // This moves the mark, so the menu printed for the URI cannot satisfy the next menu wait.
    send("b");
    // Started, its menu printed and its streams reported (the commands depend on them).
    if (waitOut("Fun:[start] Line:[238]") && waitMenu() && waitOut("Currently playing video stream")) return true;
    ADD_FAILURE() << (mProc->running() ? std::string("still running")
                                       : "ended with exit code " + std::to_string(mProc->exitCode()))
                  << "; standard error ends:\n"
                  << errorTail();
    return false;
}

std::string Tester::errorTail() {
    std::string err = mProc->errorOutput();
    // The size test keeps the unsigned subtraction from wrapping: 5000 characters start at 1000,
    // 300 start at 0.
    return err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
}

size_t count(const std::string& text, const std::string& needle) { return kavo_test::countOccurrences(text, needle); }

}  // namespace media_test
