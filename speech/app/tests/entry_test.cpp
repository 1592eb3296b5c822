// The speech_service program's command line: configuration lines, usage text and exit statuses.
#include <gtest/gtest.h>

#include "kavo_test_support.h"

using namespace kavo_test;
using namespace std::chrono_literals;

namespace {

const std::string kConfigLines[] = {"Card",    "Mode",      "Media card", "Media ctrl", "UI card",
                                    "UI ctrl", "UI maxvol", "UI tvol",    "TTS data"};

std::string usage(const std::string& program) {
    return "usage: " + program +
           " [OPTIONS]\n-p\tpath of TTS database\n-a\tALSA device\n-m\tEnable ALSA MMAP mode\n-h\tPrint this "
           "message\n-o\tOptions\nExample:\n\t" +
           program + " -p /mtd_apexe/com.qlx.tts/data -a hw:0,1\n\t" + program +
           " -p /mtd_apexe/com.qlx.tts/data -a hw:0,1 -o ui_card=hw:0,ui_ctl=channel0_vol,media_card=default,"
           "media_ctl=\"main out gain\"\n";
}

// Starts the service, returns its configuration printout (up to the last line) and stops it.
std::string configuration(std::vector<std::string> args) {
    TempDir dir("speech_entry");
    args.insert(args.begin(), binPath("speech_service"));
    // a private transport folder and no ALSA device: only the start-up is looked at
    Process p(args, ProcessOptions{{"QTTS_RUNTIME_DIR=" + dir.path()}, dir.path(), false});
    // Output can arrive in pieces: first the label of the last configuration line is awaited,
    // then, searching from that label on, the newline that ends it, so the value is not cut off.
    EXPECT_TRUE(p.waitForOutput("[QLXTTS][CONF] TTS data = ", 10s)) << p.output() << p.errorOutput();
    p.waitForOutput("\n", 5s, p.output().find("TTS data = "));
    std::string out = p.output();
    p.closeStdin();
    p.signal(SIGKILL);
    p.waitExit(5s);
    size_t start = out.find("[QLXTTS][CONF]");
    size_t end = out.find('\n', out.find("TTS data = "));
    // Cuts away the start line before the first configuration line and any log text after the last
    // one; the + 1 keeps the final newline. If a marker is missing, the whole output is returned,
    // so the failed comparison shows what was printed.
    return start == std::string::npos || end == std::string::npos ? out : out.substr(start, end + 1 - start);
}

std::string conf(const std::string& label, const std::string& value) {
    return "[QLXTTS][CONF] " + label + " = " + value + "\n";
}

}  // namespace

// Text entries that were not given print as "(null)", while the numeric ones have defaults: 0 for
// the mode, 255 and 224 for the UI volumes.
TEST(SpeechServiceEntry, OnlyTheDataPathGivesTheDefaults) {
    EXPECT_EQ(conf("Card", "(null)") + conf("Mode", "0") + conf("Media card", "(null)") + conf("Media ctrl", "(null)") +
                  conf("UI card", "(null)") + conf("UI ctrl", "(null)") + conf("UI maxvol", "255") +
                  conf("UI tvol", "224") + conf("TTS data", "/data/tts"),
              configuration({"-p", "/data/tts"}));
}

// The arguments reach the program without a shell, so "main out gain" needs no quotes here. The
// second -o adds to the first: its two volumes do not reset the four names set before.
TEST(SpeechServiceEntry, EveryOptionLandsInItsEntry) {
    EXPECT_EQ(conf("Card", "hw:0,1") + conf("Mode", "1") + conf("Media card", "default") +
                  conf("Media ctrl", "main out gain") + conf("UI card", "hw:0") + conf("UI ctrl", "channel0_vol") +
                  conf("UI maxvol", "200") + conf("UI tvol", "180") + conf("TTS data", "/d"),
              configuration({"-p", "/d", "-a", "hw:0,1", "-m", "-o",
                             "ui_card=hw:0,ui_ctl=channel0_vol,media_card=default,media_ctl=main out gain", "-o",
                             "ui_maxvol=200,ui_tvol=180"}));
}

// Entries are applied left to right over both -o lists: ui_ctl goes from x to y, ui_card from c
// back to unset, ui_tvol from 200 to 0, and the unknown foo does not stop the rest.
TEST(SpeechServiceEntry, SubOptionsRepeatUnknownKeysAndMissingValues) {
    TempDir dir("speech_entry");
    Process p({binPath("speech_service"), "-p", "/d", "-o", "ui_tvol=200,foo,ui_ctl=x", "-o",
               "ui_ctl=y,ui_card=c,ui_card,ui_maxvol,ui_tvol=abc"},
              ProcessOptions{{"QTTS_RUNTIME_DIR=" + dir.path()}, dir.path(), false});
    ASSERT_TRUE(p.waitForOutput("TTS data = /d\n", 10s)) << p.output();
    std::string out = p.output();
    EXPECT_EQ(1u, countOccurrences(out, "unkown token foo\n"));
    EXPECT_NE(std::string::npos, out.find(conf("UI ctrl", "y")));       // the last value wins
    EXPECT_NE(std::string::npos, out.find(conf("UI card", "(null)")));  // a bare text key unsets
    EXPECT_NE(std::string::npos, out.find(conf("UI maxvol", "255")));   // a bare number key keeps
    EXPECT_NE(std::string::npos, out.find(conf("UI tvol", "0")));       // not a number
    EXPECT_LT(out.find("[QLXTTS] Service start...\n"), out.find("unkown token"));
}

// usage decides which of the two checks on standard error runs; when it is true, errHas is not
// looked at.
struct ExitCase {
    std::vector<std::string> args;
    std::string out;     // standard output, exactly
    bool usage;          // standard error is the usage text
    std::string errHas;  // else standard error contains this
};

class SpeechServiceExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(SpeechServiceExit, PrintsWhyAndEndsWithStatus1) {
    std::vector<std::string> argv = {binPath("speech_service")};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    // Each listed command line must end the program before the speaker service is created, so the
    // run comes back by itself within the 10 s.
    RunResult r = run(argv, "", 10s);
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(GetParam().out, r.out);
    if (GetParam().usage)
        EXPECT_EQ(usage(binPath("speech_service")), r.err);
    else
        EXPECT_NE(std::string::npos, r.err.find(GetParam().errHas)) << r.err;
}

// The first two cases have at most one argument and are stopped by main's argument count check,
// which adds the ERROR line even for -h. With -p /d before it, -h reaches the parser and prints
// the usage alone. The getopt messages are matched in part only, as they start with the program
// name.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SpeechServiceExit,
    ::testing::Values(
        ExitCase{{}, "[QLXTTS] Service start...\n[ERROR] Please specify the TTS data path\n", true, ""},
        ExitCase{{"-h"}, "[QLXTTS] Service start...\n[ERROR] Please specify the TTS data path\n", true, ""},
        ExitCase{{"-p", "/d", "-h"}, "[QLXTTS] Service start...\n", true, ""},
        ExitCase{{"-p", "/d", "-x"}, "[QLXTTS] Service start...\n", false, "invalid option -- 'x'"},
        ExitCase{{"-m", "-p"}, "[QLXTTS] Service start...\n", false, "option requires an argument -- 'p'"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return "case" + std::to_string(info.index); });
