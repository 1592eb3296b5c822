/*
 * Carries fixed-size headers and optional payloads over the service's Unix socket. A request opens
 * a connection of its own, sends one frame, waits for one answer and closes again. Longer-lived
 * users connect once and then call the send and receive functions on that descriptor themselves.
 */
#include "msg_wire.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "localsock.h"

namespace kavotv {
std::string messageSocketPath() {
    const char* v = std::getenv("KAVO_TOS_MSG_SOCKET");
    return v && *v ? v : kDefaultSocket;
}

int connectService(std::string* error) {
    const std::string path = messageSocketPath();
    const int fd = localsock::connectTo(path);
    if (fd < 0) *error = "message service not reachable at " + path + ": " + std::strerror(errno);
    return fd;
}

// The size limit is checked before anything is written, because the service drops a client whose
// header announces more than kMaxPayload. The payload may be null only when payloadSize is 0.
bool sendFrame(int fd, const Frame& frame, const void* payload) {
    if (frame.payloadSize > kMaxPayload) return false;
    if (!localsock::writeFull(fd, &frame, sizeof frame)) return false;
    return frame.payloadSize == 0 || localsock::writeFull(fd, payload, frame.payloadSize);
}

bool recvFrame(int fd, Frame* frame, std::vector<char>* payload, int timeoutMs) {
    if (!localsock::readFull(fd, frame, sizeof *frame, timeoutMs) || frame->payloadSize > kMaxPayload) return false;
    // Resizing also empties a reused buffer when the frame has no payload, so bytes of an earlier
    // frame never linger.
    payload->resize(frame->payloadSize);
    return frame->payloadSize == 0 || localsock::readFull(fd, payload->data(), frame->payloadSize, timeoutMs);
}

bool request(const Frame& frame, FrameKind answer, Frame* reply, int timeoutMs, std::string* error,
             const void* payload) {
    int fd = connectService(error);
    if (fd < 0) return false;
    std::vector<char> ignored;
    bool ok = sendFrame(fd, frame, payload) && recvFrame(fd, reply, &ignored, timeoutMs) && reply->kind == answer;
    if (!ok) *error = "no answer from the message service at " + messageSocketPath();
    close(fd);
    return ok;
}

}  // namespace kavotv
