// The process-wide speaker: creation runs the debug menu, destruction tears the service down.
#include "tts_speaker.h"

#include <unistd.h>

#include "tts_log.h"

TTSSpeaker* tts_speaker_service = nullptr;

TTSSpeaker::TTSSpeaker(_tts_config* config) : mService(nullptr), mConfig(config) {
    mService = new Service(this);
}

TTSSpeaker::~TTSSpeaker() {
    delete mService;
}

extern "C" int tts_speaker_create(_tts_config* config) {
    if (tts_speaker_service) return 0;
    tts_speaker_service = new TTSSpeaker(config);
    tts_speaker_service->service()->dbgmenu();
    return 0;
}

extern "C" int tts_speaker_destroy(void) {
    if (!tts_speaker_service) return 0;
    tts_speaker_service->service()->shutdown();
    delete tts_speaker_service;
    tts_speaker_service = nullptr;
    return 0;
}
