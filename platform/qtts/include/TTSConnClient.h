// Client of a named port of the speech transport. Connects on first use (and again after a
// failure), sends one transaction at a time and waits for its reply. Safe to share between
// threads: transactions through one client are serialised.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ConnParam.h"

namespace qtts {
class FrameReader;
}

class TTSConnClient {
public:
    explicit TTSConnClient(const char* port);
    virtual ~TTSConnClient();
    TTSConnClient(const TTSConnClient&) = delete;
    TTSConnClient& operator=(const TTSConnClient&) = delete;

    // Sends code and in's data; on return out (when given) holds the reply data, read position
    // 0. out's size on entry is the room for the reply. Returns the receiver's result, or a
    // QTTS_ERR_* code below -1 when the transport failed (the port's owner gone, no port,
    // reply larger than the room).
    int transact(unsigned code, ConnParam& in, ConnParam* out, unsigned flags);
    // Makes a transaction in progress (on another thread) and every later one fail at once
    // with QTTS_ERR_IO: the owner is giving up on a receiver that may never answer.
    void cancel();

private:
    int connectLocked();
    void disconnectLocked();

    std::string mPort;
    std::mutex mMutex;        // one transaction at a time
    std::mutex mFdMutex;      // mFd's lifetime against cancel(), never held while waiting
    bool mCancelled = false;  // under mFdMutex
    int mFd = -1;
    std::unique_ptr<qtts::FrameReader> mReader;  // buffered reading of mFd
};
