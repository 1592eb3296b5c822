// Base of every worker of the service: a named, joinable POSIX thread running Run().
#pragma once

#include <pthread.h>

#include <string>

class TTSThread {
public:
    explicit TTSThread(const std::string& name);
    virtual ~TTSThread();
    TTSThread(const TTSThread&) = delete;
    TTSThread& operator=(const TTSThread&) = delete;

    virtual int Start();
    virtual void Run();
    int joinThread();

    const std::string& name() const { return mName; }

private:
    static void* entry(void* self);

    pthread_t mThread;
    std::string mName;
};
