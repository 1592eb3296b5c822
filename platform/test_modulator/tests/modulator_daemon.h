// Starts the real test_modulator on a loopback address of its own (so parallel tests never
// share port 5000) and plays the middleware's side of its link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kavo_test_support.h"

namespace modulator_test {

// 127.x.y.z unique to this process and `index`.
std::string privateLoopback(unsigned index);

class ModulatorDaemon {
public:
    // Streams from `streams` (default: the build's stream folder); the link socket goes in dir.
    ModulatorDaemon(const kavo_test::TempDir& dir, unsigned index, const std::string& streams = "");
    ~ModulatorDaemon();  // stops the daemon (SIGTERM, then SIGKILL) and reaps it
    bool ready() const { return mReady; }
    const std::string& address() const { return mAddress; }
    const std::string& linkPath() const { return mLink; }
    kavo_test::Process& process() { return *mProcess; }
    // Sends one datagram of exactly these bytes to port 5000 of the daemon's address.
    bool send(const std::string& bytes) const;
    // The daemon's answer to "sync" on a link connection of this fixture ("" on failure).
    std::string sync();

private:
    std::string mAddress, mLink;
    std::unique_ptr<kavo_test::Process> mProcess;
    int mLinkFd = -1;
    bool mReady = false;
};

// The build's stream folder.
std::string streamDir();

}  // namespace modulator_test
