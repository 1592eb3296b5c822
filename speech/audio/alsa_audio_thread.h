// The audio queue's output on an ALSA playback device: 16 kHz mono chunks converted to
// 48 kHz stereo, played 256 frames behind through a delay line so that the end of speech,
// or a cut, fades out instead of stopping abruptly.
#pragma once

#include <alsa/asoundlib.h>

#include "audio_thread.h"
#include "tts_src.h"

class ALSAAudioThread : public AudioThread {
public:
    static constexpr int kDelayFrames = 256;
    static constexpr int kFadeFrames = 245;
    static constexpr int kChunkFrames = 3 * kChunkSamples;  // output of one chunk

    ALSAAudioThread(MessageThread* msg, _tts_config* config);
    ~ALSAAudioThread() override;

    // rate and channels are the interface's; the device format is fixed (48 kHz stereo S16).
    int device_init(int rate, int channels) override;
    int device_deinit() override;
    int device_flush() override;
    int device_write(const void* samples, int count, int* status) override;

    // Fade coefficients, Q29, ascending from 0.0 to 1.0 (read backwards by the fade).
    static const int32_t kFadeTable[kFadeFrames];

private:
    typedef snd_pcm_sframes_t (*WriteFunc)(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t frames);

    snd_pcm_t* pcm() const { return static_cast<snd_pcm_t*>(mDevice); }
    // Writes stereo frames, handling the device's errors; false when the block is given up.
    bool writeFrames(const int16_t* frames, int count, int* status);

    WriteFunc mWrite;
    int mMMAPMode;
    TTS_SRC_STATE mSrc;
    // The delay line followed by the converter output of one chunk: the stream the
    // device is fed from.
    int16_t mStream[2 * (kDelayFrames + kChunkFrames)];
    int16_t mDelay[2 * kDelayFrames];
};
