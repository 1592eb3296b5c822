// The test helpers themselves: a wrong wait or a lost byte here would make every
// end-to-end test of the project unreliable.
#include <gtest/gtest.h>

#include "kavo_test_support.h"

using namespace kavo_test;

// Runs the process, file and polling helpers against real shell commands and a real temporary
// directory. Waits carry time limits, so a lost byte or a stuck child ends in a failed check, not
// an endless test.
TEST(Process, EchoesStdinAndReportsExitStatus) {
    Process p({"/bin/sh", "-c", "while read l; do echo \"got $l\"; done; echo bye >&2; exit 3"});
    ASSERT_TRUE(p.started());
    p.write("one\n");
    EXPECT_TRUE(p.waitForOutput("got one", 5s));
    // The mark is taken before the write, so the search from m covers the reply to "two" but
    // leaves out the earlier "got one".
    size_t m = p.mark();
    p.write("two\n");
    EXPECT_TRUE(p.waitForOutput("got two", 5s, m));
    EXPECT_FALSE(p.waitForOutput("got one", 50ms, m));
    p.closeStdin();
    ASSERT_TRUE(p.waitExit(5s));
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_EQ(p.errorOutput(), "bye\n");
}

TEST(Process, KilledChildReportsSignalAndDestructorDoesNotHang) {
    auto p = std::make_unique<Process>(std::vector<std::string>{"/bin/sleep", "100"});
    p->signal(SIGTERM);
    ASSERT_TRUE(p->waitExit(5s));
    // A child ended by a signal reports 128 plus the signal number, as shells do: 143 for SIGTERM.
    EXPECT_EQ(p->exitCode(), 128 + SIGTERM);
    // The shell leaves a second sleep in the background, so q goes out of scope with a child and a
    // grandchild still running.
    Process q({"/bin/sh", "-c", "sleep 100 & sleep 100"});
    EXPECT_TRUE(q.running());
}

TEST(Process, RunTimesOutAndMissingProgramFails) {
    RunResult r = run({"/bin/sleep", "10"}, "", 100ms);
    EXPECT_EQ(r.exitCode, -1);
    r = run({"/nonexistent/program"});
    EXPECT_EQ(r.exitCode, 127);
    EXPECT_NE(r.err.find("/nonexistent/program"), std::string::npos);
}

TEST(Files, TempDirWriteReadAndCleanup) {
    std::string path;
    {
        TempDir d("selftest");
        path = d.path();
        ASSERT_TRUE(writeFile(d.file("a.txt"), "abcabc"));
        EXPECT_EQ(readFile(d.file("a.txt")), "abcabc");
        EXPECT_EQ(fileSize(d.file("a.txt")), 6);
        EXPECT_EQ(countOccurrences("abcabc", "bc"), 2u);
        EXPECT_EQ(listDir(d.path()), std::vector<std::string>{"a.txt"});
    }
    EXPECT_FALSE(fileExists(path));
}

TEST(Wait, ForConditionWithBound) {
    int n = 0;
    // The condition is true on its third call, when n reaches 3.
    EXPECT_TRUE(waitFor([&] { return ++n >= 3; }, 1s, 1ms));
    EXPECT_FALSE(waitFor([] { return false; }, 30ms));
}
