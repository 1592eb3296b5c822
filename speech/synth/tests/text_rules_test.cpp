// The text rules of the synthesis path: the "#" rewrite of the sentence queue and the
// engine's preprocessing (sentence breaks in long text, spoken "#").
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "synth_thread.h"
#include "text_preprocess.h"

namespace {

struct Rewrite {
    const char* in;
    const char* out;
};
// GoogleTest finds this by argument type and uses it to name the failing case; the quotes keep an
// empty input visible.
void PrintTo(const Rewrite& r, std::ostream* os) { *os << "'" << r.in << "'"; }

class HashRewriteTest : public ::testing::TestWithParam<Rewrite> {};

// The rewrite works in place on the string. A run of hashes becomes a single "hash", but a hash
// directly before a digit stays as it is.
TEST_P(HashRewriteTest, RunsNotBeforeADigitBecomeHash) {
    std::string s = GetParam().in;
    find_and_replace(s, "#", "hash");
    EXPECT_EQ(GetParam().out, s);
}

// In "###5" the first two hashes form one run and give "hash", while the third stays because 5
// follows it: "hash#5". In "#a#1#" the outer two are rewritten and the middle one is kept.
INSTANTIATE_TEST_SUITE_P(Queue, HashRewriteTest,
                         ::testing::Values(Rewrite{"a#b", "ahashb"}, Rewrite{"##x", "hashx"}, Rewrite{"###5", "hash#5"},
                                           Rewrite{"#5", "#5"}, Rewrite{"#", "hash"}, Rewrite{"x##", "xhash"},
                                           Rewrite{"Call #1 or ##now", "Call #1 or hashnow"},
                                           Rewrite{"#a#1#", "hasha#1hash"}, Rewrite{"no hashes", "no hashes"},
                                           Rewrite{"", ""}));

using CText = std::unique_ptr<char, decltype(&std::free)>;
// The functions under test hand over memory that the caller must release with free, so plain
// delete would be wrong here. A null result is fine too, as unique_ptr skips the deleter for null.
CText own(char* p) { return CText(p, &std::free); }

// 45 nine-letter words: 449 characters, spaces at 9, 19, ..., 439.
std::string words45() {
    std::string text;
    // The separator goes in front of each word except the first, so there is no trailing space: 45
    // * 9 letters + 44 spaces = 449.
    for (int i = 0; i < 45; ++i) text += (i ? " " : "") + std::string("abcdefghi");
    return text;
}

struct Preprocess {
    // Becomes part of the test name, so it must be unique in the list and hold only letters,
    // digits or underscores.
    const char* name;
    std::string in;
    std::string punctuated;  // AddPunctuation
    std::string spoken;      // ProcHashTag
};

class PreprocessTest : public ::testing::TestWithParam<Preprocess> {};

// Both functions get the raw input: ProcHashTag adds the punctuation itself, so its expected text
// holds the breaks and the final stop as well.
TEST_P(PreprocessTest, BreaksAndSpokenHashes) {
    const Preprocess& c = GetParam();
    CText punctuated = own(AddPunctuation(c.in.c_str()));
    CText spoken = own(ProcHashTag(c.in.c_str()));
    // Stops the test before a null pointer reaches the string comparisons below, where it would be
    // undefined behaviour.
    ASSERT_TRUE(punctuated && spoken);
    EXPECT_EQ(c.punctuated, punctuated.get());
    EXPECT_EQ(c.spoken, spoken.get());
}

// Positions refer to the original text and must be given from last to first: inserting at 409
// leaves 209 valid, while the other order would shift the second one. The stop goes in front of
// the existing space, which equals replacing that space with ". ".
std::string withBreaksAt(std::string text, std::initializer_list<size_t> spacesFromLast) {
    for (size_t p : spacesFromLast) text.insert(p, ".");
    return text + ". ";
}

INSTANTIATE_TEST_SUITE_P(Engine, PreprocessTest,
                         ::testing::Values(
                             // The first space past 200 is at 209; shifted by that break, the first past 400 is
                             // the original 409 (now at 410).
                             Preprocess{"LongTextGetsBreaksEvery200", words45(), withBreaksAt(words45(), {409, 209}),
                                        withBreaksAt(words45(), {409, 209})},
                             Preprocess{"FullStopAnywhereKeepsText", words45() + ".", words45() + ".", words45() + "."},
                             Preprocess{"ShortTextGetsFinalStop", "Hello there", "Hello there. ", "Hello there. "},
                             Preprocess{"HashBeforeDigitIsNumber", "Room #5", "Room #5. ", "Room  number 5. "},
                             Preprocess{"HashBeforeSpaceEndOrAt", "a # b.#@c #", "a # b.#@c #",
                                        "a  hash  b. hash @c  hash "},
                             Preprocess{"HashBeforeLetterIsHashTag", "#news", "#news. ", " hash tag news. "},
                             Preprocess{"Empty", "", ". ", ". "}),
                         [](const ::testing::TestParamInfo<Preprocess>& info) { return info.param.name; });

TEST(Preprocess, NullTextGivesNull) {
    EXPECT_EQ(nullptr, AddPunctuation(nullptr));
    EXPECT_EQ(nullptr, ProcHashTag(nullptr));
    EXPECT_EQ(nullptr, MergeStr(nullptr, "b"));
}

TEST(Preprocess, MergeStrJoinsIntoAZeroFilledBufferWithSlack) {
    CText merged = own(MergeStr("abc", "de"));
    ASSERT_TRUE(merged);
    EXPECT_STREQ("abcde", merged.get());
    // The buffer has 3 + 2 + 10 = 15 bytes, so indexes 5 to 14 must all be zero, the terminator
    // included.
    for (int i = 5; i < 3 + 2 + 10; ++i) EXPECT_EQ('\0', merged.get()[i]) << i;
}

}  // namespace
