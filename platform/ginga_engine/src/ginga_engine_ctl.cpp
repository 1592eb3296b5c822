// Sends one command to the simulated engine's control channel and prints the answer.
//     ginga_engine_ctl <socket> <command> [arguments...]
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <socket> <command> [arguments...]\n", argv[0]);
        return 2;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the terminating NUL needs the last byte;
    // this check is what lets strcpy below fit.
    if (strlen(argv[1]) >= sizeof addr.sun_path) {
        fprintf(stderr, "socket path too long\n");
        return 2;
    }
    strcpy(addr.sun_path, argv[1]);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        perror(argv[1]);
        return 1;
    }
    std::string line = argv[2];
    // The shell's separate words become one command line again: "audio" and "14" are sent as
    // "audio 14".
    for (int i = 3; i < argc; ++i) line += std::string(" ") + argv[i];
    line += "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    // Half-closing makes the engine's read return 0 after it has answered. It then closes its end,
    // which finishes the read loop below.
    shutdown(fd, SHUT_WR);
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) fwrite(buf, 1, static_cast<size_t>(n), stdout);
    close(fd);
    return 0;
}
