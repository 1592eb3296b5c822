// ProcessState: this process's side of the runtime. It owns the socket that other processes
// reach this process's objects through, the table of exported objects and the threads that
// serve incoming transactions.
#pragma once

#include <string>

#include <binder/IBinder.h>

namespace kavo_android {

class Parcel;
class BinderRuntime;

class ProcessState : public virtual RefBase {
public:
    static sp<ProcessState> self();

    // Starts the pool (idempotent): it accepts connections from other processes, each then
    // served by a thread of its own, so calls run concurrently and a call back into a process
    // that waits on a reply is always served; pool threads also deliver death notices. The
    // pool starts by itself the first time an object of this process is handed out.
    void startThreadPool();
    // Bound of the pool threads that accept connections and run death notices (default 16).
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
