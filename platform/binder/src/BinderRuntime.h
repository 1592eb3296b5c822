// The machinery behind ProcessState, private to the runtime. Split by concern:
//   ObjectTable.cpp  - local objects handed to other processes and their reference counts
//   Connections.cpp  - proxies, the control connection per peer, each thread's request
//                      sockets, synchronous and one-way calls
//   Marshalling.cpp  - parcels to and from messages, the object table on the wire
//   ServingPool.cpp  - the endpoint, accepting connections and the bounded serving pool
//   DeathWatch.cpp   - control connections ending (peer death) and one-way queues draining
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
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

// A message waiting in an outbox and the local objects it carries: pinned until it has
// gone, let go when it never will (its peer dropped or dead).
struct Queued {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> exported;
};

// Bytes that a socket could not take at once, sent later by the death watch thread.
// One-way calls and reference messages go through it and never block their sender.
struct Outbox {
    int fd = -1;
    std::mutex lock;
    std::deque<Queued> pending;
    bool registered = false;  // fd known to the death watch
    bool watching = false;    // ... waiting there for room to write
};

// The connection through which this process holds handles on one peer's objects.
struct ControlConnection {
    std::string endpoint;
    pid_t pid = 0;    // the peer, from the socket's credentials
    uint64_t id = 0;  // unique for the process's life, keys the per-thread request sockets
    Outbox out;       // fd: the connection; reference messages
    std::atomic<bool> dead{false};
    std::atomic<size_t> queued{0};  // one-way bytes waiting for this peer, all sockets together
    std::atomic<std::chrono::steady_clock::time_point> lastDrain{};  // the peer last took queued bytes
    std::mutex drainLock;
    std::condition_variable drained;  // queued bytes were taken
    std::mutex proxiesLock;
    std::vector<wp<BpBinder>> proxies;  // told when the peer dies
};

// Either side of a socket that messages are read from: an accepted connection, or a
// thread's request socket while it waits for a reply.
struct Link {
    int fd = -1;
    pid_t pid = 0;            // the peer
    std::vector<uint8_t> rx;  // rx[rxStart, rxEnd): read but not yet handled
    size_t rxStart = 0;
    size_t rxEnd = 0;
    std::map<uint64_t, int64_t> refs;  // handles the peer holds through this connection
};

enum class ReadMode {
    NOW,   // only what is there already
    ONCE,  // one read as the socket does it: a blocking socket waits up to its receive time-out
    WAIT,  // until something comes, at most timeoutMs when >= 0
};
// Reads what the link's socket has into its buffer; bytes read, 0 at end of stream, -1 on
// error or nothing to read (errno EAGAIN).
ssize_t readInto(Link& link, ReadMode mode, int timeoutMs);

// A calling thread's own request socket to one peer: synchronous calls wait for their reply
// on it, and a call back from that peer while we wait arrives on it too.
struct Channel {
    std::weak_ptr<ControlConnection> conn;
    Outbox out;  // out.fd is link.fd
    Link link;
    ~Channel();
};

// A whole number from the environment (0 to 10^9), else `fallback`.
int envSetting(const char* name, int fallback);

class BinderRuntime {
public:
    // Endpoint of the service manager's process; its registry is handle 0 there.
    static constexpr const char* CONTEXT_MANAGER_NAME = "servicemanager";
    // Serving threads besides those that join, unless $KAVO_BINDER_MAX_THREADS says otherwise.
    static constexpr int DEFAULT_MAX_THREADS = 15;

    static BinderRuntime& self();

    // Serving side.
    void startThreadPool();
    void joinThreadPool();
    void post(std::function<void()> job);  // runs on a pool thread
    bool becomeContextManager(const sp<BBinder>& manager);

    // Proxy side.
    sp<BpBinder> proxyFor(const std::string& endpoint, uint64_t handle);
    std::shared_ptr<ControlConnection> attachProxy(BpBinder* proxy);
    void detachProxy(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn);
    status_t transact(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn, uint32_t code,
                      const Parcel& data, Parcel* reply, uint32_t flags);

    // Receiving side, also the fuzzer's entry: handles every whole message in `bytes` as if
    // read from `link`; false once the stream is malformed.
    bool receive(Link& link, const uint8_t* bytes, size_t len);
    // Lets go of the references the peer held through `link`, which has ended.
    void endLink(Link& link);

private:
    BinderRuntime();
    ~BinderRuntime() = delete;  // lives for the whole process: pool threads use it to the end

    struct Node {
        wp<BBinder> object;
        sp<BBinder> pin;  // held while other processes hold it or it is in transit
        int64_t transit = 0;
        int64_t remote = 0;
        const BBinder* key = nullptr;
    };
    struct Incoming;

    // ObjectTable.cpp
    uint64_t exportLocal(const sp<BBinder>& binder);
    sp<BBinder> localFor(uint64_t handle);
    void adjustNode(uint64_t handle, int64_t transit, int64_t remote);

    // Connections.cpp
    std::string endpointPath(const std::string& name) const;
    // Connects to a peer's endpoint, waiting (bounded) for its greeting unless told not to.
    int connectTo(const std::string& endpoint, pid_t* pid, bool awaitGreeting);
    // This thread's request socket to the peer; one made for a one-way call never waits.
    std::shared_ptr<Channel> channelFor(const std::shared_ptr<ControlConnection>& conn, bool oneWay, status_t* error);
    void sendControl(const std::shared_ptr<ControlConnection>& conn, uint32_t type, uint64_t handle);
    // Queues what the socket cannot take now; false when the peer had to be dropped (the
    // objects the message carries are let go then).
    bool sendOneWay(const std::shared_ptr<ControlConnection>& conn, const std::shared_ptr<Channel>& channel,
                    const uint8_t* msg, size_t len, std::vector<uint64_t> exported = {});
    status_t callOn(Link& link, int sendFd, uint64_t handle, uint32_t code, const Parcel& data, Parcel* reply,
                    uint32_t flags);

    // Marshalling.cpp
    std::vector<uint8_t> flatten(const Parcel& p, std::vector<uint64_t>* exported);
    std::vector<uint8_t> encode(uint32_t type, uint64_t handle, uint32_t code, uint32_t flags, status_t status,
                                const Parcel& p, std::vector<uint64_t>* exported);
    // Sends a whole message on a socket (header and payload in one system call); false when
    // it could not go, its references then unpinned.
    bool sendMessage(int fd, uint32_t type, uint64_t handle, uint32_t code, uint32_t flags, status_t status,
                     const Parcel& p, int timeoutMs);
    bool resolveObjects(Parcel& p, const uint8_t* objects, size_t objectsSize);
    void unpin(const std::vector<uint64_t>& exported);
    // Next whole message of `link` (reading from its socket as needed); false at its end.
    bool nextMessage(Link& link, wire::Header& h, const uint8_t** body, int timeoutMs);
    // Handles the whole messages already read; false once the stream is malformed.
    bool handleBuffered(Link& link);
    // Handles one message read from `link`; false when the connection must end.
    bool handleMessage(Link& link, const wire::Header& h, const uint8_t* body);

    // ServingPool.cpp
    std::string endpointName();
    bool ensureEndpoint();
    void poolLoop();
    void maybeSpawn();
    bool spawnThread();
    void acceptAll();
    void serve(Incoming* in);
    bool othersWatch();  // a thread waits in the pool for other work
    // Waits on the connection a thread has just served for its next request (a blocking read
    // where it lands) while the pool can spare the thread; -1 with errno EAGAIN when nothing came.
    ssize_t stayOn(Link& link);
    void closeIncoming(Incoming* in);

    // DeathWatch.cpp
    void startWatch();
    void watchLoop();
    // Under box.lock: asks the watch for room to write (on) or stops asking.
    void watchOutbox(Outbox& box, const std::shared_ptr<ControlConnection>& conn,
                     const std::shared_ptr<Channel>& channel, bool on);
    void flushOutbox(Outbox& box, const std::shared_ptr<ControlConnection>& conn,
                     const std::shared_ptr<Channel>& channel);
    // Under box.lock: empties the outbox; returns the objects its messages carried, for
    // unpin() once the lock is released (letting go may destroy an object).
    std::vector<uint64_t> dropPending(Outbox& box, const std::shared_ptr<ControlConnection>& conn);
    // The peer hung up a request socket: what waits on it is let go and it leaves the watch
    // (a hung-up socket reports ready for ever, whatever it is watched for). The thread that
    // owns it finds it dead on its next call.
    void forgetChannel(const std::shared_ptr<ControlConnection>& conn, const std::shared_ptr<Channel>& channel);
    void peerDied(const std::shared_ptr<ControlConnection>& conn);

    std::mutex mLock;  // nodes, proxies, controls, endpoint, incoming
    std::string mEndpointName;
    int mListenFd = -1;
    std::map<uint64_t, Node> mNodes;
    std::map<const BBinder*, uint64_t> mHandles;
    uint64_t mNextHandle = 1;
    std::map<std::pair<std::string, uint64_t>, wp<BpBinder>> mProxies;
    std::map<std::string, std::shared_ptr<ControlConnection>> mControls;
    std::map<Incoming*, std::unique_ptr<Incoming>> mIncoming;
    uint64_t mNextControlId = 1;

    // Pool: listener, job queue, accept back-off timer and accepted connections, each armed
    // for one thread at a time.
    int mEpoll = -1;
    int mJobFd = -1;
    int mBackoffFd = -1;
    std::mutex mJobLock;
    std::deque<std::function<void()>> mJobs;
    std::atomic<bool> mPoolStarted{false};
    std::mutex mPoolLock;
    size_t mThreads = 0;  // spawned serving threads (the joined ones are not counted)
    size_t mIdle = 0;
    size_t mMaxThreads;  // $KAVO_BINDER_MAX_THREADS
    bool mSpawnFailed = false;
    std::atomic<bool> mHelpWanted{false};  // the pool is at its bound with no thread free

    // Death watch: control connections (peer death) and outboxes waiting to drain.
    int mWatchEpoll = -1;
    std::atomic<bool> mWatchStarted{false};
    struct Watched {
        std::weak_ptr<ControlConnection> conn;
        std::weak_ptr<Channel> channel;
        bool isChannel;  // else the control connection itself
    };
    std::map<const void*, Watched> mWatched;
    std::mutex mWatchLock;  // mWatched
    friend struct Channel;
};

}  // namespace kavo_android
