/*
 * Turns 16 kHz mono chunks into 48 kHz stereo and plays them on an ALSA device. device_init opens
 * the device and clears the converter and the delay line; device_write converts a chunk, sends the
 * oldest frames and keeps the newest 256 back; device_flush fades out what was kept and drains;
 * device_deinit closes. The calls belong in that order and share mDevice, where null means that no
 * device is open. A flush or stop flag set in the base class ends a write early.
 */
#include "alsa_audio_thread.h"

#include <cerrno>
#include <cstring>

#include "tts_log.h"

ALSAAudioThread::ALSAAudioThread(MessageThread* msg, _tts_config* config)
    : AudioThread("ALSAAudio", msg, config), mWrite(nullptr), mMMAPMode(tts_config_int(config, TTS_CONFIG_MODE)) {
    // The write function has to fit the access mode that device_init requests from the same
    // mMMAPMode.
    mWrite = mMMAPMode ? snd_pcm_mmap_writei : snd_pcm_writei;
    memset(&mSrc, 0, sizeof mSrc);
    memset(mStream, 0, sizeof mStream);
    memset(mDelay, 0, sizeof mDelay);
}

ALSAAudioThread::~ALSAAudioThread() {
    // a device left open by a failed configuration is closed with the object
    if (mDevice) device_deinit();
}

int ALSAAudioThread::device_init(int, int) {
    const char* card = tts_config_text(mConfig, TTS_CONFIG_CARD);
    if (!card) {
        TTS_LOG(4, TTS_TAG_AUDIO_ALSA, "ALSA device name is not specified\n");
        return 0;
    }
    // An open device is left as it is, so the call before each block is cheap and the converter
    // and delay line keep their contents within a burst.
    if (mDevice) return 1;
    TTS_LOG(4, TTS_TAG_AUDIO_ALSA, "ALSA device is not intialized. Open the device %s mMMAPMode = %d\n", card,
            mMMAPMode);
    // every burst starts from silence
    memset(&mSrc, 0, sizeof mSrc);
    if (TTS_SRC_InitProc(&mSrc, TTS_SRC_MONO, TTS_SRC_RATIO_16K_TO_48K, TTS_SRC_FORMAT_16))
        TTS_LOG(1, TTS_TAG_AUDIO_ALSA, "SRC init fail\n");
    memset(mDelay, 0, sizeof mDelay);

    snd_pcm_t* handle = nullptr;
    int err = snd_pcm_open(&handle, card, SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_open (%s)", snd_strerror(err));
        return 0;
    }
    mDevice = handle;
    err = snd_pcm_set_params(handle, SND_PCM_FORMAT_S16_LE,
                             mMMAPMode ? SND_PCM_ACCESS_MMAP_INTERLEAVED : SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 1,
                             64000);
    if (err < 0) {
        TTS_LOG(4, TTS_TAG_AUDIO_ALSA, "snd_pcm_set_params (%s)\n", snd_strerror(err));
        device_deinit();  // the next try opens it afresh
        return 0;
    }
    err = snd_pcm_wait(handle, 2000);
    if (err < 0) {
        TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_wait (%s)\n", snd_strerror(err));
        device_deinit();
        return 0;
    }
    return 1;
}

int ALSAAudioThread::device_deinit() {
    if (!mDevice) return 1;
    int err = snd_pcm_close(pcm());
    // A failed close keeps mDevice set and returns 0, on which AudioThread::Run ends its thread.
    if (err < 0) {
        TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_close (%s)\n", snd_strerror(err));
        return 0;
    }
    mDevice = nullptr;
    return 1;
}

// The status tells playBlock how to go on: 0 after a full or an interrupted write, 2 to end the
// block, and -1 for an error after which it moves on to the next chunk.
bool ALSAAudioThread::writeFrames(const int16_t* frames, int count, int* status) {
    while (count > 0) {
        if (mFlush || mStop) return false;
        snd_pcm_sframes_t n = mWrite(pcm(), frames, (snd_pcm_uframes_t)count);
        if (n >= 0) {
            frames += 2 * n;
            count -= (int)n;
            continue;
        }
        int err = (int)n;
        TTS_LOG(4, TTS_TAG_AUDIO_ALSA, "Got error [%d] %s\n", err, snd_strerror(err));
        if (err == -EAGAIN) {
            err = snd_pcm_wait(pcm(), 1000);
            if (err < 0) {
                TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_wait (%s)\n", snd_strerror(err));
                *status = 2;
                return false;
            }
        } else if (err == -EPIPE) {
            // underrun: prepare again without a message and write the same frames
            err = snd_pcm_recover(pcm(), err, 1);
            if (err < 0) {
                TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_recover (%s)\n", snd_strerror(err));
                *status = 2;
                return false;
            }
        } else {
            TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_writei (%s)\n", snd_strerror(err));
            *status = -1;
            return false;
        }
    }
    return true;
}

int ALSAAudioThread::device_write(const void* samples, int count, int* status) {
    *status = 0;
    if (!mDevice) return count;
    int16_t* converted = mStream + 2 * kDelayFrames;
    unsigned outBytes = 0;
    if (count > kChunkSamples ||
        TTS_SRC_Proc(&mSrc, samples, converted, (unsigned)count * 2, (unsigned)count * 6, &outBytes))
        outBytes = 0;
    const int frames = (int)(outBytes / 4);

    // The device lags the converted stream by the delay line: it gets the oldest `frames`
    // frames of [delay line | new frames] and the newest 256 stay behind for the fade.
    memcpy(mStream, mDelay, sizeof mDelay);
    // With 768 new frames the device gets the 256 delayed ones and the first 512 new ones; with
    // 100 it gets the oldest 100 delayed ones, and 156 old and 100 new stay. With 0, after a
    // failed conversion, the delay line comes back unchanged.
    memcpy(mDelay, mStream + 2 * frames, sizeof mDelay);
    writeFrames(mStream, frames, status);
    return count;
}

int ALSAAudioThread::device_flush() {
    if (!mDevice) return 0;
    // The first frame keeps its level and frame 244 becomes silent; the shift by 29 undoes the Q29
    // scale. The left sample serves both channels because the source is mono.
    for (int i = 0; i < kFadeFrames; i++) {
        int32_t v = (int32_t)(((int64_t)mDelay[2 * i] * kFadeTable[kFadeFrames - 1 - i]) >> 29);
        mDelay[2 * i] = (int16_t)v;
        mDelay[2 * i + 1] = (int16_t)v;
    }
    snd_pcm_sframes_t n = mWrite(pcm(), mDelay, kFadeFrames);
    if (n < 0)
        TTS_LOG(4, TTS_TAG_AUDIO_ALSA, "Got error [%d] %s\n", (int)n, snd_strerror((int)n));
    else
        TTS_LOG(4, TTS_TAG_AUDIO_ALSA, "Fading %d...\n", (int)n);
    // A burst shorter than the start threshold (a whole buffer) has not started the device. A
    // card starts it on drain; a plugin device need not, and would drop the burst unheard.
    if (snd_pcm_state(pcm()) == SND_PCM_STATE_PREPARED) {
        int started = snd_pcm_start(pcm());
        if (started < 0) TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_start (%s)", snd_strerror(started));
    }
    // The device was opened in blocking mode, so this waits until the queued frames have been
    // played; closing right away would drop them.
    int err = snd_pcm_drain(pcm());
    if (err < 0) TTS_LOG(2, TTS_TAG_AUDIO_ALSA, "snd_pcm_drain (%s)", snd_strerror(err));
    return err;
}
