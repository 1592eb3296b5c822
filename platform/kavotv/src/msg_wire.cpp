#include "msg_wire.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kavotv {
namespace {

bool sendAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool recvAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string messageSocketPath() {
    const char* v = std::getenv("KAVO_TOS_MSG_SOCKET");
    return v && *v ? v : kDefaultSocket;
}

int connectService(std::string* error) {
    std::string path = messageSocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *error = "socket path too long: " + path;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        *error = "message service not reachable at " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

bool sendFrame(int fd, const Frame& frame, const void* payload) {
    if (frame.payloadSize > kMaxPayload) return false;
    if (!sendAll(fd, &frame, sizeof frame)) return false;
    return frame.payloadSize == 0 || sendAll(fd, payload, frame.payloadSize);
}

bool recvFrame(int fd, Frame* frame, std::vector<char>* payload) {
    if (!recvAll(fd, frame, sizeof *frame) || frame->payloadSize > kMaxPayload) return false;
    payload->resize(frame->payloadSize);
    return frame->payloadSize == 0 || recvAll(fd, payload->data(), frame->payloadSize);
}

bool request(const Frame& frame, FrameKind answer, Frame* reply, int timeoutMs, std::string* error,
             const void* payload) {
    int fd = connectService(error);
    if (fd < 0) return false;
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::vector<char> ignored;
    bool ok = sendFrame(fd, frame, payload) && recvFrame(fd, reply, &ignored) && reply->kind == answer;
    if (!ok) *error = "no answer from the message service at " + messageSocketPath();
    close(fd);
    return ok;
}

}  // namespace kavotv
