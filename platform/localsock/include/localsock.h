// localsock: the Unix-domain stream sockets that the platform's servers listen on and their
// clients connect to. One policy for every server: sockets live in a private folder, a
// socket file is taken over only from an owner that has died, waits are bounded, and reads
// and writes move whole buffers.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <string>

namespace localsock {

// Creates `dir` (mode 0700) when missing and checks that it is a real folder of ours alone:
// not a link, owned by the effective user, no access for others (tightened when found open).
// False with a message on standard error otherwise.
bool prepareDir(const std::string& dir);

enum ListenFlags {
    LISTEN_NONBLOCK = 1,  // the listening socket does not block in accept
};

// Binds and listens on `path` (mode 0600). A socket file left by a process that has died is
// replaced; a socket that a live process still accepts on is not: the call fails with errno
// EADDRINUSE. Two processes racing for the same path never both succeed. Returns the fd
// (close-on-exec) or -1 with errno set.
int listenAt(const std::string& path, int backlog, int flags = 0);

// Connects to `path`, waiting at most `timeoutMs` (< 0: no bound) for room in a full
// backlog. Returns a blocking, close-on-exec fd, or -1 with errno set (ETIMEDOUT when the
// wait ran out, ECONNREFUSED when nobody listens, ENOENT when there is no such socket).
int connectTo(const std::string& path, int timeoutMs = -1);

// Whole-buffer transfers; EINTR is retried, SIGPIPE is never raised. readFull is false on
// end of stream or error; both work on blocking and non-blocking fds (they wait with poll,
// at most `timeoutMs` per step when >= 0; errno ETIMEDOUT then).
bool writeFull(int fd, const void* buf, size_t len, int timeoutMs = -1);
// The same for several buffers sent as one (a header and its payload: one system call, no
// copy into a joint buffer). `iov` is advanced past what was sent.
bool writeFullv(int fd, iovec* iov, int count, int timeoutMs = -1);
bool readFull(int fd, void* buf, size_t len, int timeoutMs = -1);

// Waits until fd is readable (POLLIN) or writable (POLLOUT); false on time-out or error.
bool waitReady(int fd, short events, int timeoutMs);

}  // namespace localsock
