// The "VTSynth" worker's engine-independent part: one ordered queue of the speech work of
// every client (texts, silences, flushes, the stop request), handed one entry at a time to
// the voice engine (a subclass) and to the audio queue, and the two ways to cancel work.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "audio_thread.h"
#include "pcm_container.h"
#include "sentence_id.h"
#include "tts_base_condition.h"
#include "tts_base_scopedmutex.h"
#include "tts_base_thread.h"

// Speech rates a client can choose.
enum _QTTS_SPEED {
    QTTS_SPEED_SLOW = 0,
    QTTS_SPEED_NORMAL = 1,
    QTTS_SPEED_FAST = 2,
};

// Rewrites runs of `from` (one character) that are not directly followed by a digit into
// `to`; a run followed by a digit keeps its last character. Returns the number of rewrites.
int find_and_replace(std::string& s, const std::string& from, const std::string& to);

class SynthThread : public TTSThread {
public:
    SynthThread(const std::string& name, AudioThread* audio);
    ~SynthThread() override;

    void Run() override;

    // Engine hooks; this class does nothing in them.
    virtual void rate(_QTTS_SPEED speed);
    virtual void lang(unsigned language);
    virtual int tts_init();
    virtual int tts_setLang(int language);
    virtual int tts_shutdown();
    virtual int tts_synthText(const char* text, sentence_id id);
    virtual int tts_reset();

    // Producers (client requests, the Service, the teardown).
    // Texts and silences that may wait for synthesis; say and silence refuse more (false).
    static constexpr size_t kMaxQueued = 64;
    bool say(const std::string& voice, const char* text, sentence_id id);
    bool silence(unsigned ms, sentence_id id);
    void flush(sentence_id id);
    void stop();
    // Drops all work of client id.sid at once; returns after its hand-over in progress ended.
    void flushQueueBySID(sentence_id id);

    // Hand-over steps of the worker.
    void queueAudio(sentence_id id, const std::string& text);
    void finishAudio(sentence_id id);
    // Called by the engine for every block it produced into pcm.
    int tts_procData(PcmContainer& pcm, int bytes, sentence_id id);

protected:
    struct Entry {
        sentence_id id;
        unsigned silence = 0;  // ms; non-zero: a silence
        std::string text;
        std::string voice;
        bool flushMark = false;
        bool stopMark = false;
    };

    // Takes the next entry off the queue and hands it over; mMutex held on entry and exit.
    void handOver(TTSScopedMutex& queueLock);

    std::atomic<unsigned> mLanguage;  // set by client threads, read when the worker starts
    PcmContainer mPcm;                // the engine's hand-over buffer
    // Single words read between PCM blocks without the queue mutex.
    std::atomic<uint32_t> mCurMID;       // sid of the entry being handled, 0 between entries
    std::atomic<uint32_t> mFlushingSID;  // client being removed by flushQueueBySID, 0 otherwise
    std::atomic<bool> mAbort;            // flush or stop pending: the engine stops delivering
    std::atomic<bool> mStop;

    TTSMutex mMutex;   // the queue and the current voice
    TTSMutex mSynSid;  // held by the worker during each hand-over
    TTSConditionVariable mCond;
    AudioThread* mAudio;
    std::list<Entry> mQueue;

private:
    bool queueFull() const;  // queue mutex held
    std::string mCurVoice;
};
