// The process-wide speaker: creation runs the debug menu, destruction tears the service down.
#include "tts_speaker.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tts_log.h"

TTSSpeaker* tts_speaker_service = nullptr;

TTSSpeaker::TTSSpeaker(_tts_config* config) : mService(nullptr), mConfig(config) { mService = new Service(this); }

TTSSpeaker::~TTSSpeaker() { delete mService; }

// Fails (-1) when the service port cannot be had, above all while another live service
// holds it: two services would split the clients between them.
extern "C" int tts_speaker_create(_tts_config* config) {
    if (tts_speaker_service) return 0;
    TTSSpeaker* speaker = new TTSSpeaker(config);
    if (!speaker->service()->isOpen()) {
        fprintf(stderr, "[QLXTTS] Cannot open the service port %s: %s\n", TTSSpeaker::Service::kPortName,
                speaker->service()->openError() == EADDRINUSE ? "another speech service is running"
                                                              : strerror(speaker->service()->openError()));
        delete speaker;
        return -1;
    }
    tts_speaker_service = speaker;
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
