// One client connection: its request port (sentences and commands) and its notification client.
#include <cstdio>
#include <cstring>

#include "tts_log.h"
#include "tts_notify_thread.h"
#include "tts_speaker.h"

// Joins the two directions of one client. Requests come in through the ConnectionInport, which
// compares pids and turns each request into calls on the Service; notifications go out through the
// NotifyThread's queue. Both port names end in the slot number, so slot 2 gives each prefix
// followed by ".2". The notifier is created before the request port because that port starts
// serving in its own constructor. Sentences answer with a transaction result, commands with a
// two-word reply.
TTSSpeaker::Connection::Connection(Service* service, int slot, uint32_t id, int owner)
    : mSpeed(1), mPitch(1), mPid(0), mName{}, mService(service), mId(id), mSlot(slot), mOwnerPid(owner) {
    snprintf(mInportName, sizeof mInportName, "%s.%d", QTTS_REQUEST_PORT_PREFIX, slot);
    snprintf(mOutportName, sizeof mOutportName, "%s.%d", QTTS_NOTIFY_PORT_PREFIX, slot);
    mNotify = std::make_unique<NotifyThread>(mOutportName);
    mInport = std::make_unique<ConnectionInport>(mInportName, this);
}

TTSSpeaker::Connection::~Connection() {
    TTS_LOG(4, TTS_TAG_SERVICE, "Close connection\n");
    // The request port goes first: its destructor closes it, so no request is still using this
    // connection when the notifier and the remaining members are destroyed.
    mInport.reset();
    mNotify.reset();
}

bool TTSSpeaker::Connection::isOpen() const { return mInport && mInport->isOpen(); }

void TTSSpeaker::Connection::closeRequestPort() {
    if (mInport) mInport->close();
}

bool TTSSpeaker::Connection::notify(unsigned code, int value) { return mNotify->post(code, value); }

void TTSSpeaker::Connection::stopNotifications() { mNotify->stop(); }

TTSSpeaker::ConnectionInport::ConnectionInport(const char* port, Connection* connection)
    : TTSConnServer(port), mConnection(connection) {
    // Requests may arrive from here on, so mConnection must already be set, as the initialiser
    // list does.
    startServing();
}

// Closes while this object is still a ConnectionInport; left to the base destructor, a request
// could arrive when the onTransact override is already gone.
TTSSpeaker::ConnectionInport::~ConnectionInport() { close(); }

int TTSSpeaker::ConnectionInport::onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) {
    const char* what = code == QTTS_CODE_SENTENCE  ? "sentence"
                       : code == QTTS_CODE_COMMAND ? "command"
                                                   : "unkown";  // the log's own spelling
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s] onTransact %s(%d) enter\n", mConnection->requestPortName(), what, code);
    // The port's name is known to every process: only the process that opened the connection
    // may speak or change settings through it.
    const int sender = in.sender().pid;
    const int owner = mConnection->ownerPid();
    // The pids are compared only when both are known, that is above 0.
    if (sender > 0 && owner > 0 && sender != owner) {
        TTS_LOG(2, TTS_TAG_SERVICE, "[%s] request of pid %d refused: owner is pid %d\n", mConnection->requestPortName(),
                sender, owner);
        return QTTS_RESULT_REFUSED;
    }
    // An unknown code matches neither branch below and returns 0 with out untouched.
    int result = 0;
    if (code == QTTS_CODE_SENTENCE)
        result = sentence(in);
    else if (code == QTTS_CODE_COMMAND)
        command(in, out);
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s] onTransact Leave\n", mConnection->requestPortName());
    return result;
}

// Every field is checked against the request's size: a short request, or a text without its
// terminating NUL, is refused rather than read past its end.
// Returns the transaction result: QTTS_RESULT_REFUSED when the synthesis queue is full.
int TTSSpeaker::ConnectionInport::sentence(ConnParam& in) {
    uint32_t head[2];
    // Takes the first 8 bytes, the message id and then the type, so what remains afterwards is the
    // text or the length of the silence.
    if (in.read(head, sizeof head) != 0) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Sentence of %u bytes refused\n", in.size());
        return 0;
    }
    const uint32_t mid = head[0], type = head[1];
    TTS_LOG(4, TTS_TAG_SERVICE, "[Sentence Parcel] %d %d\n", type, mid);
    Service* service = mConnection->service();
    // While speech is disabled, sentences, silences and flushes are all dropped here, and the
    // client still gets 0.
    if (!service->enable()) return 0;
    bool taken = true;
    // The connection's id travels along as sid, by which Listeners::deliver later finds the client
    // to notify; mid goes back to it as the notification's value.
    sentence_id id{mid, mConnection->id(), {0, 0, 0}};
    void* self = static_cast<void*>(mConnection);
    if (type == QTTS_SAY_SPEAK) {
        const char* text = static_cast<const char*>(in.data()) + sizeof head;
        size_t room = in.remaining();
        // The search stops at the end of the request, so a length equal to room means that no NUL
        // was found: the bytes "abc" alone give 3 of 3 and are refused, while "abc" with its NUL
        // gives 3 of 4 and passes. A request with nothing after the head gives 0 of 0 and is
        // refused too.
        size_t length = strnlen(text, room);
        if (length == room) {
            TTS_LOG(2, TTS_TAG_SERVICE, "Sentence %u without its end refused\n", mid);
            return 0;
        }
        TTS_LOG(4, TTS_TAG_SERVICE, "Speak %d::%d bytes\n", mid, in.size());
        TTS_LOG(4, TTS_TAG_SERVICE, "Saying[%p] mid = %d:%d chars \"%.20s...\"\n", self, mid,
                static_cast<int>(length + 1), text);
        taken = service->say(text, id);
    } else if (type == QTTS_SAY_SILENCE) {
        uint32_t ms;
        if (in.read(&ms, sizeof ms) != 0) {
            TTS_LOG(2, TTS_TAG_SERVICE, "Silence %u without its length refused\n", mid);
            return 0;
        }
        // A silence holds every client's speech back: keep it to a sane length.
        if (ms > QTTS_MAX_SILENCE_MS) {
            TTS_LOG(2, TTS_TAG_SERVICE, "Silence %u of %u ms cut to %u ms\n", mid, ms, QTTS_MAX_SILENCE_MS);
            ms = QTTS_MAX_SILENCE_MS;
        }
        TTS_LOG(4, TTS_TAG_SERVICE, "Silence %d::%d ms\n", mid, ms);
        TTS_LOG(4, TTS_TAG_SERVICE, "Silence[%p] mid = %d\n", self, mid);
        taken = service->silence(ms, id);
    } else if (type == QTTS_SAY_FLUSH) {
        TTS_LOG(4, TTS_TAG_SERVICE, "Flush %d::---\n", mid);
        TTS_LOG(4, TTS_TAG_SERVICE, "stopAndFlush[%p] mid = %d\n", self, mid);
        service->flush(id);
    }
    // A flush or an unknown type leaves taken true and answers 0; only say and silence can turn it
    // false.
    return taken ? 0 : QTTS_RESULT_REFUSED;
}

void TTSSpeaker::ConnectionInport::command(ConnParam& in, ConnParam* out) {
    int32_t words[2];
    // A request shorter than 8 bytes gets no reply words, yet the transaction still returns 0, so
    // the client has to check the size of the reply.
    if (in.read(words, sizeof words) != 0) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Command of %u bytes refused\n", in.size());
        return;
    }
    const uint32_t command = static_cast<uint32_t>(words[0]);
    const int value = words[1];
    // An unknown command keeps this and gets its own value echoed back.
    int reply = value;
    Service* service = mConnection->service();
    const char* name = qtts_command_name(command);
    if (name) TTS_LOG(4, TTS_TAG_SERVICE, "CMD Parcel[%s] enter\n", name);
    switch (command) {
        // The reply can differ from the value sent: a speed of 7 is out of range, so with the
        // speed at 1 nothing changes and the reply is 1. Volume behaves the same way outside its
        // range.
        case QTTS_CMD_SET_SPEED: reply = service->setSpeed(mConnection, value); break;
        case QTTS_CMD_SET_LANG: reply = service->setLanguage(value); break;
        case QTTS_CMD_SET_ENABLE: reply = service->setEnable(value); break;
        case QTTS_CMD_SET_VERBOSITY: reply = service->setVerbosity(value); break;
        case QTTS_CMD_GET_SPEED: reply = service->speed(); break;
        case QTTS_CMD_GET_LANG: reply = service->language(); break;
        case QTTS_CMD_GET_ENABLE: reply = service->enable(); break;
        case QTTS_CMD_GET_VERBOSITY: reply = service->verbosity(); break;
        case QTTS_CMD_SET_VOLUME: reply = service->setVolume(value); break;
        case QTTS_CMD_GET_VOLUME: reply = service->volume(); break;
        default: break;
    }
    if (name) TTS_LOG(4, TTS_TAG_SERVICE, "CMD Parcel[%s] = %d leave\n", name, reply);
    int32_t answer[2] = {words[0], reply};
    out->write(answer, sizeof answer);
}
