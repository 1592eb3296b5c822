// ProcessState: this process's side of the runtime. It owns the socket that other processes
// reach this process's objects through, the table of exported objects and the thread pool
// that serves incoming transactions.
#pragma once

#include <string>

#include <binder/IBinder.h>

namespace kavo_android {

class Parcel;
class BinderRuntime;

class ProcessState : public virtual RefBase {
public:
    static sp<ProcessState> self();

    // Starts serving on pool threads (idempotent). The pool also starts by itself the first
    // time an object of this process is handed to another process, and grows while all its
    // threads are busy, so a call back into a waiting process is always served.
    void startThreadPool();
    void setThreadPoolMaxThreadCount(size_t maxThreads);

    // Folder of the runtime's sockets: $KAVO_BINDER_DIR, else /tmp/kavo-binder.
    static std::string runtimeDir();

    BinderRuntime& runtime() { return *mRuntime; }

private:
    ProcessState();
    ~ProcessState() override;
    BinderRuntime* const mRuntime;  // never freed: pool threads use it until exit
};

}  // namespace kavo_android
