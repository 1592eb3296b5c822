// Helpers for tests that start the real programs: temporary folders, file access,
// bounded waits and child processes with piped standard streams.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavo_test {

using namespace std::chrono_literals;

// Build and source trees (from the environment CTest sets, else from configure time).
std::string buildDir();
std::string sourceDir();
// Path of a built program: <build>/bin/<name>.
std::string binPath(const std::string& name);
// Path of a built library or plugin: <build>/lib/<name>.
std::string libPath(const std::string& name);

// Polls cond until it holds or the timeout passes; returns its last value.
bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout,
             std::chrono::milliseconds poll = 10ms);

// A fresh folder under $TMPDIR (or /tmp), removed with its contents on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "kavo");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    std::string file(const std::string& relative) const { return mPath + "/" + relative; }

private:
    std::string mPath;
};

std::string readFile(const std::string& path);  // whole file, "" when missing
bool fileExists(const std::string& path);
long fileSize(const std::string& path);  // -1 when missing
bool writeFile(const std::string& path, const std::string& content, int mode = 0644);
void removeTree(const std::string& path);
std::vector<std::string> listDir(const std::string& path);  // sorted names, no . and ..
size_t countOccurrences(const std::string& haystack, const std::string& needle);

struct ProcessOptions {
    std::vector<std::string> env;  // "NAME=value" entries added to (or replacing in) our environment
    std::string cwd;               // working directory, "" for ours
    bool mergeStderr = false;      // stderr into the stdout buffer
};

// A child process with its standard input, output and error on pipes; a reader thread
// collects output as it comes so a test can wait for text with a deadline.
class Process {
public:
    Process(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~Process();  // SIGKILLs and reaps a child still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return mPid > 0; }
    pid_t pid() const { return mPid; }

    bool write(const std::string& text);  // to standard input
    void closeStdin();
    void signal(int sig);
    // Freezes the child (SIGSTOP) and waits until every one of its threads has stopped: a
    // signal is taken by one thread, and the others run on until it has. False when the
    // stop did not complete within the timeout.
    bool stop(std::chrono::milliseconds timeout = 10s);

    std::string output();       // standard output so far
    std::string errorOutput();  // standard error so far
    size_t mark();              // current length of the output, for waits that look only at newer text
    // Waits until the output after position `from` holds needle.
    bool waitForOutput(const std::string& needle, std::chrono::milliseconds timeout, size_t from = 0);
    bool waitForError(const std::string& needle, std::chrono::milliseconds timeout);
    // Output arrives on our reader thread, behind the child's own progress: a count taken at
    // once can miss lines already written. These wait until standard output (error) holds
    // needle at least `count` times, the child's output ends, or the timeout passes, and
    // return how many times it holds it then, so a test can assert the exact number.
    size_t waitForCount(const std::string& needle, size_t count, std::chrono::milliseconds timeout);
    size_t waitForErrorCount(const std::string& needle, size_t count, std::chrono::milliseconds timeout);

    // Waits for the child to end; true when it did. exitCode(): exit status, or 128+signal.
    bool waitExit(std::chrono::milliseconds timeout);
    bool running();
    int exitCode() const { return mExitCode; }

private:
    void readLoop();
    bool reap(bool block);
    size_t waitForCountIn(const std::string& text, const std::string& needle, size_t count,
                          std::chrono::milliseconds timeout);

    pid_t mPid = -1;
    int mStdin = -1, mStdout = -1, mStderr = -1;
    int mWake[2] = {-1, -1};  // wakes the reader when the destructor gives up on the pipes
    int mExitCode = -1;
    bool mExited = false;
    std::mutex mMutex;
    std::condition_variable mCond;
    std::string mOut, mErr;
    bool mEof = false;
    std::thread mReader;
};

struct RunResult {
    int exitCode = -1;  // exit status, 128+signal, or -1 on timeout (the child is then killed)
    std::string out, err;
};
// Runs a program to completion with stdinText as its standard input.
RunResult run(const std::vector<std::string>& argv, const std::string& stdinText = "",
              std::chrono::milliseconds timeout = 60s, const ProcessOptions& options = {});

}  // namespace kavo_test
