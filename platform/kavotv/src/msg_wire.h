// Frames between libkavotv and the message service (kavotv_msgd) on a Unix stream
// socket: a fixed header in host byte order, then payloadSize bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavotv {

enum FrameKind : uint32_t {
    kRegister = 1,       // client -> service: send me every notification (acked)
    kPostErrcode = 2,    // data1 = pid, data2 = code (acked)
    kPostNotify = 3,     // msg, data1, data2, payload: delivered as is (acked)
    kListErrcodes = 4,   // answered by kErrcodeEntry frames and kListEnd
    kNotify = 10,        // service -> client
    kAck = 11,           // data1 = listeners reached (0 for kRegister)
    kErrcodeEntry = 12,  // data1 = pid, data2 = last code, msg = number of codes recorded
    kListEnd = 13,
};

struct Frame {
    uint32_t kind;
    int32_t msg;
    int32_t data1;
    int32_t data2;
    uint32_t payloadSize;
};

constexpr uint32_t kMaxPayload = 4096;

constexpr const char kDefaultSocket[] = "/tmp/kavotv_msg.sock";

// KAVO_TOS_MSG_SOCKET, kDefaultSocket when unset.
std::string messageSocketPath();

// A connected socket to the service, or -1 with *error set.
int connectService(std::string* error);

bool sendFrame(int fd, const Frame& frame, const void* payload = nullptr);
// Blocking read of one whole frame; false on end of stream, error or a bad header.
bool recvFrame(int fd, Frame* frame, std::vector<char>* payload, int timeoutMs = -1);

// Sends one request (with frame.payloadSize bytes of payload) and waits, at most
// timeoutMs, for the answer of kind `answer`.
bool request(const Frame& frame, FrameKind answer, Frame* reply, int timeoutMs, std::string* error,
             const void* payload = nullptr);

}  // namespace kavotv
