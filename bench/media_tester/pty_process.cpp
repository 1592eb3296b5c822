/*
 * Runs a program on a pseudo-terminal while a reader thread drains the master side into one
 * mutex-guarded string that only grows, so a caller takes mark() before type() and searches
 * output() from that offset to ignore older text.
 */
#include "pty_process.h"

#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

PtyProcess::PtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    mPid = forkpty(&mMaster, nullptr, nullptr, nullptr);
    if (mPid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent, which exit() would run and flush a second time.
        _exit(127);
    }
    if (mPid < 0) return;
    mReader = std::thread([this] {
        char buf[4096];
        ssize_t n;
        while ((n = read(mMaster, buf, sizeof buf)) > 0) {
            std::lock_guard<std::mutex> lock(mMutex);
            mOut.append(buf, n);
        }
    });
}

PtyProcess::~PtyProcess() {
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    if (mReader.joinable()) mReader.join();  // the terminal reports EIO once its program is gone
    if (mMaster >= 0) close(mMaster);
}

void PtyProcess::type(const std::string& keys) {
    if (write(mMaster, keys.data(), keys.size()) < 0) return;
}

std::string PtyProcess::output() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOut;
}

size_t PtyProcess::mark() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOut.size();
}
