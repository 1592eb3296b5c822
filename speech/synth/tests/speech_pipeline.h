// The synthesis path as the Service builds it: message thread, an audio queue of type Audio
// and VTSynthThread, started in that order and stopped and joined on destruction.
#pragma once

#include "message_thread.h"
#include "vt_synth_thread.h"

template <class Audio>
struct SpeechPipeline {
    SpeechPipeline(Listener* listener, _tts_config* config) : audio(&msg, config), synth(&audio, config) {
        msg.setListener(listener);
        msg.Start();
        audio.Start();
        synth.Start();
    }
    ~SpeechPipeline() {
        synth.stop();
        audio.stop();  // also wakes the synthesis worker waiting for room
        synth.joinThread();
        audio.joinThread();
        msg.stop();
        msg.joinThread();
    }

    MessageThread msg;
    Audio audio;
    VTSynthThread synth;
};
