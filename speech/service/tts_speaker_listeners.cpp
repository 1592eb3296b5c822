// Hand-over of notifications from the message thread to the connection they are for; each
// connection delivers its own (tts_notify_thread), so the message thread never waits for a
// client.
#include "tts_connection_table.h"
#include "tts_log.h"
#include "tts_speaker.h"

// Turns the message thread's callbacks into posts on a client's notification queue. Each callback
// supplies its response type and a value: the sentence's mid for saying, said and stopped, the
// current setting for the change notices. deliver then looks the connection up by sid and posts to
// it within the table's with() call. Connection ids are non-zero, so the zero sid that
// fanOutLocked queues for an empty slot reaches no one.
void TTSSpeaker::Service::Listeners::deliver(const char* what, _QTTS_RESPONSE_TYPE type, sentence_id id, int value) {
    mService->table().with(id.sid, [&](Connection& c) {
        TTS_LOG(4, TTS_TAG_SERVICE, "Enter %s %p::%d\n", what, static_cast<void*>(&c), id.mid);
        // The result is ignored: a notification dropped because the client's queue is full is not
        // tried again.
        c.notify(static_cast<unsigned>(type), value);
    });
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
    // Read at delivery, not when the change was queued: if verbosity goes from 0 to 1 and quickly
    // back, both notifications may carry 0.
    deliver("verbosityChanged", QTTS_RESPONSE_VERBOSITY_CHANGED, id, mService->verbosity());
}

void TTSSpeaker::Service::Listeners::capabilitiesChanged(sentence_id id) {
    deliver("capabilitiesChanged", QTTS_RESPONSE_CAPABILITIES_CHANGED, id, mService->enable());
}

void TTSSpeaker::Service::Listeners::propertiesChanged(sentence_id id) {
    deliver("propertyChanged", QTTS_RESPONSE_PROPERTIES_CHANGED, id, mService->speed());
}

// The message types are the notification codes on the wire.
constexpr bool sameCode(_QTTS_RESPONSE_TYPE type, qtts_notification note) {
    return static_cast<int>(type) == static_cast<int>(note);
}
// deliver casts the message type straight to the code sent to the client, so renumbering either
// enum alone has to stop the build here.
static_assert(sameCode(QTTS_RESPONSE_SAYING, QTTS_NOTE_SAYING) && sameCode(QTTS_RESPONSE_SAID, QTTS_NOTE_SAID) &&
                  sameCode(QTTS_RESPONSE_STOPPED, QTTS_NOTE_STOPPED) &&
                  sameCode(QTTS_RESPONSE_VERBOSITY_CHANGED, QTTS_NOTE_VERBOSITY) &&
                  sameCode(QTTS_RESPONSE_CAPABILITIES_CHANGED, QTTS_NOTE_CAPABILITIES) &&
                  sameCode(QTTS_RESPONSE_PROPERTIES_CHANGED, QTTS_NOTE_PROPERTIES),
              "message types and notification codes differ");
