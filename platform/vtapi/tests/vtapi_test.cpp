// The voice kit driven through its C interface: path files, engine loading, misuse of
// handles, real speech at 16 kHz, streaming while the engine works and closing mid-text.
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "kit_fixture.h"
#include "synth_stream.h"

using namespace vtkit_test;
using namespace std::chrono_literals;

// The kit looks this rewrite up in the process; the tests steer what it returns.
namespace {
// Plain globals are enough here: the kit calls the rewrite inside VTAPI_BufferOpen, on the thread
// of the test itself.
std::string gLastRewriteInput;
const char* gRewriteResult = nullptr;  // null: hand back the input
bool gRewriteFails = false;
}  // namespace

// C linkage and default visibility let the kit's dlsym find the function by its plain name. It
// serves every test in this program, so a test that changes the two switches must set them back.
extern "C" __attribute__((visibility("default"))) char* ProcHashTag(const char* text) {
    gLastRewriteInput = text;
    if (gRewriteFails) return nullptr;
    // The kit releases the result with free, so even an unchanged text has to be a heap copy.
    return strdup(gRewriteResult ? gRewriteResult : text);
}

namespace {

const char* kSentence = "The quick brown fox jumps over the lazy dog.";

// 480 words, which at 170 words per minute is far more than the 30 seconds of audio the streaming
// test allows the engine to have produced.
std::string longText() {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "This sentence is one of many that make a long text for the engine to read. ";
    return text;
}

// ---- path files ----

struct PathFileCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* content;  // nullptr: no file at all
    int result;
    const char* firstName;  // first installed engine when accepted
};

class PathFileTest : public ::testing::TestWithParam<PathFileCase> {
protected:
    // The kit is one per process, so what this case installed would otherwise still be there for
    // the next test.
    void TearDown() override { VTAPI_Exit(); }
    kavo_test::TempDir mDir{"vtpath"};
};

TEST_P(PathFileTest, InitAcceptsOnlyWellFormedFiles) {
    const PathFileCase& c = GetParam();
    std::string path = mDir.file("vtpath.ini");
    if (c.content) { ASSERT_TRUE(kavo_test::writeFile(path, c.content)); }
    EXPECT_EQ(c.result, VTAPI_Init4Embedded(path.c_str()));
    VTAPI_ENGINE* first = VTAPI_GetFirstInstalledEngine();
    // A refused file must leave nothing behind: no first engine, no engine by name, and no
    // handles, because the kit counts as uninitialised.
    if (c.result != VTAPI_SUCCESS) {
        EXPECT_EQ(nullptr, first);
        EXPECT_EQ(nullptr, VTAPI_GetEngine("paul", "m16"));
        EXPECT_EQ(nullptr, VTAPI_CreateHandle());
        return;
    }
    char name[VTAPI_INFO_FIELD_SIZE], type[VTAPI_INFO_FIELD_SIZE];
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_GetEngineInfoField(first, name, type));
    EXPECT_STREQ(c.firstName, name);
    // Looking the voice up by the name and type it reported must lead back to the same object, not
    // to an equal copy.
    EXPECT_EQ(first == VTAPI_GetEngine(name, type), true);
}

INSTANTIATE_TEST_SUITE_P(
    Kit, PathFileTest,
    ::testing::Values(
        PathFileCase{"Minimal", "voice = paul m16 en-us\n", VTAPI_SUCCESS, "paul"},
        PathFileCase{"CommentsAndOrder", "# kit\n\n ; note\nvoice = ana f16 pt-br # Brazil\nvoice = paul m16 en-us\n",
                     VTAPI_SUCCESS, "ana"},
        PathFileCase{"Missing", nullptr, VTAPI_ERR_PATH_FILE, nullptr},
        PathFileCase{"Empty", "# nothing\n", VTAPI_ERR_PATH_FILE, nullptr},
        PathFileCase{"UnknownKey", "voice = paul m16 en-us\nlibrary = x.so\n", VTAPI_ERR_PATH_FILE, nullptr},
        PathFileCase{"NoEquals", "voice paul m16 en-us\n", VTAPI_ERR_PATH_FILE, nullptr},
        PathFileCase{"TwoWords", "voice = paul m16\n", VTAPI_ERR_PATH_FILE, nullptr},
        PathFileCase{"FourWords", "voice = paul m16 en-us extra\n", VTAPI_ERR_PATH_FILE, nullptr},
        PathFileCase{"Duplicate", "voice = paul m16 en-us\nvoice = paul m16 en-gb\n", VTAPI_ERR_PATH_FILE, nullptr},
        PathFileCase{"NameTooLong", "voice = abcdefghijklmnopqrstuvwxyz0123456789 m16 en-us\n", VTAPI_ERR_PATH_FILE,
                     nullptr}),
    [](const ::testing::TestParamInfo<PathFileCase>& info) { return info.param.name; });

// The type is part of the key: "paul" is installed as "m16", so asking for "paul" with "f16" finds
// nothing.
TEST(KitLoad, ShippedPathFileInstallsPaulAsFirstEngine) {
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_Init4Embedded(shippedPathFile().c_str()));
    char name[VTAPI_INFO_FIELD_SIZE], type[VTAPI_INFO_FIELD_SIZE];
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_GetEngineInfoField(VTAPI_GetFirstInstalledEngine(), name, type));
    EXPECT_STREQ("paul", name);
    EXPECT_STREQ("m16", type);
    EXPECT_EQ(nullptr, VTAPI_GetEngine("paul", "f16"));
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_LoadEngine(VTAPI_GetEngine("paul", "m16")));
    VTAPI_Exit();
}

struct LoadCase {
    const char* name;
    const char* content;
    int result;
};

class LoadFailureTest : public ::testing::TestWithParam<LoadCase> {
protected:
    void TearDown() override { VTAPI_Exit(); }
    kavo_test::TempDir mDir{"vtload"};
};

// Both files are well formed, so initialising succeeds and the fault shows only when the engine is
// loaded.
TEST_P(LoadFailureTest, LoadReportsTheCauseAndLeavesNoUsableVoice) {
    std::string path = mDir.file("vtpath.ini");
    ASSERT_TRUE(kavo_test::writeFile(path, GetParam().content));
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_Init4Embedded(path.c_str()));
    VTAPI_ENGINE* engine = VTAPI_GetEngine("paul", "m16");
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(GetParam().result, VTAPI_LoadEngine(engine));
    VTAPI_HANDLE* handle = VTAPI_CreateHandle();
    ASSERT_NE(nullptr, handle);
    // The failed load left the engine unloaded, so binding is refused and the handle stays without
    // one. That in turn makes the open fail, and with no open text there is no buffer to get.
    EXPECT_EQ(VTAPI_ERR_NOT_LOADED, VTAPI_SetEngineHandle(handle, engine));
    EXPECT_EQ(VTAPI_ERR_NOT_LOADED, VTAPI_BufferOpen(handle, kSentence, -1, 0, 10000));
    void* buffer = nullptr;
    EXPECT_EQ(VTAPI_ERR_NOT_OPEN, VTAPI_GetBuffer(handle, &buffer));
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_ReleaseHandle(handle));

    // The engine recovers once the path file is right again.
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_Init4Embedded(shippedPathFile().c_str()));
    // Initialising again created new engine objects, so the engine is looked up afresh; the
    // earlier pointer no longer belongs to the kit.
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_LoadEngine(VTAPI_GetEngine("paul", "m16")));
}

INSTANTIATE_TEST_SUITE_P(
    Kit, LoadFailureTest,
    ::testing::Values(LoadCase{"NoEngineData", "engine_data = no-such-folder\nvoice = paul m16 en-us\n",
                               VTAPI_ERR_ENGINE_DATA},
                      LoadCase{"UnknownEngineVoice", "voice = paul m16 xx-nowhere\n", VTAPI_ERR_ENGINE_VOICE}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// ---- misuse ----

TEST(KitMisuse, NullAndUnknownArgumentsAreRejected) {
    // Written without the fixture because it needs a kit that is not initialised. It therefore
    // depends on the tests before it having ended with VTAPI_Exit.
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_Init4Embedded(nullptr));
    EXPECT_EQ(nullptr, VTAPI_CreateHandle());  // not initialised
    // Initialisation is checked before the argument, hence this code and not VTAPI_ERR_INVALID_ARG
    // for the null engine.
    EXPECT_EQ(VTAPI_ERR_NOT_INITIALIZED, VTAPI_LoadEngine(nullptr));
    char name[VTAPI_INFO_FIELD_SIZE], type[VTAPI_INFO_FIELD_SIZE];
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_GetEngineInfoField(nullptr, name, type));
    EXPECT_EQ(nullptr, VTAPI_GetEngine(nullptr, "m16"));
    void* buffer = nullptr;
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_SetEngineHandle(nullptr, nullptr));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_SetAttr(nullptr, VTAPI_ATTR_SPEED, 170));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_SetOutputBuffer(nullptr, VTAPI_OUTPUT_BUFFER));
    // Text, length, flags and frame size are all acceptable here, so the refusal can come only
    // from the null handle.
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_BufferOpen(nullptr, "x", -1, 0, 100));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_GetBuffer(nullptr, &buffer));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_BufferClose(nullptr));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_ReleaseHandle(nullptr));
    VTAPI_FreeBuffer(nullptr);
    VTAPI_Exit();
}

// Gives the misuse tests a suite name of their own on the same fixture.
class KitHandleTest : public KitTest {};

TEST_F(KitHandleTest, OpenCloseAndReleaseMisuseReturnErrors) {
    void* buffer = nullptr;
    EXPECT_EQ(VTAPI_ERR_NOT_OPEN, VTAPI_BufferClose(mHandle));
    EXPECT_EQ(VTAPI_ERR_NOT_OPEN, VTAPI_GetBuffer(mHandle, &buffer));
    // In the next three calls one argument at a time is wrong: no text, flags other than 0, and a
    // frame size of 0.
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_BufferOpen(mHandle, nullptr, -1, 0, 100));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_BufferOpen(mHandle, "x", -1, 1, 100));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_BufferOpen(mHandle, "x", -1, 0, 0));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_GetBuffer(mHandle, nullptr));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_SetOutputBuffer(mHandle, 1));

    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_BufferOpen(mHandle, kSentence, -1, 0, 10000));
    // The same handle gets VTAPI_ERR_ALREADY_OPEN, while a second handle gets VTAPI_ERR_BUSY
    // below: the kit looks at the handle's own text before it looks for one open elsewhere.
    EXPECT_EQ(VTAPI_ERR_ALREADY_OPEN, VTAPI_BufferOpen(mHandle, kSentence, -1, 0, 10000));
    VTAPI_HANDLE* other = VTAPI_CreateHandle();
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_SetEngineHandle(other, mEngine));
    EXPECT_EQ(VTAPI_ERR_BUSY, VTAPI_BufferOpen(other, kSentence, -1, 0, 10000));
    // Initialising would replace the engines under the open text, so it is refused until that text
    // is closed.
    EXPECT_EQ(VTAPI_ERR_BUSY, VTAPI_Init4Embedded(shippedPathFile().c_str()));
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_BufferClose(mHandle));
    EXPECT_EQ(VTAPI_ERR_NOT_OPEN, VTAPI_BufferClose(mHandle));
    // Closing the first text freed the kit's single speaking slot, so the handle refused a moment
    // ago can now speak.
    EXPECT_GT(speakAll(other, "Now it is my turn.").pcm.size(), 0u);

    // Releasing a handle with an open text closes it; a released handle is refused.
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_BufferOpen(other, kSentence, -1, 0, 10000));
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_ReleaseHandle(other));
    EXPECT_EQ(0, VTKIT_OpenTexts());
    // The handle has been deleted by now. The kit only compares the pointer with its set of live
    // handles and does not read through it.
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_ReleaseHandle(other));
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_BufferOpen(other, kSentence, -1, 0, 10000));
}

struct AttrCase {
    int attribute, value, result;
};
// GoogleTest finds this by argument-dependent lookup and prints, for example, attr1=79 for a
// failing case instead of raw bytes.
void PrintTo(const AttrCase& c, std::ostream* os) { *os << "attr" << c.attribute << "=" << c.value; }

class KitAttrTest : public KitTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(KitAttrTest, AttributesAreCheckedAgainstTheirRange) {
    EXPECT_EQ(GetParam().result, VTAPI_SetAttr(mHandle, GetParam().attribute, GetParam().value));
}

// Attribute 1 is held to the speed range of 80 to 450 and attribute 5 to the comma pause's 0 to
// 5000, so 79, 451, -1 and 5001 lie just outside. 3 and 6 are accepted without effect; 2 and 7 are
// unknown.
INSTANTIATE_TEST_SUITE_P(Kit, KitAttrTest,
                         ::testing::Values(AttrCase{1, 170, VTAPI_SUCCESS}, AttrCase{1, 79, VTAPI_ERR_INVALID_ARG},
                                           AttrCase{1, 451, VTAPI_ERR_INVALID_ARG}, AttrCase{5, 480, VTAPI_SUCCESS},
                                           AttrCase{5, -1, VTAPI_ERR_INVALID_ARG},
                                           AttrCase{5, 5001, VTAPI_ERR_INVALID_ARG}, AttrCase{3, 0, VTAPI_SUCCESS},
                                           AttrCase{6, 1, VTAPI_SUCCESS}, AttrCase{2, 0, VTAPI_ERR_INVALID_ARG},
                                           AttrCase{7, 0, VTAPI_ERR_INVALID_ARG}));

// ---- speech ----

class KitSpeechTest : public KitTest, public ::testing::WithParamInterface<int> {};

TEST_P(KitSpeechTest, SentenceGivesAudible16kHzSpeechInBuffersOfAtMostTheFrameSize) {
    int frameSize = GetParam();
    Spoken spoken = speakAll(mHandle, kSentence, frameSize);
    EXPECT_EQ(0, spoken.end);
    EXPECT_LE(spoken.largestBuffer, static_cast<size_t>(frameSize));
    EXPECT_GT(spoken.peak(), 3000);
    // Nine words at 170 words per minute: a little over three seconds with the pauses.
    EXPECT_GT(spoken.seconds(), 1.8);
    EXPECT_LT(spoken.seconds(), 4.5);
}

// Buffers of 625, 64 and 10 ms at 16 kHz. The TEST_F tests on this fixture run once, without a
// parameter, so they must not call GetParam().
INSTANTIATE_TEST_SUITE_P(Kit, KitSpeechTest, ::testing::Values(10000, 1024, 160));

// The engine's leading silence is left out but for a short lead-in: the first buffer is heard
// at once, and the first sound's attack is whole.
TEST_F(KitSpeechTest, SpeechStartsRightAfterAShortLeadIn) {
    Spoken spoken = speakAll(mHandle, kSentence);
    size_t first = 0;
    while (first < spoken.pcm.size() && std::abs(spoken.pcm[first]) < vtkit::SynthStream::kAudibleLevel) ++first;
    // Samples 0 to 47 are below the audible level and sample 48 is the first to reach it. A
    // smaller index would mean a clipped attack, a larger one leftover silence.
    EXPECT_EQ(vtkit::SynthStream::kLeadInSamples, first);
    EXPECT_GT(spoken.peak(), 3000);
}

TEST_F(KitSpeechTest, SpeedShortensAndCommaPauseLengthensSpeech) {
    auto seconds = [&](int speed, int pause, const char* text) {
        // Attributes stay on the handle from one text to the next, so each measurement sets both
        // of them.
        EXPECT_EQ(VTAPI_SUCCESS, VTAPI_SetAttr(mHandle, VTAPI_ATTR_SPEED, speed));
        EXPECT_EQ(VTAPI_SUCCESS, VTAPI_SetAttr(mHandle, VTAPI_ATTR_COMMA_PAUSE, pause));
        return speakAll(mHandle, text).seconds();
    };
    // By the rates alone the slow reading should take 170/119, or 1.43 times as long, and the fast
    // one 170/200, or 0.85 times. The limits of 1.2 and 0.95 leave room around that.
    double slow = seconds(119, 0, kSentence), normal = seconds(170, 0, kSentence), fast = seconds(200, 0, kSentence);
    EXPECT_GT(slow, normal * 1.2);
    EXPECT_LT(fast, normal * 0.95);

    const char* commas = "One, two, three, four, five.";
    // Same speed and same text, so the difference is due to the added pauses alone: nominally 4
    // times 0.6, or 2.4 seconds, of which 1.6 are required.
    double plain = seconds(170, 0, commas), paused = seconds(170, 600, commas);
    EXPECT_GT(paused - plain, 4 * 0.4);  // four commas, 600 ms each on top of the engine's own pause
}

// Samples from the engine's first audible one on (the kit leaves out the silence before it).
long gEngineAloneSamples = 0;
// The engine signals the end of the text with null samples, which the loop condition skips. Once
// one audible sample has been counted, every later one counts too, so pauses inside the speech are
// kept. Returning 0 lets synthesis go on.
int countEngineSamples(short* samples, int count, espeak_EVENT*) {
    for (int i = 0; samples && i < count; ++i)
        if (gEngineAloneSamples > 0 || std::abs(samples[i]) >= vtkit::SynthStream::kAudibleLevel) gEngineAloneSamples++;
    return 0;
}

// Seconds of speech eSpeak NG gives for text at 170 words a minute, at its own rate (not
// 16 kHz). The engine runs alone in a child process: initialising it in this process as well
// would initialise it twice, once here and once by the kit on its synthesis thread.
double engineAloneSeconds(const std::string& text, int* rate) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    // The counter grows in the child's own copy of the memory, so the result has to come back
    // through the pipe.
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        long result[2] = {0, 0};
        espeak_ng_InitializePath(nullptr);
        // When one of these steps fails the result stays at two zeros, which the parent recognises
        // by the zero rate.
        if (espeak_ng_Initialize(nullptr) == ENS_OK &&
            espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 40, nullptr) == ENS_OK &&
            espeak_ng_SetVoiceByName("en-us") == ENS_OK) {
            espeak_SetSynthCallback(countEngineSamples);
            espeak_ng_SetParameter(espeakRATE, 170, 0);
            // The size includes the terminating zero byte, hence the added 1.
            espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                 nullptr);
            result[0] = gEngineAloneSamples;
            result[1] = espeak_ng_GetSampleRate();
        }
        // _exit leaves without running the exit handlers or flushing the stdio buffers inherited
        // from the test process, which would otherwise act a second time.
        _exit(write(fds[1], result, sizeof result) == sizeof result ? 0 : 1);
    }
    // The parent must give up its own writing end. Otherwise a child that died before writing
    // would leave the read below waiting for ever instead of seeing the end of the pipe.
    close(fds[1]);
    long result[2] = {0, 0};
    size_t got = 0;
    // A read may return fewer bytes than asked for, so it is repeated until both numbers are
    // whole. After a failed fork the loop is skipped.
    while (child > 0 && got < sizeof result) {
        ssize_t n = read(fds[0], reinterpret_cast<char*>(result) + got, sizeof result - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    // 0 stands for every failure and cannot pass for a real measurement, as the caller demands
    // more than three seconds.
    if (got != sizeof result || result[1] <= 0) return 0;
    *rate = static_cast<int>(result[1]);
    // At a rate of 22050, for instance, 88200 samples are 4 seconds.
    return result[0] / static_cast<double>(result[1]);
}

TEST(KitRate, OutputIsTheEngineSpeechResampledTo16kHz) {
    std::string text = std::string(kSentence) + " " + kSentence;
    int engineRate = 0;
    double engineSeconds = engineAloneSeconds(text, &engineRate);
    ASSERT_GT(engineSeconds, 3.0);
    // If the engine already ran at 16 kHz, the comparison below would pass without any resampling
    // and prove nothing.
    ASSERT_NE(16000, engineRate);

    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_Init4Embedded(shippedPathFile().c_str()));
    VTAPI_ENGINE* engine = VTAPI_GetEngine("paul", "m16");
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_LoadEngine(engine));
    VTAPI_HANDLE* handle = VTAPI_CreateHandle();
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_SetEngineHandle(handle, engine));
    // Must equal the rate engineAloneSeconds uses, or the two durations could not be compared.
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_SetAttr(handle, VTAPI_ATTR_SPEED, 170));
    // The tolerance below is 10 ms, or 160 samples. It covers the lead-in of at most 48 samples, 3
    // ms, which the kit keeps and the engine count leaves out.
    Spoken spoken = speakAll(handle, text);
    // Same speech, same length in time: 16 kHz samples, nothing lost or doubled.
    EXPECT_NEAR(engineSeconds, spoken.seconds(), 0.01);
    VTAPI_Exit();
}

TEST_F(KitSpeechTest, MarkupInTheTextIsSpokenNotObeyed) {
    // A pause command inside caller text must not reach the engine as markup.
    Spoken marked = speakAll(mHandle, "One <break time=\"3000ms\"/> two");
    // An obeyed command would show as about three seconds of silence, well over this limit.
    EXPECT_LT(marked.longestQuietSeconds(), 1.0);
    EXPECT_GT(marked.peak(), 3000);
}

TEST_F(KitSpeechTest, ExportedRewriteDecidesWhatTheEngineReads) {
    speakAll(mHandle, "Room #5");
    EXPECT_EQ("Room #5", gLastRewriteInput);
    // An empty rewrite is a valid text, not a failure: it opens and closes normally, gives no
    // samples and ends with 0.
    gRewriteResult = "";
    Spoken silent = speakAll(mHandle, kSentence);
    gRewriteResult = nullptr;
    EXPECT_EQ(0u, silent.pcm.size());
    EXPECT_EQ(0, silent.end);

    // A null from the rewrite surfaces as VTAPI_ERR_NO_MEMORY. No stream is left on the handle, or
    // the next open would report VTAPI_ERR_ALREADY_OPEN.
    gRewriteFails = true;
    EXPECT_EQ(VTAPI_ERR_NO_MEMORY, VTAPI_BufferOpen(mHandle, kSentence, -1, 0, 10000));
    gRewriteFails = false;
    // A length bounds the text.
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_BufferOpen(mHandle, "Hello there", 5, 0, 10000));
    EXPECT_EQ("Hello", gLastRewriteInput);
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_BufferClose(mHandle));
}

// ---- streaming and closing ----

TEST_F(KitSpeechTest, FirstBufferComesWhileTheEngineStillWorksAndCloseStopsIt) {
    std::string text = longText();  // about two minutes of speech
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_BufferOpen(mHandle, text.c_str(), -1, 0, 10000));
    void* buffer = nullptr;
    int bytes = VTAPI_GetBuffer(mHandle, &buffer);
    ASSERT_GT(bytes, 0);
    VTAPI_FreeBuffer(buffer);
    // The engine runs ahead of us by a bounded amount only, so it cannot have finished.
    EXPECT_EQ(1, VTKIT_EngineRunning(mHandle));
    EXPECT_LT(VTKIT_ProducedSamples(mHandle), 16000L * 30);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_BufferClose(mHandle));
    // Closing joins the engine thread, so a close that waited for the whole text to be synthesised
    // would show up here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(0, VTKIT_OpenTexts());
    EXPECT_EQ(-1, VTKIT_ProducedSamples(mHandle));

    // The next text starts cleanly.
    EXPECT_GT(speakAll(mHandle, kSentence).peak(), 3000);
}

TEST_F(KitSpeechTest, CloseFromAnotherThreadEndsAReaderMidText) {
    std::string text = longText();
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_BufferOpen(mHandle, text.c_str(), -1, 0, 1024));
    std::atomic<int> buffers{0};
    // Starts above 0, so the check after the join fails unless the reader stored a final result.
    std::atomic<int> last{1};
    std::thread reader([&] {
        void* buffer = nullptr;
        int bytes;
        while ((bytes = VTAPI_GetBuffer(mHandle, &buffer)) > 0) {
            VTAPI_FreeBuffer(buffer);
            ++buffers;
        }
        last = bytes;
    });
    // Five buffers of 1024 samples are only 0.32 seconds of speech, so the close below falls in
    // the middle of the text.
    ASSERT_TRUE(kavo_test::waitFor([&] { return buffers.load() >= 5; }, 5s));
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_BufferClose(mHandle));
    reader.join();
    // The close may catch the reader waiting inside the stream or between two calls, so the end of
    // the text and an error are both accepted.
    EXPECT_LE(last.load(), 0);
    // Checked only after the join, because a reader still inside VTAPI_GetBuffer shares ownership
    // of the stream and keeps it in existence.
    EXPECT_EQ(0, VTKIT_OpenTexts());
}

TEST_F(KitSpeechTest, ExitClosesOpenTextsAndForgetsHandles) {
    std::string text = longText();
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_BufferOpen(mHandle, text.c_str(), -1, 0, 10000));
    VTAPI_Exit();
    EXPECT_EQ(0, VTKIT_OpenTexts());
    // VTAPI_Exit has deleted the handle, and its pointer is no longer in the kit's set. The
    // fixture's TearDown then calls VTAPI_Exit a second time, which finds nothing to close.
    EXPECT_EQ(VTAPI_ERR_INVALID_ARG, VTAPI_BufferClose(mHandle));
    EXPECT_EQ(nullptr, VTAPI_GetFirstInstalledEngine());
}

}  // namespace
