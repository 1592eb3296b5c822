// A client of the real speech service for tests, speaking the wire formats directly over the
// transport: open and close on "qtts.srv", sentences and commands on the request port, and a
// notification port that records every notification in arrival order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "TTSConnClient.h"
#include "TTSConnServer.h"

struct Notification {
    unsigned code;  // transaction code
    int32_t type;   // word 0
    int32_t value;  // word 1
    bool operator==(const Notification& o) const { return code == o.code && type == o.type && value == o.value; }
};

inline std::ostream& operator<<(std::ostream& os, const Notification& n) {
    return os << "{code " << n.code << " type " << n.type << " value " << n.value << "}";
}

class SpeechTestClient {
public:
    SpeechTestClient() = default;
    ~SpeechTestClient();

    // Sends the open request text (with its NUL); on result 0 with a reply, takes the ports
    // named in it and serves the notification port. Returns the transaction result.
    int open(const std::string& request = "");
    int close();
    bool isOpen() const { return !mReply.empty(); }
    const std::string& reply() const { return mReply; }
    uint32_t id() const { return mId; }
    std::string field(const std::string& key) const;  // value of "key:" in the open reply

    int speak(uint32_t mid, const std::string& text);
    int silence(uint32_t mid, uint32_t ms);
    int flush(uint32_t mid);
    // Returns the transaction result; *reply gets the two reply words (when 8 bytes came).
    int command(int32_t command, int32_t value, int32_t reply[2] = nullptr);
    // Any request on the request port, as raw bytes.
    int raw(unsigned code, const std::string& bytes, ConnParam* reply = nullptr);

    std::vector<Notification> notifications();
    // Waits until at least n notifications have arrived.
    bool waitCount(size_t n, std::chrono::milliseconds timeout);
    // Waits until a notification {type, value} has arrived.
    bool waitFor(int32_t type, int32_t value, std::chrono::milliseconds timeout);
    size_t count(int32_t type, int32_t value);

private:
    class Port : public TTSConnServer {
    public:
        Port(const char* name, SpeechTestClient* owner) : TTSConnServer(name), mOwner(owner) { startServing(); }
        ~Port() override { close(); }
        int onTransact(unsigned code, ConnParam& in, ConnParam*, unsigned) override;

    private:
        SpeechTestClient* mOwner;
    };

    std::string mReply;
    uint32_t mId = 0;
    std::unique_ptr<TTSConnClient> mRequests;
    std::unique_ptr<Port> mPort;
    std::mutex mMutex;
    std::condition_variable mCond;
    std::vector<Notification> mNotes;
};
