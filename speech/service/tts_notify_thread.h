// Delivery of one connection's notifications to its client's notification port, on a thread
// of the connection's own: a client whose callback is slow, stuck or stopped only delays its
// own notifications, and nothing else waits for a client while holding a lock.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "TTSConnClient.h"
#include "tts_base_condition.h"
#include "tts_base_scopedmutex.h"
#include "tts_base_thread.h"

class NotifyThread : public TTSThread {
public:
    // Notifications waiting for a client that does not take them; more are dropped.
    static constexpr size_t kMaxPending = 256;

    explicit NotifyThread(const char* port);
    ~NotifyThread() override;  // stops and joins

    void Run() override;
    // Queues {code, value} for the client; never waits for it. False when dropped (the
    // client is not taking its notifications, or delivery has stopped).
    bool post(unsigned code, int value);
    // Ends delivery: queued notifications are dropped and one in progress is cut short.
    // Returns once the thread has ended.
    void stop();

    const std::string& port() const { return mPort; }

private:
    int send(unsigned code, int value);

    std::string mPort;
    TTSConnClient mClient;
    TTSMutex mMutex;  // queue and flags
    TTSConditionVariable mCond;
    std::deque<std::pair<unsigned, int>> mQueue;
    bool mStop;
    bool mStarted;
    bool mJoined;
};
