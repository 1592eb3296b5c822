// Input as a new user gives it: commands pasted or piped in one batch, input that ends
// without "q", a file that is not there, a run without GST_PLUGIN_PATH.
#include "media_tester_fixture.h"

using namespace media_test;

namespace {

// A stop and the next command arrive in one read: the command must see the slot empty.
TEST(MediaTesterBatch, StopThenPauseLeavesTheSlotEmpty) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    size_t from = t.mark();
    t.process().write("s\np\n");
    ASSERT_TRUE(t.waitOutFrom("*** Pause ***", from));
    ASSERT_TRUE(t.waitOutFrom("(Operating on pipeline[0]): p", from));
    // Everything "p" prints comes before the menu that follows it.
    ASSERT_TRUE(t.waitOutFrom("'q' or 'Q' to quit.", t.out().find("(Operating on pipeline[0]): p", from)));
    std::string out = t.out().substr(from);
    EXPECT_LT(out.find("Pipeline in NULL state!!!."), out.find("*** Pause ***")) << out;
    EXPECT_EQ(out.find("Fun:[pause]"), std::string::npos) << out;
    t.send(">");
    EXPECT_TRUE(t.waitOut("*** Jump +10 ERROR.***"));
    EXPECT_TRUE(t.quit());
    EXPECT_EQ(t.process().errorOutput().find("Trying to dispose"), std::string::npos) << t.process().errorOutput();
}

TEST(MediaTesterBatch, StopPauseQuitInOneReadEndsCleanly) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    t.process().write("s\np\nq\n");
    ASSERT_TRUE(t.process().waitExit(30s));
    EXPECT_EQ(t.process().exitCode(), 0) << t.process().errorOutput();
    EXPECT_EQ(t.process().errorOutput().find("CRITICAL"), std::string::npos) << t.process().errorOutput();
}

TEST(MediaTesterBatch, StopThenBeginPlaysAgain) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    size_t from = t.mark();
    t.process().write("s\nb\n");
    ASSERT_TRUE(t.waitOutFrom("Fun:[start] Line:[238]. state:[PLAYING]", from));
    ASSERT_TRUE(t.waitOutFrom("1 video stream(s), 2 audio stream(s)", from));
    EXPECT_LT(t.out().find("Pipeline in NULL state!!!.", from), t.out().find("Fun:[start]", from));
    // It plays: the position moves on.
    t.send("e");
    ASSERT_TRUE(t.waitOut("Time: 0:00:"));
    EXPECT_TRUE(t.quit());
}

// End of input with a pipeline playing ends the program as "q" does.
TEST(MediaTesterBatch, EndOfInputQuitsLikeQ) {
    Tester t;
    ASSERT_TRUE(t.play(media().clip));
    size_t from = t.mark();
    t.process().closeStdin();
    ASSERT_TRUE(t.process().waitExit(30s));
    EXPECT_EQ(t.process().exitCode(), 0) << t.process().errorOutput();
    std::string out = t.out().substr(from);
    EXPECT_NE(out.find("*** Quit ***"), std::string::npos) << out;
    EXPECT_NE(out.find("Fun:[handle_keyboard] Line:[1118]. state:[NULL]"), std::string::npos) << out;
}

// The reason a file cannot be played reaches the user, not only that it cannot.
TEST(MediaTesterBatch, MissingFilePrintsTheReason) {
    Tester t;
    kavo_test::TempDir dir("media_tester_missing");
    t.send("file://" + dir.file("absent.mkv"));
    ASSERT_TRUE(t.waitMenu());
    t.send("b");
    ASSERT_TRUE(t.waitErr("Unable to set the pipeline to the playing state."));
    EXPECT_TRUE(t.waitErr("Error received from element"));
    EXPECT_TRUE(t.waitErr("not found")) << t.process().errorOutput();
    EXPECT_TRUE(t.quit());
}

// Run from the build tree without GST_PLUGIN_PATH, it finds its own platform demuxer.
TEST(MediaTesterBatch, FindsItsOwnPluginWithoutPluginPath) {
    Tester t({"GST_PLUGIN_PATH="});
    ASSERT_TRUE(t.play(media().clip));
    EXPECT_NE(t.out().find("got avdemux name:GstQlxavdemux"), std::string::npos) << t.out();
    EXPECT_NE(t.out().find("1 video stream(s), 2 audio stream(s), 0 text stream(s)"), std::string::npos);
    EXPECT_TRUE(t.quit());
}

}  // namespace
