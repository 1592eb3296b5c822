/*
 * Runs a worker loop that takes client requests from one locked list and passes them to the engine
 * hooks or straight to the audio queue. Producers append under mMutex and signal; Run() lends the
 * held lock to handOver(), which drops it while the engine works, so requests can be queued during
 * synthesis. A text passes through queueAudio(), the engine's calls to tts_procData() and then
 * finishAudio(). All three compare the sid with mFlushingSID, which is how flushQueueBySID() cuts
 * off a sentence already under way.
 */
#include "synth_thread.h"

#include <cctype>
#include <cstdint>
#include <utility>

#include "tts_log.h"

#define SIDP(id) ((void*)(uintptr_t)(id).sid)

// The search resumes after the inserted text, so a `to` containing `from` is not rewritten again.
// With "#" and "hash", "##now" becomes "hashnow"; in "##5" the run stops at the digit, so only the
// first character is replaced, giving "hash#5".
int find_and_replace(std::string& s, const std::string& from, const std::string& to) {
    // An empty `from` matches everywhere, and the run loop below would never advance.
    if (from.empty()) return 0;
    auto digitAt = [&](size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); };
    int replaced = 0;
    size_t p = s.find(from);
    while (p != std::string::npos) {
        if (digitAt(p + from.size())) {  // "#5": left for the engine's preprocessing
            p = s.find(from, p + 1);
            continue;
        }
        size_t end = p;
        while (s.compare(end, from.size(), from) == 0) end += from.size();
        if (digitAt(end)) end -= from.size();  // the last one stays with its digit
        s.replace(p, end - p, to);
        replaced++;
        p = s.find(from, p + to.size());
    }
    return replaced;
}

SynthThread::SynthThread(const std::string& name, AudioThread* audio)
    : TTSThread(name),
      mLanguage(0),
      mCurMID(0),
      mFlushingSID(0),
      mAbort(false),
      mStop(false),
      mMutex(TTSThread::name().c_str()),
      mSynSid("syn sid"),
      mAudio(audio) {
    TTS_LOG(4, TTS_TAG_SYNTH, "SynthThread construct\n");
}

SynthThread::~SynthThread() = default;

void SynthThread::rate(_QTTS_SPEED) {}
void SynthThread::lang(unsigned language) { mLanguage = language; }
int SynthThread::tts_init() { return 0; }
int SynthThread::tts_setLang(int) { return 0; }
int SynthThread::tts_shutdown() { return 0; }
int SynthThread::tts_synthText(const char*, sentence_id) { return 0; }
int SynthThread::tts_reset() { return 0; }

// Flush entries do not count: they are taken off at once and must never be refused.
bool SynthThread::queueFull() const {
    size_t waiting = 0;
    for (const Entry& e : mQueue) waiting += !e.flushMark && !e.stopMark;
    if (waiting < kMaxQueued) return false;
    TTS_LOG(2, TTS_TAG_SYNTH, "Synthesis queue full (%d): request refused\n", (int)waiting);
    return true;
}

bool SynthThread::say(const std::string& voice, const char* text, sentence_id id) {
    TTSScopedMutex lock(&mMutex);
    if (queueFull()) return false;
    Entry entry;
    entry.id = id;
    entry.text = text ? text : "";
    find_and_replace(entry.text, "#", "hash");
    entry.voice = voice;
    mQueue.push_back(std::move(entry));
    mCond.signal();
    return true;
}

bool SynthThread::silence(unsigned ms, sentence_id id) {
    TTSScopedMutex lock(&mMutex);
    if (queueFull()) return false;
    Entry entry;
    entry.id = id;
    // With 0 ms the entry looks like a text, so handOver() sends an empty string to the engine and
    // then the finish.
    entry.silence = ms;
    mQueue.push_back(std::move(entry));
    mCond.signal();
    return true;
}

void SynthThread::flush(sentence_id id) {
    TTSScopedMutex lock(&mMutex);
    // Takes effect at once, ahead of the queued entry, until handOver() has dealt with that entry.
    // Nothing is removed here: earlier entries are still handed over first, so their finishes
    // still go to the audio queue.
    mAbort = true;
    if (mAudio) mAudio->notifyFlush();
    Entry entry;
    entry.id = id;
    entry.flushMark = true;
    mQueue.push_back(std::move(entry));
    mCond.signal();
}

void SynthThread::stop() {
    TTSScopedMutex lock(&mMutex);
    TTS_LOG(4, TTS_TAG_SYNTH, "Stopping SynthThread service\n");
    Entry entry;
    // sid 0 equals an idle mFlushingSID, so queueAudio() and finishAudio() drop this entry when no
    // removal is running.
    entry.id = sentence_id{0, 0, {0, 0, 0}};
    entry.stopMark = true;
    mQueue.push_back(std::move(entry));
    mAbort = true;
    mStop = true;
    mCond.signal();
}

void SynthThread::flushQueueBySID(sentence_id id) {
    TTS_LOG(4, TTS_TAG_SYNTH, "Delete messsage enter sid = %p\n", SIDP(id));
    // Must precede the release below: a producer that gives up returns to the engine, whose next
    // blocks have to find this sid here to be dropped.
    mFlushingSID = id.sid;
    // A hand-over of this client waiting for room in the audio queue gives up now, so the
    // wait below is not a wait on audio.
    if (mAudio) mAudio->releaseProducer(id.sid);
    size_t left;
    {
        TTSScopedMutex lock(&mMutex);
        // The worker takes "syn sid" before it lets go of the queue mutex, so while we hold
        // the queue mutex a hand-over of this client is either over or holds "syn sid".
        bool current = id.sid == mCurMID;
        // Blocks until the hand-over ends; producers wait too, since mMutex stays held.
        if (current) mSynSid.lock();
        for (auto it = mQueue.begin(); it != mQueue.end();) {
            if (it->id.sid == id.sid) {
                TTS_LOG(4, TTS_TAG_SYNTH, "Delete session %p\n", SIDP(id));
                it = mQueue.erase(it);
            } else {
                ++it;
            }
        }
        if (current) mSynSid.unlock();
        left = mQueue.size();
    }
    if (id.sid == mCurMID) TTS_LOG(1, TTS_TAG_SYNTH, "[FAIL] mCurMID = %08x is handling.\n", id.sid);
    mFlushingSID = 0;
    if (mAudio) mAudio->releaseProducer(0);  // the audio queue plays that client's blocks again until removed there
    TTS_LOG(4, TTS_TAG_SYNTH, "Delete messsage leave %d\n", (int)left);
}

void SynthThread::queueAudio(sentence_id id, const std::string& text) {
    TTS_LOG(4, TTS_TAG_SYNTH, "Synthesize %p::%d::%d\n", SIDP(id), id.mid, (int)text.size());
    if (id.sid != mFlushingSID) tts_synthText(text.c_str(), id);
}

void SynthThread::finishAudio(sentence_id id) {
    TTS_LOG(4, TTS_TAG_SYNTH, "finishAudio %p::%d\n", SIDP(id), id.mid);
    if (id.sid != mFlushingSID && mAudio) mAudio->queueAudioFinish(id);
}

int SynthThread::tts_procData(PcmContainer& pcm, int bytes, sentence_id id) {
    // Samples are 16 bits, so 1600 bytes count as 800. A dropped block also returns 0, so the
    // engine is not told of it.
    pcm.mSampleCount = bytes / 2;
    if (id.sid != mFlushingSID && mAudio) mAudio->queueAudio(id, pcm);
    return 0;
}

void SynthThread::handOver(TTSScopedMutex& queueLock) {
    Entry entry = std::move(mQueue.front());
    mQueue.pop_front();
    const sentence_id id = entry.id;
    mCurMID = id.sid;
    if (!entry.flushMark && entry.silence == 0 && entry.voice != mCurVoice) mCurVoice = entry.voice;

    mSynSid.lock();
    queueLock.unlock();
    if (entry.flushMark) {
        if (mAudio) mAudio->flush(id);
    } else if (entry.silence != 0) {
        if (mAudio) mAudio->queueSilence(id, entry.silence);
    } else {
        queueAudio(id, entry.text);
        finishAudio(id);
    }
    mCurMID = 0;
    // Released before mMutex is retaken: flushQueueBySID() holds mMutex while it waits for
    // mSynSid, so the reverse order would deadlock.
    mSynSid.unlock();
    queueLock.relock();

    if (entry.flushMark) {
        tts_reset();
        mAbort = false;
    }
}

void SynthThread::Run() {
    TTS_LOG(4, TTS_TAG_SYNTH, "TTS Synthesize thread start \n");
    tts_init();
    int lang = tts_setLang(static_cast<int>(mLanguage));
    TTS_LOG(4, TTS_TAG_SYNTH, "Switch lang = %d\n", lang);

    TTSScopedMutex lock(&mMutex);
    TTS_LOG(4, TTS_TAG_SYNTH, "Start receiving speaker...\n");
    for (;;) {
        if (mQueue.empty()) {
            if (mStop) break;
            TTS_LOG(4, TTS_TAG_SYNTH, "Waiting speakers ... stopped = %d\n", (int)mStop);
            mCond.wait(&mMutex, TTSTime(0));
            TTS_LOG(4, TTS_TAG_SYNTH, "Got speakers ...\n");
            // A stop found on waking leaves at once, and the clear after the loop discards what is
            // queued. A busy worker instead drains the queue below without looking at mStop and
            // ends at the empty check above.
            if (mStop) break;
            continue;
        }
        while (!mQueue.empty()) handOver(lock);
    }
    mQueue.clear();
    TTS_LOG(4, TTS_TAG_SYNTH, "shuting down engine\n");
    tts_shutdown();
    TTS_LOG(4, TTS_TAG_SYNTH, "leaving TTS Synthesizing thread\n");
}
