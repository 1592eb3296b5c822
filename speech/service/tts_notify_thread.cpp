/*
 * Delivers notifications to one client port from a thread of its own, so the poster does not wait
 * for the client. post() queues them under mMutex, and Run() sends them in order with the mutex
 * released.
 */
#include "tts_notify_thread.h"

#include "tts_log.h"

NotifyThread::NotifyThread(const char* port)
    : TTSThread("Notify"),
      mPort(port),
      mClient(port),
      mMutex("Notify mutex"),
      mStop(false),
      mStarted(false),
      mJoined(false) {}

NotifyThread::~NotifyThread() { stop(); }

bool NotifyThread::post(unsigned code, int value) {
    TTSScopedMutex lock(&mMutex);
    if (mStop) return false;
    // When the queue is full the new notification is dropped and the older ones keep their place.
    if (mQueue.size() >= kMaxPending) {
        TTS_LOG(2, TTS_TAG_SERVICE, "[%s] client takes no notifications: %u dropped\n", mPort.c_str(), code);
        return false;
    }
    mQueue.emplace_back(code, value);
    // Started on first use: a connection that is never notified costs no thread.
    if (!mStarted) {
        mStarted = true;
        Start();
    }
    mCond.signal();
    return true;
}

void NotifyThread::stop() {
    {
        TTSScopedMutex lock(&mMutex);
        mStop = true;
        mQueue.clear();
        mCond.signal();
        // Makes repeated calls harmless, such as the destructor's after an explicit stop().
        if (!mStarted || mJoined) return;
        mJoined = true;
    }
    // Done with the mutex released: Run() has to take it again after a send before it can see
    // mStop and end.
    mClient.cancel();
    joinThread();
}

void NotifyThread::Run() {
    TTSScopedMutex lock(&mMutex);
    for (;;) {
        while (mQueue.empty() && !mStop) mCond.wait(&mMutex, TTSTime(0));
        if (mStop) break;
        std::pair<unsigned, int> note = mQueue.front();
        mQueue.pop_front();
        lock.unlock();
        send(note.first, note.second);
        lock.relock();
    }
}

int NotifyThread::send(unsigned code, int value) {
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s][%p] Notify client enter\n", mPort.c_str(), static_cast<void*>(&mClient));
    // The code travels twice, as the transaction code and as word 0.
    int32_t words[2] = {static_cast<int32_t>(code), value};
    ConnParam in(words, sizeof words), reply;
    int result = mClient.transact(code, in, &reply, 0);
    if (result < -1) {
        TTS_LOG(2, TTS_TAG_SERVICE, "Replay to client error\n");
        return result;
    }
    TTS_LOG(4, TTS_TAG_SERVICE, "[%s][%p] Notify client leave\n", mPort.c_str(), static_cast<void*>(&mClient));
    return result;
}
