// The real test_modulator over its real UDP port and link socket.
#include <gtest/gtest.h>

#include <signal.h>

#include "modulator_daemon.h"
#include "modulator_link.h"

namespace {

using kavo_test::TempDir;
using modulator_test::ModulatorDaemon;

// A stream folder with two streams.
struct Streams {
    // A member initializer, so the folder exists before the constructor body writes into it.
    TempDir dir{"modstreams"};
    // The daemon checks only that these files exist and are regular; it never reads the clock
    // lines.
    Streams() {
        kavo_test::writeFile(dir.file("Alpha.conf"), "clock 2026-11-01 01:00:00\n");
        kavo_test::writeFile(dir.file("Beta.conf"), "clock 2026-11-01 02:00:00\n");
    }
    // Builds the expected answer with the daemon's own formatter. An empty name stands for nothing
    // on air, so reply(0, "") is "0 -".
    std::string reply(uint32_t switches, const std::string& name) const {
        return modulator_format_reply(switches, name.empty() ? "" : dir.file(name + kModulatorStreamSuffix));
    }
};

// One daemon takes all the cases in turn, so each expectation builds on the state left by the one
// before. A refused name must change neither the count nor the path.
TEST(TestModulator, PlaysValidNamesAndIgnoresEverythingElse) {
    Streams streams;
    TempDir dir("mod");
    ModulatorDaemon daemon(dir, 0, streams.dir.path());
    ASSERT_TRUE(daemon.ready()) << daemon.process().output() << daemon.process().errorOutput();
    // Asked before any datagram is sent, to pin the answer for a daemon that has played nothing.
    EXPECT_EQ(daemon.sync(), streams.reply(0, ""));

    // The bytes are a std::string so that a case can hold a NUL: the explicit length 6 keeps the
    // one after "Alpha". The count stays at 3 through all the refused cases, and the final "Alpha"
    // shows that the daemon still plays after them.
    struct Case {
        std::string bytes;
        uint32_t switches;   // the daemon's count after it
        std::string on_air;  // stream on air after it
    } cases[] = {
        {"Alpha", 1, "Alpha"},
        {"Beta", 2, "Beta"},
        {"Beta", 3, "Beta"},                                   // the same name again restarts the stream
        {std::string("Alpha\0", 6), 3, "Beta"},                // a NUL is not part of any name
        {"Alpha\n", 3, "Beta"},                                // nor a newline
        {"", 3, "Beta"},                                       // empty datagram
        {"../Alpha", 3, "Beta"},                               // path separators
        {"sub/Alpha", 3, "Beta"},                              //
        {"..\\Alpha", 3, "Beta"},                              //
        {".hidden", 3, "Beta"},                                // leading dot
        {"Al pha", 3, "Beta"},                                 // blank
        {"Alph\xE4", 3, "Beta"},                               // not ASCII
        {std::string(kModulatorMaxName + 1, 'A'), 3, "Beta"},  // too long
        {std::string(5000, 'A'), 3, "Beta"},                   // far too long
        {"Gamma", 3, "Beta"},                                  // no such stream file
        {"Alpha", 4, "Alpha"},
    };
    // Syncing after every datagram ties a wrong count to the case that caused it; a single sync at
    // the end would show only the total.
    for (const Case& c : cases) {
        ASSERT_TRUE(daemon.send(c.bytes));
        EXPECT_EQ(daemon.sync(), streams.reply(c.switches, c.on_air)) << "after \"" << c.bytes << "\"";
    }
    // its log comes through a pipe: wait for it, then make sure no more came
    EXPECT_TRUE(kavo_test::waitFor([&] { return daemon.process().output().find("(switch 4)") != std::string::npos; },
                                   std::chrono::seconds(20)));
    // Of the 16 cases four are played and twelve refused, each refusal logging "ignored" once. The
    // "(switch 4)" line belongs to the last case, so all twelve lines come before it in the
    // output.
    EXPECT_EQ(kavo_test::countOccurrences(daemon.process().output(), "ignored"), 12u) << daemon.process().output();
}

TEST(TestModulator, DatagramsBeforeASyncAreAllTakenInOrder) {
    Streams streams;
    TempDir dir("mod");
    ModulatorDaemon daemon(dir, 1, streams.dir.path());
    ASSERT_TRUE(daemon.ready());
    // Nothing is asked between the sends, so the answer must cover all 50. Even i sends Beta and
    // odd i Alpha; the last, i = 49, leaves Alpha on air, which would differ if the order were
    // lost.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(daemon.send(i % 2 ? "Alpha" : "Beta"));
    EXPECT_EQ(daemon.sync(), streams.reply(50, "Alpha"));
}

TEST(TestModulator, TwoDaemonsOnTwoLoopbackAddressesAreIndependent) {
    Streams streams;
    TempDir dir("mod");
    // Indexes 2 and 3 give last octets 22 and 23 and separate socket names within the shared
    // folder. Both daemons use the same UDP port, so only the address keeps them apart.
    ModulatorDaemon first(dir, 2, streams.dir.path()), second(dir, 3, streams.dir.path());
    ASSERT_TRUE(first.ready() && second.ready()) << second.process().errorOutput();
    ASSERT_TRUE(first.send("Alpha"));
    ASSERT_TRUE(second.send("Beta"));
    ASSERT_TRUE(second.send("Beta"));
    // Different counts and different streams, so a datagram that reached the wrong daemon would
    // show in at least one answer.
    EXPECT_EQ(first.sync(), streams.reply(1, "Alpha"));
    EXPECT_EQ(second.sync(), streams.reply(2, "Beta"));
}

TEST(TestModulator, ASecondInstanceOnTheSameAddressFailsAndLeavesTheFirstServing) {
    Streams streams;
    TempDir dir("mod"), other("mod");
    ModulatorDaemon first(dir, 4, streams.dir.path());
    ASSERT_TRUE(first.ready());
    // The second instance gets a link path of its own, so the address is the only thing the two
    // compete for and the failure must come from binding the UDP port.
    kavo_test::RunResult second = kavo_test::run({kavo_test::binPath("test_modulator"), "--address", first.address(),
                                                  "--streams", streams.dir.path(), "--link", other.file("x.sock")},
                                                 "", std::chrono::seconds(20));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("cannot listen on " + first.address() + ":5000"), std::string::npos) << second.err;
    // The failed start must not have disturbed the first daemon: it still receives datagrams and
    // answers on its link.
    ASSERT_TRUE(first.send("Beta"));
    EXPECT_EQ(first.sync(), streams.reply(1, "Beta"));
}

TEST(TestModulator, StopsOnSigtermAndRemovesItsLink) {
    Streams streams;
    TempDir dir("mod");
    ModulatorDaemon daemon(dir, 5, streams.dir.path());
    ASSERT_TRUE(daemon.ready());
    // Checked while the daemon runs; without it the last check would also pass if the socket had
    // never been created.
    EXPECT_TRUE(kavo_test::fileExists(daemon.linkPath()));
    daemon.process().signal(SIGTERM);
    ASSERT_TRUE(daemon.process().waitExit(std::chrono::seconds(20)));
    // SIGTERM is handled, so the daemon leaves its loop and returns 0 instead of being killed by
    // the signal.
    EXPECT_EQ(daemon.process().exitCode(), 0);
    EXPECT_FALSE(kavo_test::fileExists(daemon.linkPath()));
}

TEST(TestModulator, BadCommandLinesAreRefused) {
    const std::string bin = kavo_test::binPath("test_modulator");
    // In order: no options at all, no --link, a port above 65535, and a stray argument after the
    // options. Each ends with the usage text and exit code 2 before any socket is opened.
    const std::vector<std::vector<std::string>> lines = {
        {bin},
        {bin, "--address", "127.0.0.1", "--streams", "/tmp"},
        {bin, "--address", "127.0.0.1", "--streams", "/tmp", "--link", "/tmp/x", "--port", "70000"},
        {bin, "--address", "127.0.0.1", "--streams", "/tmp", "--link", "/tmp/x", "extra"},
    };
    for (const auto& argv : lines) EXPECT_EQ(kavo_test::run(argv, "", std::chrono::seconds(20)).exitCode, 2);
    TempDir dir("mod");
    // Complete as a command line, so it passes the usage check; 300 does not fit an octet, and
    // open_udp refuses it. That is a failed start, exit code 1, not a usage error.
    auto bad = kavo_test::run({bin, "--address", "300.1.2.3", "--streams", "/tmp", "--link", dir.file("s")}, "",
                              std::chrono::seconds(20));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("is not an IPv4 address"), std::string::npos);
}

}  // namespace
