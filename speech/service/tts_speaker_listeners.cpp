// Delivery of notifications to a client's notification port, on the message thread.
#include "tts_log.h"
#include "tts_speaker.h"

// The connection stays alive through the delivery: before a connection is deleted, the
// message thread drops its queued messages and finishes the one being delivered to it.
void TTSSpeaker::Service::Listeners::deliver(const char* what, _QTTS_RESPONSE_TYPE type,
                                             sentence_id id, int value) {
    Connection* c = mService->findConnection(id.sid);
    if (!c) return;
    TTS_LOG(4, TTS_TAG_SERVICE, "Enter %s %p::%d\n", what, static_cast<void*>(c), id.mid);
    mService->notifyClient(c, static_cast<unsigned>(type), value);
}

int TTSSpeaker::Service::notifyClient(Connection* c, unsigned code, int value) {
    TTSConnClient* client = c->notificationClient();
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s][%p] Notify client enter\n", c->notificationPortName(),
            static_cast<void*>(client));
    int32_t words[2] = {static_cast<int32_t>(code), value};
    ConnParam in(words, sizeof words), reply;
    int result = client->transact(code, in, &reply, 0);
    if (result < -1) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Replay to client error\n");
        return result;
    }
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s][%p] Notify client leave\n", c->notificationPortName(),
            static_cast<void*>(client));
    return result;
}

void TTSSpeaker::Service::Listeners::saying(sentence_id id) {
    deliver("saying", QTTS_RESPONSE_SAYING, id, static_cast<int>(id.mid));
}

void TTSSpeaker::Service::Listeners::said(sentence_id id) {
    deliver("said", QTTS_RESPONSE_SAID, id, static_cast<int>(id.mid));
}

void TTSSpeaker::Service::Listeners::stopped(sentence_id id) {
    deliver("stop", QTTS_RESPONSE_STOPPED, id, static_cast<int>(id.mid));
}

void TTSSpeaker::Service::Listeners::verbosityChanged(sentence_id id) {
    deliver("verbosityChanged", QTTS_RESPONSE_VERBOSITY_CHANGED, id, mService->verbosity());
}

void TTSSpeaker::Service::Listeners::capabilitiesChanged(sentence_id id) {
    deliver("capabilitiesChanged", QTTS_RESPONSE_CAPABILITIES_CHANGED, id, mService->enable());
}

void TTSSpeaker::Service::Listeners::propertiesChanged(sentence_id id) {
    deliver("propertyChanged", QTTS_RESPONSE_PROPERTIES_CHANGED, id, mService->speed());
}
