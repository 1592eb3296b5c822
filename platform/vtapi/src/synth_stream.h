// One open text: an engine thread synthesises it, resamples the engine's output to 16 kHz
// and queues it in frames; the caller takes buffers while synthesis goes on.
#pragma once

#include <soxr.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vtkit {

struct SpeakRequest {
    std::string dataDir;  // engine data ("" for the installed data)
    std::string engineVoice;
    int rate = 170;      // words per minute
    std::string markup;  // text in the engine's markup
    int frameSize = 0;   // most samples per buffer
};

class SynthStream {
public:
    // The engine starts every text with some 50 ms of silence. It is left out, down to the
    // last kLeadInSamples before the first sample of at least kAudibleLevel, so the first
    // buffer starts the speech at once without clipping the attack of its first sound.
    static constexpr int kAudibleLevel = 64;      // about -54 dBFS
    static constexpr size_t kLeadInSamples = 48;  // 3 ms at 16 kHz

    explicit SynthStream(const SpeakRequest& request);
    ~SynthStream();  // closes
    SynthStream(const SynthStream&) = delete;
    SynthStream& operator=(const SynthStream&) = delete;

    // Creates the resampler and starts the engine thread; 0 or a VTAPI_ERR_ code.
    int start();
    // Waits for the next buffer (malloc'd, at most frameSize samples): its size in bytes,
    // 0 at the end (or after close), or VTAPI_ERR_SYNTHESIS when the engine failed.
    int next(void** buffer);
    // Stops the engine at its next chunk, joins its thread and drops the queued samples.
    void close();

    // For tests: samples produced so far and whether the engine thread is still working.
    long producedSamples();
    bool engineRunning();
    static int alive() { return sAlive.load(); }

private:
    void engineMain();
    bool onEngineSamples(const short* samples, int count);    // false: stop the engine
    void append(const int16_t* samples, size_t count);        // with mLock held
    void appendFrames(const int16_t* samples, size_t count);  // with mLock held

    static std::atomic<int> sAlive;  // streams in existence, for leak checks in tests

    const SpeakRequest mRequest;
    soxr_t mResampler = nullptr;
    std::vector<int16_t> mResampled;  // resampler output scratch, engine thread only
    std::thread mEngine;

    std::mutex mLock;
    std::condition_variable mChanged;          // samples queued or taken, end, close
    std::deque<std::vector<int16_t>> mFrames;  // full frames, oldest first
    std::vector<int16_t> mPartial;             // the frame being filled (< frameSize samples)
    size_t mQueuedSamples = 0;
    long mProduced = 0;
    bool mHeard = false;         // an audible sample came: nothing is left out any more
    std::vector<int16_t> mLead;  // the last quiet samples before it (at most kLeadInSamples)
    bool mStarted = false;
    bool mEngineDone = false;
    bool mEngineFailed = false;
    bool mClosing = false;
};

}  // namespace vtkit
