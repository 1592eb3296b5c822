// The service port: opening and closing connections, starting and stopping speech, and the
// global settings with their notification fan-out.
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alsa_audio_thread.h"
#include "tts_log.h"
#include "tts_speaker.h"
#include "vt_synth_thread.h"

namespace {

constexpr unsigned kCodeOpen = 0;
constexpr unsigned kCodeClose = 1;
constexpr unsigned kOpenReplyRoom = 128;
constexpr int kMaxVolume = 0x8000;

void* idPointer(uint32_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

}  // namespace

TTSSpeaker::Service::Service(TTSSpeaker* owner)
    : TTSConnServer(kPortName),
      mOwner(owner),
      mTableMutex("Service table mutex"),
      mMutex("Service mutex"),
      mSlotMutex("Service slot mutex"),
      mSlots{},
      mClientCount(0),
      mSlotMask(0),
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
    mMsg->Start();
    // Messages queued before the worker runs would be lost: let it come up first.
    for (int i = 0; i < 2000 && !mMsg->isRunning(); ++i) usleep(1000);
    if (!isOpen()) TTS_LOG(2, TTS_TAG_SERVICE, "Cannot open port %s\n", kPortName);
    startServing();
}

TTSSpeaker::Service::~Service() {
    close();
    shutdown();
    delete mMsg;
}

TTSSpeaker::Connection* TTSSpeaker::Service::findConnection(uint32_t id) {
    if (id == 0) return nullptr;
    TTSScopedMutex lock(&mSlotMutex);
    for (Connection* c : mSlots)
        if (c && c->id() == id) return c;
    return nullptr;
}

uint32_t TTSSpeaker::Service::slotId(int slot) {
    if (slot < 0 || slot >= kSlotCount) return 0;
    TTSScopedMutex lock(&mSlotMutex);
    return mSlots[slot] ? mSlots[slot]->id() : 0;
}

// Opaque, non-zero and unique among open connections.
uint32_t TTSSpeaker::Service::newConnectionId() {
    for (;;) {
        uint32_t id = ++mNextId;
        if (id != 0 && !findConnection(id)) return id;
    }
}

int TTSSpeaker::Service::onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) {
    TTSScopedMutex table(&mTableMutex);
    TTSScopedMutex lock(&mMutex);
    TTS_LOG(0, TTS_TAG_SERVICE, "Receiving cmd %d to create connection\n", code);
    if (code == kCodeOpen) {
        lock.unlock();
        int result = openConnection(in, out);
        lock.relock();
        if (result != 0) return result;
        if (!mStarted && mEnable && out->size() > 0) startSpeechLocked();
    } else if (code == kCodeClose) {
        uint32_t id = 0;
        if (in.read(&id, sizeof id) != 0)
            TTS_LOG(2, TTS_TAG_SERVICE, "Close request of %u bytes\n", in.size());
        else
            closeConnection(id, lock);
        if (mClientCount == 0) stopSpeechLocked();
    }
    TTS_LOG(0, TTS_TAG_SERVICE, "Receiving cmd %d to create connection leaving \n", code);
    return 0;
}

// Called with the table mutex held and the Service mutex released; takes the Service mutex
// where the table changes.
int TTSSpeaker::Service::openConnection(ConnParam& in, ConnParam* out) {
    int pid = 0;
    if (in.size() > 0) {
        // The request text need not be terminated: work on a terminated copy.
        std::string text(static_cast<const char*>(in.data()), in.size());
        char field[16];
        if (parseConnectionString(text.c_str(), "pid:", field, sizeof field) == 0) {
            long value = strtol(field, nullptr, 10);
            pid = value > 0 && value <= INT_MAX ? static_cast<int>(value) : 0;
        }
    }
    // A client may only speak for itself: the replacement rule below deletes the connection of
    // another process with the same name, so a claimed pid must be the sender's own.
    const int peer = in.sender().pid;
    if (pid != 0 && peer > 0 && pid != peer) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Open request claims pid %d, sender is pid %d\n", pid, peer);
        pid = peer;
    }
    TTSScopedMutex lock(&mMutex);
    if (pid > 0) {
        char name[16];
        read_process_name(pid, name);
        // A process whose name cannot be read matches nobody (not the unnamed connections).
        for (int i = 0; i < kSlotCount && name[0] != '\0'; ++i) {
            Connection* c = mSlots[i];
            if (!c || strncmp(c->mName, name, sizeof name) != 0) continue;
            TTS_LOG(0, TTS_TAG_SERVICE, "Replace the slot[%d][%s] from pid(%d) to pid(%d)\n", i,
                    c->mName, c->mPid, pid);
            removeSlot(i, lock);
            break;
        }
    }
    // All slots counted as used: an empty reply. (Checked after the replacement, so that a
    // client process that died without closing gets its slot back when it starts again.)
    if (mClientCount >= kSlotCount) {
        out->resize(0);
        return 0;
    }
    int slot = 0;
    while (slot < kSlotCount && (mSlotMask & (1u << slot))) ++slot;
    if (slot == kSlotCount) {
        TTS_LOG(2, TTS_TAG_SERVICE, "No avaiable client slots\n");
        out->resize(0);
        return 1;
    }
    out->resize(kOpenReplyRoom);
    Connection* c = new Connection(this, slot, newConnectionId());
    if (!c->isOpen()) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Cannot open port %s\n", c->requestPortName());
        delete c;
        out->resize(0);
        return 1;
    }
    c->mPid = pid;
    read_process_name(pid, c->mName);
    {
        TTSScopedMutex slots(&mSlotMutex);
        mSlots[slot] = c;
    }
    mSlotMask |= 1u << slot;

    char* reply = static_cast<char*>(out->data());
    int length = snprintf(reply, kOpenReplyRoom, "in:%s;out:%s;id:%p;en:%d;vb:%d;",
                          c->requestPortName(), c->notificationPortName(), idPointer(c->id()),
                          mEnable.load(), mVerbosity.load());
    c->mPitch = mPitch.load();
    TTS_LOG(4, TTS_TAG_SERVICE, "Set pitch to %d\n", c->mPitch.load());
    TTS_LOG(0, TTS_TAG_SERVICE, "Open connection %s[%d][%p] pid = %d\n", reply, length,
            static_cast<void*>(c), pid);
    out->resize(static_cast<unsigned>(length + 1));
    mClientCount++;
    return 0;
}

void TTSSpeaker::Service::closeConnection(uint32_t id, TTSScopedMutex& lock) {
    for (int i = 0; i < kSlotCount; ++i) {
        if (mSlots[i] && mSlots[i]->id() == id) {
            removeSlot(i, lock);
            return;
        }
    }
}

// Takes the connection of a slot apart. Called with the table mutex and the Service mutex
// held; the Service mutex is released while the request port stops, since a request running
// there may be waiting for it. Once the port is closed no new work of this client can appear,
// so the flushes below leave nothing of it behind, and the message thread has finished any
// delivery to it before the connection goes.
void TTSSpeaker::Service::removeSlot(int slot, TTSScopedMutex& lock) {
    Connection* c = mSlots[slot];
    {
        TTSScopedMutex slots(&mSlotMutex);
        mSlots[slot] = nullptr;
    }
    mSlotMask &= ~(1u << slot);
    mClientCount--;
    lock.unlock();
    c->closeRequestPort();
    lock.relock();
    sentence_id sid{0, c->id(), {0, 0, 0}};
    if (mSynth) mSynth.load()->flushQueueBySID(sid);
    if (mAudio) mAudio.load()->flushQueueBySID(sid);
    mMsg->flushMessageBySID(sid);
    delete c;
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
    if (!mMsg || mSlotMask == 0) return;
    for (int i = 0; i < kSlotCount && (mSlotMask >> i) != 0; ++i)
        mMsg->queueMessage(type, sentence_id{0, mSlots[i] ? mSlots[i]->id() : 0, {0, 0, 0}});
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

void TTSSpeaker::Service::say(const char* text, sentence_id id) {
    if (VTSynthThread* synth = mSynth) synth->say("pico", text, id);
}

void TTSSpeaker::Service::silence(unsigned ms, sentence_id id) {
    if (VTSynthThread* synth = mSynth) synth->silence(ms, id);
}

void TTSSpeaker::Service::flush(sentence_id id) {
    if (VTSynthThread* synth = mSynth) synth->flush(id);
}

void TTSSpeaker::Service::shutdown() {
    if (mShutDown) return;
    mShutDown = true;
    close();  // no more opens or closes
    {
        TTSScopedMutex table(&mTableMutex);
        for (Connection* c : mSlots)
            if (c) c->closeRequestPort();
    }
    TTSScopedMutex table(&mTableMutex);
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
    for (int i = 0; i < kSlotCount; ++i) {
        Connection* c = mSlots[i];
        {
            TTSScopedMutex slots(&mSlotMutex);
            mSlots[i] = nullptr;
        }
        delete c;
    }
    mSlotMask = 0;
    mClientCount = 0;
    mStarted = false;
}
