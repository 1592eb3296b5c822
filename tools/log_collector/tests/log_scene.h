// A private root for log_collector tests: the program runs chrooted in a tmpfs of its own
// mount namespace, with fake outside programs recording their calls. The test reaches the
// root through /proc/<pid>/root while the program runs.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_test_support.h"

namespace log_test {

using Call = std::vector<std::string>;  // role, then the arguments

struct SceneOptions {
    std::vector<std::string> args;  // log_collector's arguments
    std::string proc = "fake";      // "fake": tmpfs with scsi/usb-storage/; "real": procfs
    std::string smallStick;         // name of a small tmpfs stick under /mnt/usb, if any
    long smallKib = 0;
    int euid = -1;  // effective user; the real user stays root
    std::vector<std::string> env;
};

class LogScene {
public:
    LogScene();
    // Before start: files of the root (relative paths, no leading "/").
    void seedFile(const std::string& rel, const std::string& content, int mode = 0644);
    void seedDir(const std::string& rel);
    std::string seedPath(const std::string& rel) const { return mSeed + "/" + rel; }
    void seedFake(const std::string& rel);  // the fake tool under that path; its name is its role
    // The usual set: logcat, zarniki, netinfocap at their first candidates, dmesg, setprop
    // and reboot in /fakebin.
    void seedStandardFakes();
    // Starts the program and waits until it runs in its root.
    void start(const SceneOptions& options);

    kavo_test::Process& process() { return *mProcess; }
    pid_t pid() const { return mProcess->pid(); }
    // A path inside the running root.
    std::string path(const std::string& rel) const;
    bool exists(const std::string& rel) const { return kavo_test::fileExists(path(rel)); }
    void write(const std::string& rel, const std::string& content) const;
    // Swaps two directories of the root in one step (a stick change seen by no pass half done).
    void exchange(const std::string& relA, const std::string& relB) const;

    std::vector<Call> calls(const std::string& role) const;
    bool waitCalls(const std::string& role, size_t count, std::chrono::milliseconds timeout) const;
    // Waits for a console line holding needle after position from; returns the position
    // after it (npos on timeout).
    size_t waitOutput(const std::string& needle, std::chrono::milliseconds timeout, size_t from = 0);
    size_t count(const std::string& needle);
    // Children of the program, all of them or only those that ended and were not reaped.
    std::vector<pid_t> children(bool zombiesOnly) const;
    // Entries of a directory in the order the root's file system lists them.
    std::vector<std::string> dirOrder(const std::string& rel) const;

private:
    kavo_test::TempDir mTmp;
    std::string mSeed, mRoot;
    std::unique_ptr<kavo_test::Process> mProcess;
};

// Name of a log file for an index: kavolog_<index, 4 digits at least>_<date>_<time>.txt
// (kmsg: with "_kmsg" before ".txt"); true when name has that form.
bool isLogName(const std::string& name, int index, bool kmsg);
// The one entry of dir with that index and kind; "" when none or several.
std::string findLogFile(const LogScene& scene, const std::string& dirRel, int index, bool kmsg);

}  // namespace log_test
