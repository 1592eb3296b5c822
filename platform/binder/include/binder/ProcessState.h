// ProcessState: this process's side of the runtime: the socket that other processes reach
// this process's objects through, and the threads that serve incoming transactions.
#pragma once

#include <string>

#include <binder/IBinder.h>

namespace kavo_android {

class BBinder;

class ProcessState : public virtual RefBase {
public:
    static sp<ProcessState> self();

    // Starts the pool (idempotent). Pool threads serve incoming transactions and deliver
    // death notices; a thread is added while all are busy, up to the bound (threads besides
    // those that join: $KAVO_BINDER_MAX_THREADS, default 15), and work beyond it waits for a
    // free thread. A thread waiting for a reply serves the calls back that the reply depends
    // on. The pool starts by itself the first time an object of this process is handed out.
    void startThreadPool();

    // Serves `registry` as the service manager of the runtime folder. False (errno
    // EADDRINUSE) while a live process serves it already.
    bool becomeContextManager(const sp<BBinder>& registry);

    // Folder of the runtime's sockets: $KAVO_BINDER_DIR, else /tmp/kavo-binder.
    static std::string runtimeDir();

private:
    ProcessState();
    ~ProcessState() override;
};

}  // namespace kavo_android
