// The playback queue: PCM blocks, silences, sentence ends and flush marks from the
// synthesis thread, played in order through the device hooks of a subclass, with a gain
// ramp, back-pressure on the producer, saying/said reports to the message thread and
// mixer ducking while speech plays.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "message_thread.h"
#include "pcm_container.h"
#include "sentence_id.h"
#include "tts_base_condition.h"
#include "tts_base_scopedmutex.h"
#include "tts_base_thread.h"
#include "tts_config.h"

class AudioThread : public TTSThread {
public:
    // Device opens tried for one sentence, with a pause doubling from kOpenRetryMs between
    // them (620 ms in all), before the sentence is given up as said.
    static constexpr int kOpenAttempts = 6;
    static constexpr unsigned kOpenRetryMs = 20;
    // Blocks that may be queued before a producer waits for room.
    static constexpr int kMaxQueuedBlocks = 20;
    // Samples written to the device per call.
    static constexpr int kChunkSamples = 1024;
    // Unity gain (Q15) and the gain step per sample.
    static constexpr int kUnityGain = 0x8000;
    static constexpr int kGainStep = 64;

    AudioThread(const std::string& name, MessageThread* msg, _tts_config* config);
    ~AudioThread() override;

    // Accepts entries from here on, so those handed over before the worker runs are kept.
    int Start() override;
    void Run() override;

    // Output device hooks. device_init/device_deinit return non-zero on success.
    // device_write returns the samples consumed and sets *status: 0 normal, 1 write the same
    // samples again, 2 give the rest of this block up, negative for a write error.
    virtual int device_init(int rate, int channels);
    virtual int device_deinit();
    virtual int device_flush();
    virtual int device_write(const void* samples, int count, int* status);

    // Producer side (the synthesis worker).
    void queueAudio(sentence_id id, const PcmContainer& pcm);  // waits for room
    void queueSilence(sentence_id id, unsigned ms);
    void queueAudioFinish(sentence_id id);
    void flush(sentence_id id);
    void notifyFlush();  // a flush is on its way: producers waiting for room give up

    void notifyBuf(bool force);
    void stop();
    // Removes every entry of client id.sid, after the block of it being played has stopped.
    void flushQueueBySID(sentence_id id);
    // The client sid is being removed: a producer waiting for room with its audio, and a
    // silence of it or a device retry for it, give up at once. 0 (or flushQueueBySID) ends it.
    void releaseProducer(uint32_t sid);

    // Volume the gain ramps to (Q15, 0x8000 = unity).
    void setTargetGain(int gain) { mTargetGain = gain; }
    int targetGain() const { return mTargetGain; }

    // Mixer ducking through the configured UI and media controls.
    void attUIAudio(int value);
    void attMediaAudio(int value);
    void attVolume(int percent);

    bool isRunning();  // the worker plays and accepts entries

protected:
    struct PcmBlock {
        std::vector<int16_t> samples;
        uint32_t rate;
        uint32_t count;
    };
    struct Entry {
        std::shared_ptr<PcmBlock> block;  // shared copies: freed with the last entry holding it
        unsigned silence = 0;             // ms; non-zero: a silence
        bool flushMark = false;
        sentence_id id;
        bool isFinish() const { return !block && silence == 0 && !flushMark; }
    };

    void flushWavs();  // worker, main mutex held
    void report(_QTTS_RESPONSE_TYPE type, const sentence_id& id);
    void applyGain(int16_t* samples, int count);
    // Plays one PCM entry; returns with the main mutex held and the SID mutex released.
    void playBlock(TTSScopedMutex& lock, const Entry& entry);
    void playSilence(TTSScopedMutex& lock, const Entry& entry);
    bool openDevice(const Entry& entry);       // main mutex held
    void dropSentence(const sentence_id& id);  // main mutex held
    bool skipDropped();                        // main mutex held
    void append(Entry entry);                  // main mutex held

    MessageThread* mMsgThread;
    void* mDevice;  // the subclass's device handle; null while closed
    _tts_config* mConfig;

    // Written by other threads without the main mutex; read by the worker between chunks.
    std::atomic<bool> mStop;
    std::atomic<bool> mFlush;
    std::atomic<bool> mFlushNotice;
    std::atomic<bool> mRunning;
    std::atomic<uint32_t> mFlushingSID;
    std::atomic<uint32_t> mCurMID;
    std::atomic<int> mQueuedFrames;  // queued entries holding a block
    std::atomic<int> mRetry;         // timeouts a waiting producer may still sit out
    std::atomic<int> mTargetGain;

    uint32_t mBlockLength;  // samples of the block being played
    int mCurrentGain;       // worker only
    uint32_t mLastMID;      // last sentence announced with saying
    uint32_t mLastSID;
    uint32_t mWaitingSID;  // client of the silence played or the block waiting for the device
    bool mWaitCut;         // that client is being removed: the wait ends
    bool mDropping;        // the rest of sentence mDropped is skipped: it could not be played
    sentence_id mDropped;
    std::list<Entry> mQueue;

    TTSMutex mMutex;  // queue, counters, last announced sentence
    TTSConditionVariable mCond;
    TTSMutex mSIDMutex;  // held while an entry is being played or announced
    TTSMutex mBufMutex;  // producers waiting for room
    TTSConditionVariable mBufCond;
};
