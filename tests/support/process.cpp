/*
 * Runs a child program on pipes and lets a test feed it, watch its output, freeze it and collect
 * its exit status. One reader thread per child runs readLoop, which appends to mOut and mErr under
 * mMutex and signals mCond; the output waits sleep on mCond and give up once mEof is set. The exit
 * status is collected in reap alone, which running, waitExit and the destructor share. run() shows
 * the usual order: start, write, close the input, wait, then read the output.
 */
#include "kavo_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace kavo_test {

// Entries are keyed by name and the extra ones come last, so they win: PATH=/a from our
// environment and PATH=/b from the options leave only PATH=/b.
static std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> vars;
    auto add = [&](const std::string& entry) {
        size_t eq = entry.find('=');
        vars[entry.substr(0, eq)] = entry;
    };
    for (char** e = environ; *e; ++e) add(*e);
    for (const auto& e : extra) add(e);
    std::vector<std::string> out;
    for (auto& kv : vars) out.push_back(kv.second);
    return out;
}

Process::Process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the started program. Otherwise the child would hold
    // the write end of its own input and not see it end. On failure mPid stays -1 and started() is
    // false.
    if (argv.empty() || pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return;
    // Arguments and environment are built before the fork, because allocating memory in the child
    // of a threaded process may deadlock. The char pointers refer to argv and envStrings, which
    // outlive the execve call.
    std::vector<std::string> envStrings = mergedEnvironment(options.env);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    mPid = fork();
    if (mPid == 0) {
        setpgid(0, 0);  // own process group: a kill reaches the child's children too
        // The copies made by dup2 do not inherit close-on-exec, so descriptors 0 to 2 survive the
        // exec.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(options.mergeStderr ? out[1] : err[1], 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // execve does not search PATH, so argv[0] must be a path, and a relative one is resolved
        // from the new working directory. The lines after it run only when it fails; their message
        // arrives through the child's error stream.
        execve(args[0], args.data(), envp.data());
        dprintf(2, "exec %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: while it held a write end, the reader
    // would not see the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    mStdin = in[1];
    mStdout = out[0];
    mStderr = err[0];
    if (mPid < 0) {
        close(mStdin);
        close(mStdout);
        close(mStderr);
        mStdin = mStdout = mStderr = -1;
        return;
    }
    // Without a wake pipe both ends are -1, and poll ignores a negative descriptor.
    if (pipe2(mWake, O_CLOEXEC) != 0) mWake[0] = mWake[1] = -1;
    // Started last, since the reader uses the descriptors set above.
    mReader = std::thread(&Process::readLoop, this);
}

Process::~Process() {
    if (mPid > 0 && !mExited) {
        // The group kill fails if the child has not reached setpgid yet, so the child is also
        // killed by its own id.
        kill(-mPid, SIGKILL);
        kill(mPid, SIGKILL);
        reap(true);
    }
    closeStdin();
    if (mReader.joinable()) {
        // A descendant that left the process group may still hold the pipes open:
        // give the reader a moment, then wake it up for good.
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mCond.wait_for(lock, 2s, [this] { return mEof; });
        }
        if (mWake[1] >= 0) (void)!::write(mWake[1], "x", 1);
        mReader.join();
    }
    for (int fd : mWake)
        if (fd >= 0) close(fd);
    // Closed only after the join, as the reader polls these descriptors until it ends.
    if (mStdout >= 0) close(mStdout);
    if (mStderr >= 0) close(mStderr);
}

void Process::readLoop() {
    struct pollfd fds[3] = {{mStdout, POLLIN, 0}, {mStderr, POLLIN, 0}, {mWake[0], POLLIN, 0}};
    // Counts the output pipes not yet at their end. With mergeStderr the error pipe loses its last
    // writer at the exec and ends at once, while the other goes on.
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].revents) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up also calls for a read: it delivers what is left in the pipe and then 0,
            // which marks the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // Taken after the read, so that the mutex is held only while the shared strings
            // change.
            std::lock_guard<std::mutex> lock(mMutex);
            if (n <= 0) {
                // A negative descriptor makes poll skip this entry from now on.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? mOut : mErr).append(buf, static_cast<size_t>(n));
            }
            mCond.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // Set however the loop ended, so that no waiter sits out its full timeout for output that will
    // not come.
    mEof = true;
    mCond.notify_all();
}

// Blocks while the pipe is full and the child does not read. Returns false once the input is
// closed or a write fails; part of the text may have been sent by then.
bool Process::write(const std::string& text) {
    if (mStdin < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(mStdin, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void Process::closeStdin() {
    if (mStdin >= 0) close(mStdin);
    // Makes a second call harmless and lets write() refuse further text.
    mStdin = -1;
}

void Process::signal(int sig) {
    // Goes to the child alone, not to its process group. After reaping, the id may belong to
    // another process, so nothing is sent then.
    if (mPid > 0 && !mExited) kill(mPid, sig);
}

bool Process::stop(std::chrono::milliseconds timeout) {
    if (mPid <= 0 || mExited || kill(mPid, SIGSTOP) != 0) return false;
    // The parent hears of the stop once the whole thread group has stopped.
    return waitFor(
        [this] {
            // With WNOHANG, waitid also returns 0 when nothing has happened, leaving si_pid at 0;
            // hence the zeroed struct and the comparison. Exits are not asked for, so their status
            // stays available to reap.
            siginfo_t info{};
            return waitid(P_PID, static_cast<id_t>(mPid), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == mPid;
        },
        timeout, 1ms);
}

std::string Process::output() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOut;
}

std::string Process::errorOutput() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mErr;
}

// Take it before the action under test: with 100 characters so far, passing 100 as `from` ignores
// older matches.
size_t Process::mark() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOut.size();
}

bool Process::waitForOutput(const std::string& needle, std::chrono::milliseconds timeout, size_t from) {
    std::unique_lock<std::mutex> lock(mMutex);
    // The wait also ends at mEof, so the needle is looked for again to tell a match from output
    // that ended without it.
    return mCond.wait_for(
               lock, timeout,
               [&] { return (from <= mOut.size() && mOut.find(needle, from) != std::string::npos) || mEof; }) &&
           from <= mOut.size() && mOut.find(needle, from) != std::string::npos;
}

bool Process::waitForError(const std::string& needle, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mCond.wait_for(lock, timeout, [&] { return mErr.find(needle) != std::string::npos || mEof; }) &&
           mErr.find(needle) != std::string::npos;
}

size_t Process::waitForCount(const std::string& needle, size_t count, std::chrono::milliseconds timeout) {
    return waitForCountIn(mOut, needle, count, timeout);
}

size_t Process::waitForErrorCount(const std::string& needle, size_t count, std::chrono::milliseconds timeout) {
    return waitForCountIn(mErr, needle, count, timeout);
}

// text refers to mOut or mErr themselves, so it may be read only under the lock taken here, and
// the predicate sees it grow.
size_t Process::waitForCountIn(const std::string& text, const std::string& needle, size_t count,
                               std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    mCond.wait_for(lock, timeout, [&] { return countOccurrences(text, needle) >= count || mEof; });
    return countOccurrences(text, needle);
}

// Returns true once the child has ended and its status is stored. Later calls return early,
// because a child can be waited for only once.
bool Process::reap(bool block) {
    if (mExited) return true;
    int status = 0;
    pid_t r;
    do { r = waitpid(mPid, &status, block ? 0 : WNOHANG); } while (r < 0 && errno == EINTR);
    if (r != mPid) return false;
    mExited = true;
    // An exit with 3 gives 3, and a death by SIGKILL (9) gives 128 + 9 = 137.
    mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Also collects the status of a child that has just ended, so exitCode() is valid once this turns
// false for a started child.
bool Process::running() { return mPid > 0 && !reap(false); }

// On a timeout the child is left running, and the destructor or a later call deals with it.
bool Process::waitExit(std::chrono::milliseconds timeout) {
    if (mPid <= 0) return false;
    bool done = waitFor([this] { return reap(false); }, timeout, 5ms);
    if (done && mReader.joinable()) {
        // Output of a finished child is complete once its pipes close; grandchildren
        // may hold them open, so wait only briefly.
        std::unique_lock<std::mutex> lock(mMutex);
        mCond.wait_for(lock, 2s, [this] { return mEof; });
    }
    return done;
}

RunResult run(const std::vector<std::string>& argv, const std::string& stdinText, std::chrono::milliseconds timeout,
              const ProcessOptions& options) {
    RunResult result;
    Process p(argv, options);
    if (!p.started()) return result;
    // The reader thread drains the output meanwhile, so a child that answers while it reads a long
    // input does not block on a full output pipe.
    p.write(stdinText);
    p.closeStdin();
    bool done = p.waitExit(timeout);
    // After a timeout the output collected so far is still returned, and the child is killed when
    // p goes out of scope.
    result.exitCode = done ? p.exitCode() : -1;
    result.out = p.output();
    result.err = p.errorOutput();
    return result;
}

}  // namespace kavo_test
