// The speech service's face to its clients: the server port "qtts.srv" that opens and closes
// connections, a request port per connection for sentences and commands, the global speech
// settings, the three client slots, and the delivery of notifications to each client's own
// notification port. The worker threads are created when speech is first needed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "TTSConnServer.h"
#include "qtts_protocol.h"
#include "message_thread.h"
#include "sentence_id.h"
#include "tts_base_scopedmutex.h"
#include "tts_config.h"

class ALSAAudioThread;
class VTSynthThread;

class ClientWatch;
class NotifyThread;

class TTSSpeaker {
public:
    class Service;
    class Connection;
    class ConnectionInport;
    class ConnectionTable;
    class DebugMenu;

    explicit TTSSpeaker(_tts_config* config);
    virtual ~TTSSpeaker();
    TTSSpeaker(const TTSSpeaker&) = delete;
    TTSSpeaker& operator=(const TTSSpeaker&) = delete;

    Service* service() const { return mService; }
    _tts_config* config() const { return mConfig; }

private:
    Service* mService;
    _tts_config* mConfig;
};

class TTSSpeaker::Service : public TTSConnServer {
public:
    static constexpr int kSlotCount = 3;
    static constexpr const char* kPortName = QTTS_SERVICE_PORT;

    class Listeners : public Listener {
    public:
        explicit Listeners(Service* service) : mService(service) {}
        void saying(sentence_id id) override;
        void said(sentence_id id) override;
        void stopped(sentence_id id) override;
        void capabilitiesChanged(sentence_id id) override;
        void verbosityChanged(sentence_id id) override;
        void propertiesChanged(sentence_id id) override;

    private:
        void deliver(const char* what, _QTTS_RESPONSE_TYPE type, sentence_id id, int value);
        Service* mService;
    };

    explicit Service(TTSSpeaker* owner);
    ~Service() override;

    int onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned flags) override;

    // The main thread's work for the life of the process.
    void dbgmenu();

    // Settings, shared by the request ports and the menu; each returns the reply value.
    int setSpeed(Connection* connection, int value);
    int setLanguage(int value);
    int setEnable(int value);
    int setVerbosity(int value);
    int setVolume(int value);
    void setPitch(int value) { mPitch = value; }  // copied into connections opened later
    int speed() const { return mSpeed; }
    int language() const { return mLanguage; }
    int enable() const { return mEnable; }
    int verbosity() const { return mVerbosity; }
    int volume() const { return mVolume; }
    int pitch() const { return mPitch; }

    // Speech work of a connection's requests (no Service mutex). say and silence return
    // false when the synthesis queue is full.
    bool say(const char* text, sentence_id id);
    bool silence(unsigned ms, sentence_id id);
    void flush(sentence_id id);

    // Queues {code, value} for the connection's notification port (notifications and the
    // menu's mixer debug codes). False when there is no such connection or it takes no more.
    bool notify(uint32_t id, unsigned code, int value);

    ConnectionTable& table() { return *mTable; }

    // Teardown of tts_speaker_destroy: ports closed, workers stopped and joined, connections gone.
    void shutdown();

private:
    int openConnection(ConnParam& in, ConnParam* out);
    void closeConnection(uint32_t id, const ConnPeer& sender, TTSScopedMutex& lock);
    void removeSlot(int slot, TTSScopedMutex& lock);
    void removeGoneClient(uint32_t id);
    void freeSlotsOfGoneClients(TTSScopedMutex& lock, const char* newcomer, int pid);
    uint32_t newConnectionId();
    void startSpeechLocked();
    void stopSpeechLocked();
    void fanOutLocked(_QTTS_RESPONSE_TYPE type);

    TTSSpeaker* mOwner;
    // Serialises opening and closing of connections (service port, client watch, menu,
    // teardown), so that a connection can be taken apart without the Service mutex.
    TTSMutex mTableMutex;
    TTSMutex mMutex;  // "Service mutex": settings and started
    std::unique_ptr<ConnectionTable> mTable;
    uint32_t mNextId;
    // Created once under the Service mutex and kept until teardown; request ports read them
    // without it.
    std::atomic<ALSAAudioThread*> mAudio;
    std::atomic<VTSynthThread*> mSynth;
    MessageThread* mMsg;
    std::unique_ptr<ClientWatch> mWatch;
    // Single words read without the mutex by the get commands, deliveries and the menu.
    std::atomic<int> mEnable;
    std::atomic<int> mVerbosity;
    std::atomic<int> mVolume;
    std::atomic<int> mSpeed;
    std::atomic<int> mPitch;
    std::atomic<int> mLanguage;
    bool mStarted;
    bool mShutDown;  // main thread only
    Listeners mListeners;
};

class TTSSpeaker::Connection {
public:
    // owner: the process that opened it (its requests are the only ones served).
    Connection(Service* service, int slot, uint32_t id, int owner);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const;
    // Stops the request port: no request starts any more and the running one has returned.
    void closeRequestPort();
    // Queues a notification for the client; never waits for it.
    bool notify(unsigned code, int value);
    // Ends delivery without waiting for the client (one it is still answering is cut short).
    void stopNotifications();

    Service* service() const { return mService; }
    uint32_t id() const { return mId; }
    int slot() const { return mSlot; }
    int ownerPid() const { return mOwnerPid; }
    const char* requestPortName() const { return mInportName; }
    const char* notificationPortName() const { return mOutportName; }

    std::atomic<int> mSpeed;
    std::atomic<int> mPitch;
    int mPid;  // as the client gave it in the open request
    char mName[16];

private:
    Service* mService;
    uint32_t mId;
    int mSlot;
    int mOwnerPid;
    char mInportName[32];
    char mOutportName[32];
    std::unique_ptr<ConnectionInport> mInport;
    std::unique_ptr<NotifyThread> mNotify;
};

class TTSSpeaker::ConnectionInport : public TTSConnServer {
public:
    ConnectionInport(const char* port, Connection* connection);
    ~ConnectionInport() override;
    int onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned flags) override;

private:
    int sentence(ConnParam& in);
    void command(ConnParam& in, ConnParam* out);
    Connection* mConnection;
};

// Name of process pid from its status file into name (16 bytes); empty when unknown.
void read_process_name(int pid, char* name);
// Copies the text between key and the next ";" into out (at most outSize - 1 characters,
// NUL-terminated). Returns 0 when found, -1 otherwise (out is then empty).
int parseConnectionString(const char* text, const char* key, char* out, size_t outSize);

extern "C" {
int tts_speaker_create(_tts_config* config);
int tts_speaker_destroy(void);
}

extern TTSSpeaker* tts_speaker_service;
