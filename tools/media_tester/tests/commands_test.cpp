// Command lines that need no playback: URI input, test modes, commands on an empty slot,
// standard input errors and end.
#include <signal.h>

#include "media_tester_fixture.h"

using namespace media_test;

namespace {

struct LinesCase {
    const char* name;
    std::vector<std::string> lines;  // sent in order; the last one's output is checked
    std::string expected;            // text the last line prints
    std::string absent;              // text it must not print ("" for none)
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class Lines : public ::testing::TestWithParam<LinesCase> {};

std::string longUri(size_t length) {
    std::string uri = "file:///";
    while (uri.size() < length) uri += char('a' + uri.size() % 26);
    return uri;
}

const char kNotDual[] = "*** INVALID input because you are NOT under dual-decoder test mode! ***";

TEST_P(Lines, PrintsWhatTheLineDoes) {
    const LinesCase& c = GetParam();
    Tester t;
    ASSERT_TRUE(t.waitOut("*** Hello qlx-mmplayer. Debug index:[0] ***", 10s));
    for (const std::string& line : c.lines) {
        t.send(line);
        ASSERT_TRUE(t.waitOut("(Operating on pipeline[")) << line;
        // Each line ends with the menu printed again.
        ASSERT_TRUE(t.waitMenu()) << line;
    }
    std::string out = t.sinceSend();
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    if (!c.absent.empty()) { EXPECT_EQ(out.find(c.absent), std::string::npos) << out; }
    EXPECT_TRUE(t.quit());
}

INSTANTIATE_TEST_SUITE_P(
    MediaTester, Lines,
    ::testing::Values(
        LinesCase{"FileUri", {"file:///m/a.mkv"}, "[DEBUG] One URL. URL[0]: file:///m/a.mkv", ""},
        LinesCase{"HttpUri", {"http://host/v.mkv"}, "[DEBUG] One URL. URL[0]: http://host/v.mkv", ""},
        LinesCase{"OtherSchemeKeepsUri", {"file:///m/a.mkv", "rtsp://h/v"}, "URL[0]: file:///m/a.mkv", "URL[0]: rtsp"},
        LinesCase{"SixCharactersAreUriInput", {"file:///m/a.mkv", "x-0.25"}, "URL[0]: file:///m/a.mkv", "Set speed"},
        LinesCase{"FiveCharactersAreACommand", {"x-0.2"}, "(Operating on pipeline[0]): x-0.2", "[DEBUG]"},
        LinesCase{"Uri1023Whole", {longUri(1023)}, "URL[0]: " + longUri(1023) + "\n", ""},
        LinesCase{"UriLongerCut", {longUri(1030)}, "URL[0]: " + longUri(1023) + "\n", ""},
        LinesCase{
            "TwoUris", {"file:///a.mkv http://b/c"}, "[DEBUG] Two URLs. URL[0]: file:///a.mkv, URL[1]:http://b/c.", ""},
        LinesCase{"DualKeepsRefusedPart",
                  {"file:///a.mkv file:///b.mkv", "file:///c.mkv rtsp://x"},
                  "URL[0]: file:///c.mkv, URL[1]:file:///b.mkv.",
                  ""},
        LinesCase{"ThreeUris",
                  {"file:///a file:///b file:///c"},
                  "*** INVALID input! There should be ONLY one space to separate two URIs! ***",
                  "[DEBUG]"},
        LinesCase{"SwitchInSingle", {"1"}, kNotDual, ""}, LinesCase{"ZeroInSingle", {"0"}, kNotDual, ""},
        LinesCase{"AlterInSingle", {"a"}, kNotDual, ""},
        LinesCase{"SwitchInDual", {"file:///a.mkv file:///b.mkv", "1", "e"}, "(Operating on pipeline[1]): e", ""},
        LinesCase{"BackToSingle", {"file:///a.mkv file:///b.mkv", "1", "file:///c.mkv", "1"}, kNotDual, ""},
        LinesCase{"AlterWithoutPipelines",
                  {"file:///a.mkv file:///b.mkv", "a"},
                  "*** INVALID input! Alter Requirment: one is in PLAY state, the other is in PAUSE state. ***",
                  ""},
        LinesCase{"JumpWithoutPipeline", {">"}, "*** Jump +10 ERROR.***", ""},
        LinesCase{"JumpBackWithoutPipeline", {"<"}, "*** Jump -10 ERROR.***", ""},
        LinesCase{"RateWithoutPipeline", {"x4"}, "(Operating on pipeline[0]): x4", "Set speed"},
        LinesCase{"StreamsBeforeAnyDemuxer", {"g"}, " no_audio:0, cur_audio:0", ""},
        LinesCase{"PlayWithoutUri", {"b"}, "*** Begin to play ***", "Line:[238]"}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// A start that fails outright says so on standard error and leaves the slot empty.
TEST(MediaTesterStart, EmptyUriFailsAndSlotStaysEmpty) {
    Tester t;
    t.send("b");
    EXPECT_TRUE(t.waitErr("Unable to set the pipeline to the playing state."));
    t.send("p");
    ASSERT_TRUE(t.waitOut("*** Pause ***"));
    ASSERT_TRUE(t.waitMenu());
    EXPECT_EQ(t.sinceSend().find("Get state done"), std::string::npos);
    EXPECT_TRUE(t.quit());
}

// End of input: the banner once, then the program ends as "q" ends it.
TEST(MediaTesterInput, EndOfInputEndsTheProgram) {
    Tester t;
    ASSERT_TRUE(t.waitMenu());
    t.process().closeStdin();
    ASSERT_TRUE(t.process().waitExit(30s));
    EXPECT_EQ(t.process().exitCode(), 0);
    EXPECT_EQ(count(t.process().errorOutput(), "IO ERROR"), 1u);
    EXPECT_NE(t.out().find("*** Quit ***"), std::string::npos);
}

// A read error prints the banner and the watch carries on (the error is read again later,
// not in a busy loop).
TEST(MediaTesterInput, ReadErrorPrintsBannerAndKeepsRunning) {
    kavo_test::TempDir dir("media_tester_err");
    std::string conf = dir.file("asound.conf");
    kavo_test::ProcessOptions options;
    options.env = playerEnv(conf, dir.file("out.wav"));
    // A folder as standard input: every read fails with EISDIR.
    kavo_test::Process p({"/bin/sh", "-c", "exec \"$0\" < \"$1\"", kavo_test::binPath("media_tester"), dir.path()},
                         options);
    ASSERT_TRUE(kavo_test::waitFor([&] { return count(p.errorOutput(), "IO ERROR") >= 2; }, 10s));
    EXPECT_TRUE(p.running());
    EXPECT_LT(count(p.errorOutput(), "IO ERROR"), 10u);
    p.signal(SIGTERM);
    EXPECT_TRUE(p.waitExit(10s));
}

}  // namespace
