// The "Msg" worker: producers queue typed notifications and return at once; the worker
// hands them, in order, to the registered Listener. A client's messages can be removed
// with a guarantee that a delivery to it in progress has finished.
#pragma once

#include <atomic>
#include <list>

#include "sentence_id.h"
#include "tts_base_condition.h"
#include "tts_base_scopedmutex.h"
#include "tts_base_thread.h"

// Message types; the same numbers are the notification codes sent to clients.
enum _QTTS_RESPONSE_TYPE {
    QTTS_RESPONSE_SAYING = 0,
    QTTS_RESPONSE_SAID = 1,
    QTTS_RESPONSE_STOPPED = 2,
    QTTS_RESPONSE_VERBOSITY_CHANGED = 3,
    QTTS_RESPONSE_CAPABILITIES_CHANGED = 4,
    QTTS_RESPONSE_PROPERTIES_CHANGED = 5,
};

class Listener {
public:
    virtual ~Listener() = default;
    virtual void saying(sentence_id id) = 0;
    virtual void said(sentence_id id) = 0;
    virtual void stopped(sentence_id id) = 0;
    virtual void capabilitiesChanged(sentence_id id) = 0;
    virtual void verbosityChanged(sentence_id id) = 0;
    virtual void propertiesChanged(sentence_id id) = 0;
};

class MessageThread : public TTSThread {
public:
    MessageThread();
    ~MessageThread() override;

    // Accepts messages from here on, before the worker runs: nobody has to wait for it.
    int Start() override;
    void Run() override;

    void setListener(Listener* listener);  // once, before Start
    // Appends a message when the worker runs; dropped otherwise.
    void queueMessage(_QTTS_RESPONSE_TYPE type, sentence_id id);
    // Drops every queued message of id.sid, after any delivery to it in progress.
    void flushMessageBySID(sentence_id id);
    void stop();
    bool isRunning();  // the worker accepts messages

private:
    struct Message {
        _QTTS_RESPONSE_TYPE type;
        sentence_id id;
    };

    void deliver(const Message& message);

    TTSMutex mMutex;  // the queue, the flags and mCurMID
    TTSConditionVariable mCond;
    TTSMutex mSIDMutex;  // held while a message is being delivered
    bool mStop;
    bool mRunning;
    std::atomic<uint32_t> mCurMID;  // sid of the message being delivered, 0 otherwise
    std::list<Message> mQueue;
    Listener* mListener;
};
