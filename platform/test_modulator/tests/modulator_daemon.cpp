/*
 * Runs the daemon as a child process for a test and talks to it as both the sender of stream names
 * and the middleware. The constructor waits up to 20 seconds for the line printed once both
 * sockets are open, so a test checks ready() before sending. Each send uses a fresh UDP socket,
 * while sync opens one link connection and reuses it.
 */
#include "modulator_daemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "modulator_link.h"

namespace modulator_test {

// Spreads the process id over the second and third octets and the index over the last: pid 1234
// with index 2 gives 127.235.4.22.
std::string privateLoopback(unsigned index) {
    unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 250) + "." +
           std::to_string(20 + index % 200);
}

std::string streamDir() { return kavo_test::buildDir() + "/share/test_modulator/streams"; }

ModulatorDaemon::ModulatorDaemon(const kavo_test::TempDir& dir, unsigned index, const std::string& streams)
    : mAddress(privateLoopback(index)), mLink(dir.file("modulator" + std::to_string(index) + ".sock")) {
    mProcess.reset(new kavo_test::Process({kavo_test::binPath("test_modulator"), "--address", mAddress, "--streams",
                                           streams.empty() ? streamDir() : streams, "--link", mLink}));
    mReady = mProcess->waitForOutput("test_modulator: listening on", std::chrono::seconds(20));
}

ModulatorDaemon::~ModulatorDaemon() {
    if (mLinkFd >= 0) close(mLinkFd);
    // A daemon that a test has already stopped is not signalled again.
    if (mProcess->running()) {
        mProcess->signal(SIGTERM);
        mProcess->waitExit(std::chrono::seconds(10));
    }
}

bool ModulatorDaemon::send(const std::string& bytes) const {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kModulatorPort);
    inet_pton(AF_INET, mAddress.c_str(), &to.sin_addr);
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ssize_t n = sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    return n == static_cast<ssize_t>(bytes.size());
}

std::string ModulatorDaemon::sync() {
    if (mLinkFd < 0) {
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, mLink.c_str(), sizeof addr.sun_path - 1);
        mLinkFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (connect(mLinkFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(mLinkFd);
            // Back to "not connected", so the next call tries to connect afresh.
            mLinkFd = -1;
            return "";
        }
    }
    char reply[kModulatorReplyMax];
    // The leading :: selects the socket call; plain send would name the member function.
    if (::send(mLinkFd, kModulatorSyncRequest, strlen(kModulatorSyncRequest), MSG_NOSIGNAL) < 0) return "";
    ssize_t n = recv(mLinkFd, reply, sizeof reply, 0);
    return n > 0 ? std::string(reply, static_cast<size_t>(n)) : "";
}

}  // namespace modulator_test
