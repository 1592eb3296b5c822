// tvdriver_ctl: sends one command to the simulated board's control channel and prints
// the answer. Exit status 0 on "ok" or state output, 1 on an error answer, 2 when the
// board cannot be reached.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "control_path.h"

// Joins the arguments into one line, sends it over a fresh connection and reads until the board
// closes it.
int main(int argc, char** argv) {
    std::string path = tvdriver::controlSocketPath();
    int first = 1;
    // Needs a word after -s; a lone "-s" is sent as a command instead.
    if (argc > 2 && std::strcmp(argv[1], "-s") == 0) {
        path = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr,
                     "usage: %s [-s socket] <command...>   (socket: $KAVO_TVDRIVER_CONTROL or %s)\n"
                     "       %s help                       lists the board's commands\n",
                     argv[0], tvdriver::kDefaultControlSocket, argv[0]);
        return 2;
    }
    std::string line;
    // The arguments set, 0, nr and 1 become "set 0 nr 1".
    for (int i = first; i < argc; ++i) line += (i > first ? " " : "") + std::string(argv[i]);
    // The newline ends the command; without it the board would keep waiting for more characters.
    line += "\n";

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero that memcpy copies along.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "tvdriver_ctl: bad control socket path \"%s\"\n", path.c_str());
        return 2;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "tvdriver_ctl: board not reachable at %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a fatal SIGPIPE. A
    // partial send also counts as failure.
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        std::fprintf(stderr, "tvdriver_ctl: sending to %s failed: %s\n", path.c_str(), std::strerror(errno));
        close(fd);
        return 2;
    }
    std::string reply;
    char buf[4096];
    // The answer has no length field; the board's close marks its end.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<size_t>(n));
    close(fd);
    std::fputs(reply.c_str(), stdout);
    if (reply.empty()) {
        std::fprintf(stderr, "tvdriver_ctl: no answer from %s\n", path.c_str());
        return 2;
    }
    // Any answer not starting with "error:" counts as success, including the help text.
    return reply.compare(0, 6, "error:") == 0 ? 1 : 0;
}
