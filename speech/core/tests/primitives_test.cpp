// Logging format, timed waits and the thread base.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <thread>

#include "stdout_capture.h"
#include "tts_alloc.h"
#include "tts_base_condition.h"
#include "tts_base_thread.h"
#include "tts_log.h"

using namespace std::chrono_literals;

TEST(TTSPrint, StampColourTagAndMessage) {
    StdoutCapture out;
    // TTS_TAG_AUDIO supplies two arguments, the tag and its colour; the next call spells both out.
    // An id of -1 is left out of the brackets, while 42 appears as "T:42". A line end is added
    // only if the message has none.
    _tts_print(TTS_TAG_AUDIO, TTS_COLOR_END, -1, "value %d", 7);
    _tts_print("T", "\33[1;36m", TTS_COLOR_END, 42, "with line\n");
    std::string text = out.text();
    EXPECT_TRUE(
        std::regex_match(text, std::regex("\\[\\d+s +\\d{1,3}ms\\]\x1b\\[0;32;31m\\[TTS_AUDIO\\]\x1b\\[m value 7\n"
                                          "\\[\\d+s +\\d{1,3}ms\\]\x1b\\[1;36m\\[T:42\\]\x1b\\[m with line\n")))
        << text;
}

TEST(TTSPrint, LongMessageIsCutTo126Characters) {
    StdoutCapture out;
    // One character over the limit: 126 remain, and the line end still follows them.
    std::string message(127, 'x');
    _tts_print("T", "", "", -1, "%s", message.c_str());
    std::string text = out.text();
    EXPECT_NE(std::string::npos, text.find("] " + std::string(126, 'x') + "\n"));
    EXPECT_EQ(std::string::npos, text.find(std::string(127, 'x')));
}

TEST(TTSPrint, LevelGatesLines) {
    StdoutCapture out;
    int saved = tts_log_getLevel();
    EXPECT_EQ(2, saved);  // the initial level
    TTS_LOG(4, TTS_TAG_MSG, "trace line\n");
    TTS_LOG(2, TTS_TAG_MSG, "warning line\n");
    // setLevel returns the level now in force, not the previous one. A line prints if its number
    // is not above the level, so 4 is silent at level 2 and shows at level 4.
    EXPECT_EQ(4, tts_log_setLevel(4));
    TTS_LOG(4, TTS_TAG_MSG, "trace now\n");
    // The level outlives this test, so it is put back for the others.
    tts_log_setLevel(saved);
    std::string text = out.text();
    EXPECT_EQ(std::string::npos, text.find("trace line"));
    EXPECT_NE(std::string::npos, text.find("warning line"));
    EXPECT_NE(std::string::npos, text.find("trace now"));
}

TEST(TTSCondition, TimedWaitRunsOutAndZeroWaitsForSignal) {
    TTSMutex mutex("test");
    TTSConditionVariable cond;
    // Without a mutex there is nothing to wait on: the result is 1, not a timeout.
    EXPECT_EQ(1, cond.wait(nullptr, TTSTime(10)));

    mutex.lock(true);
    uint64_t start = TTSTime::monoMS();
    // 1500 ms is more than a second, so the deadline needs both a seconds part and a remainder.
    EXPECT_EQ(ETIMEDOUT, cond.wait(&mutex, TTSTime(1500)));
    EXPECT_GE(TTSTime::monoMS() - start, 1499u);

    bool signalled = false;
    std::thread signaller([&] {
        // The main thread holds the mutex until its wait lets go of it, so the signal cannot come
        // too early and be lost. The flag makes the loop wait again after a wake-up without a
        // signal.
        TTSScopedMutex lock(&mutex);
        signalled = true;
        cond.signal();
    });
    int result = 0;
    while (!signalled && result == 0) result = cond.wait(&mutex, TTSTime(0));
    EXPECT_EQ(0, result);
    mutex.unlock(true);
    signaller.join();
}

TEST(TTSScopedMutexTest, UnlockAndRelockTrackTheHeldState) {
    TTSMutex mutex("scoped");
    {
        TTSScopedMutex lock(&mutex);
        lock.unlock();
        lock.unlock();                   // not held: nothing to do
        EXPECT_EQ(0, mutex.lock(true));  // free to take
        mutex.unlock(true);
        lock.relock();
        lock.relock();  // already held: no second lock (that would deadlock)
    }
    EXPECT_EQ(0, mutex.lock(true));  // released by the destructor
    mutex.unlock(true);
}

namespace {
// Leaves Run alone, so that the base version is the one that runs.
class PlainThread : public TTSThread {
public:
    PlainThread() : TTSThread("Plain") {}
};
class CountingThread : public TTSThread {
public:
    CountingThread() : TTSThread("Counting") {}
    void Run() override { runs++; }
    // A plain int is enough because the test reads it only after joinThread.
    int runs = 0;
};
}  // namespace

TEST(TTSThreadTest, BaseRunComplainsAndDestructorSaysClose) {
    StdoutCapture out;
    {
        PlainThread plain;
        EXPECT_EQ(0, plain.joinThread());  // never started: nothing to join
        plain.Start();
        plain.joinThread();
    }
    // Compared in full, so these two lines carry no time stamp or tag. The inner block ends before
    // this point so that the destructor's line is already captured.
    EXPECT_EQ("[Plain] You should not see me\nClose thread Plain\n", out.text());
}

TEST(TTSThreadTest, StartRunsTheOverrideOnce) {
    StdoutCapture out;
    // Declared after the capture and so destroyed before it, which keeps the destructor's "Close
    // thread" line out of the test output.
    CountingThread thread;
    thread.Start();
    EXPECT_EQ(0, thread.joinThread());
    EXPECT_EQ(1, thread.runs);
}

TEST(TTSAlloc, ZeroFilled) {
    auto* p = static_cast<unsigned char*>(tts_malloc(64));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 64; i++) EXPECT_EQ(0, p[i]);
    free(p);
    auto* q = static_cast<int*>(tts_calloc(8, sizeof(int)));
    ASSERT_NE(nullptr, q);
    // The last of the eight elements, to show that the zero fill covers count times size.
    EXPECT_EQ(0, q[7]);
    free(q);
    EXPECT_EQ(nullptr, tts_malloc(-1));
}
