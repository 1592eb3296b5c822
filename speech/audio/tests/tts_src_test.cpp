// The 16 kHz mono to 48 kHz stereo converter: sizes, exact interpolation values,
// continuity across calls and argument checks.
#include <gtest/gtest.h>

#include <vector>

#include "stdout_capture.h"
#include "tts_src.h"

namespace {

// One state lives as long as the object, so successive convert() calls continue the same stream,
// while a new Converter starts from silence at phase 0.
struct Converter {
    Converter() { EXPECT_EQ(0, TTS_SRC_InitProc(&state, TTS_SRC_MONO, TTS_SRC_RATIO_16K_TO_48K, TTS_SRC_FORMAT_16)); }
    // Converts and returns the left channel; checks the right one is the same.
    std::vector<int16_t> convert(const std::vector<int16_t>& in) {
        // Three stereo frames make six values per input sample. The 2 extra match the 4 spare
        // bytes in AUD_SRC_GetOutputSize, up to which TTS_SRC_Proc may write.
        std::vector<int16_t> out(2 * 3 * in.size() + 2);
        unsigned bytes = 0;
        EXPECT_EQ(0, TTS_SRC_Proc(&state, in.data(), out.data(), in.size() * 2, in.size() * 6, &bytes));
        std::vector<int16_t> left;
        for (unsigned f = 0; f < bytes / 4; f++) {
            EXPECT_EQ(out[2 * f], out[2 * f + 1]) << "frame " << f;
            left.push_back(out[2 * f]);
        }
        return left;
    }
    TTS_SRC_STATE state{};
};

// The remainder keeps values inside the int16_t range; ramp(4096, 7) peaks at 28665 and so never
// wraps.
std::vector<int16_t> ramp(size_t n, int step, int from = 0) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; i++) s[i] = (int16_t)((from + (int)i * step) % 32000);
    return s;
}

}  // namespace

TEST(TTSSrc, InterpolatesAtThreeTimesTheRateOneSampleBehind) {
    Converter c;
    // P + (X - P) * (phase * 715827882) / 2^31 on left-justified samples, from P = 0
    EXPECT_EQ((std::vector<int16_t>{9999, 19999, 30000, 20000, 10000}), c.convert({30000, 0}));
    // the last input's own frame comes first in the next call
    EXPECT_EQ((std::vector<int16_t>{0, -334, -667}), c.convert({-1000}));
    // The reciprocal of 3 is rounded down and the final shift rounds down too, so exact thirds
    // land one lower: from 0 to 3 the steps are 0.99 and 1.99, giving 0 and 1, and from 3 to 6
    // they give 3 and 4.
    EXPECT_EQ((std::vector<int16_t>{0, 1, 3, 3, 4}), Converter().convert({3, 6}));
}

TEST(TTSSrc, ChunkOf1024GivesThreeFramesPerSampleAndJoinsWithoutAGap) {
    auto in = ramp(4096, 7);
    Converter whole, chunked;
    auto expected = whole.convert(in);
    EXPECT_EQ(3u * 4096 - 1, expected.size());  // the newest frame waits for the next call
    std::vector<int16_t> joined;
    // Each call of 1024 samples also spans four internal blocks of 256, so block joins are tested
    // along with call joins. The first call holds back one frame; later calls emit that one first
    // and hold back their own, hence 3071 and then 3072.
    for (size_t at = 0; at < in.size(); at += 1024) {
        auto part = chunked.convert(std::vector<int16_t>(in.begin() + at, in.begin() + at + 1024));
        EXPECT_EQ(at == 0 ? 3071u : 3072u, part.size());
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(expected, joined);
    // every third frame is an input sample, one sample behind
    for (size_t i = 0; i + 1 < in.size(); i++) ASSERT_EQ(in[i], joined[3 * i + 2]) << i;
}

struct SizeCase {
    int channels;
    unsigned kind, format, inBytes, expected;
};

class TTSSrcOutputSize : public ::testing::TestWithParam<SizeCase> {};

// The size is bytes times a format factor (2 for 8-bit, 1 for 16-bit, otherwise 0.5), times the
// ratio, times 2 for mono, plus 4. So 2048 bytes of 16-bit mono at ratio 3 give 12288 + 4, and
// 1600 bytes of 20-bit stereo at 0.25 give 200 + 4.
TEST_P(TTSSrcOutputSize, FollowsFormatRatioAndChannels) {
    unsigned size = 0;
    const SizeCase& c = GetParam();
    ASSERT_EQ(0, AUD_SRC_GetOutputSize(c.channels, c.kind, c.format, c.inBytes, &size));
    EXPECT_EQ(c.expected, size);
}

INSTANTIATE_TEST_SUITE_P(Table, TTSSrcOutputSize,
                         ::testing::Values(SizeCase{1, 2, 2, 2048, 12292},  // one chunk of the service
                                           SizeCase{2, 2, 2, 400, 1204}, SizeCase{1, 1, 1, 100, 2404},
                                           SizeCase{1, 3, 5, 400, 604}, SizeCase{2, 12, 4, 1000, 1004},
                                           SizeCase{1, 14, 2, 1000, 1004}, SizeCase{2, 15, 3, 1600, 204}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             const SizeCase& c = info.param;
                             // googletest needs unique names of letters, digits and underscores.
                             // inBytes is not part of the name, so a new case must differ in
                             // channels, kind or format.
                             return "channels" + std::to_string(c.channels) + "_kind" + std::to_string(c.kind) +
                                    "_format" + std::to_string(c.format);
                         });

// Each case has just one bad argument, because TTS_SRC_InitProc checks format, then ratio, then
// channels, and prints only the first failure.
struct BadInit {
    int channels;
    unsigned kind, format;
    const char* line;
};

class TTSSrcBadInit : public ::testing::TestWithParam<BadInit> {};

TEST_P(TTSSrcBadInit, PrintsWhereItFailed) {
    TTS_SRC_STATE state{};
    StdoutCapture out;
    EXPECT_EQ(1, TTS_SRC_InitProc(&state, GetParam().channels, GetParam().kind, GetParam().format));
    EXPECT_EQ(std::string(GetParam().line) + "\n", out.text());
    // A refused init returns before it writes to the state, so the zeroed flag must still be 0.
    EXPECT_EQ(0, state.initialised);
    unsigned size;
    EXPECT_EQ(1, AUD_SRC_GetOutputSize(GetParam().channels, GetParam().kind, GetParam().format, 100, &size));
}

INSTANTIATE_TEST_SUITE_P(Arguments, TTSSrcBadInit,
                         ::testing::Values(BadInit{1, 2, 0, "TTS_SRC_InitProc 229"},
                                           BadInit{1, 2, 6, "TTS_SRC_InitProc 229"},
                                           BadInit{1, 0, 2, "TTS_SRC_InitProc 297"},
                                           BadInit{1, 16, 2, "TTS_SRC_InitProc 297"},
                                           BadInit{3, 2, 2, "TTS_SRC_InitProc 315"}),
                         [](const ::testing::TestParamInfo<BadInit>& info) {
                             const BadInit& c = info.param;
                             return "channels" + std::to_string(c.channels) + "_kind" + std::to_string(c.kind) +
                                    "_format" + std::to_string(c.format);
                         });

TEST(TTSSrc, RefusesMissingPiecesAndTooSmallBounds) {
    StdoutCapture out;
    EXPECT_EQ(1, TTS_SRC_InitProc(nullptr, 1, 2, 2));
    EXPECT_EQ("TTS_SRC_InitProc 198\n", out.text());
    TTS_SRC_STATE state{};
    // With 8 input bytes the bound is 8 * 3 * 2 + 4 = 52 bytes, or 26 values, which fits in
    // outBuf.
    int16_t in[4] = {0}, outBuf[32];
    unsigned bytes;
    EXPECT_EQ(1, TTS_SRC_Proc(&state, in, outBuf, 8, 24, &bytes));  // not initialised
    ASSERT_EQ(0, TTS_SRC_InitProc(&state, 1, 2, 2));
    EXPECT_EQ(1, TTS_SRC_Proc(&state, nullptr, outBuf, 8, 24, &bytes));
    EXPECT_EQ(1, TTS_SRC_Proc(&state, in, nullptr, 8, 24, &bytes));
    EXPECT_EQ(1, TTS_SRC_Proc(&state, in, outBuf, 8, 100, &bytes));  // bound 52 < 100
    // The same state works after the refused calls, since they return before any conversion.
    EXPECT_EQ(0, TTS_SRC_Proc(&state, in, outBuf, 8, 24, &bytes));
}

// The interpolation makes three frames per sample whatever the ratio, so for small ratios only the
// capacity taken from the bound stops it. Kind 15 has a bound of 2048 * 0.25 * 2 + 4 = 1028 bytes,
// room for 257 frames.
TEST(TTSSrc, OtherRatiosComplainAndStayWithinTheTableSize) {
    for (unsigned kind : {1u, 9u, 15u}) {
        TTS_SRC_STATE state{};
        ASSERT_EQ(0, TTS_SRC_InitProc(&state, TTS_SRC_MONO, kind, TTS_SRC_FORMAT_16));
        auto in = ramp(1024, 3);
        unsigned bound = 0, bytes = 0;
        ASSERT_EQ(0, AUD_SRC_GetOutputSize(TTS_SRC_MONO, kind, TTS_SRC_FORMAT_16, 2048, &bound));
        // The ramp peaks at 3069, so no converted value can equal 0x5555 and pass for an untouched
        // guard.
        std::vector<int16_t> outBuf(bound / 2 + 8, 0x5555);  // a guard beyond the bound
        StdoutCapture out;
        ASSERT_EQ(0, TTS_SRC_Proc(&state, in.data(), outBuf.data(), 2048, 0, &bytes));
        EXPECT_LE(bytes, bound);
        for (size_t i = bound / 2; i < outBuf.size(); i++)
            ASSERT_EQ(0x5555, outBuf[i]) << "kind " << kind << " wrote past its size";
        EXPECT_NE(std::string::npos, out.text().find(" (_SRC_MONO - 554) Sampling rate parameter error!!! "));
    }
}

TEST(TTSSrc, StereoInputInterpolatesEachChannel) {
    TTS_SRC_STATE state{};
    ASSERT_EQ(0, TTS_SRC_InitProc(&state, TTS_SRC_STEREO, TTS_SRC_RATIO_16K_TO_48K, TTS_SRC_FORMAT_16));
    // Two interleaved frames, left value first.
    int16_t in[4] = {30000, -30000, 0, 0};
    int16_t out[16];
    unsigned bytes = 0;
    ASSERT_EQ(0, TTS_SRC_Proc(&state, in, out, sizeof in, 0, &bytes));
    ASSERT_EQ(5u * 4, bytes);
    // The channels mirror each other in the input but not in the output: rounding goes towards
    // minus infinity, so 9999 pairs with -10000 and 20000 with -20001.
    EXPECT_EQ((std::vector<int16_t>{9999, -10000, 19999, -20000, 30000, -30000, 20000, -20001, 10000, -10001}),
              std::vector<int16_t>(out, out + 10));
}
