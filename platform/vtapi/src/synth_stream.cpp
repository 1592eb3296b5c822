/*
 * Synthesises one text on its own thread and hands the PCM to the caller through a bounded queue.
 * start launches engineMain, where each engine chunk is resampled, stripped of leading silence and
 * cut into frames, which next then takes off the queue. mLock guards the queue and the state
 * flags. mChanged serves both directions: it tells the caller that samples have arrived and the
 * engine thread that there is room again. close ends both waits and joins the thread.
 */
#include "synth_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "vtapi.h"

namespace vtkit {
namespace {

// The engine runs ahead of the caller by at most this many frames (and at least one second
// of audio), so a long text never piles up in memory while the caller plays it.
constexpr size_t kFramesAhead = 4;
// The larger limit applies: with frames of 1000 samples, four make 4000 and this 16000 wins; with
// frames of 10000 the limit is 40000.
constexpr size_t kMinSamplesAhead = VTAPI_SAMPLE_RATE;

}  // namespace

std::atomic<int> SynthStream::sAlive{0};

SynthStream::SynthStream(const SpeakRequest& request) : mRequest(request) { ++sAlive; }

SynthStream::~SynthStream() {
    // Joins the engine thread first, since that thread uses the resampler deleted next.
    close();
    if (mResampler) soxr_delete(mResampler);
    --sAlive;
}

int SynthStream::start() {
    if (mRequest.markup.empty()) {  // nothing to say: the text ends at once
        std::lock_guard<std::mutex> lock(mLock);
        // No thread is started, so next finds the text finished with nothing queued and returns 0.
        mEngineDone = true;
        return VTAPI_SUCCESS;
    }
    // The rate is 0 until the engine has been initialised, so engineLoad has to succeed before
    // start.
    int engineRate = engineSampleRate();
    if (engineRate <= 0) return VTAPI_ERR_NOT_LOADED;
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    mResampler = soxr_create(engineRate, VTAPI_SAMPLE_RATE, 1, &error, &io, &quality, nullptr);
    if (error != nullptr || mResampler == nullptr) return VTAPI_ERR_NO_MEMORY;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStarted = true;
    }
    mEngine = std::thread(&SynthStream::engineMain, this);
    return VTAPI_SUCCESS;
}

void SynthStream::engineMain() {
    // Blocks until the whole text is spoken or stopped; the callback runs on this same thread.
    int result = engineSpeak(mRequest.dataDir, mRequest.engineVoice, mRequest.rate, mRequest.markup,
                             [this](const short* s, int n) { return onEngineSamples(s, n); });
    // Drain the resampler's delay line so the text's last samples are not lost.
    size_t done = 0;
    // If no chunk arrived the buffer is still empty, and the drain needs room to write into.
    if (mResampled.size() < 4096) mResampled.resize(4096);
    std::unique_lock<std::mutex> lock(mLock);
    while (!mClosing && result == VTAPI_SUCCESS) {
        lock.unlock();
        // A null input tells soxr that the input has ended; the call is repeated until it yields
        // nothing. The lock is released meanwhile so that next and close are not held up.
        soxr_process(mResampler, nullptr, 0, nullptr, mResampled.data(), mResampled.size(), &done);
        lock.lock();
        if (done == 0) break;
        append(mResampled.data(), done);
    }
    if (!mPartial.empty() && !mClosing) {
        mFrames.push_back(std::move(mPartial));
        mPartial.clear();
    }
    // Set only after the last samples are queued, so next cannot report the end too early.
    mEngineDone = true;
    // An error that arrives once the stream is closing is not recorded as a failure.
    mEngineFailed = result != VTAPI_SUCCESS && !mClosing;
    mChanged.notify_all();
}

bool SynthStream::onEngineSamples(const short* samples, int count) {
    // Resample outside the lock: the caller may take buffers meanwhile.
    size_t input = static_cast<size_t>(count), consumed = 0, produced = 0;
    if (mResampled.size() < input + 64) mResampled.resize(input + 64);
    while (consumed < input) {
        size_t used = 0, done = 0;
        soxr_process(mResampler, samples + consumed, input - consumed, &used, mResampled.data() + produced,
                     mResampled.size() - produced, &done);
        consumed += used;
        produced += done;
        if (used == 0 && done == 0) break;  // the resampler failed: drop the rest of the chunk
        // A full buffer may mean that more output is waiting, so the next pass gets twice the
        // room.
        if (produced == mResampled.size()) mResampled.resize(2 * mResampled.size());
    }

    std::unique_lock<std::mutex> lock(mLock);
    if (mClosing) return false;
    append(mResampled.data(), produced);
    mChanged.notify_all();
    size_t ahead = std::max(kFramesAhead * static_cast<size_t>(mRequest.frameSize), kMinSamplesAhead);
    // Holds the engine inside its callback until the caller has taken enough or closes.
    // engineSpeak keeps the engine lock during this wait, so other engine calls wait too.
    mChanged.wait(lock, [&] { return mClosing || mQueuedSamples < ahead; });
    return !mClosing;
}

// Call with mLock held. Until the first audible sample, quiet ones collect in mLead and reach no
// frame. If 600 of 640 samples are quiet, those 600 join mLead, its newest kLeadInSamples are
// queued, and the other 40 follow.
void SynthStream::append(const int16_t* samples, size_t count) {
    if (!mHeard) {
        size_t quiet = 0;
        while (quiet < count && std::abs(samples[quiet]) < kAudibleLevel) ++quiet;
        // Keep only the newest kLeadInSamples of the quiet run.
        mLead.insert(mLead.end(), samples, samples + quiet);
        if (mLead.size() > kLeadInSamples) mLead.erase(mLead.begin(), mLead.end() - kLeadInSamples);
        if (quiet == count) return;
        mHeard = true;
        appendFrames(mLead.data(), mLead.size());
        mLead.clear();
        mLead.shrink_to_fit();
        samples += quiet;
        count -= quiet;
    }
    appendFrames(samples, count);
}

// Call with mLock held and a positive frameSize. With frames of 1000 and 900 samples in mPartial,
// a further 250 complete one frame with 100 and leave 150 in the next.
void SynthStream::appendFrames(const int16_t* samples, size_t count) {
    const size_t frame = static_cast<size_t>(mRequest.frameSize);
    // A running total that reading does not reduce; dropped silence is not counted.
    mProduced += static_cast<long>(count);
    mQueuedSamples += count;
    while (count > 0) {
        size_t take = std::min(count, frame - mPartial.size());
        mPartial.insert(mPartial.end(), samples, samples + take);
        samples += take;
        count -= take;
        if (mPartial.size() == frame) {
            mFrames.push_back(std::move(mPartial));
            // A moved-from vector has an unspecified state, so clear makes it empty for the next
            // frame.
            mPartial.clear();
        }
    }
}

int SynthStream::next(void** buffer) {
    std::vector<int16_t> frame;
    {
        std::unique_lock<std::mutex> lock(mLock);
        // Hand out whatever is there: a full frame first, else the frame being filled, so
        // the first buffer leaves as soon as the engine produced anything.
        mChanged.wait(lock, [&] { return mClosing || mEngineDone || !mFrames.empty() || !mPartial.empty(); });
        // Closing takes precedence over samples still queued.
        if (mClosing) return 0;
        if (!mFrames.empty()) {
            frame = std::move(mFrames.front());
            mFrames.pop_front();
        } else if (!mPartial.empty()) {
            frame = std::move(mPartial);
            mPartial.clear();
        } else {
            // An engine failure is reported only after all samples queued before it have been
            // handed out.
            return mEngineFailed ? VTAPI_ERR_SYNTHESIS : 0;
        }
        mQueuedSamples -= frame.size();
        // Wakes the engine thread if it is waiting for room in onEngineSamples.
        mChanged.notify_all();
    }
    size_t bytes = frame.size() * sizeof(int16_t);
    // The caller owns this block, which does not depend on the stream's lifetime.
    void* copy = std::malloc(bytes);
    if (copy == nullptr) return VTAPI_ERR_NO_MEMORY;
    std::memcpy(copy, frame.data(), bytes);
    *buffer = copy;
    return static_cast<int>(bytes);
}

void SynthStream::close() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mClosing = true;
        mChanged.notify_all();
    }
    // Joined without mLock, which the engine thread needs in order to finish. A second close finds
    // nothing to join.
    if (mEngine.joinable()) mEngine.join();
    std::lock_guard<std::mutex> lock(mLock);
    // With the thread gone, nothing can refill the queue after this.
    mFrames.clear();
    mPartial.clear();
    mPartial.shrink_to_fit();
    mQueuedSamples = 0;
}

long SynthStream::producedSamples() {
    std::lock_guard<std::mutex> lock(mLock);
    return mProduced;
}

bool SynthStream::engineRunning() {
    std::lock_guard<std::mutex> lock(mLock);
    // An empty text never sets mStarted, so it does not count as running.
    return mStarted && !mEngineDone;
}

}  // namespace vtkit
