/*
 * Turns port names into socket paths and moves framed messages over stream sockets. Both ends
 * resolve a name through portPath, which also vets the directory, so they agree on the place and
 * on what is refused. On a connection, sendFrame writes header and data as one unit, while a
 * FrameReader takes the header first and then as many bytes as it announces. A reader keeps bytes
 * it has received ahead, so one connection must stay with one reader.
 */
#include "qtts_wire.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

#include "qtts_status.h"

namespace qtts {

namespace {

const char* runtimeDir() {
    const char* dir = getenv("QTTS_RUNTIME_DIR");
    return (dir && *dir) ? dir : "/tmp/qtts";
}

// The directory holds every port: refuse one that others could write into or plant names in.
bool usableDir(const char* dir) {
    // An existing directory is fine at this point, but it still has to pass the checks below.
    if (mkdir(dir, 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // lstat does not follow links, so a symbolic link in place of the directory is refused.
    if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

int portPath(const char* port, std::string* path) {
    if (!port || !*port || strchr(port, '/') || !strcmp(port, ".") || !strcmp(port, "..")) return QTTS_ERR_BAD_NAME;
    const char* dir = runtimeDir();
    std::string full = std::string(dir) + "/" + port;
    // Equal length is refused too, since sun_path also needs the terminating NUL.
    if (full.size() >= sizeof(sockaddr_un::sun_path)) return QTTS_ERR_BAD_NAME;
    if (!usableDir(dir)) return QTTS_ERR_BAD_NAME;
    *path = full;
    return QTTS_OK;
}

int sendFrame(int fd, const FrameHeader& header, const void* data) {
    iovec iov[2] = {{const_cast<FrameHeader*>(&header), sizeof header}, {const_cast<void*>(data), header.size}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = header.size ? 2 : 1;
    size_t left = sizeof header + header.size;
    while (left > 0) {
        // A stream socket may take part of the data. With 16 + 10 bytes and n = 20, the header
        // piece is used up, the data piece advances by 4 and left becomes 6.
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return QTTS_ERR_IO;
        }
        left -= static_cast<size_t>(n);
        // Skip what went out across the two pieces.
        while (n > 0 && msg.msg_iovlen > 0) {
            size_t take = std::min(static_cast<size_t>(n), msg.msg_iov->iov_len);
            msg.msg_iov->iov_base = static_cast<char*>(msg.msg_iov->iov_base) + take;
            msg.msg_iov->iov_len -= take;
            n -= static_cast<ssize_t>(take);
            if (msg.msg_iov->iov_len == 0) {
                ++msg.msg_iov;
                --msg.msg_iovlen;
            }
        }
    }
    return QTTS_OK;
}

int FrameReader::readAll(void* buffer, size_t size) {
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < size) {
        if (mStart < mEnd) {
            size_t take = std::min(size - got, mEnd - mStart);
            memcpy(p + got, mBuffer + mStart, take);
            mStart += take;
            got += take;
            continue;
        }
        // Large rests go straight to the caller; small ones through the buffer.
        const bool direct = size - got >= sizeof mBuffer;
        // For a 10000-byte body, the header's read may bring 4096 bytes, 4080 of them body; the
        // remaining 5920 exceed the buffer and skip the extra copy.
        ssize_t n = direct ? recv(mFd, p + got, size - got, 0) : recv(mFd, mBuffer, sizeof mBuffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // An end between messages gives 0, an end inside one gives -1.
        if (n == 0) return got == 0 ? 0 : -1;
        if (direct) {
            got += static_cast<size_t>(n);
        } else {
            mStart = 0;
            mEnd = static_cast<size_t>(n);
        }
    }
    return 1;
}

int FrameReader::readHeader(FrameHeader* header) {
    if (readAll(header, sizeof *header) != 1) return QTTS_ERR_IO;
    // The size is checked before a caller can use it to make room for the body.
    if (header->magic != kMagic || header->size > QTTS_MAX_MESSAGE) return QTTS_ERR_PROTOCOL;
    return QTTS_OK;
}

}  // namespace qtts
