// The machinery behind ProcessState: this process's endpoint (a listening Unix socket in
// the runtime folder), the table of local objects handed to other processes, the handles
// held on other processes' objects with one control connection per peer (which also tells
// when the peer dies), the threads that serve accepted connections (one each) and the pool
// that accepts them and runs death notices.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <binder/Binder.h>
#include <binder/BpBinder.h>
#include <binder/Parcel.h>

#include "Wire.h"

namespace kavo_android {

// The connection through which this process holds handles on one peer's objects.
struct ControlConnection {
    std::string endpoint;
    uint64_t id = 0;  // unique for the process's life, keys the per-thread request sockets
    std::mutex lock;  // fd and proxies
    int fd = -1;
    std::atomic<bool> dead{false};
    std::vector<wp<BpBinder>> proxies;  // told when the peer dies
};

class BinderRuntime {
public:
    // Endpoint of the service manager's process; its registry is handle 0 there.
    static constexpr const char* CONTEXT_MANAGER_NAME = "servicemanager";

    BinderRuntime();
    ~BinderRuntime() = delete;  // lives for the whole process: pool threads use it to the end

    // Serving side.
    void startThreadPool();
    void setMaxThreads(size_t n);
    void joinThreadPool();
    void post(std::function<void()> job);  // runs on a pool thread

    // The service manager's process serves its registry under a well-known endpoint name.
    bool becomeContextManager(const sp<BBinder>& manager);

    // Proxy side.
    sp<BpBinder> proxyFor(const std::string& endpoint, uint64_t handle);
    std::shared_ptr<ControlConnection> attachProxy(BpBinder* proxy);
    void detachProxy(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn);
    status_t transact(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn, uint32_t code,
                      const Parcel& data, Parcel* reply, uint32_t flags);

    pid_t callingPid() const;

private:
    struct Node {
        wp<BBinder> object;
        sp<BBinder> pin;     // held while other processes hold it or it is in transit
        int64_t transit = 0;
        int64_t remote = 0;
        const BBinder* key = nullptr;
    };
    struct Incoming;  // an accepted connection

    std::string endpointPath(const std::string& name) const;
    bool ensureEndpoint();
    int connectTo(const std::string& endpoint);

    // Parcels on the wire.
    // Flattening exports local objects; `exported` lists their handles, whose transit pins
    // must be dropped again when the message cannot be sent.
    std::vector<uint8_t> flatten(const Parcel& p, std::vector<uint64_t>* exported);
    bool sendParcel(int fd, uint32_t type, uint64_t handle, uint32_t code, uint32_t flags,
                    status_t status, const Parcel& p);
    std::string endpointName();
    bool unflatten(Parcel& p, const uint8_t* data, size_t dataSize, const uint8_t* objects, size_t objectsSize);
    // Reads the reply to a synchronous call into out (bytes) and objects (its table).
    bool readReply(int fd, wire::Header& h, Parcel& out, std::vector<uint8_t>& objects);
    // Turns the received object table into local objects and proxies; false when malformed.
    bool resolveObjects(Parcel& p, const uint8_t* objects, size_t objectsSize);
    uint64_t exportLocal(const sp<BBinder>& binder);
    sp<BBinder> localFor(uint64_t handle);
    void adjustNode(uint64_t handle, int64_t transit, int64_t remote);
    void sendControl(const std::shared_ptr<ControlConnection>& conn, uint32_t type, uint64_t handle);

    // Pool.
    void poolLoop();
    void maybeSpawn();
    void acceptAll();
    void serve(Incoming* in);
    bool handleMessage(Incoming* in, const wire::Header& h, const uint8_t* body);
    void closeIncoming(Incoming* in);

    // Death watch.
    void watchLoop();
    void peerDied(const std::shared_ptr<ControlConnection>& conn);

    std::mutex mLock;  // nodes, proxies, controls, endpoint
    std::string mEndpointName;
    int mListenFd = -1;
    std::map<uint64_t, Node> mNodes;
    std::map<const BBinder*, uint64_t> mHandles;
    uint64_t mNextHandle = 1;
    std::map<std::pair<std::string, uint64_t>, wp<BpBinder>> mProxies;
    std::map<std::string, std::shared_ptr<ControlConnection>> mControls;
    std::map<Incoming*, std::unique_ptr<Incoming>> mIncoming;  // owned here, each read by its own thread
    std::map<const ControlConnection*, std::shared_ptr<ControlConnection>> mWatched;
    uint64_t mNextControlId = 1;

    int mEpoll = -1;      // pool: listener and job queue
    int mJobFd = -1;      // eventfd counting queued jobs
    int mWatchEpoll = -1; // death watch: control connections
    std::mutex mJobLock;
    std::deque<std::function<void()>> mJobs;
    std::atomic<bool> mPoolStarted{false};
    std::atomic<bool> mWatchStarted{false};
    std::mutex mPoolLock;
    size_t mThreads = 0;
    size_t mIdle = 0;
    size_t mMaxThreads = 16;
};

}  // namespace kavo_android
