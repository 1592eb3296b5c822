// Client identification helpers.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "tts_speaker.h"

namespace {

// The room includes the terminating null: in the last row, 8 bytes hold just seven of the 18
// digits.
struct FieldCase {
    const char* text;
    const char* key;
    size_t room;
    int result;
    const char* value;
};

class ParseConnectionStringTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ParseConnectionStringTest, CopiesUpToTheNextSemicolonWithinTheRoom) {
    const FieldCase& c = GetParam();
    char out[64];
    // The filler shows that a terminator is written even when the lookup fails and the expected
    // value is empty.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(parseConnectionString(c.text, c.key, out, c.room), c.result);
    EXPECT_STREQ(out, c.value);
}

// A field counts only when a semicolon closes it: "pid:123" gives -1, while "pid:;" is a valid
// empty value with result 0.
INSTANTIATE_TEST_SUITE_P(Fields, ParseConnectionStringTest,
                         ::testing::Values(FieldCase{"pid:123;", "pid:", 16, 0, "123"},
                                           FieldCase{"a:1;pid:77;b:2;", "pid:", 16, 0, "77"},
                                           FieldCase{"pid:;", "pid:", 16, 0, ""},
                                           FieldCase{"pid:123", "pid:", 16, -1, ""}, FieldCase{"", "pid:", 16, -1, ""},
                                           FieldCase{"pid:123456789012345678;", "pid:", 8, 0, "1234567"}));

TEST(ReadProcessName, ReadsTheNameOfALiveProcessAndNothingOtherwise) {
    // The name belongs to the running test process, so it is saved here and put back before the
    // failure cases.
    char saved[16] = {};
    prctl(PR_GET_NAME, saved);
    prctl(PR_SET_NAME, "name_check_1234567");  // longer than the kernel keeps
    char name[16];
    memset(name, 'x', sizeof name);
    read_process_name(getpid(), name);
    EXPECT_STREQ(name, "name_check_1234");
    prctl(PR_SET_NAME, saved);
    // The buffer still holds the earlier name, so an empty result proves that it was cleared.
    read_process_name(0, name);
    EXPECT_STREQ(name, "");
    read_process_name(-5, name);
    EXPECT_STREQ(name, "");
    // This value is far above the pids Linux hands out, so no such process exists.
    read_process_name(0x7ffffff0, name);
    EXPECT_STREQ(name, "");
}

}  // namespace
