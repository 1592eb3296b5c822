// The audio queue driven in-process, as the synthesis thread drives it, with its reports
// delivered through the real message thread to a recording Listener.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_audio_thread.h"
#include "kavo_test_support.h"
#include "recording_listener.h"
#include "stdout_capture.h"
#include "tts_log.h"

using namespace std::chrono_literals;
using Delivery = RecordingListener::Delivery;

namespace {

// Values of the first field of a Delivery; the lists below read {type, message number, client}.
enum { SAYING = 0, SAID = 1, STOPPED = 2 };

sentence_id id(uint32_t mid, uint32_t sid = 1) { return sentence_id{mid, sid, {0, 0, 0}}; }

// Every sample has the same value, so a test can tell from the first sample of a chunk which block
// it came from.
PcmContainer pcm(size_t n, int16_t value) {
    PcmContainer p;
    p.mSamples.assign(n, value);
    p.mSampleCount = (uint32_t)n;
    return p;
}

// 2500 samples end at 2499 * 7 = 17493, below the wrap at 20000, so no two samples are equal and a
// lost, repeated or swapped chunk shows up in the comparison.
PcmContainer ramp(size_t n) {
    PcmContainer p = pcm(n, 0);
    for (size_t i = 0; i < n; i++) p.mSamples[i] = (int16_t)(i * 7 % 20000);
    return p;
}

// The test body takes the synthesis thread's place and queues entries; the audio worker plays them
// into the fake device and reports through the message thread to the listener. Tests that need a
// known moment hold the device's writes, wait for isHeld(), build up the queue behind the held
// chunk and then let go.
class AudioThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The audio member was constructed with a pointer to this array, so the array has to be
        // filled before the worker starts.
        tts_config_init(config);
        msg.setListener(&listener);
        msg.Start();
        audio.Start();
        ASSERT_TRUE(kavo_test::waitFor([&] { return msg.isRunning() && audio.isRunning(); }, 5s));
    }
    void TearDown() override {
        // A test that ended early on a failed ASSERT may leave the worker held inside a write, and
        // joinThread() would then wait for it.
        audio.releaseWrites();
        audio.stop();
        audio.joinThread();
        // The message thread goes last because the audio worker reports to it until it has been
        // joined.
        msg.stop();
        msg.joinThread();
    }
    bool waitDeliveries(size_t n, std::chrono::milliseconds timeout = 10s) {
        // Returns as soon as n reports are in; a surplus or misplaced one is caught by comparing
        // the whole list afterwards.
        return kavo_test::waitFor([&] { return listener.count() >= n; }, timeout);
    }
    // Counts chunks, not blocks: a 2000-sample block played to its end counts twice (1024 + 976).
    // Only the first sample is compared, so the value must not have been changed by the gain.
    size_t chunksOf(int16_t value) {
        size_t n = 0;
        for (const auto& c : audio.written()) n += !c.empty() && c[0] == value;
        return n;
    }

    RecordingListener listener;
    MessageThread msg;
    _tts_config config[TTS_CONFIG_COUNT];
    // Declared after msg and config because it is constructed from both, and destroyed before
    // them.
    FakeAudioThread audio{&msg, config};
};

TEST_F(AudioThreadTest, OneSayingPerSentenceAndSaidAfterItsEnd) {
    audio.queueAudio(id(1), ramp(2500));
    audio.queueAudio(id(1), pcm(100, 5));
    audio.queueAudioFinish(id(1));
    audio.queueAudio(id(2), pcm(100, 6));
    audio.queueAudioFinish(id(2));
    ASSERT_TRUE(waitDeliveries(4));
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 1, 1}, {SAID, 1, 1}, {SAYING, 2, 1}, {SAID, 2, 1}}),
              listener.deliveries());
    std::vector<size_t> sizes;
    for (const auto& c : audio.written()) sizes.push_back(c.size());
    // 2500 samples make 1024 + 1024 + 452; the short rest is written alone, since a chunk is not
    // filled up from the next block.
    EXPECT_EQ((std::vector<size_t>{1024, 1024, 452, 100, 100}), sizes);
    auto all = audio.allSamples();
    EXPECT_EQ(ramp(2500).mSamples, std::vector<int16_t>(all.begin(), all.begin() + 2500));
    EXPECT_EQ(16000, audio.lastRate);
    EXPECT_EQ(1, audio.lastChannels);
    // the queue ran empty: every opening of the device is faded, drained and closed
    EXPECT_TRUE(kavo_test::waitFor(
        [&] { return audio.count(&FakeAudioThread::deinits) == audio.count(&FakeAudioThread::opens); }, 5s));
    EXPECT_EQ(audio.count(&FakeAudioThread::deinits), audio.count(&FakeAudioThread::flushes));
    // How often the device opens depends on timing, as the queue may run empty between two queue
    // calls, so only a lower bound is checked.
    EXPECT_GE(audio.count(&FakeAudioThread::flushes), 1);
}

TEST_F(AudioThreadTest, EntriesQueuedRightAfterStartAreKept) {
    FakeAudioThread fresh(&msg, config);
    // There is deliberately no wait for isRunning() here: the entries are handed over while the
    // worker may still be starting.
    fresh.Start();
    fresh.queueAudio(id(3), pcm(100, 3));
    fresh.queueAudioFinish(id(3));
    ASSERT_TRUE(waitDeliveries(2));
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 3, 1}, {SAID, 3, 1}}), listener.deliveries());
    fresh.stop();
    fresh.joinThread();
}

TEST_F(AudioThreadTest, FlushDropsWhatCameBeforeItAndReportsEveryIdInOrder) {
    audio.holdWrites();
    audio.queueAudio(id(7), pcm(2000, 7));
    // Sentence 7 must already be playing when the flush arrives, otherwise its saying report would
    // not be certain.
    ASSERT_TRUE(kavo_test::waitFor([&] { return audio.isHeld(); }, 5s));
    audio.queueAudio(id(7), pcm(500, 7));
    audio.queueAudioFinish(id(7));
    audio.queueAudio(id(8), pcm(500, 8));
    audio.queueAudioFinish(id(8));
    // The mark lands between sentences 8 and 9, so 7 and 8 are dropped while the audio of 9 is
    // kept.
    audio.flush(id(20));
    audio.queueAudio(id(9), pcm(500, 9));
    audio.queueAudioFinish(id(9));
    audio.releaseWrites();
    ASSERT_TRUE(waitDeliveries(7));
    EXPECT_EQ(
        (std::vector<Delivery>{
            {SAYING, 7, 1}, {SAID, 7, 1}, {SAID, 8, 1}, {SAID, 9, 1}, {STOPPED, 20, 1}, {SAYING, 9, 1}, {SAID, 9, 1}}),
        listener.deliveries());
    EXPECT_EQ(1u, chunksOf(7));  // cut at the next chunk
    EXPECT_EQ(0u, chunksOf(8));
    EXPECT_EQ(1u, chunksOf(9));
}

TEST_F(AudioThreadTest, FlushReportsSameMessageNumbersOfDifferentClientsToEach) {
    audio.holdWrites();
    audio.queueAudio(id(1, 1), pcm(100, 1));
    ASSERT_TRUE(kavo_test::waitFor([&] { return audio.isHeld(); }, 5s));
    audio.queueAudioFinish(id(1, 1));
    audio.queueAudio(id(1, 2), pcm(100, 2));
    audio.queueAudioFinish(id(1, 2));
    // The flush comes from client 2 but also ends client 1's sentence. Both sentences have number
    // 1, so comparing message numbers alone would lose one of the two said reports.
    audio.flush(id(3, 2));
    audio.releaseWrites();
    ASSERT_TRUE(waitDeliveries(4));
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 1, 1}, {SAID, 1, 1}, {SAID, 1, 2}, {STOPPED, 3, 2}}),
              listener.deliveries());
}

TEST_F(AudioThreadTest, RemovalByClientWaitsForTheWriteLoopAndKeepsOtherClients) {
    audio.holdWrites();
    audio.queueAudio(id(1, 1), pcm(3000, 1));
    ASSERT_TRUE(kavo_test::waitFor([&] { return audio.isHeld(); }, 5s));
    audio.queueAudio(id(1, 1), pcm(100, 1));
    audio.queueAudioFinish(id(1, 1));
    audio.queueAudio(id(5, 2), pcm(100, 5));
    audio.queueAudioFinish(id(5, 2));

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        // Only the client part of the id selects entries; the message number 0 plays no role.
        audio.flushQueueBySID(id(0, 1));
        removed = true;
    });
    // client 1's chunk is still inside the device: the removal waits for it
    EXPECT_FALSE(kavo_test::waitFor([&] { return removed.load(); }, 200ms));
    // Must come before the join: the remover waits for the chunk that is held here.
    audio.releaseWrites();
    remover.join();
    ASSERT_TRUE(waitDeliveries(3));
    // Client 1 gets no said, although its saying went out: removal discards its entries without a
    // report.
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 1, 1}, {SAYING, 5, 2}, {SAID, 5, 2}}), listener.deliveries());
    // 3000 samples would be three chunks; only the one already in the device gets out.
    EXPECT_EQ(1u, chunksOf(1));
    EXPECT_EQ(1u, chunksOf(5));
}

TEST_F(AudioThreadTest, ProducerWaitsWhileTwentyBlocksAreQueued) {
    audio.holdWrites();
    // The block being played keeps its place in the count until it is done, so these 20 fill the
    // queue even after the worker has begun the first.
    for (int i = 0; i < AudioThread::kMaxQueuedBlocks; i++) audio.queueAudio(id(1), pcm(64, (int16_t)(100 + i)));
    ASSERT_TRUE(kavo_test::waitFor([&] { return audio.isHeld(); }, 5s));
    std::atomic<bool> queued{false};
    std::thread producer([&] {
        audio.queueAudio(id(1), pcm(64, 500));
        queued = true;
    });
    EXPECT_FALSE(kavo_test::waitFor([&] { return queued.load(); }, 200ms));
    audio.releaseWrites();
    producer.join();
    audio.queueAudioFinish(id(1));
    ASSERT_TRUE(waitDeliveries(2));
    EXPECT_EQ(21u, audio.written().size());
    EXPECT_EQ(1u, chunksOf(500));
}

TEST_F(AudioThreadTest, FullQueueDropsTheBlockAfterTheTimeout) {
    audio.holdWrites();
    for (int i = 0; i < AudioThread::kMaxQueuedBlocks; i++) audio.queueAudio(id(1), pcm(64, 1));
    ASSERT_TRUE(kavo_test::waitFor([&] { return audio.isHeld(); }, 5s));
    std::string printed;
    auto start = std::chrono::steady_clock::now();
    {
        StdoutCapture out;
        audio.queueAudio(id(1), pcm(64, 2));  // 64 samples playing: 4 ms + 3 s
        printed = out.text();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2999ms);  // whole wall-clock milliseconds
    // The queue is still at 20 because the refused block was never added.
    EXPECT_NE(std::string::npos, printed.find("[FAIL] queueAudio 64 and current queue 20 loop = 0\n"));
    audio.releaseWrites();
    audio.queueAudioFinish(id(1));
    ASSERT_TRUE(waitDeliveries(2));
    EXPECT_EQ(0u, chunksOf(2));
    EXPECT_EQ(20u, chunksOf(1));
}

TEST_F(AudioThreadTest, ProducerKeepsWaitingWhileASilencePlays) {
    // Longer than the 10 s allowed below for the retries, so the silence cannot end by itself
    // during that wait.
    audio.queueSilence(id(1), 20000);
    ASSERT_TRUE(waitDeliveries(1));  // saying: the silence plays
    // The silence takes no block place, so all 20 fit without making the test thread wait.
    for (int i = 0; i < AudioThread::kMaxQueuedBlocks; i++) audio.queueAudio(id(2), pcm(64, 2));
    std::atomic<bool> returned{false};
    bool retried;
    std::thread producer;
    {
        StdoutCapture out;
        // The retry lines are looked for at level 4; level 2 is set again afterwards so that later
        // tests are not affected.
        tts_log_setLevel(4);
        producer = std::thread([&] {
            audio.queueAudio(id(2), pcm(64, 3));
            returned = true;
        });
        retried = kavo_test::waitFor([&] { return out.text().find("[RETRY][3] queueAudio 64") != std::string::npos; },
                                     10s, 50ms);
        tts_log_setLevel(2);
    }
    EXPECT_TRUE(retried);
    EXPECT_FALSE(returned.load());
    // a stop request: the synthesis side announces the flush, its waiting producer drops
    // the block and returns, then it queues the flush mark, which ends the silence
    audio.notifyFlush();
    producer.join();
    audio.flush(id(99));
    ASSERT_TRUE(waitDeliveries(4));
    // Sentence 2 is reported said once for its 20 blocks, and without a saying because none of
    // them was started.
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 1, 1}, {SAID, 1, 1}, {SAID, 2, 1}, {STOPPED, 99, 1}}),
              listener.deliveries());
    EXPECT_TRUE(audio.written().empty());
}

TEST_F(AudioThreadTest, SilenceReportsSaidAfterItsLength) {
    auto start = std::chrono::steady_clock::now();
    // No queueAudioFinish follows: a silence is a complete sentence and brings its own said.
    audio.queueSilence(id(4), 500);
    ASSERT_TRUE(waitDeliveries(2));
    // The service counts whole milliseconds of the wall clock: up to 1 ms may be cut off.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 499ms);
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 4, 1}, {SAID, 4, 1}}), listener.deliveries());
    EXPECT_EQ(0, audio.count(&FakeAudioThread::inits));  // a silence needs no device
}

TEST_F(AudioThreadTest, GainRampsBy64PerSampleAcrossChunksAndBlocks) {
    // Set before the first block is queued, so the ramp starts at sample 0. Sample n is scaled by
    // 0x8000 - 64 * n: at n = 299 that is 13632, and 13632 * 1000 >> 15 = 416.
    audio.setTargetGain(0);
    audio.queueAudio(id(1), pcm(300, 1000));
    audio.queueAudio(id(1), pcm(300, 1000));
    audio.queueAudioFinish(id(1));
    ASSERT_TRUE(waitDeliveries(2));
    auto s = audio.allSamples();
    ASSERT_EQ(600u, s.size());
    EXPECT_EQ(1000, s[0]);  // unity first
    EXPECT_EQ(998, s[1]);   // (0x8000 - 64) * 1000 >> 15
    EXPECT_EQ(416, s[299]);
    EXPECT_EQ(414, s[300]);  // the next block goes on from the same gain
    EXPECT_EQ(1, s[511]);
    EXPECT_EQ(0, s[512]);  // unity to zero takes 512 samples
    EXPECT_EQ(0, s[599]);
}

TEST_F(AudioThreadTest, HalfVolumeIsReachedAfter256Samples) {
    // From 0x8000 down to 0x4000 is 16384, or 256 steps of 64. Sample 255 is still one step above
    // the target (16448 * 1000 >> 15 = 501).
    audio.setTargetGain(0x4000);
    audio.queueAudio(id(1), pcm(1024, 1000));
    audio.queueAudioFinish(id(1));
    ASSERT_TRUE(waitDeliveries(2));
    auto s = audio.allSamples();
    EXPECT_EQ(1000, s[0]);
    EXPECT_EQ(501, s[255]);
    EXPECT_EQ(500, s[256]);
    EXPECT_EQ(500, s[1023]);
}

TEST_F(AudioThreadTest, DeviceStatusesRepeatSkipAndGiveUp) {
    audio.setTargetGain(0x4000);
    // repeat the chunk, then a write error that consumed its chunk, then give the block up
    audio.script({{1, 0}, {0, 1024}, {-1, 1024}, {2, 0}});
    audio.queueAudio(id(1), pcm(5000, 1000));
    audio.queueAudio(id(1), pcm(10, 1000));
    audio.queueAudioFinish(id(1));
    ASSERT_TRUE(waitDeliveries(2));
    auto chunks = audio.written();
    std::vector<size_t> sizes;
    for (const auto& c : chunks) sizes.push_back(c.size());
    // The 1024s are chunk one, chunk one again, chunk two with the error, and chunk three, where
    // the block is given up; the last 1928 of the 5000 samples are never offered. The 10 show that
    // the next block plays normally.
    EXPECT_EQ((std::vector<size_t>{1024, 1024, 1024, 1024, 10}), sizes);
    // A second scaling would show at once: the ramp has reached 0x4000 by the end of the chunk, so
    // sample 0 would drop from 1000 to 500.
    EXPECT_EQ(chunks[0], chunks[1]);  // the repeated chunk is not scaled a second time
    EXPECT_EQ((std::vector<Delivery>{{SAYING, 1, 1}, {SAID, 1, 1}}), listener.deliveries());
}

// A device that stays unavailable through every retry: the sentence is given up and reported
// said (all of it, blocks queued after the failure included), the worker stays, and the next
// sentence plays once the device opens again.
TEST_F(AudioThreadTest, AnUnavailableDeviceCostsOneSentenceReportedSaidAndTheWorkerStays) {
    audio.setInitOk(false);
    audio.queueAudio(id(1), pcm(100, 1));
    // This said means that the retries are over, so the block queued next arrives after the
    // sentence was given up.
    ASSERT_TRUE(waitDeliveries(1));
    audio.queueAudio(id(1), pcm(100, 1));
    audio.queueAudioFinish(id(1));
    // The rest of the sentence must not start another round of opens.
    EXPECT_EQ(AudioThread::kOpenAttempts, audio.count(&FakeAudioThread::inits));
    // The device may be back before the worker reaches the rest of sentence 1; that rest is
    // skipped all the same, because the sentence has been given up.
    audio.setInitOk(true);
    audio.queueAudio(id(2), pcm(100, 2));
    audio.queueAudioFinish(id(2));
    ASSERT_TRUE(waitDeliveries(3));
    EXPECT_EQ((std::vector<Delivery>{{SAID, 1, 1}, {SAYING, 2, 1}, {SAID, 2, 1}}), listener.deliveries());
    EXPECT_TRUE(audio.isRunning());
    EXPECT_EQ(std::vector<int16_t>(100, 2), audio.allSamples()) << "only the second sentence was played";
}

}  // namespace
