/*
 * Start() creates a thread that enters through the static entry(), which calls the virtual Run()
 * on the object. joinThread() waits for that thread and clears the handle, so a second call
 * returns 0 at once.
 */
#include "tts_base_thread.h"

#include <cstdio>

TTSThread::TTSThread(const std::string& name) : mThread(0), mName(name) {}

TTSThread::~TTSThread() { printf("Close thread %s\n", mName.c_str()); }

int TTSThread::Start() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    pthread_t thread;
    if (pthread_create(&thread, &attr, entry, this) == 0) {
        mThread = thread;
        // Linux accepts at most 15 characters plus the terminator and rejects longer names, hence
        // the cut.
        pthread_setname_np(thread, mName.substr(0, 15).c_str());
    }
    pthread_attr_destroy(&attr);
    return 0;
}

void TTSThread::Run() { printf("[%s] You should not see me\n", mName.c_str()); }

void* TTSThread::entry(void* self) {
    static_cast<TTSThread*>(self)->Run();
    return nullptr;
}

int TTSThread::joinThread() {
    if (mThread == 0) return 0;
    int err = pthread_join(mThread, nullptr);
    mThread = 0;
    return err;
}
