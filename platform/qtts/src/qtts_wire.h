// Named ports and framing of the speech transport (internal).
//
// A port is a Unix stream socket "<runtime dir>/<port name>". The runtime directory is
// $QTTS_RUNTIME_DIR, else /tmp/qtts; it is created mode 0700 and must be a directory owned by
// the caller. Each message is a 16-byte header (magic, code or result, flags, data size; all
// 32-bit in host order) followed by the data.
#pragma once

#include <cstdint>
#include <string>

namespace qtts {

constexpr uint32_t kMagic = 0x51545453;  // "QTTS"

struct FrameHeader {
    uint32_t magic;
    uint32_t code;  // request: transaction code; reply: result (a signed value)
    uint32_t flags;
    uint32_t size;
};

// Socket path for a port name, after making sure the runtime directory is usable.
// Returns QTTS_OK or QTTS_ERR_BAD_NAME.
int portPath(const char* port, std::string* path);

// Sends header and data in one go (no SIGPIPE). QTTS_OK or QTTS_ERR_IO.
int sendFrame(int fd, const FrameHeader& header, const void* data);

// Reads one connection's stream through a small buffer, so that a header and a short body
// come in with one system call.
class FrameReader {
public:
    explicit FrameReader(int fd = -1) : mFd(fd) {}
    void reset(int fd) {
        mFd = fd;
        mStart = mEnd = 0;
    }
    // Reads exactly size bytes. 1 when done, 0 on end of stream before the first byte, -1 on
    // error or a stream that ends mid-way.
    int readAll(void* buffer, size_t size);
    // Reads a header and checks magic and size limit. QTTS_OK, QTTS_ERR_IO or QTTS_ERR_PROTOCOL.
    int readHeader(FrameHeader* header);

private:
    int mFd;
    size_t mStart = 0, mEnd = 0;
    char mBuffer[4096];
};

}  // namespace qtts
