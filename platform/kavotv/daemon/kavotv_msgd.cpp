// kavotv_msgd: the platform's message service. Processes post error codes and
// notifications on its Unix socket; it records the last error code of every process
// and sends each notification to every registered process.
//   kavotv_msgd [-s socket]    (socket: $KAVO_TOS_MSG_SOCKET or /tmp/kavotv_msg.sock)
// Runs in the foreground until SIGINT or SIGTERM.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "localsock.h"
#include "msg_wire.h"
#include "tos_msg.h"

namespace {

volatile sig_atomic_t gStop = 0;

struct Client {
    int fd;
    pid_t pid;          // from the socket's credentials
    bool listener;      // registered for notifications
    std::string input;  // bytes of an incomplete frame
};

struct ErrcodeRecord {
    int32_t lastCode;
    int32_t count;
};

std::vector<Client> gClients;
std::map<int32_t, ErrcodeRecord> gErrcodes;

void onSignal(int) { gStop = 1; }

int openListener(const std::string& path) {
    const int fd = localsock::listenAt(path, 16);
    if (fd < 0 && errno == EADDRINUSE) {
        std::fprintf(stderr, "kavotv_msgd: another message service is running on %s\n", path.c_str());
    } else if (fd < 0) {
        std::fprintf(stderr, "kavotv_msgd: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
    }
    return fd;
}

void dropClient(size_t i, const char* why) {
    if (why) std::printf("kavotv_msgd: dropping pid %d: %s\n", static_cast<int>(gClients[i].pid), why);
    close(gClients[i].fd);
    gClients.erase(gClients.begin() + static_cast<long>(i));
}

// Sends a notification to every listener; a listener that cannot take it at once is
// dropped rather than allowed to stall the service. Returns the number reached.
int broadcast(int32_t msg, int32_t data1, int32_t data2, const std::vector<char>& payload) {
    kavotv::Frame frame{kavotv::kNotify, msg, data1, data2, static_cast<uint32_t>(payload.size())};
    std::vector<char> bytes(reinterpret_cast<const char*>(&frame),
                            reinterpret_cast<const char*>(&frame) + sizeof frame);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    int reached = 0;
    for (size_t i = gClients.size(); i-- > 0;) {
        if (!gClients[i].listener) continue;
        ssize_t n = send(gClients[i].fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(bytes.size()))
            ++reached;
        else
            dropClient(i, "notification queue full or connection lost");
    }
    return reached;
}

size_t findClient(int fd) {
    size_t i = 0;
    while (i < gClients.size() && gClients[i].fd != fd) ++i;
    return i;
}

bool reply(int fd, const kavotv::Frame& frame) {
    return findClient(fd) < gClients.size() &&
           send(fd, &frame, sizeof frame, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof frame);
}

void recordErrcode(int32_t pid, int32_t code) {
    ErrcodeRecord& r = gErrcodes[pid];
    r.lastCode = code;
    ++r.count;
}

// Handles one complete frame of the client on fd; false when it is to be dropped.
// Broadcasting may drop listeners, so the client is looked up by its fd, never kept by index.
bool handleFrame(int fd, const kavotv::Frame& f, const std::vector<char>& payload) {
    const pid_t from = gClients[findClient(fd)].pid;
    switch (f.kind) {
        case kavotv::kRegister:
            gClients[findClient(fd)].listener = true;
            std::printf("kavotv_msgd: pid %d listens\n", static_cast<int>(from));
            return reply(fd, {kavotv::kAck, 0, 0, 0, 0});
        case kavotv::kPostErrcode: {
            recordErrcode(f.data1, f.data2);
            int reached = broadcast(CMD_UI_NOTIFY_ERROR_CODE, f.data1, f.data2, {});
            std::printf("kavotv_msgd: error code %d for pid %d (posted by pid %d) -> %d listener(s)\n", f.data2,
                        f.data1, static_cast<int>(from), reached);
            return reply(fd, {kavotv::kAck, 0, reached, 0, 0});
        }
        case kavotv::kPostNotify: {
            // A notification posted with the error-report code is an error report too.
            if (f.msg == CMD_UI_NOTIFY_ERROR_CODE) recordErrcode(f.data1, f.data2);
            int reached = broadcast(f.msg, f.data1, f.data2, payload);
            std::printf("kavotv_msgd: notification %d (%d, %d, %zu bytes) -> %d listener(s)\n", f.msg, f.data1, f.data2,
                        payload.size(), reached);
            return reply(fd, {kavotv::kAck, 0, reached, 0, 0});
        }
        case kavotv::kListErrcodes:
            for (const auto& e : gErrcodes)
                if (!reply(fd, {kavotv::kErrcodeEntry, e.second.count, e.first, e.second.lastCode, 0})) return false;
            return reply(fd, {kavotv::kListEnd, 0, 0, 0, 0});
        default: return false;
    }
}

// Reads what a client sent and handles every complete frame in it. Handling a frame
// may drop other clients, so the client is looked up again by its fd each time.
void serveClient(int fd) {
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        dropClient(findClient(fd), nullptr);
        return;
    }
    gClients[findClient(fd)].input.append(buf, static_cast<size_t>(n));
    for (size_t i; (i = findClient(fd)) < gClients.size();) {
        std::string& in = gClients[i].input;
        if (in.size() < sizeof(kavotv::Frame)) return;
        kavotv::Frame f{};
        std::memcpy(&f, in.data(), sizeof f);
        if (f.payloadSize > kavotv::kMaxPayload) {
            dropClient(i, "malformed frame");
            return;
        }
        if (in.size() < sizeof f + f.payloadSize) return;
        std::vector<char> payload(in.begin() + sizeof f, in.begin() + static_cast<long>(sizeof f + f.payloadSize));
        in.erase(0, sizeof f + f.payloadSize);
        if (!handleFrame(fd, f, payload)) {
            if ((i = findClient(fd)) < gClients.size()) dropClient(i, "bad request or connection lost");
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string path = kavotv::messageSocketPath();
    if (argc == 3 && std::strcmp(argv[1], "-s") == 0) {
        path = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [-s socket]   (default: $KAVO_TOS_MSG_SOCKET or %s)\n", argv[0],
                     kavotv::kDefaultSocket);
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int listenFd = openListener(path);
    if (listenFd < 0) return 1;
    std::printf("kavotv_msgd: listening on %s\n", path.c_str());

    while (!gStop) {
        std::vector<pollfd> fds{{listenFd, POLLIN, 0}};
        for (const Client& c : gClients) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Serve clients first (by fd: serving may drop clients), then accept new ones.
        for (size_t k = 1; k < fds.size(); ++k)
            if (fds[k].revents && findClient(fds[k].fd) < gClients.size()) serveClient(fds[k].fd);
        if (fds[0].revents & POLLIN) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ucred cred{};
                socklen_t len = sizeof cred;
                getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len);
                gClients.push_back({fd, cred.pid, false, {}});
            }
        }
    }
    for (const Client& c : gClients) close(c.fd);
    close(listenFd);
    unlink(path.c_str());
    std::printf("kavotv_msgd: stopped\n");
    return 0;
}
