// The synthesis worker with the real audio queue and message thread: sentences reach the
// device and the Listener, flushes act in order, removal by client waits for its hand-over
// and lets no more of its audio through, stop ends an idle and a busy worker.
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

#include "stdout_capture.h"
#include "synth_fixture.h"
#include "text_preprocess.h"

using namespace std::chrono_literals;
using Delivery = RecordingListener::Delivery;

namespace {

const char* kSentence = "The quick brown fox jumps over the lazy dog.";

std::string longText() {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "This sentence is one of many that make a long text for the engine to read. ";
    return text;
}

// An engine that records its texts, delivers one block, waits until released while
// `hold` is set, then delivers three more blocks.
class HeldEngine : public SynthThread {
public:
    static constexpr int kBlock = 800;
    explicit HeldEngine(AudioThread* audio) : SynthThread("TestSynth", audio) {
        mPcm.mSamples.assign(kBlock, 1000);
        mPcm.mSampleRate = 16000;
    }
    int tts_synthText(const char* text, sentence_id id) override {
        std::unique_lock<std::mutex> lock(mLock);
        mTexts.push_back(text);
        lock.unlock();
        if (*text == '\0') return 0;
        tts_procData(mPcm, kBlock * 2, id);
        lock.lock();
        mInside = true;
        mCond.notify_all();
        mCond.wait(lock, [&] { return !mHold; });
        mInside = false;
        lock.unlock();
        for (int i = 0; i < 3; ++i) tts_procData(mPcm, kBlock * 2, id);
        lock.lock();
        mEvents.push_back("synth end");
        return 0;
    }
    void hold(bool on) {
        std::lock_guard<std::mutex> lock(mLock);
        mHold = on;
        mCond.notify_all();
    }
    bool inside() {
        std::lock_guard<std::mutex> lock(mLock);
        return mInside;
    }
    void event(const std::string& what) {
        std::lock_guard<std::mutex> lock(mLock);
        mEvents.push_back(what);
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(mLock);
        return mEvents;
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> lock(mLock);
        return mTexts;
    }

private:
    std::mutex mLock;
    std::condition_variable mCond;
    bool mHold = false, mInside = false;
    std::vector<std::string> mTexts, mEvents;
};

class SynthThreadTest : public SynthFixture {
protected:
    VTSynthThread* startVT() {
        config[TTS_CONFIG_TTS_DATA].value.text = mDataDir.c_str();
        auto* vt = new VTSynthThread(&audio, config);
        startSynth(vt);
        return vt;
    }
    HeldEngine* startHeld() {
        auto* engine = new HeldEngine(&audio);
        startSynth(engine);
        return engine;
    }
    // Samples of sid written for one sentence said at the given speed.
    size_t spokenAt(_QTTS_SPEED speed, uint32_t mid) {
        synth->rate(speed);
        synth->say("pico", kSentence, sid_mid(7, mid));
        EXPECT_TRUE(waitFor(SAID, 7, mid));
        size_t total = samplesOf(7), before = mSpokenSoFar;
        mSpokenSoFar = total;
        return total - before;
    }
    // Whether the worker ends within the time (one that never ends hangs the test until
    // CTest's timeout).
    bool joinsWithin(std::chrono::milliseconds timeout) {
        std::atomic<bool> joined{false};
        std::thread joiner([&] {
            synth->joinThread();
            joined = true;
        });
        bool ok = kavo_test::waitFor([&] { return joined.load(); }, timeout);
        joiner.join();
        return ok;
    }
    size_t mSpokenSoFar = 0;
};

TEST_F(SynthThreadTest, SentenceIsSpokenAt16kHzAndReportedToTheListener) {
    startVT();
    synth->say("pico", "Hello world, this is a test of the speech service.", sid_mid(7, 1));
    ASSERT_TRUE(waitFor(SAID, 7, 1));
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 1, 7}, {SAID, 1, 7}}), listener.deliveries());
    EXPECT_EQ(16000, audio.lastRate);
    std::vector<int16_t> pcm = audio.allSamples();
    double seconds = pcm.size() / 16000.0;
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, 6.0);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000);
    for (const auto& chunk : audio.written()) EXPECT_LE(chunk.size(), 1024u);
}

TEST_F(SynthThreadTest, FastSpeechIsShorterAndSlowSpeechLonger) {
    startVT();
    size_t normal = spokenAt(QTTS_SPEED_NORMAL, 1);
    size_t fast = spokenAt(QTTS_SPEED_FAST, 2);
    size_t slow = spokenAt(QTTS_SPEED_SLOW, 3);
    EXPECT_LT(fast, normal * 0.95);
    EXPECT_GT(slow, normal * 1.2);
}

TEST_F(SynthThreadTest, TheKitFindsTheExportedTextRewrite) {
    EXPECT_EQ(reinterpret_cast<void*>(&ProcHashTag), dlsym(RTLD_DEFAULT, "ProcHashTag"));
}

TEST_F(SynthThreadTest, QueuedTextIsRewrittenAndHandedOverInOrder) {
    HeldEngine* engine = startHeld();
    synth->say("pico", "Call #1 or ##now", sid_mid(7, 1));
    synth->silence(300, sid_mid(7, 2));
    synth->silence(0, sid_mid(7, 3));
    synth->say("pico", "last", sid_mid(7, 4));
    ASSERT_TRUE(waitFor(SAID, 7, 4));
    EXPECT_EQ((std::vector<std::string>{"Call #1 or hashnow", "", "last"}), engine->texts());
    EXPECT_EQ(
        (std::vector<Delivery>{
            {SAYING, 1, 7}, {SAID, 1, 7}, {SAYING, 2, 7}, {SAID, 2, 7}, {SAID, 3, 7}, {SAYING, 4, 7}, {SAID, 4, 7}}),
        listener.deliveries());
}

TEST_F(SynthThreadTest, FlushTakesEffectInOrderBehindQueuedSentences) {
    startVT();
    audio.holdWrites();
    synth->say("pico", kSentence, sid_mid(7, 1));
    synth->say("pico", "Second sentence.", sid_mid(7, 2));
    synth->say("pico", "Third sentence.", sid_mid(7, 3));
    ASSERT_TRUE(kavo_test::waitFor([&] { return audio.isHeld(); }, 10s));
    synth->flush(sid_mid(7, 9));
    synth->say("pico", "After the flush.", sid_mid(7, 10));
    audio.releaseWrites();
    ASSERT_TRUE(waitFor(STOPPED, 7, 9));
    ASSERT_TRUE(kavo_test::waitFor(
        [&] {
            auto d = listener.deliveries();
            return !d.empty() && d.back() == Delivery{SAID, 10, 7};
        },
        20s));

    auto d = listener.deliveries();
    auto at = [&](Delivery what) { return std::find(d.begin(), d.end(), what) - d.begin(); };
    EXPECT_EQ(0, at({SAYING, 1, 7}));
    for (uint32_t mid : {1u, 2u, 3u}) EXPECT_LT(at({SAID, mid, 7}), at({STOPPED, 9, 7})) << mid;
    // The sentence after the flush is announced and played after it.
    auto lastSaying10 = d.rend() - std::find(d.rbegin(), d.rend(), Delivery{SAYING, 10, 7}) - 1;
    EXPECT_GT(lastSaying10, at({STOPPED, 9, 7}));
}

TEST_F(SynthThreadTest, RemovalOfTheClientBeingSynthesisedWaitsForItsHandOver) {
    HeldEngine* engine = startHeld();
    engine->hold(true);
    synth->say("pico", "first client", sid_mid(5, 1));
    synth->say("pico", "also first client", sid_mid(5, 2));
    synth->say("pico", "second client", sid_mid(6, 3));
    ASSERT_TRUE(kavo_test::waitFor([&] { return engine->inside(); }, 5s));

    std::atomic<bool> returned{false};
    std::thread remover([&] {
        synth->flushQueueBySID(sid_mid(5, 0));
        engine->event("flush returned");
        returned = true;
    });
    // While the engine holds the client's sentence the removal must not return.
    EXPECT_FALSE(kavo_test::waitFor([&] { return returned.load(); }, 300ms));
    engine->hold(false);
    remover.join();
    std::vector<std::string> events = engine->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ("synth end", events.front());  // the hand-over ended before the removal returned
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "flush returned"));

    ASSERT_TRUE(waitFor(SAID, 6, 3));
    // Only the block delivered before the removal began reached the audio queue; the
    // client's queued sentence and its finish never did.
    EXPECT_EQ(static_cast<size_t>(HeldEngine::kBlock), samplesOf(5));
    EXPECT_EQ((std::vector<std::string>{"first client", "second client"}), engine->texts());
    for (const Delivery& d : listener.deliveries()) EXPECT_FALSE(d.sid == 5 && d.type == SAID) << d.mid;
}

TEST_F(SynthThreadTest, RemovalDuringRealSpeechLetsNoMoreOfThatClientThrough) {
    startVT();
    audio.holdWrites();
    synth->say("pico", longText().c_str(), sid_mid(5, 1));
    synth->say("pico", "The other client speaks now.", sid_mid(6, 2));
    // A full audio queue: the worker is inside client 5's hand-over.
    ASSERT_TRUE(kavo_test::waitFor([&] { return audio.queuedBlocks() >= AudioThread::kMaxQueuedBlocks; }, 10s));
    std::thread remover([&] { synth->flushQueueBySID(sid_mid(5, 0)); });
    audio.releaseWrites();
    remover.join();
    audio.flushQueueBySID(sid_mid(5, 0));  // as the Service does next
    size_t mark = audio.sids().size();

    ASSERT_TRUE(waitFor(SAID, 6, 2));
    auto sids = audio.sids();
    EXPECT_EQ(0, std::count(sids.begin() + mark, sids.end(), 5u));
    // The device plays on while the removal goes on, so client 6 may well have begun before
    // the mark: all of its sentence counts.
    EXPECT_GT(std::count(sids.begin(), sids.end(), 6u), 16000);
}

TEST_F(SynthThreadTest, RemovalOfAnIdleClientChangesNothing) {
    HeldEngine* engine = startHeld();
    engine->hold(true);
    synth->say("pico", "busy", sid_mid(5, 1));
    synth->say("pico", "queued", sid_mid(5, 2));
    ASSERT_TRUE(kavo_test::waitFor([&] { return engine->inside(); }, 5s));
    synth->flushQueueBySID(sid_mid(9, 0));  // returns at once: client 9 is not being served
    engine->hold(false);
    ASSERT_TRUE(waitFor(SAID, 5, 2));
    EXPECT_EQ((std::vector<std::string>{"busy", "queued"}), engine->texts());
}

TEST_F(SynthThreadTest, StopEndsAnIdleWorker) {
    startVT();
    synth->stop();
    EXPECT_TRUE(joinsWithin(10s));
}

TEST_F(SynthThreadTest, StopOnABusyWorkerHandsOnTheRestAndEnds) {
    HeldEngine* engine = startHeld();
    engine->hold(true);
    for (uint32_t mid = 1; mid <= 3; ++mid) synth->say("pico", "sentence", sid_mid(7, mid));
    ASSERT_TRUE(kavo_test::waitFor([&] { return engine->inside(); }, 5s));
    synth->stop();
    engine->hold(false);
    EXPECT_TRUE(joinsWithin(10s));
    // The queued sentences were handed on (their finishes reach the clients) before the end.
    for (uint32_t mid = 1; mid <= 3; ++mid) EXPECT_TRUE(waitFor(SAID, 7, mid)) << mid;
    // The stop entry has no client, so nothing of it reaches the engine.
    EXPECT_EQ((std::vector<std::string>{"sentence", "sentence", "sentence"}), engine->texts());
}

// ---- engine loading failures ----

const char* const kNoDataPath = "(no -p given)";

struct LoadFailure {
    const char* name;
    const char* pathFile;  // content of data/vtpath.ini, nullptr: none, kNoDataPath: no -p at all
    const char* logged;
};
void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.name; }

class SynthLoadFailureTest : public SynthThreadTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(SynthLoadFailureTest, FailureIsLoggedAndSentencesStillEndWithSaid) {
    kavo_test::TempDir data("ttsdata");
    if (GetParam().pathFile == kNoDataPath) {
        config[TTS_CONFIG_TTS_DATA].value.text = nullptr;
    } else if (GetParam().pathFile) {
        ASSERT_EQ(0, mkdir(data.file("data").c_str(), 0755));
        ASSERT_TRUE(kavo_test::writeFile(data.file("data/vtpath.ini"), GetParam().pathFile));
    }
    mDataDir = data.path();
    StdoutCapture out;
    if (GetParam().pathFile == kNoDataPath)
        startSynth(new VTSynthThread(&audio, config));
    else
        startVT();
    synth->say("pico", kSentence, sid_mid(7, 1));
    ASSERT_TRUE(waitFor(SAID, 7, 1));
    EXPECT_EQ((std::vector<Delivery>{{SAID, 1, 7}}), listener.deliveries());
    EXPECT_TRUE(audio.written().empty());
    EXPECT_NE(std::string::npos, out.text().find(GetParam().logged)) << out.text();
}

INSTANTIATE_TEST_SUITE_P(
    Synth, SynthLoadFailureTest,
    ::testing::Values(LoadFailure{"NoDataPath", kNoDataPath, "Load Engine error = [-3] no TTS data path given"},
                      LoadFailure{"NoPathFile", nullptr, "fail to dlopen, path file missing or malformed"},
                      LoadFailure{"BadPathFile", "voice = paul\n", "fail to dlopen, path file missing or malformed"},
                      LoadFailure{"VoiceNotInstalled", "voice = ana f16 pt-br\n",
                                  "fail to dlopen, voice paul/m16 not installed"},
                      LoadFailure{"EngineDataMissing", "engine_data = nowhere\nvoice = paul m16 en-us\n",
                                  "Load Engine error = [-4] engine data could not be loaded"},
                      LoadFailure{"EngineVoiceMissing", "voice = paul m16 xx-nowhere\n",
                                  "Load Engine error = [-5] the engine has no such voice"}),
    [](const ::testing::TestParamInfo<LoadFailure>& info) { return info.param.name; });

}  // namespace
