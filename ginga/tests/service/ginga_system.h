// A running Ginga system for end-to-end tests: servicemanager, ginga_service and any number
// of ginga_client sessions, all in a private runtime folder, plus the engine's control channel.
#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "kavo_test_support.h"

class GingaSystem {
public:
    GingaSystem();
    ~GingaSystem();

    // Environment shared by every process of this system (runtime folder, log levels...).
    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const;
    // Options for a process of this system: its environment, standard error merged.
    static kavo_test::ProcessOptions options(const std::vector<std::string>& env) {
        kavo_test::ProcessOptions o;
        o.env = env;
        o.mergeStderr = true;
        return o;
    }

    bool startServiceManager();
    // Starts ginga_service and waits until "GingaServer" is registered; `ulimits` are the
    // options of a shell's ulimit (say "-n 1024") that the service runs under.
    bool startService(const std::vector<std::string>& extraEnv = {}, const std::string& ulimits = "");
    kavo_test::Process& service() { return *mService; }
    void killService();

    // A ginga_client session; waits for its "ginga_client ready" line.
    std::unique_ptr<kavo_test::Process> startClient();
    // Sends one line and waits for a line of the output, after the command, holding `until`.
    static bool command(kavo_test::Process& client, const std::string& line, const std::string& until);

    // One command on the engine's control channel; its answer without the newline.
    std::string engine(const std::string& command) const;

    std::string enginePath() const { return mDir.file("engine.ctl"); }
    std::string engineTrace() const { return kavo_test::readFile(mDir.file("engine.trace")); }
    std::string platformTrace() const { return kavo_test::readFile(mDir.file("tvplat.trace")); }
    const kavo_test::TempDir& dir() const { return mDir; }

private:
    kavo_test::TempDir mDir;
    std::unique_ptr<kavo_test::Process> mServiceManager;
    std::unique_ptr<kavo_test::Process> mService;
};
