// kavotv_msgctl: posts to the platform's message service and reads its records.
//   kavotv_msgctl notify <msg> [<data1> <data2> [<text payload>]]
//   kavotv_msgctl errcode <pid> <code>
//   kavotv_msgctl errcodes          lists "pid=<pid> code=<last code> count=<n>"
// The socket is $KAVO_TOS_MSG_SOCKET or /tmp/kavotv_msg.sock.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "msg_wire.h"

namespace {

// The service answers at once; a bound keeps a stuck service from hanging the tool.
constexpr int kAnswerTimeoutMs = 5000;

// Base 0 makes strtol take decimal, 0x hex and leading-zero octal, so "010" gives 8. errno is
// cleared first because strtol leaves it alone on success and an old value would look like a
// failure. *out is written only when the whole text is valid.
bool parseInt(const char* text, int32_t* out) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 0);
    // end == text catches text without digits, *end catches trailing characters as in "12x".
    // 0xFFFFFFFF is refused rather than wrapped to -1, since it lies above INT32_MAX.
    if (errno || end == text || *end || v < INT32_MIN || v > INT32_MAX) {
        std::fprintf(stderr, "kavotv_msgctl: \"%s\" is not a 32-bit number\n", text);
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s notify <msg> [<data1> <data2> [<text>]]\n"
                 "       %s errcode <pid> <code>\n"
                 "       %s errcodes\n",
                 self, self, self);
    return 2;
}

// Turns one request and its acknowledgement into the exit status. Only a pointer to the payload is
// handed on, so frame.payloadSize must already hold its length.
int post(const kavotv::Frame& frame, const std::string& payload) {
    kavotv::Frame ack{};
    std::string error;
    if (!kavotv::request(frame, kavotv::kAck, &ack, kAnswerTimeoutMs, &error, payload.data())) {
        std::fprintf(stderr, "kavotv_msgctl: %s\n", error.c_str());
        return 1;
    }
    std::printf("delivered to %d listener(s)\n", ack.data1);
    return 0;
}

int listErrcodes() {
    std::string error;
    int fd = kavotv::connectService(&error);
    if (fd < 0) {
        std::fprintf(stderr, "kavotv_msgctl: %s\n", error.c_str());
        return 1;
    }
    // Failure is assumed until the closing kListEnd frame arrives. Entries are printed as they
    // come, so a listing that breaks off may have printed lines and still exit with 1.
    int rc = 1;
    if (kavotv::sendFrame(fd, {kavotv::kListErrcodes, 0, 0, 0, 0})) {
        kavotv::Frame f{};
        std::vector<char> ignored;
        while (kavotv::recvFrame(fd, &f, &ignored) && f.kind == kavotv::kErrcodeEntry)
            std::printf("pid=%d code=%d count=%d\n", f.data1, f.data2, f.msg);
        if (f.kind == kavotv::kListEnd) rc = 0;
    }
    close(fd);
    if (rc) std::fprintf(stderr, "kavotv_msgctl: no answer from the message service\n");
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(argv[0]);
    std::string cmd = argv[1];
    if (cmd == "errcodes" && argc == 2) return listErrcodes();
    if (cmd == "errcode" && argc == 4) {
        kavotv::Frame f{kavotv::kPostErrcode, 0, 0, 0, 0};
        // Status 2 means bad arguments and nothing sent; status 1 comes from a failed exchange
        // with the service.
        if (!parseInt(argv[2], &f.data1) || !parseInt(argv[3], &f.data2)) return 2;
        return post(f, "");
    }
    // argc 4 would be data1 without data2, so it falls through to the usage text.
    if (cmd == "notify" && (argc == 3 || argc == 5 || argc == 6)) {
        kavotv::Frame f{kavotv::kPostNotify, 0, 0, 0, 0};
        if (!parseInt(argv[2], &f.msg)) return 2;
        if (argc >= 5 && (!parseInt(argv[3], &f.data1) || !parseInt(argv[4], &f.data2))) return 2;
        std::string payload = argc == 6 ? argv[5] : "";
        // The size is checked before the cast to 32 bits below, so the cast cannot cut it.
        if (payload.size() > kavotv::kMaxPayload) {
            std::fprintf(stderr, "kavotv_msgctl: payload longer than %u bytes\n", kavotv::kMaxPayload);
            return 2;
        }
        f.payloadSize = static_cast<uint32_t>(payload.size());
        return post(f, payload);
    }
    return usage(argv[0]);
}
