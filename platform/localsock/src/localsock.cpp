/*
 * Opens, connects and moves bytes over Unix stream sockets, reporting failures through errno. A
 * listener binds under a lock on the parent folder, probes an occupied name with a trial connect,
 * and unlocks only once it is listening. Transfers try the socket first and poll only when it
 * would block, which gives blocking and non-blocking descriptors the same path. The functions
 * share no memory state; because clean-up calls may change errno, it is saved around them.
 */
#include "localsock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace localsock {

namespace {

// The path must be shorter than sun_path, because memcpy leaves out the NUL and the zeroed struct
// supplies it. An empty path is refused with the same errno: it would not name a file.
bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

// "srv" gives ".", "/srv" gives "/" and "/run/a/srv" gives "/run/a".
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// True when a process accepts (or has a full backlog) on the socket at `addr`.
bool someoneListens(const sockaddr_un& addr) {
    // Non-blocking, so that a full backlog answers EAGAIN at once instead of stalling the probe.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return true;  // cannot tell: never take over on a guess
    const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    ::close(probe);
    if (rc == 0) return true;
    return !(err == ECONNREFUSED || err == ENOENT);  // EAGAIN: a live owner with a full backlog
}

int waitMs(int timeoutMs) { return timeoutMs < 0 ? -1 : timeoutMs; }

}  // namespace

bool prepareDir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "localsock: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "localsock: %s is not a directory\n", dir.c_str());
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        std::fprintf(stderr, "localsock: %s belongs to another user\n", dir.c_str());
        return false;
    }
    // 0755 & 077 leaves 055 and triggers the chmod; 0700 leaves 0 and is kept as it is.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        std::fprintf(stderr, "localsock: cannot restrict %s: %s\n", dir.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

int listenAt(const std::string& path, int backlog, int flags) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return -1;
    int type = SOCK_STREAM | SOCK_CLOEXEC;
    if (flags & LISTEN_NONBLOCK) type |= SOCK_NONBLOCK;
    const int fd = ::socket(AF_UNIX, type, 0);
    if (fd < 0) return -1;
    // Takeovers in one folder are serialised by a lock on the folder itself, so two
    // processes starting at once cannot both find the file stale and both bind.
    const int dirFd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        while (::flock(dirFd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The probe runs only after bind has found the name taken. In the first two branches below rc
    // stays -1, and errno is set again because the probe's own calls have changed it.
    if (rc != 0 && errno == EADDRINUSE) {
        struct stat st {};
        if (someoneListens(addr)) {
            errno = EADDRINUSE;
        } else if (::lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
            errno = EEXIST;  // never remove anything but a socket
        } else {
            ::unlink(path.c_str());  // left by a process that has died
            rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
    }
    // The mode is set before listen, so no client can connect while the file still has wider
    // access. Both happen under the folder lock: a socket that is bound but not yet listening
    // refuses connections, and another starter's probe would take it for a dead one.
    if (rc == 0 && (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, backlog) != 0)) {
        const int err = errno;
        ::unlink(path.c_str());
        errno = err;
        rc = -1;
    }
    const int err = errno;
    if (dirFd >= 0) ::close(dirFd);  // releases the lock
    if (rc != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int connectTo(const std::string& path, int timeoutMs) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A Unix-socket connect waits for room in the listener's backlog for as long as the
    // send time-out allows.
    if (timeoutMs >= 0) {
        // 1500 ms becomes 1 s and 500000 us. An all-zero timeval would mean no bound, so a
        // time-out of 0 becomes 1 us.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (timeoutMs == 0) tv.tv_usec = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    int rc;
    do { rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr); } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // A Unix-socket connect that runs out of send time fails with EAGAIN; callers get
        // ETIMEDOUT instead.
        const int err = (errno == EAGAIN || errno == EINPROGRESS) ? ETIMEDOUT : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (timeoutMs >= 0) {
        // Zero removes the bound again, so that it does not carry over to the caller's later sends
        // on this descriptor.
        timeval none{0, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    }
    return fd;
}

bool waitReady(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, waitMs(timeoutMs));
        // poll also returns above 0 for a hang-up or socket error. That counts as ready, and the
        // caller's next send or recv then reports the actual condition.
        if (n > 0) return true;
        if (n == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

bool writeFull(int fd, const void* buf, size_t len, int timeoutMs) {
    // sendmsg only reads the buffer; the cast is needed because iovec has no const form.
    iovec one{const_cast<void*>(buf), len};
    return writeFullv(fd, &one, 1, timeoutMs);
}

bool writeFullv(int fd, iovec* iov, int count, int timeoutMs) {
    for (;;) {
        // Skips empty buffers, such as the payload of a message without data, so sendmsg is not
        // called with nothing to send.
        while (count > 0 && iov->iov_len == 0) {
            ++iov;
            --count;
        }
        if (count == 0) return true;
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(count);
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitReady(fd, POLLOUT, timeoutMs)) return false;
            continue;
        }
        if (n <= 0) return false;
        // Moves past the n bytes just sent. With buffers of 16 and 100 bytes and n = 50, the first
        // is used up, the second advances by 34 and keeps 66, and the loop stops there for the
        // next sendmsg.
        for (; n > 0; ++iov, --count) {
            const size_t step = std::min(static_cast<size_t>(n), iov->iov_len);
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + step;
            iov->iov_len -= step;
            n -= static_cast<ssize_t>(step);
            if (iov->iov_len > 0) break;
        }
    }
}

// A length of 0 succeeds without touching the socket. On false, buf may already hold the first
// part of the data, and those bytes are gone from the stream.
bool readFull(int fd, void* buf, size_t len, int timeoutMs) {
    auto* p = static_cast<uint8_t*>(buf);
    while (len > 0) {
        const ssize_t n = ::recv(fd, p, len, MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            len -= static_cast<size_t>(n);
        } else if (n == 0) {
            // End of stream leaves errno as it was, so errno cannot tell it from an error.
            return false;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitReady(fd, POLLIN, timeoutMs)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace localsock
