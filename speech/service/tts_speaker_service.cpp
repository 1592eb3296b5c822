// The service port: opening and closing connections, freeing the slots of clients that are
// gone, starting and stopping speech, and the global settings with their notification fan-out.
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alsa_audio_thread.h"
#include "tts_client_watch.h"
#include "tts_connection_table.h"
#include "tts_log.h"
#include "tts_speaker.h"
#include "vt_synth_thread.h"

namespace {

constexpr int kMaxVolume = 0x8000;

void* idPointer(uint32_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

}  // namespace

TTSSpeaker::Service::Service(TTSSpeaker* owner)
    : TTSConnServer(kPortName, kRefuseLiveOwner),
      mOwner(owner),
      mTableMutex("Service table mutex"),
      mMutex("Service mutex"),
      mTable(std::make_unique<ConnectionTable>()),
      mNextId(0),
      mAudio(nullptr),
      mSynth(nullptr),
      mMsg(new MessageThread()),
      mEnable(1),
      mVerbosity(0),
      mVolume(kMaxVolume),
      mSpeed(1),
      mPitch(1),
      mLanguage(0),
      mStarted(false),
      mShutDown(false),
      mListeners(this) {
    mMsg->setListener(&mListeners);
    mMsg->Start();  // accepts messages from here on
    if (!isOpen()) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Cannot open port %s\n", kPortName);
        return;
    }
    mWatch = std::make_unique<ClientWatch>([this] { return mTable->owners(); },
                                           [this](uint32_t id) { removeGoneClient(id); });
    mWatch->Start();
    startServing();
}

TTSSpeaker::Service::~Service() {
    close();
    shutdown();
    delete mMsg;
}

// Opaque, non-zero and unique among open connections.
uint32_t TTSSpeaker::Service::newConnectionId() {
    for (;;) {
        uint32_t id = ++mNextId;
        if (id != 0 && mTable->slotOf(id) < 0) return id;
    }
}

int TTSSpeaker::Service::onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) {
    TTSScopedMutex table(&mTableMutex);
    TTSScopedMutex lock(&mMutex);
    TTS_LOG(0, TTS_TAG_SERVICE, "Receiving cmd %d to create connection\n", code);
    if (code == QTTS_CODE_OPEN) {
        lock.unlock();
        int result = openConnection(in, out);
        lock.relock();
        if (result != 0) return result;
        if (!mStarted && mEnable && out->size() > 0) startSpeechLocked();
    } else if (code == QTTS_CODE_CLOSE) {
        uint32_t id = 0;
        if (in.read(&id, sizeof id) != 0)
            TTS_LOG(2, TTS_TAG_SERVICE, "Close request of %u bytes\n", in.size());
        else
            closeConnection(id, in.sender(), lock);
        if (mTable->count() == 0) stopSpeechLocked();
    }
    TTS_LOG(0, TTS_TAG_SERVICE, "Receiving cmd %d to create connection leaving \n", code);
    return 0;
}

// Called with the table mutex held and the Service mutex released; takes the Service mutex
// where the table changes.
int TTSSpeaker::Service::openConnection(ConnParam& in, ConnParam* out) {
    int pid = 0;
    char field[16];
    if (qtts_field(static_cast<const char*>(in.data()), in.size(), "pid:", field, sizeof field) == 0) {
        long value = strtol(field, nullptr, 10);
        pid = value > 0 && value <= INT_MAX ? static_cast<int>(value) : 0;
    }
    // A client may only speak for itself: a claimed pid must be the sender's own.
    const int peer = in.sender().pid;
    if (pid != 0 && peer > 0 && pid != peer) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Open request claims pid %d, sender is pid %d\n", pid, peer);
        pid = peer;
    }
    TTSScopedMutex lock(&mMutex);
    // A client that died without closing must not keep its slot from the newcomer; one of
    // the same process name is the newcomer's earlier life and is replaced. Two live
    // processes of one name each keep their own connection.
    char name[16] = {};
    read_process_name(pid, name);
    freeSlotsOfGoneClients(lock, name, pid);
    // All slots counted as used: an empty reply.
    if (mTable->count() >= kSlotCount) {
        out->resize(0);
        return 0;
    }
    int slot = mTable->freeSlot();
    if (slot < 0) {
        TTS_LOG(2, TTS_TAG_SERVICE, "No avaiable client slots\n");
        out->resize(0);
        return 1;
    }
    out->resize(QTTS_OPEN_REPLY_ROOM);
    Connection* c = new Connection(this, slot, newConnectionId(), peer > 0 ? peer : pid);
    if (!c->isOpen()) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Cannot open port %s\n", c->requestPortName());
        delete c;
        out->resize(0);
        return 1;
    }
    c->mPid = pid;
    read_process_name(pid, c->mName);
    mTable->put(slot, c);
    if (mWatch) mWatch->changed();

    char* reply = static_cast<char*>(out->data());
    int length = snprintf(reply, QTTS_OPEN_REPLY_ROOM, "in:%s;out:%s;id:%p;en:%d;vb:%d;", c->requestPortName(),
                          c->notificationPortName(), idPointer(c->id()), mEnable.load(), mVerbosity.load());
    c->mPitch = mPitch.load();
    TTS_LOG(4, TTS_TAG_SERVICE, "Set pitch to %d\n", c->mPitch.load());
    TTS_LOG(0, TTS_TAG_SERVICE, "Open connection %s[%d][%p] pid = %d\n", reply, length, static_cast<void*>(c), pid);
    out->resize(static_cast<unsigned>(length + 1));
    return 0;
}

// Only the process that opened a connection may close it.
void TTSSpeaker::Service::closeConnection(uint32_t id, const ConnPeer& sender, TTSScopedMutex& lock) {
    int slot = mTable->slotOf(id);
    if (slot < 0) return;
    Connection* c = mTable->at(slot);
    if (sender.pid > 0 && c->ownerPid() > 0 && sender.pid != c->ownerPid()) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Close of slot %d by pid %d refused: owner is pid %d\n", slot, sender.pid,
                c->ownerPid());
        return;
    }
    removeSlot(slot, lock);
}

// Called with the table mutex and the Service mutex held. newcomer: process name of the
// client opening now (empty when none or unknown).
void TTSSpeaker::Service::freeSlotsOfGoneClients(TTSScopedMutex& lock, const char* newcomer, int pid) {
    bool replaced = false;
    for (int i = 0; i < kSlotCount; ++i) {
        Connection* c = mTable->at(i);
        if (!c || !process_gone(c->ownerPid())) continue;
        if (!replaced && newcomer[0] != '\0' && strncmp(c->mName, newcomer, 16) == 0) {
            replaced = true;
            TTS_LOG(0, TTS_TAG_SERVICE, "Replace the slot[%d][%s] from pid(%d) to pid(%d)\n", i, c->mName, c->mPid,
                    pid);
        } else {
            TTS_LOG(0, TTS_TAG_SERVICE, "Client pid %d of slot %d is gone\n", c->ownerPid(), i);
        }
        removeSlot(i, lock);
    }
}

// On the client watch's thread.
void TTSSpeaker::Service::removeGoneClient(uint32_t id) {
    TTSScopedMutex table(&mTableMutex);
    TTSScopedMutex lock(&mMutex);
    if (mShutDown || mTable->slotOf(id) < 0) return;
    freeSlotsOfGoneClients(lock, "", 0);
    if (mTable->count() == 0) stopSpeechLocked();
}

// Takes the connection of a slot apart. Called with the table mutex and the Service mutex
// held; the Service mutex is released for all of it, since a request of this client may be
// waiting for it and none of the steps may keep settings and other clients waiting: the
// request port stops, so no new work of this client appears; its notifications stop without
// waiting for the client (it may be calling close from its own callback, or be stopped); and
// its queued speech goes, a hand-over of it waiting for audio giving up at once.
void TTSSpeaker::Service::removeSlot(int slot, TTSScopedMutex& lock) {
    Connection* c = mTable->take(slot);
    if (!c) return;
    if (mWatch) mWatch->changed();
    lock.unlock();
    c->closeRequestPort();
    c->stopNotifications();
    sentence_id sid{0, c->id(), {0, 0, 0}};
    if (VTSynthThread* synth = mSynth) synth->flushQueueBySID(sid);
    if (ALSAAudioThread* audio = mAudio) audio->flushQueueBySID(sid);
    mMsg->flushMessageBySID(sid);
    delete c;
    lock.relock();
}

void TTSSpeaker::Service::startSpeechLocked() {
    // Each thread is published only once it is set going.
    if (!mAudio) {
        ALSAAudioThread* audio = new ALSAAudioThread(mMsg, mOwner->config());
        audio->Start();
        audio->setTargetGain(mVolume);
        mAudio = audio;
    }
    if (!mSynth) {
        VTSynthThread* synth = new VTSynthThread(mAudio, mOwner->config());
        synth->rate(static_cast<_QTTS_SPEED>(mSpeed.load()));
        synth->Start();
        mSynth = synth;
    }
    mStarted = true;
}

void TTSSpeaker::Service::stopSpeechLocked() {
    if (!mStarted) return;
    TTS_LOG(4, TTS_TAG_SERVICE, "Stopping the service\n");
    mSynth.load()->flush(sentence_id{0, 0, {0, 0, 0}});
    mStarted = false;
}

// One message per slot up to the highest occupied one; empty slots give a zero connection,
// which the delivery skips.
void TTSSpeaker::Service::fanOutLocked(_QTTS_RESPONSE_TYPE type) {
    const unsigned mask = mTable->mask();
    if (!mMsg || mask == 0) return;
    for (int i = 0; i < kSlotCount && (mask >> i) != 0; ++i)
        mMsg->queueMessage(type, sentence_id{0, mTable->idAt(i), {0, 0, 0}});
}

int TTSSpeaker::Service::setSpeed(Connection* connection, int value) {
    TTS_LOG(4, TTS_TAG_SERVICE, "Set rate to %d\n", value);
    if (value < 0 || value > 2) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Rate %d out of range\n", value);
        return mSpeed;
    }
    if (connection) connection->mSpeed = value;
    TTSScopedMutex lock(&mMutex);
    int old = mSpeed;
    TTS_LOG(4, TTS_TAG_SERVICE, "Rate %d => %d\n", old, value);
    mSpeed = value;
    if (mSynth) mSynth.load()->rate(static_cast<_QTTS_SPEED>(value));
    if (old != value) fanOutLocked(QTTS_RESPONSE_PROPERTIES_CHANGED);
    return value;
}

int TTSSpeaker::Service::setLanguage(int value) {
    mLanguage = value;
    if (VTSynthThread* synth = mSynth) synth->lang(static_cast<unsigned>(value));
    return value;
}

int TTSSpeaker::Service::setEnable(int value) {
    TTSScopedMutex lock(&mMutex);
    int old = mEnable;
    TTS_LOG(4, TTS_TAG_SERVICE, "enable %d => %d\n", old, value);
    mEnable = value;
    if (value == 0)
        stopSpeechLocked();
    else if (!mStarted)
        startSpeechLocked();
    if (old != value) fanOutLocked(QTTS_RESPONSE_CAPABILITIES_CHANGED);
    return value;
}

int TTSSpeaker::Service::setVerbosity(int value) {
    TTSScopedMutex lock(&mMutex);
    int old = mVerbosity;
    mVerbosity = value;
    if (old != value) fanOutLocked(QTTS_RESPONSE_VERBOSITY_CHANGED);
    return value;
}

// The volume is a Q15 gain: anything outside 0..unity would overflow the gain arithmetic.
int TTSSpeaker::Service::setVolume(int value) {
    if (value < 0 || value > kMaxVolume) {
        TTS_LOG(2, TTS_TAG_SERVICE, "volume %d out of range\n", value);
        return mVolume;
    }
    TTSScopedMutex lock(&mMutex);
    TTS_LOG(4, TTS_TAG_SERVICE, "volume %d => %d\n", mVolume.load(), value);
    mVolume = value;
    if (mAudio) mAudio.load()->setTargetGain(value);
    return value;
}

bool TTSSpeaker::Service::say(const char* text, sentence_id id) {
    VTSynthThread* synth = mSynth;
    return !synth || synth->say("pico", text, id);
}

bool TTSSpeaker::Service::silence(unsigned ms, sentence_id id) {
    VTSynthThread* synth = mSynth;
    return !synth || synth->silence(ms, id);
}

bool TTSSpeaker::Service::notify(uint32_t id, unsigned code, int value) {
    bool posted = false;
    mTable->with(id, [&](Connection& c) { posted = c.notify(code, value); });
    return posted;
}

void TTSSpeaker::Service::flush(sentence_id id) {
    if (VTSynthThread* synth = mSynth) synth->flush(id);
}

void TTSSpeaker::Service::shutdown() {
    if (mShutDown) return;
    close();  // no more opens or closes
    if (mWatch) {
        mWatch->stop();
        mWatch->joinThread();
    }
    TTSScopedMutex table(&mTableMutex);
    mShutDown = true;
    for (int i = 0; i < kSlotCount; ++i) {
        if (Connection* c = mTable->at(i)) {
            c->closeRequestPort();
            c->stopNotifications();
        }
    }
    TTSScopedMutex lock(&mMutex);
    if (mSynth) mSynth.load()->stop();
    if (mAudio) mAudio.load()->stop();
    mMsg->stop();
    if (mSynth) {
        mSynth.load()->joinThread();
        delete mSynth.load();
        mSynth = nullptr;
    }
    if (mAudio) {
        mAudio.load()->joinThread();
        delete mAudio.load();
        mAudio = nullptr;
    }
    mMsg->joinThread();
    for (int i = 0; i < kSlotCount; ++i) delete mTable->take(i);
    mStarted = false;
}
