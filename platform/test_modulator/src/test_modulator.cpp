// test_modulator: stands in for the lab's test modulator. It listens for stream names on
// UDP port 5000 of one IPv4 address, "plays" the named stream file of its stream folder and
// tells the simulated middleware over a Unix seqpacket socket what it airs (see
// modulator_link.h). Invalid names and names without a stream file are logged and ignored.
#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modulator_link.h"

namespace {

// The handler does nothing but set this flag, which is what a signal handler may do at any moment;
// the loop in main sees it when an interrupted poll returns.
volatile sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }

// What a reply reports. take_datagram changes switches and on_air together and nothing else writes
// them, so a reply never pairs a new count with an old path.
struct Modulator {
    std::string streams;  // folder of stream files
    uint32_t switches = 0;
    std::string on_air;  // path of the stream file on air, "" before the first switch
};

void usage(const char* self) {
    fprintf(stderr,
            "usage: %s --address IPV4 --streams DIR --link SOCKET [--port N]\n"
            "  plays DIR/<name>%s when <name> arrives as one UDP datagram on IPV4:N (default %u);\n"
            "  the middleware follows it through the Unix seqpacket socket SOCKET\n",
            self, kModulatorStreamSuffix, kModulatorPort);
}

// Makes received bytes fit for one log line: bytes outside blank to '~' become '?', and output
// stops at kModulatorMaxName characters. "Alpha" followed by a newline is logged as "Alpha?".
std::string printable(const char* data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && i < kModulatorMaxName; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        out += (c >= ' ' && c <= '~') ? static_cast<char>(c) : '?';
    }
    return out;
}

// Judges one datagram. Both refusals return before the state is touched, so a bad name leaves the
// count and the stream on air as they were. size must not be negative, which drain ensures.
void take_datagram(Modulator& m, const char* data, ssize_t size, bool truncated) {
    if (truncated || !modulator_name_valid(data, static_cast<size_t>(size))) {
        printf("test_modulator: ignored an invalid stream name (%zd bytes%s): \"%s\"\n", size, truncated ? ", cut" : "",
               printable(data, static_cast<size_t>(size)).c_str());
        return;
    }
    std::string name(data, static_cast<size_t>(size));
    std::string path = m.streams + "/" + name + kModulatorStreamSuffix;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file can be played, while a directory
    // called Beta.conf is refused.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        printf("test_modulator: ignored \"%s\": no stream file %s\n", name.c_str(), path.c_str());
        return;
    }
    // The new path is not compared with on_air: with Beta on air at switch 2, another "Beta" gives
    // switch 3.
    ++m.switches;
    m.on_air = path;
    printf("test_modulator: playing %s (switch %u)\n", name.c_str(), m.switches);
}

// Takes every datagram already queued on the control socket.
void drain(Modulator& m, int udp) {
    // One byte more than the longest valid name, so a 65-byte datagram arrives whole and then
    // fails the length check.
    char buffer[kModulatorMaxName + 1];
    for (;;) {
        // MSG_TRUNC makes recv return the datagram's real length even when the buffer is smaller:
        // 5000 bytes give n = 5000, which marks it as cut, and only the 65 bytes present are
        // passed on. MSG_DONTWAIT lets the loop end instead of waiting for more.
        ssize_t n = recv(udp, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
        // An empty queue ends the loop here, as does any other error. An empty datagram gives n =
        // 0, goes on to be refused as a name, and the loop continues.
        if (n < 0) return;
        bool truncated = static_cast<size_t>(n) > sizeof buffer;
        take_datagram(m, buffer, truncated ? static_cast<ssize_t>(sizeof buffer) : n, truncated);
    }
}

int open_udp(const char* address, uint16_t port) {
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &local.sin_addr) != 1) {
        fprintf(stderr, "test_modulator: \"%s\" is not an IPv4 address\n", address);
        return -1;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // No address reuse is requested, so a second instance on the same address and port fails here.
    // The message is printed before close, which could change errno.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        fprintf(stderr, "test_modulator: cannot listen on %s:%u: %s\n", address, port, strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

int open_link(const std::string& path) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path that fills it exactly is refused too;
    // the memcpy below relies on this.
    if (path.size() >= sizeof addr.sun_path) {
        fprintf(stderr, "test_modulator: link path too long: %s\n", path.c_str());
        return -1;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // bind refuses a path that already exists, so the old file has to go first.
    unlink(path.c_str());  // a socket left by an instance that was killed
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        fprintf(stderr, "test_modulator: cannot open link %s: %s\n", path.c_str(), strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// Answers one request of a middleware; false when the peer is gone.
bool serve(Modulator& m, int udp, int peer) {
    char request[32];
    // A seqpacket socket keeps message boundaries, so one recv takes one request. A longer message
    // is cut to 32 bytes and still fails the length comparison below.
    ssize_t n = recv(peer, request, sizeof request, 0);
    if (n <= 0) return false;
    if (static_cast<size_t>(n) != strlen(kModulatorSyncRequest) || memcmp(request, kModulatorSyncRequest, n) != 0)
        return true;  // not ours: no answer
    // Has to come before the reply is built: a datagram may have arrived since main last drained
    // the socket, and the answer must count it.
    drain(m, udp);
    std::string reply = modulator_format_reply(m.switches, m.on_air);
    // MSG_NOSIGNAL turns a vanished peer into a failed send, so main drops that connection instead
    // of the whole daemon dying of SIGPIPE.
    return send(peer, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps stdout line buffered when it is a pipe, so whoever waits for the "listening on" line
    // gets it at once.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const char *address = nullptr, *streams = nullptr, *link = nullptr;
    unsigned long port = kModulatorPort;
    static const option options[] = {
        {"address", required_argument, nullptr, 'a'}, {"streams", required_argument, nullptr, 's'},
        {"link", required_argument, nullptr, 'l'},    {"port", required_argument, nullptr, 'p'},
        {"help", no_argument, nullptr, 'h'},          {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        char* end = nullptr;
        switch (c) {
            case 'a': address = optarg; break;
            case 's': streams = optarg; break;
            case 'l': link = optarg; break;
            case 'p':
                port = strtoul(optarg, &end, 10);
                if (*end != '\0' || port == 0 || port > 65535) address = nullptr, optind = argc + 1;
                break;
            default: usage(argv[0]); return c == 'h' ? 0 : 2;
        }
    }
    if (address == nullptr || streams == nullptr || link == nullptr || optind != argc) {
        usage(argv[0]);
        return 2;
    }
    // Ends with whoever started it: a test or demo that dies leaves no daemon behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    if (getppid() == 1) return 0;  // the starter is already gone

    Modulator m;
    m.streams = streams;
    // The UDP socket comes first because open_link unlinks the path it is given. An instance that
    // finds its address taken exits with 1 before it can remove a running daemon's link.
    int udp = open_udp(address, static_cast<uint16_t>(port));
    int listener = udp < 0 ? -1 : open_link(link);
    if (listener < 0) return 1;
    printf("test_modulator: listening on %s:%lu, streams in %s, link %s\n", address, port, streams, link);

    // Slots 0 and 1 stay the control socket and the listener; connected peers follow from index 2.
    std::vector<pollfd> fds = {{udp, POLLIN, 0}, {listener, POLLIN, 0}};
    while (!g_stop) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            perror("test_modulator: poll");
            break;
        }
        if (fds[0].revents & POLLIN) drain(m, udp);
        if (fds[1].revents & POLLIN) {
            int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // The new entry has revents 0, so the loop below passes over it until the next poll
            // reports something.
            if (peer >= 0) fds.push_back({peer, POLLIN, 0});
        }
        // Erasing moves the next peer into slot i, so i advances only past a peer that is kept.
        // Any event counts, a hang-up included: serve then finds the peer gone and the connection
        // is closed.
        for (size_t i = 2; i < fds.size();) {
            if (fds[i].revents != 0 && !serve(m, udp, fds[i].fd)) {
                close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (const pollfd& p : fds) close(p.fd);
    // Closing a Unix socket leaves its file in place, so it is removed explicitly.
    unlink(link);
    printf("test_modulator: stopped after %u switches\n", m.switches);
    return 0;
}
