/*
 * Runs the service manager, the service and its clients as child processes and steers them through
 * their input and output. env() gives each the same paths inside one temporary folder, which is
 * how they meet and where their traces land. startServiceManager() has to come before
 * startService(), which reads the manager's output to learn of the registration. Waits that follow
 * an action begin at a mark taken before it, so older output cannot satisfy them.
 */
#include "ginga_system.h"

#include <sstream>

using namespace kavo_test;

GingaSystem::GingaSystem() : mDir("ginga") {
    // Debug lines (level 4) of every module: the stubs name each transaction they execute.
    writeFile(mDir.file("log.ini"), "default = 7\n");
}

GingaSystem::~GingaSystem() = default;

std::vector<std::string> GingaSystem::env(const std::vector<std::string>& extra) const {
    std::vector<std::string> e = {
        "KAVO_BINDER_DIR=" + mDir.file("binder"),
        "KAVO_BINDER_LOOKUP_MS=5000",
        "KAVO_LOG_LEVEL_FILE=" + mDir.file("log.ini"),
        "KAVO_GINGA_ENGINE_CTL=" + enginePath(),
        "KAVO_GINGA_ENGINE_TRACE=" + mDir.file("engine.trace"),
        "KAVO_TVPLAT_TRACE=" + mDir.file("tvplat.trace"),
    };
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
}

bool GingaSystem::startServiceManager() {
    mServiceManager = std::make_unique<Process>(std::vector<std::string>{binPath("servicemanager")}, options(env()));
    return mServiceManager->waitForOutput("servicemanager: ready", 10s);
}

bool GingaSystem::startService(const std::vector<std::string>& extraEnv, const std::string& ulimits) {
    size_t from = mServiceManager ? mServiceManager->mark() : 0;
    std::vector<std::string> argv = {binPath("ginga_service")};
    // The argument after the script becomes the shell's $0, so the path needs no quoting of its
    // own. exec replaces the shell, so the signal in killService() reaches the service itself.
    if (!ulimits.empty()) argv = {"/bin/sh", "-c", "ulimit " + ulimits + " && exec \"$0\"", binPath("ginga_service")};
    mService = std::make_unique<Process>(argv, options(env(extraEnv)));
    // Without a service manager the result is false, although the service process has been
    // created.
    return mServiceManager && mServiceManager->waitForOutput("added GingaServer", 10s, from);
}

void GingaSystem::killService() {
    mService->signal(SIGKILL);
    mService->waitExit(10s);
}

std::unique_ptr<Process> GingaSystem::startClient() {
    auto c = std::make_unique<Process>(std::vector<std::string>{binPath("ginga_client")}, options(env()));
    if (!c->waitForOutput("ginga_client ready", 10s)) return nullptr;
    return c;
}

bool GingaSystem::command(Process& client, const std::string& line, const std::string& until) {
    size_t from = client.mark();
    client.write(line + "\n");
    return client.waitForOutput(until, 10s, from);
}

std::string GingaSystem::engine(const std::string& command) const {
    std::vector<std::string> argv = {binPath("ginga_engine_ctl"), enginePath()};
    std::istringstream in(command);
    // Splits at white space: "audio 14" becomes two arguments.
    for (std::string w; in >> w;) argv.push_back(w);
    RunResult r = run(argv, "", 10s);
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}
