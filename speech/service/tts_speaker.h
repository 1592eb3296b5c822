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

#include "TTSConnClient.h"
#include "TTSConnServer.h"
#include "message_thread.h"
#include "sentence_id.h"
#include "tts_base_scopedmutex.h"
#include "tts_config.h"

class ALSAAudioThread;
class VTSynthThread;

class TTSSpeaker {
public:
    class Service;
    class Connection;
    class ConnectionInport;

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
    static constexpr const char* kPortName = "qtts.srv";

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
    int speed() const { return mSpeed; }
    int language() const { return mLanguage; }
    int enable() const { return mEnable; }
    int verbosity() const { return mVerbosity; }
    int volume() const { return mVolume; }

    // Speech work of a connection's requests (no Service mutex).
    void say(const char* text, sentence_id id);
    void silence(unsigned ms, sentence_id id);
    void flush(sentence_id id);

    // Sends {code, value} to the connection's notification port (notifications and the menu's
    // mixer debug codes). Returns the transport result.
    int notifyClient(Connection* connection, unsigned code, int value);

    // Teardown of tts_speaker_destroy: ports closed, workers stopped and joined, connections gone.
    void shutdown();

private:
    // Slot table access for code that runs without the Service mutex (deliveries, the menu).
    Connection* findConnection(uint32_t id);
    uint32_t slotId(int slot);  // 0 when the slot is empty

    int openConnection(ConnParam& in, ConnParam* out);
    void closeConnection(uint32_t id, TTSScopedMutex& lock);
    void removeSlot(int slot, TTSScopedMutex& lock);
    uint32_t newConnectionId();
    void startSpeechLocked();
    void stopSpeechLocked();
    void fanOutLocked(_QTTS_RESPONSE_TYPE type);

    // Menu helpers.
    void menuStatus(int selected);
    void menuSession(int slot);
    void menuSessionSetting(uint32_t id);
    void menuGlobalSetting();
    void menuLogLevel();
    void menuMixerDebug(uint32_t id);

    TTSSpeaker* mOwner;
    // Serialises opening and closing of connections (service port, menu, teardown) so that a
    // connection can be taken apart without the Service mutex, which its own request port
    // may be waiting for.
    TTSMutex mTableMutex;
    TTSMutex mMutex;  // "Service mutex": everything below
    // Guards the slot table for readers that hold no Service mutex; written with both held.
    TTSMutex mSlotMutex;
    Connection* mSlots[kSlotCount];
    int mClientCount;
    unsigned mSlotMask;
    uint32_t mNextId;
    // Created once under the Service mutex and kept until teardown; request ports read them
    // without it.
    std::atomic<ALSAAudioThread*> mAudio;
    std::atomic<VTSynthThread*> mSynth;
    MessageThread* mMsg;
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
    Connection(Service* service, int slot, uint32_t id);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const;
    // Stops the request port: no request starts any more and the running one has returned.
    void closeRequestPort();
    // The notification client, created on first use.
    TTSConnClient* notificationClient();

    Service* service() const { return mService; }
    uint32_t id() const { return mId; }
    int slot() const { return mSlot; }
    const char* requestPortName() const { return mInportName; }
    const char* notificationPortName() const { return mOutportName; }

    std::atomic<int> mSpeed;
    std::atomic<int> mPitch;
    int mPid;
    char mName[16];

private:
    Service* mService;
    uint32_t mId;
    int mSlot;
    char mInportName[32];
    char mOutportName[32];
    std::unique_ptr<ConnectionInport> mInport;
    std::unique_ptr<TTSConnClient> mNotify;
    TTSMutex mMutex;  // "Connection mutex": creation of the notification client
};

class TTSSpeaker::ConnectionInport : public TTSConnServer {
public:
    ConnectionInport(const char* port, Connection* connection);
    ~ConnectionInport() override;
    int onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned flags) override;

private:
    void sentence(ConnParam& in);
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
