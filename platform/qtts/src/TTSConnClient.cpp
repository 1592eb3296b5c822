/*
 * Runs request and reply exchanges over one lazily opened connection. transact() holds mMutex
 * throughout, and a broken exchange drops the descriptor so that the next call connects anew.
 * mFdMutex is taken inside mMutex and only briefly, which lets cancel() through while a
 * transaction waits.
 */
#include "TTSConnClient.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "qtts_status.h"
#include "localsock.h"
#include "qtts_wire.h"

TTSConnClient::TTSConnClient(const char* port)
    : mPort(port ? port : ""), mReader(std::make_unique<qtts::FrameReader>()) {}

TTSConnClient::~TTSConnClient() {
    std::lock_guard<std::mutex> lock(mMutex);
    disconnectLocked();
}

int TTSConnClient::connectLocked() {
    std::string path;
    if (qtts::portPath(mPort.c_str(), &path) != QTTS_OK) return QTTS_ERR_BAD_NAME;
    const int fd = localsock::connectTo(path);
    if (fd < 0) return errno == EMFILE || errno == ENFILE ? QTTS_ERR_IO : QTTS_ERR_NO_PORT;
    // A cancel() during the connect above finds no descriptor to shut down and only sets the flag,
    // so the flag is checked before fd is published.
    std::lock_guard<std::mutex> fdLock(mFdMutex);
    if (mCancelled) {
        ::close(fd);
        return QTTS_ERR_IO;
    }
    mFd = fd;
    mReader->reset(fd);
    return QTTS_OK;
}

void TTSConnClient::disconnectLocked() {
    std::lock_guard<std::mutex> fdLock(mFdMutex);
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
}

void TTSConnClient::cancel() {
    std::lock_guard<std::mutex> fdLock(mFdMutex);
    mCancelled = true;
    // Only shut down, not closed: the transacting thread still uses this number, which a close
    // would free for reuse.
    if (mFd >= 0) shutdown(mFd, SHUT_RDWR);  // wakes a send or receive in progress
}

int TTSConnClient::transact(unsigned code, ConnParam& in, ConnParam* out, unsigned flags) {
    if (in.size() > QTTS_MAX_MESSAGE) return QTTS_ERR_TOO_BIG;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFd < 0) {
        int rc = connectLocked();
        if (rc != QTTS_OK) return rc;
    }
    qtts::FrameHeader header{qtts::kMagic, code, flags, in.size()};
    qtts::FrameHeader reply;
    // After a failed send or header read the position in the stream is unknown, so the connection
    // cannot be kept.
    if (qtts::sendFrame(mFd, header, in.data()) != QTTS_OK || mReader->readHeader(&reply) != QTTS_OK) {
        disconnectLocked();
        return QTTS_ERR_IO;
    }
    const unsigned room = out ? out->size() : QTTS_MAX_MESSAGE;
    // With room for 256 bytes, a reply of 300 is read and dropped, and the connection stays
    // usable.
    if (reply.size > room) {
        // Keep the stream in step: take the reply off the socket, hand nothing over.
        std::vector<char> sink(reply.size);
        if (mReader->readAll(sink.data(), sink.size()) != 1) disconnectLocked();
        if (out) out->resize(0);
        return QTTS_ERR_TOO_BIG;
    }
    std::vector<char> discard;
    void* target;
    if (out) {
        out->resize(reply.size);
        out->rewind();
        target = out->data();
    } else {
        discard.resize(reply.size);
        target = discard.data();
    }
    if (reply.size && mReader->readAll(target, reply.size) != 1) {
        disconnectLocked();
        if (out) out->resize(0);
        return QTTS_ERR_IO;
    }
    // The result travels as an unsigned word; 0xFFFFFFFF comes back as -1.
    return static_cast<int>(reply.code);
}
