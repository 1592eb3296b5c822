/*
 * Passes notifications from calling threads to one Listener on a worker thread, using two locks:
 * mMutex guards the queue and flags, mSIDMutex is held for the length of one delivery. The worker
 * takes mSIDMutex while it still holds mMutex, then lets go of mMutex so that producers can append
 * during the callback. flushMessageBySID takes them in the same order, which lets it wait for a
 * callback to its own client. The listener is set first, then Start, then messages; stop only asks
 * the worker to end, so the owner joins it afterwards.
 */
#include "message_thread.h"

#include "tts_log.h"

MessageThread::MessageThread()
    : TTSThread("Msg"),
      mMutex("MSG queue mutex"),
      mSIDMutex("SID mutex"),
      mStop(false),
      mRunning(false),
      mCurMID(0),
      mListener(nullptr) {}

MessageThread::~MessageThread() = default;

void MessageThread::setListener(Listener* listener) { mListener = listener; }

void MessageThread::queueMessage(_QTTS_RESPONSE_TYPE type, sentence_id id) {
    TTSScopedMutex lock(&mMutex);
    if (!mRunning) return;
    mQueue.push_back({type, id});
    mCond.signal();
}

int MessageThread::Start() {
    {
        // Set before the thread exists, so a message queued before Run gets going waits in mQueue
        // and is not dropped.
        TTSScopedMutex lock(&mMutex);
        mRunning = true;
    }
    return TTSThread::Start();
}

bool MessageThread::isRunning() {
    TTSScopedMutex lock(&mMutex);
    return mRunning;
}

void MessageThread::stop() {
    TTSScopedMutex lock(&mMutex);
    mStop = true;
    mCond.signal();
}

void MessageThread::deliver(const Message& message) {
    switch (message.type) {
        case QTTS_RESPONSE_SAYING: mListener->saying(message.id); break;
        case QTTS_RESPONSE_SAID: mListener->said(message.id); break;
        case QTTS_RESPONSE_STOPPED: mListener->stopped(message.id); break;
        case QTTS_RESPONSE_VERBOSITY_CHANGED: mListener->verbosityChanged(message.id); break;
        case QTTS_RESPONSE_CAPABILITIES_CHANGED: mListener->capabilitiesChanged(message.id); break;
        case QTTS_RESPONSE_PROPERTIES_CHANGED: mListener->propertiesChanged(message.id); break;
        default:  // unknown types are taken out of the queue and ignored
            break;
    }
}

void MessageThread::Run() {
    TTSScopedMutex lock(&mMutex);
    mRunning = true;
    for (;;) {
        if (mQueue.empty()) {
            if (mStop)  // stopped before the worker got here
                break;
            TTS_LOG(4, TTS_TAG_MSG, "No pending message\n");
            mCond.wait(&mMutex, TTSTime(0));
            // A stop noticed here or before a pass leaves queued messages undelivered; one that
            // arrives during a pass counts only once the queue is empty.
            if (mStop) break;
            TTS_LOG(4, TTS_TAG_MSG, "Got pending message\n");
            if (mQueue.empty()) continue;
        } else if (mStop) {
            break;
        }
        while (!mQueue.empty()) {
            Message message = mQueue.front();
            mQueue.pop_front();
            if (!mListener) continue;
            // Published under mMutex together with taking mSIDMutex, so a flush that finds its sid
            // here also finds a lock to wait on.
            mCurMID = message.id.sid;
            TTSScopedMutex delivering(&mSIDMutex);
            lock.unlock();
            deliver(message);
            mCurMID = 0;
            // Must come before relock: a flush waiting for mSIDMutex holds mMutex, and the
            // opposite order would deadlock.
            delivering.unlock();
            lock.relock();
        }
        if (mStop) break;
    }
    TTS_LOG(4, TTS_TAG_MSG, "Leaving TTS Message thread\n");
}

void MessageThread::flushMessageBySID(sentence_id id) {
    TTS_LOG(4, TTS_TAG_MSG, "Delete messsage enter sid = %p\n", (void*)(uintptr_t)id.sid);
    TTSScopedMutex lock(&mMutex);
    // a delivery to this client in progress ends before its messages go
    bool current = id.sid == mCurMID;
    // mMutex stays held during this wait, so no producer can add a message for the client before
    // the erase below.
    if (current) mSIDMutex.lock(true);
    for (auto it = mQueue.begin(); it != mQueue.end();) {
        if (it->id.sid == id.sid) {
            TTS_LOG(4, TTS_TAG_MSG, "Delete session %p\n", (void*)(uintptr_t)id.sid);
            it = mQueue.erase(it);
        } else {
            ++it;
        }
    }
    if (current) mSIDMutex.unlock(true);
    size_t left = mQueue.size();
    lock.unlock();
    if (id.sid == mCurMID) TTS_LOG(1, TTS_TAG_MSG, "[FAIL] mCurMID = %08x is handling.\n", id.sid);
    TTS_LOG(4, TTS_TAG_MSG, "Delete messsage leave %d\n", (int)left);
}
