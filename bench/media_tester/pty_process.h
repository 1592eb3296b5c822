// A program on a pseudo-terminal, for players that read their keys from a terminal only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyProcess {
public:
    PtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~PtyProcess();  // SIGKILLs and reaps the program
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    bool started() const { return mPid > 0; }
    void type(const std::string& keys);
    std::string output();
    size_t mark();

private:
    pid_t mPid = -1;
    int mMaster = -1;
    std::mutex mMutex;
    std::string mOut;
    std::thread mReader;
};
