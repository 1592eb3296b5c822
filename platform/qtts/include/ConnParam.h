// Message buffer of the speech transport: the data bytes of one request or reply, a read
// position for taking fields out in order, and who sent it.
#pragma once

#include <sys/types.h>

#include <vector>

// Credentials of the process at the other end of a port connection, as the kernel saw it
// when that process connected (pid 0 when unknown).
struct ConnPeer {
    pid_t pid = 0;
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
};

class ConnParam {
public:
    ConnParam() = default;
    ConnParam(const void* data, unsigned size);

    // Appends size bytes after the current data. QTTS_ERR_TOO_BIG above the message limit.
    int write(const void* data, unsigned size);
    // Takes the next size bytes from the read position. When fewer remain, copies what is
    // there, zero-fills the rest, moves to the end and returns -1; 0 otherwise.
    int read(void* data, unsigned size);
    // Sets the data size (keeping the bytes that fit, zeroing new ones). Before a transaction
    // this is the room given to the reply; a larger reply is an error.
    int resize(unsigned size);

    void* data() { return mData.data(); }
    const void* data() const { return mData.data(); }
    unsigned size() const { return static_cast<unsigned>(mData.size()); }
    unsigned remaining() const { return size() - mReadPos; }
    void rewind() { mReadPos = 0; }

    // Sender of a received request (filled in by the transport on the receiving side).
    const ConnPeer& sender() const { return mSender; }
    void setSender(const ConnPeer& peer) { mSender = peer; }

private:
    std::vector<unsigned char> mData;
    unsigned mReadPos = 0;
    ConnPeer mSender;
};
