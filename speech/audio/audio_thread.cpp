/*
 * Plays queued speech on one worker thread and reports to the message thread when a sentence
 * starts, ends or is stopped. Producers append blocks, silences, finish entries and flush marks;
 * Run takes them from the front, and a full queue makes queueAudio wait. mMutex guards the queue,
 * mSIDMutex is held while a block is written so that a client's removal waits for it, and
 * mBufMutex belongs to the producers' wait. mMutex is taken first: nothing here asks for it while
 * holding one of the others, which would risk a deadlock.
 */
#include "audio_thread.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "tts_log.h"
#include "tts_mixer.h"

#define SIDP(id) ((void*)(uintptr_t)(id).sid)

namespace {

// Sets of ids reported by a flush: ascending mid, one report per sentence of a client.
struct MidThenSid {
    bool operator()(const sentence_id& a, const sentence_id& b) const {
        return a.mid != b.mid ? a.mid < b.mid : a.sid < b.sid;
    }
};
using IdSet = std::set<sentence_id, MidThenSid>;

}  // namespace

AudioThread::AudioThread(const std::string& name, MessageThread* msg, _tts_config* config)
    : TTSThread(name),
      mMsgThread(msg),
      mDevice(nullptr),
      mConfig(config),
      mStop(false),
      mFlush(false),
      mFlushNotice(false),
      mRunning(false),
      mFlushingSID(0),
      mCurMID(0),
      mQueuedFrames(0),
      mRetry(0),
      mTargetGain(kUnityGain),
      mBlockLength(0),
      mCurrentGain(kUnityGain),
      mLastMID(0xFFFFFFFFu),
      mLastSID(0),
      mWaitingSID(0),
      mWaitCut(false),
      mDropping(false),
      mDropped{0, 0, {0, 0, 0}},
      mMutex(TTSThread::name().c_str()),
      mSIDMutex("SID mutex"),
      mBufMutex(TTSThread::name().c_str()) {}

AudioThread::~AudioThread() = default;

// The base hooks act as a device that cannot be opened: the 0 from device_init makes openDevice
// fail, so without an override sentences are dropped and reported as said.
int AudioThread::device_init(int, int) { return 0; }
int AudioThread::device_deinit() { return 0; }
int AudioThread::device_flush() { return 0; }
int AudioThread::device_write(const void*, int, int*) { return 0; }

bool AudioThread::isRunning() { return mRunning; }

void AudioThread::report(_QTTS_RESPONSE_TYPE type, const sentence_id& id) {
    if (mMsgThread) mMsgThread->queueMessage(type, id);
}

void AudioThread::append(Entry entry) {
    mQueue.push_back(std::move(entry));
    mCond.signal();
}

// Waits for a free slot without holding mMutex, because the worker needs that mutex to free one,
// and takes it again only to append. The samples are copied, so the caller may reuse its container
// afterwards.
void AudioThread::queueAudio(sentence_id id, const PcmContainer& pcm) {
    uint32_t playing;
    {
        TTSScopedMutex lock(&mMutex);
        if (!mRunning) return;
        playing = mBlockLength;
    }
    uint32_t count = std::min<uint32_t>(pcm.mSampleCount, (uint32_t)pcm.mSamples.size());
    // the block being played at 16 samples per ms, plus three seconds
    uint64_t remaining = (playing + 15) / 16 + 3000;
    TTS_LOG(4, TTS_TAG_AUDIO, "queueAudio %p::%d::%d and current queue %d rem = %llu \n", SIDP(id), id.mid, count,
            (int)mQueuedFrames, (unsigned long long)remaining);
    int loops = 0;
    {
        TTSScopedMutex wait(&mBufMutex);
        // mQueuedFrames counts blocks, not frames. With a block of 16000 samples playing, the wait
        // is 1000 + 3000 = 4000 ms; a wake after 1500 ms that finds the queue still full leaves
        // 2500.
        while (mQueuedFrames >= kMaxQueuedBlocks) {
            uint64_t before = TTSTime::monoMS();
            mBufCond.wait(&mBufMutex, TTSTime(remaining));
            if (mFlush || mStop || mFlushNotice || !mRunning || id.sid == mFlushingSID)
                return;  // the block is dropped: a flush, a removal or the end is coming
            uint64_t elapsed = TTSTime::monoMS() - before;
            if (elapsed < remaining) {
                remaining -= elapsed;
                loops++;
                continue;
            }
            if (mQueuedFrames < kMaxQueuedBlocks) break;
            // The whole time has passed with the queue still full. A budget of 0 drops the block;
            // after a silence 2 becomes 1, then 0, so the third time-out fails.
            int budget = mRetry;
            if (budget == 0) {
                TTS_LOG(2, TTS_TAG_AUDIO, "[FAIL] queueAudio %d and current queue %d loop = %d\n", count,
                        (int)mQueuedFrames, loops);
                return;
            }
            TTS_LOG(4, TTS_TAG_AUDIO, "[RETRY][%d] queueAudio %d and current queue %d loop = %d\n", budget, count,
                    (int)mQueuedFrames, loops);
            // while a silence plays the budget stays at 3; after one it runs down from 2
            if (budget <= 2) mRetry = budget - 1;
        }
    }
    TTSScopedMutex lock(&mMutex);
    TTS_LOG(4, TTS_TAG_AUDIO, "[OK][%d] queueAudio %d and current queue %d loop = %d\n", (int)mQueue.size(), count,
            (int)mQueuedFrames, loops);
    // Checked again because a removal or the worker's end can come between the wait and this lock,
    // and a block added then would be left behind.
    if (!mRunning || id.sid == mFlushingSID) return;
    auto block = std::make_shared<PcmBlock>();
    block->samples.assign(pcm.mSamples.begin(), pcm.mSamples.begin() + count);
    block->rate = pcm.mSampleRate;
    block->count = count;
    Entry entry;
    entry.block = std::move(block);
    entry.id = id;
    mQueuedFrames++;
    append(std::move(entry));
}

// ms must be above 0, because Run knows a silence by its non-zero length. Silences do not count in
// mQueuedFrames, so this call never waits for a slot.
void AudioThread::queueSilence(sentence_id id, unsigned ms) {
    TTSScopedMutex lock(&mMutex);
    if (!mRunning) return;
    TTS_LOG(4, TTS_TAG_AUDIO, "[%s %d][%d] %p::%d\n", "queueSilence", 255, (int)mQueue.size(), SIDP(id), id.mid);
    Entry entry;
    entry.silence = ms;
    entry.id = id;
    append(std::move(entry));
}

void AudioThread::queueAudioFinish(sentence_id id) {
    TTSScopedMutex lock(&mMutex);
    if (!mRunning) return;
    TTS_LOG(4, TTS_TAG_AUDIO, "[%s %d][%d] %p::%d\n", "queueAudioFinish", 245, (int)mQueue.size(), SIDP(id), id.mid);
    Entry entry;
    entry.id = id;
    append(std::move(entry));
}

// The mark goes in behind everything queued and so fixes how far the removal reaches, while mFlush
// stops the sound early: the write loop and the timed waits test the flag without looking at the
// queue.
void AudioThread::flush(sentence_id id) {
    TTSScopedMutex lock(&mMutex);
    if (!mRunning) return;
    TTS_LOG(4, TTS_TAG_AUDIO, "[%s %d][%d] flush %p::%d\n", "flush", 266, (int)mQueue.size(), SIDP(id), id.mid);
    Entry entry;
    entry.flushMark = true;
    entry.id = id;
    mFlush = true;
    mFlushNotice = false;
    notifyBuf(true);
    append(std::move(entry));
}

void AudioThread::notifyFlush() {
    mFlushNotice = true;
    notifyBuf(true);
    mCond.signal();
}

void AudioThread::notifyBuf(bool force) {
    // The lock keeps the signal from falling between a producer's look at mQueuedFrames and the
    // start of its wait, where it would be lost.
    TTSScopedMutex lock(&mBufMutex);
    if (force || mFlush || mStop) mBufCond.signal();
}

// Only sets the flag and wakes the waiters; the caller still has to join the thread. Entries left
// in the queue are neither played nor reported.
void AudioThread::stop() {
    TTSScopedMutex lock(&mMutex);
    mStop = true;
    notifyBuf(true);
    mCond.signal();
}

// The gain is Q15: 16384 turns a sample of 1000 into 500. It moves towards the target by at most
// kGainStep per sample, and mCurrentGain carries it into the next chunk, so a change is a ramp and
// not a jump. The 64-bit product leaves room for gains above unity.
void AudioThread::applyGain(int16_t* samples, int count) {
    const int target = mTargetGain;
    int g = mCurrentGain;
    for (int i = 0; i < count; i++) {
        int32_t v = (int32_t)(((int64_t)g * samples[i]) >> 15);
        // a gain above unity clips instead of wrapping around
        samples[i] = (int16_t)std::max(-32768, std::min(32767, v));
        if (g < target)
            g = std::min(g + kGainStep, target);
        else if (g > target)
            g = std::max(g - kGainStep, target);
    }
    mCurrentGain = g;
}

void AudioThread::playSilence(TTSScopedMutex& lock, const Entry& entry) {
    const sentence_id id = entry.id;
    const unsigned ms = entry.silence;
    // id and ms are copied first because entry refers to the front element, which is gone after
    // this. Taking it off now also keeps a flush during the pause from reporting the silence a
    // second time.
    mQueue.pop_front();
    mLastMID = id.mid;
    mLastSID = id.sid;
    TTS_LOG(4, TTS_TAG_AUDIO, "Saying silence %p::%d dur %lld mQueuedFrames = %d\n", SIDP(id), id.mid, (long long)ms,
            (int)mQueuedFrames);
    mRetry = 3;
    mWaitingSID = id.sid;
    // Cleared before the lock goes: a removal that slips in before the relock then sets it again,
    // and the loop below ends at once.
    mWaitCut = false;
    lock.unlock();
    report(QTTS_RESPONSE_SAYING, id);
    mSIDMutex.unlock(true);
    lock.relock();

    uint64_t start = TTSTime::monoMS();
    for (;;) {
        if (mFlush || mStop || mWaitCut) break;
        uint64_t elapsed = TTSTime::monoMS() - start;
        if (elapsed >= ms) break;
        mCond.wait(&mMutex, TTSTime(ms - elapsed));
    }
    mWaitingSID = 0;
    TTS_LOG(4, TTS_TAG_AUDIO, "Said silence %p::%d\n", SIDP(id), id.mid);
    mRetry = 2;
    report(QTTS_RESPONSE_SAID, id);
    mCurMID = 0;
}

// Called with the main mutex and the SID mutex held; returns with both held. The SID mutex is
// let go during each pause (nothing of the entry is in use then), so a removal of its client
// is never kept waiting; the entry may be gone afterwards, which ends the tries.
bool AudioThread::openDevice(const Entry& entry) {
    // This extra reference keeps the block alive, so the comparison with the front after a pause
    // cannot match a new block at the same address.
    const std::shared_ptr<PcmBlock> block = entry.block;
    const uint32_t sid = entry.id.sid;
    unsigned pause = kOpenRetryMs;
    mWaitCut = false;
    for (int attempt = 1;; ++attempt) {
        if (device_init((int)block->rate, 1)) return true;
        if (attempt == kOpenAttempts) return false;
        TTS_LOG(2, TTS_TAG_AUDIO, "Audio device busy or missing (try %d), again in %u ms\n", attempt, pause);
        mWaitingSID = sid;
        mSIDMutex.unlock(true);
        const uint64_t start = TTSTime::monoMS();
        uint64_t elapsed = 0;
        while (!mFlush && !mStop && !mWaitCut && elapsed < pause) {
            mCond.wait(&mMutex, TTSTime(pause - elapsed));
            elapsed = TTSTime::monoMS() - start;
        }
        mSIDMutex.lock(true);
        mWaitingSID = 0;
        if (mFlush || mStop || mWaitCut || mQueue.empty() || mQueue.front().block != block) return false;
        pause *= 2;
    }
}

// The sentence could not be played: its queued audio goes, the rest of it is skipped as it
// arrives, and its client hears that it is over.
void AudioThread::dropSentence(const sentence_id& id) {
    TTS_LOG(2, TTS_TAG_AUDIO, "Audio device unavailable: sentence %p::%d not played\n", SIDP(id), id.mid);
    mDropping = true;
    mDropped = id;
    skipDropped();
    report(QTTS_RESPONSE_SAID, id);
}

// Takes the dropped sentence's entries off the front of the queue. True when one was taken.
bool AudioThread::skipDropped() {
    bool skipped = false;
    while (mDropping && !mQueue.empty()) {
        const Entry& e = mQueue.front();
        if (e.flushMark || e.silence || e.id.mid != mDropped.mid || e.id.sid != mDropped.sid) {
            mDropping = false;  // the next sentence: it gets its own try
            break;
        }
        // Read before the pop, which ends the life of e. If the queue runs out before the finish
        // entry, mDropping stays set and Run skips the later blocks; the finish entry then ends it
        // without a report, as dropSentence has already sent SAID.
        const bool finish = e.isFinish();
        if (e.block) mQueuedFrames--;
        mQueue.pop_front();
        skipped = true;
        if (finish) mDropping = false;
    }
    if (skipped) notifyBuf(true);
    return skipped;
}

void AudioThread::playBlock(TTSScopedMutex& lock, const Entry& entry) {
    const sentence_id id = entry.id;
    std::shared_ptr<PcmBlock> block = entry.block;
    mBlockLength = block->count;
    if (!openDevice(entry)) {
        // A flush, a stop or the client's removal ends the wait; those take the entry off.
        if (!mFlush && !mStop && !mWaitCut) dropSentence(id);
        mCurMID = 0;
        mSIDMutex.unlock(true);
        return;
    }
    // SAYING goes out for the first block of a sentence, or not at all when a silence with the
    // same ids has just reported it.
    if (id.mid != mLastMID || id.sid != mLastSID) {
        mLastMID = id.mid;
        mLastSID = id.sid;
        report(QTTS_RESPONSE_SAYING, id);
    }
    // mMutex is let go for the slow writes so that producers and flush can get in. The SID mutex
    // stays held, so flushQueueBySID cannot take the entry until the loop has ended.
    lock.unlock();
    TTS_LOG(4, TTS_TAG_AUDIO, "Saying senence id = %p::%d with duration = %d flushed = %d mQueuedFrames = %d\n",
            SIDP(id), id.mid, (int)block->count, (int)mFlush, (int)mQueuedFrames);

    int16_t* samples = block->samples.data();
    int position = 0, remaining = (int)block->count, writes = 0, scaledTo = 0;
    bool completed = false;
    while (!completed) {
        if (mFlush || mStop || id.sid == mFlushingSID)
            break;  // interrupted: the entry stays queued for the flush to remove
        notifyBuf(false);
        int n = std::min(remaining, kChunkSamples);
        // a repeated chunk keeps the gain it was given the first time
        if (position + n > scaledTo) {
            // If the device takes 60 samples of a 100-sample chunk, the next chunk begins at 60,
            // and only the samples from 100 on are scaled.
            applyGain(samples + std::max(position, scaledTo), position + n - std::max(position, scaledTo));
            scaledTo = position + n;
        }
        int status = 0;
        int err = device_write(samples + position, n, &status);
        writes++;
        // Status 1 asks for the same chunk again; 2 gives up the rest of the block, which then
        // counts as played.
        if (status == 1) continue;
        if (status == 2) {
            completed = true;
            break;
        }
        if (err < 0) {
            fprintf(stderr, "%s: tts_audio.cpp:601: virtual void AudioThread::Run(): Assertion `err >= 0' failed.\n",
                    program_invocation_short_name);
            abort();
        }
        err = std::min(err, remaining);
        position += err;
        remaining -= err;
        if (remaining == 0) completed = true;
    }
    mCurMID = 0;
    // The SID mutex has to go first: a removal may hold mMutex while waiting for it, and asking
    // for mMutex now would lock up both threads.
    mSIDMutex.unlock(true);
    lock.relock();
    // the entry may already be gone: a removal by client takes it once the loop has ended
    if (completed && !mQueue.empty() && mQueue.front().block == block && mQueuedFrames > 0) {
        mQueuedFrames--;
        mQueue.pop_front();
        TTS_LOG(4, TTS_TAG_AUDIO, "Notify cnt = %d mQueuedFrames = %d\n", writes + 1, (int)mQueuedFrames);
    }
    notifyBuf(true);
}

int AudioThread::Start() {
    // The service starts this thread and at once the synthesis thread, whose first blocks
    // must not be dropped because this worker has not reached Run yet.
    mRunning = true;
    return TTSThread::Start();
}

void AudioThread::Run() {
    TTS_LOG(4, TTS_TAG_AUDIO, "AudioThread::Run()\n");
    TTSScopedMutex lock(&mMutex);
    mRunning = true;
    for (;;) {
        if (mStop) break;
        while (mQueue.empty()) {
            // An empty queue ends the burst: what the device kept back is played out, the device
            // is closed and the volumes go up again. They drop once the wait below is over.
            if (mDevice) {
                TTS_LOG(4, TTS_TAG_AUDIO, "Deinit device mQueuedFrames = %d\n", (int)mQueuedFrames);
                device_flush();
                if (!device_deinit()) {
                    mRunning = false;
                    notifyBuf(true);
                    return;
                }
                TTS_LOG(4, TTS_TAG_AUDIO, "Deinit device OK\n");
            }
            attVolume(100);
            TTS_LOG(4, TTS_TAG_AUDIO, "Waiting pendding audio ...\n");
            mCond.wait(&mMutex, TTSTime(0));
            TTS_LOG(4, TTS_TAG_AUDIO, "Got pendding audio ...\n");
            if (mStop) break;
            attVolume(50);
        }
        if (mStop) break;
        if (mFlush) {
            TTS_LOG(4, TTS_TAG_AUDIO, "FLUSH audio waves %d\n", 430);
            // Cleared before the work because flushWavs lets mMutex go while it reports; a flush
            // arriving then sets the flag again and is not lost.
            mFlush = false;
            flushWavs();
            if (mQueue.empty()) continue;
        }
        if (skipDropped()) continue;
        const Entry& entry = mQueue.front();
        if (entry.flushMark) {  // a mark the flush above did not see yet
            mFlush = false;
            flushWavs();
            continue;
        }
        mCurMID = entry.id.sid;
        mSIDMutex.lock(true);
        if (entry.silence) {
            playSilence(lock, entry);
        } else if (entry.block) {
            playBlock(lock, entry);
        } else {
            const sentence_id id = entry.id;
            mQueue.pop_front();
            TTS_LOG(4, TTS_TAG_AUDIO, "Said senence id = %p::%d\n", SIDP(id), id.mid);
            report(QTTS_RESPONSE_SAID, id);
            mCurMID = 0;
            mSIDMutex.unlock(true);
        }
    }
    lock.unlock();
    if (mDevice) {
        TTS_LOG(4, TTS_TAG_AUDIO, "Deinit audio device\n");
        if (!device_deinit()) {
            mRunning = false;
            return;
        }
        TTS_LOG(4, TTS_TAG_AUDIO, "Deinit audio device OK\n");
    }
    attVolume(100);
    TTS_LOG(4, TTS_TAG_AUDIO, "leaving TTS Audio thread\n");
}

// Without a message thread the whole queue goes. Otherwise everything up to and including the last
// mark is removed, and entries queued behind it stay to be played.
void AudioThread::flushWavs() {
    if (!mMsgThread) {
        mQueue.clear();
        mQueuedFrames = 0;
        return;
    }
    TTS_LOG(4, TTS_TAG_AUDIO, "Handling flush audio waves %d\n", (int)mQueue.size());
    IdSet marks, others;
    auto afterLastMark = mQueue.begin();
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
        if (it->flushMark) {
            marks.insert(it->id);
            afterLastMark = std::next(it);
        } else {
            others.insert(it->id);
        }
    }
    if (marks.empty()) return;
    mQueue.erase(mQueue.begin(), afterLastMark);
    mQueuedFrames = (int)std::count_if(mQueue.begin(), mQueue.end(), [](const Entry& e) { return (bool)e.block; });

    // Taken before mMutex is released, so that a removal of a client waits until the reports below
    // are out.
    mSIDMutex.lock(true);
    mMutex.unlock(true);
    TTS_LOG(4, TTS_TAG_AUDIO, "said uttered %d/%d/%d\n", (int)others.size(), (int)mQueue.size(), (int)mQueuedFrames);
    for (const sentence_id& id : others) report(QTTS_RESPONSE_SAID, id);
    TTS_LOG(4, TTS_TAG_AUDIO, "stop unuttered %d\n", (int)marks.size());
    for (const sentence_id& id : marks) {
        TTS_LOG(4, TTS_TAG_AUDIO, "flush start %d %p %p\n", id.mid, SIDP(id), (void*)mMsgThread);
        report(QTTS_RESPONSE_STOPPED, id);
    }
    TTS_LOG(4, TTS_TAG_AUDIO, "flush start %d leave \n", (int)marks.size());
    mRetry = 0;
    mSIDMutex.unlock(true);
    mMutex.lock(true);
    TTS_LOG(4, TTS_TAG_AUDIO, "Handling flush audio waves leave %d\n", (int)mQueue.size());
}

// The id is published before mMutex is taken, as the write loop runs without that mutex and stops
// on the id alone. The test for 0 is needed because 0 in mWaitingSID means that nobody is waiting.
void AudioThread::releaseProducer(uint32_t sid) {
    mFlushingSID = sid;
    notifyBuf(true);
    TTSScopedMutex lock(&mMutex);
    if (sid != 0 && mWaitingSID == sid) {
        mWaitCut = true;
        mCond.signal();
    }
}

// Takes out every entry of one client, flush marks included, without reporting any of them.
void AudioThread::flushQueueBySID(sentence_id id) {
    TTS_LOG(4, TTS_TAG_AUDIO, "Delete messsage enter sid = %p \n", SIDP(id));
    releaseProducer(id.sid);
    int removed = 0;
    size_t left;
    {
        TTSScopedMutex lock(&mMutex);
        TTSScopedMutex playing(&mSIDMutex);  // waits for the write loop to end
        for (auto it = mQueue.begin(); it != mQueue.end();) {
            if (it->id.sid != id.sid) {
                ++it;
                continue;
            }
            TTS_LOG(4, TTS_TAG_AUDIO, "Delete session %p mQueuedFrames = %d %d\n", SIDP(id), (int)mQueuedFrames,
                    removed);
            if (it->block) mQueuedFrames--;
            it = mQueue.erase(it);
            removed++;
            TTS_LOG(4, TTS_TAG_AUDIO, "Delete session %p mQueuedFrames = %d/%d\n", SIDP(id), (int)mQueuedFrames,
                    removed);
        }
        left = mQueue.size();
    }
    if (id.sid == mCurMID) TTS_LOG(1, TTS_TAG_AUDIO, "[FAIL] mCurMID = %08x is handling.\n", id.sid);
    // Cleared only after the entries are gone; any earlier, a waiting producer of this client
    // could still append a block behind the removal. From here on the sid is accepted again.
    mFlushingSID = 0;
    notifyBuf(true);
    TTS_LOG(4, TTS_TAG_AUDIO, "Delete messsage leave cnr = %d/%d\n", removed, (int)left);
}

void AudioThread::attUIAudio(int value) {
    const char* card = tts_config_text(mConfig, TTS_CONFIG_UI_CARD);
    const char* ctrl = tts_config_text(mConfig, TTS_CONFIG_UI_CTRL);
    if (card && ctrl) tts_mixer_write(card, ctrl, value, 2);
}

void AudioThread::attMediaAudio(int value) {
    const char* card = tts_config_text(mConfig, TTS_CONFIG_MEDIA_CARD);
    const char* ctrl = tts_config_text(mConfig, TTS_CONFIG_MEDIA_CTRL);
    if (card && ctrl) tts_mixer_write(card, ctrl, value, 1);
}

// Only 100 selects the UI maximum; any other percentage takes the UI_TVOL entry, while the media
// control gets the percentage itself. With UI values of 255 and 224, attVolume(50) sends 224 to
// the UI control and 50 to the media control.
void AudioThread::attVolume(int percent) {
    attUIAudio(tts_config_int(mConfig, percent == 100 ? TTS_CONFIG_UI_MAXVOL : TTS_CONFIG_UI_TVOL));
    attMediaAudio(percent);
}
