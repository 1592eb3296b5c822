// The synthesis worker on the VTAPI voice kit: loads the "paul"/"m16" voice at thread start
// and turns each sentence into 16 kHz PCM blocks for the audio queue, stopping between
// blocks as soon as the sentence is flushed.
#pragma once

#include <atomic>

#include "synth_thread.h"
#include "tts_config.h"
#include "vtapi.h"

class VTSynthThread : public SynthThread {
public:
    VTSynthThread(AudioThread* audio, _tts_config* config);
    ~VTSynthThread() override;

    void rate(_QTTS_SPEED speed) override;
    void lang(unsigned language) override;
    int tts_init() override;
    int tts_setLang(int language) override;
    int tts_shutdown() override;
    int tts_synthText(const char* text, sentence_id id) override;
    int tts_reset() override;

private:
    const char* mDataPath;  // "TTS data" of the configuration, not copied
    VTAPI_ENGINE* mEngine;  // the loaded voice; null when loading failed
    VTAPI_HANDLE* mHandle;  // valid inside tts_synthText only
    // Set by rate() from client threads, read when the next sentence starts.
    std::atomic<int> mSpeed;
    std::atomic<int> mCommaPause;
    int mFrameSize;  // samples of the hand-over buffer
};
