// One client connection: its request port (sentences and commands) and its notification client.
#include <cstdio>
#include <cstring>

#include "tts_log.h"
#include "tts_speaker.h"

namespace {

constexpr unsigned kCodeSentence = 0;
constexpr unsigned kCodeCommand = 1;
constexpr uint32_t kSpeak = 0;
constexpr uint32_t kSilence = 1;
constexpr uint32_t kStopAndFlush = 2;

const char* const kCommandNames[] = {"set_speed", "set_lang",      "set_enable", "set_verbosity",
                                     "get_speed", "get_lang",      "get_enable", "get_verbosity",
                                     "set_volume", "get_volume"};
constexpr uint32_t kCommandCount = sizeof kCommandNames / sizeof kCommandNames[0];

}  // namespace

TTSSpeaker::Connection::Connection(Service* service, int slot, uint32_t id)
    : mSpeed(1), mPitch(1), mPid(0), mName{}, mService(service), mId(id), mSlot(slot),
      mMutex("Connection mutex") {
    snprintf(mInportName, sizeof mInportName, "%s.%d", "qtts.cnn.inp", slot);
    snprintf(mOutportName, sizeof mOutportName, "%s.%d", "qtts.cnn.out", slot);
    mInport = std::make_unique<ConnectionInport>(mInportName, this);
}

TTSSpeaker::Connection::~Connection() {
    TTS_LOG(4, TTS_TAG_SERVICE, "Close connection\n");
    mInport.reset();
    mNotify.reset();
}

bool TTSSpeaker::Connection::isOpen() const { return mInport && mInport->isOpen(); }

void TTSSpeaker::Connection::closeRequestPort() {
    if (mInport) mInport->close();
}

// The message thread and the menu may both be first to notify.
TTSConnClient* TTSSpeaker::Connection::notificationClient() {
    TTSScopedMutex lock(&mMutex);
    if (!mNotify) {
        mNotify = std::make_unique<TTSConnClient>(mOutportName);
        TTS_LOG(4, TTS_TAG_SERVICE, "Got client %p\n", static_cast<void*>(mNotify.get()));
    }
    return mNotify.get();
}

TTSSpeaker::ConnectionInport::ConnectionInport(const char* port, Connection* connection)
    : TTSConnServer(port), mConnection(connection) {
    startServing();
}

TTSSpeaker::ConnectionInport::~ConnectionInport() { close(); }

int TTSSpeaker::ConnectionInport::onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) {
    const char* what = code == kCodeSentence ? "sentence" : code == kCodeCommand ? "command" : "unkown";
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s] onTransact %s(%d) enter\n", mConnection->requestPortName(),
            what, code);
    if (code == kCodeSentence)
        sentence(in);
    else if (code == kCodeCommand)
        command(in, out);
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s] onTransact Leave\n", mConnection->requestPortName());
    return 0;
}

// Every field is checked against the request's size: a short request, or a text without its
// terminating NUL, is refused rather than read past its end.
void TTSSpeaker::ConnectionInport::sentence(ConnParam& in) {
    uint32_t head[2];
    if (in.read(head, sizeof head) != 0) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Sentence of %u bytes refused\n", in.size());
        return;
    }
    const uint32_t mid = head[0], type = head[1];
    TTS_LOG(4, TTS_TAG_SERVICE, "[Sentence Parcel] %d %d\n", type, mid);
    Service* service = mConnection->service();
    if (!service->enable()) return;
    sentence_id id{mid, mConnection->id(), {0, 0, 0}};
    void* self = static_cast<void*>(mConnection);
    if (type == kSpeak) {
        const char* text = static_cast<const char*>(in.data()) + sizeof head;
        size_t room = in.remaining();
        size_t length = strnlen(text, room);
        if (length == room) {
            TTS_LOG(2, TTS_TAG_SERVICE, "Sentence %u without its end refused\n", mid);
            return;
        }
        TTS_LOG(4, TTS_TAG_SERVICE, "Speak %d::%d bytes\n", mid, in.size());
        TTS_LOG(4, TTS_TAG_SERVICE, "Saying[%p] mid = %d:%d chars \"%.20s...\"\n", self, mid,
                static_cast<int>(length + 1), text);
        service->say(text, id);
    } else if (type == kSilence) {
        uint32_t ms;
        if (in.read(&ms, sizeof ms) != 0) {
            TTS_LOG(2, TTS_TAG_SERVICE, "Silence %u without its length refused\n", mid);
            return;
        }
        TTS_LOG(4, TTS_TAG_SERVICE, "Silence %d::%d ms\n", mid, ms);
        TTS_LOG(4, TTS_TAG_SERVICE, "Silence[%p] mid = %d\n", self, mid);
        service->silence(ms, id);
    } else if (type == kStopAndFlush) {
        TTS_LOG(4, TTS_TAG_SERVICE, "Flush %d::---\n", mid);
        TTS_LOG(4, TTS_TAG_SERVICE, "stopAndFlush[%p] mid = %d\n", self, mid);
        service->flush(id);
    }
}

void TTSSpeaker::ConnectionInport::command(ConnParam& in, ConnParam* out) {
    int32_t words[2];
    if (in.read(words, sizeof words) != 0) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Command of %u bytes refused\n", in.size());
        return;
    }
    const uint32_t command = static_cast<uint32_t>(words[0]);
    const int value = words[1];
    int reply = value;
    Service* service = mConnection->service();
    if (command < kCommandCount)
        TTS_LOG(4, TTS_TAG_SERVICE, "CMD Parcel[%s] enter\n", kCommandNames[command]);
    switch (command) {
    case 0: reply = service->setSpeed(mConnection, value); break;
    case 1: reply = service->setLanguage(value); break;
    case 2: reply = service->setEnable(value); break;
    case 3: reply = service->setVerbosity(value); break;
    case 4: reply = service->speed(); break;
    case 5: reply = service->language(); break;
    case 6: reply = service->enable(); break;
    case 7: reply = service->verbosity(); break;
    case 8: reply = service->setVolume(value); break;
    case 9: reply = service->volume(); break;
    default: break;
    }
    if (command < kCommandCount)
        TTS_LOG(4, TTS_TAG_SERVICE, "CMD Parcel[%s] = %d leave\n", kCommandNames[command], reply);
    int32_t answer[2] = {words[0], reply};
    out->write(answer, sizeof answer);
}
