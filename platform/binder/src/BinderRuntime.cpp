/*
 * Carries binder calls between processes over Unix stream sockets. A process listens on a named
 * socket in the runtime folder; a client keeps one control connection per peer for reference
 * messages and death detection, while its calling threads open request sockets of their own. A
 * call goes from transact() through sendParcel() to the peer's serve() and handleMessage(), and
 * the reply returns on the same socket. Exported objects stay pinned in mNodes while in transit or
 * held remotely. mLock guards the shared tables, is not held while a connection's own lock is
 * taken, and must be free when objects or proxies are let go.
 */
#include "BinderRuntime.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include <binder/IPCThreadState.h>
#include <binder/ProcessState.h>

namespace kavo_android {

namespace {

constexpr uint64_t LISTEN_TAG = 1;
constexpr uint64_t JOB_TAG = 2;

// Request sockets of the calling thread, one per peer control connection: a synchronous
// call writes its request and reads the reply on its own socket, so no other thread has
// to hand the reply over.
struct ThreadSockets {
    struct Entry {
        std::weak_ptr<ControlConnection> conn;
        int fd;
    };
    // Keyed by ControlConnection::id, which is not reused, so a new connection to the same
    // endpoint gets a new socket instead of one to the dead process.
    std::map<uint64_t, Entry> byConn;
    // Runs as the thread exits. Closing gives the peer's serve() an end of stream, so the thread
    // serving this one ends too.
    ~ThreadSockets() {
        for (auto& e : byConn) ::close(e.second.fd);
    }
    void drop(uint64_t id) {
        auto it = byConn.find(id);
        if (it == byConn.end()) return;
        ::close(it->second.fd);
        byConn.erase(it);
    }
    // Sockets of peers that have died since.
    void purge() {
        for (auto it = byConn.begin(); it != byConn.end();) {
            auto conn = it->second.conn.lock();
            if (conn == nullptr || conn->dead) {
                ::close(it->second.fd);
                it = byConn.erase(it);
            } else {
                ++it;
            }
        }
    }
};
thread_local ThreadSockets tSockets;
// Zero while this thread serves no call; callingPid() then answers with our own pid.
thread_local pid_t tCallingPid = 0;

void logError(const char* what) {
    std::fprintf(stderr, "binder: %s: %s\n", what, std::strerror(errno));
}

// The runtime folder must be ours alone: created 0700, never a link, never another user's.
bool prepareDir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        logError(("cannot create " + dir).c_str());
        return false;
    }
    struct stat st{};
    // lstat looks at the entry itself, so a link to a directory fails S_ISDIR, where stat would
    // follow it.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "binder: %s is not a directory\n", dir.c_str());
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        std::fprintf(stderr, "binder: %s belongs to another user\n", dir.c_str());
        return false;
    }
    // Group and other bits decide: 0755 & 077 is 055, so the folder is narrowed, while 0700 gives
    // 0 and is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        logError(("cannot restrict " + dir).c_str());
        return false;
    }
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // Equality is refused too, so that a zero byte from the memset ends the path: with Linux's
    // 108-byte sun_path the longest path is 107 bytes.
    if (path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "binder: socket path too long: %s\n", path.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

}  // namespace

struct BinderRuntime::Incoming {
    int fd = -1;
    pid_t pid = 0;
    std::vector<uint8_t> buf;
    std::map<uint64_t, int64_t> refs;  // handles the peer holds through this connection
};

BinderRuntime::BinderRuntime() {
    mEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    mWatchEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    // In semaphore mode each read takes 1 from the counter, so three posts let three threads take
    // one job each. Non-blocking, because a thread that loses the race for an event must not hang
    // in read().
    mJobFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = JOB_TAG;
    ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, mJobFd, &ev);
}

std::string BinderRuntime::endpointPath(const std::string& name) const {
    return ProcessState::runtimeDir() + "/" + name;
}

std::string BinderRuntime::endpointName() {
    std::lock_guard<std::mutex> g(mLock);
    return mEndpointName;
}

// Listens on the first successful call; later calls return at once. The name survives a failed
// step, so a retry uses the same one, and it is already set when becomeContextManager() has chosen
// it.
bool BinderRuntime::ensureEndpoint() {
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mListenFd >= 0) return true;
        const std::string dir = ProcessState::runtimeDir();
        if (!prepareDir(dir)) return false;
        if (mEndpointName.empty()) {
            std::random_device rd;
            char name[64];
            std::snprintf(name, sizeof name, "p%d-%08x", static_cast<int>(::getpid()), rd());
            mEndpointName = name;
        }
        const std::string path = endpointPath(mEndpointName);
        sockaddr_un addr;
        if (!fillAddress(path, addr)) return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            logError("socket");
            return false;
        }
        ::unlink(path.c_str());  // a file left by an earlier process of the same name
        // Nobody can connect before listen(), so the 0600 mode is in force by the time the first
        // client can get in.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
            ::listen(fd, 128) != 0) {
            logError(("cannot listen on " + path).c_str());
            ::close(fd);
            return false;
        }
        mListenFd = fd;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = LISTEN_TAG;
        ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &ev);
    }
    startThreadPool();
    return true;
}

// Must run before anything makes this process listen, because the endpoint name is settled from
// then on. Handle 0 is free since mNextHandle starts at 1. The initial remote count belongs to no
// peer, so matched acquires and releases do not bring it to zero.
bool BinderRuntime::becomeContextManager(const sp<BBinder>& manager) {
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mListenFd >= 0) return false;
        mEndpointName = CONTEXT_MANAGER_NAME;
        Node& n = mNodes[0];
        n.object = manager;
        n.pin = manager;  // the registry lives as long as the process
        n.remote = 1;
        n.key = manager.get();
        mHandles[manager.get()] = 0;
    }
    return ensureEndpoint();
}

int BinderRuntime::connectTo(const std::string& endpoint) {
    sockaddr_un addr;
    if (!wire::endpointNameValid(endpoint) || !fillAddress(endpointPath(endpoint), addr)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return -1;
    }
    return fd;
}

// ---------------------------------------------------------------- local objects

uint64_t BinderRuntime::exportLocal(const sp<BBinder>& binder) {
    std::lock_guard<std::mutex> g(mLock);
    auto it = mHandles.find(binder.get());
    if (it != mHandles.end()) {
        Node& n = mNodes[it->second];
        // An equal address does not prove it is the same object. The weak reference keeps the old
        // object's reference-count block allocated, so a new object at that address has a
        // different block.
        if (n.object.unsafe_get() == binder.get() && n.object.get_refs() == binder->getWeakRefs()) {
            n.transit++;
            if (n.pin == nullptr) n.pin = binder;
            return it->second;
        }
        // A dead object's address reused by a new one.
        mNodes.erase(it->second);
        mHandles.erase(it);
    }
    const uint64_t h = mNextHandle++;
    Node& n = mNodes[h];
    n.object = binder;
    n.pin = binder;
    n.transit = 1;
    n.key = binder.get();
    mHandles[binder.get()] = h;
    return h;
}

// The strong reference returned keeps the object alive through a call even if its last remote
// holder lets go meanwhile. Null for an unknown handle or an object already destroyed.
sp<BBinder> BinderRuntime::localFor(uint64_t handle) {
    std::lock_guard<std::mutex> g(mLock);
    auto it = mNodes.find(handle);
    if (it == mNodes.end()) return nullptr;
    return it->second.object.promote();
}

// Changes both counts, then pins or lets go of the object. A typical life: export gives transit 1
// and remote 0, the receiver's ACQUIRE makes them 1 and 1, TRANSIT_DONE 0 and 1, RELEASE 0 and 0,
// and the pin goes. Unknown handles are ignored.
void BinderRuntime::adjustNode(uint64_t handle, int64_t transit, int64_t remote) {
    sp<BBinder> released;
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mNodes.find(handle);
        if (it == mNodes.end()) return;
        Node& n = it->second;
        n.transit = std::max<int64_t>(0, n.transit + transit);
        n.remote = std::max<int64_t>(0, n.remote + remote);
        if (n.transit + n.remote > 0) {
            // A count can rise again after the pin was dropped; this succeeds if something in this
            // process still holds the object.
            if (n.pin == nullptr) n.pin = n.object.promote();
            return;
        }
        released = std::move(n.pin);
        n.pin.clear();
    }
    released.clear();  // may destroy the object: outside the lock
    sp<BBinder> alive;
    std::lock_guard<std::mutex> g(mLock);
    // The lock was open for a while, so the node is looked up afresh: another thread may have
    // erased it, or exported the object again, and then its new pin stands.
    auto it = mNodes.find(handle);
    if (it == mNodes.end() || it->second.pin != nullptr) return;
    alive = it->second.object.promote();
    // An object still held inside this process keeps its entry, so a later export gives the same
    // handle.
    if (alive == nullptr) {
        auto h = mHandles.find(it->second.key);
        if (h != mHandles.end() && h->second == handle) mHandles.erase(h);
        mNodes.erase(it);
    }
    // `alive` is released after the lock (declared before the guard).
}

// ---------------------------------------------------------------- proxies

sp<BpBinder> BinderRuntime::proxyFor(const std::string& endpoint, uint64_t handle) {
    const auto key = std::make_pair(endpoint, handle);
    {
        // Declared outside the guard so that a dead proxy found here is let go with mLock free;
        // detachProxy() takes that lock.
        sp<BpBinder> existing;
        {
            std::lock_guard<std::mutex> g(mLock);
            auto it = mProxies.find(key);
            if (it != mProxies.end()) existing = it->second.promote();
        }
        if (existing != nullptr && existing->isBinderAlive()) return existing;
    }
    // Built without mLock, because attachProxy() takes it. Two threads may both get here for one
    // key: the later map entry wins, and each proxy has sent its own ACQUIRE.
    sp<BpBinder> proxy = new BpBinder(endpoint, handle);  // attaches itself (onFirstRef)
    std::lock_guard<std::mutex> g(mLock);
    mProxies[key] = proxy;
    return proxy;
}

// Joins the proxy to its endpoint's live control connection, or opens one, then takes a remote
// reference for it. After a failed connect the result is marked dead and kept out of mControls:
// calls through it give DEAD_OBJECT, while a later proxy tries to connect afresh.
std::shared_ptr<ControlConnection> BinderRuntime::attachProxy(BpBinder* proxy) {
    std::shared_ptr<ControlConnection> conn;
    bool startWatch = false;
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mControls.find(proxy->endpoint());
        if (it != mControls.end() && !it->second->dead) {
            conn = it->second;
        } else {
            conn = std::make_shared<ControlConnection>();
            conn->endpoint = proxy->endpoint();
            conn->id = mNextControlId++;
            conn->fd = connectTo(proxy->endpoint());
            if (conn->fd < 0) {
                conn->dead = true;
            } else {
                mControls[conn->endpoint] = conn;
                mWatched[conn.get()] = conn;
                epoll_event ev{};
                ev.events = EPOLLIN | EPOLLRDHUP;
                ev.data.ptr = conn.get();
                ::epoll_ctl(mWatchEpoll, EPOLL_CTL_ADD, conn->fd, &ev);
                // exchange() returns the old value, so just the first connection starts the
                // watcher.
                startWatch = !mWatchStarted.exchange(true);
            }
        }
    }
    if (startWatch) std::thread([this] { watchLoop(); }).detach();
    {
        std::lock_guard<std::mutex> g(conn->lock);
        // peerDied() sets dead and empties this list under the same lock; a proxy added after that
        // would never be told of the death.
        if (!conn->dead) conn->proxies.push_back(wp<BpBinder>(proxy));
    }
    sendControl(conn, wire::ACQUIRE, proxy->handle());
    return conn;
}

void BinderRuntime::detachProxy(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn) {
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mProxies.find(std::make_pair(proxy->endpoint(), proxy->handle()));
        // A newer proxy may have taken this key in the map, and its entry must stay.
        if (it != mProxies.end() && it->second.unsafe_get() == proxy) mProxies.erase(it);
    }
    if (conn == nullptr) return;
    // Gives back the one ACQUIRE from attachProxy(). It comes before the guard below because
    // sendControl() locks conn->lock itself and the mutex is not recursive.
    sendControl(conn, wire::RELEASE, proxy->handle());
    std::lock_guard<std::mutex> g(conn->lock);
    auto& list = conn->proxies;
    for (auto it = list.begin(); it != list.end();) {
        if (it->unsafe_get() == proxy) {
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void BinderRuntime::sendControl(const std::shared_ptr<ControlConnection>& conn, uint32_t type, uint64_t handle) {
    // Held across the send so that messages of two threads cannot interleave in the stream.
    std::lock_guard<std::mutex> g(conn->lock);
    if (conn->dead || conn->fd < 0) return;
    wire::Header h{};
    h.magic = wire::MAGIC;
    h.type = type;
    h.handle = handle;
    h.senderPid = ::getpid();
    wire::sendMessage(conn->fd, h, nullptr, {});  // a failure shows as the peer's death
}

// ---------------------------------------------------------------- parcels on the wire

std::vector<uint8_t> BinderRuntime::flatten(const Parcel& p, std::vector<uint64_t>* exported) {
    std::vector<uint8_t> table;
    for (const Parcel::Object& o : p.mObjects) {
        if (o.binder == nullptr) continue;
        wire::FlatObject flat;
        flat.offset = static_cast<uint32_t>(o.offset);
        if (BBinder* local = o.binder->localBinder()) {
            if (!ensureEndpoint()) continue;  // travels as null
            flat.kind = wire::OWNED_BY_SENDER;
            flat.handle = exportLocal(sp<BBinder>(local));
            flat.endpoint = endpointName();
            exported->push_back(flat.handle);
        } else if (BpBinder* remote = o.binder->remoteBinder()) {
            // The object lives in another process, so no transit count is taken here; the sender's
            // proxy has its own reference with the owner.
            flat.kind = wire::HELD_BY_SENDER;
            flat.handle = remote->handle();
            flat.endpoint = remote->endpoint();
        } else {
            continue;
        }
        wire::appendObject(table, flat);
    }
    return table;
}

bool BinderRuntime::unflatten(Parcel& p, const uint8_t* data, size_t dataSize, const uint8_t* objects,
                              size_t objectsSize) {
    p.setData(data, dataSize);
    return resolveObjects(p, objects, objectsSize);
}

bool BinderRuntime::resolveObjects(Parcel& p, const uint8_t* objects, size_t objectsSize) {
    p.mObjects.clear();
    p.mPos = 0;
    if (objectsSize == 0) return true;
    std::vector<wire::FlatObject> flat;
    if (!wire::parseObjects(objects, objectsSize, flat)) return false;
    const std::string self = endpointName();
    const size_t dataSize = p.mData.size();
    for (const wire::FlatObject& o : flat) {
        int32_t marker = 0;
        // The four marker bytes must lie inside the data before memcpy reads them: with 12 bytes
        // of data, offset 8 fits (8 + 4 = 12) and offset 12 is refused.
        if (o.offset % 4 != 0 || static_cast<size_t>(o.offset) + 4 > dataSize) return false;
        std::memcpy(&marker, p.mData.data() + o.offset, 4);
        if (marker != 1) return false;
        sp<IBinder> binder;
        // A handle of our own that comes home becomes the object itself, not a proxy to this
        // process, or null if the object has gone.
        if (!self.empty() && o.endpoint == self) {
            binder = localFor(o.handle);
        } else {
            sp<BpBinder> proxy = proxyFor(o.endpoint, o.handle);
            // The order matters. A new proxy has already sent ACQUIRE on this connection, and an
            // existing one still has its reference, so the owner counts the remote holder before
            // the transit ends and the object is not let go in between.
            if (o.kind == wire::OWNED_BY_SENDER && proxy->mConn) sendControl(proxy->mConn, wire::TRANSIT_DONE, o.handle);
            binder = proxy;
        }
        p.mObjects.push_back(Parcel::Object{o.offset, binder});
    }
    return true;
}

bool BinderRuntime::sendParcel(int fd, uint32_t type, uint64_t handle, uint32_t code, uint32_t flags,
                               status_t status, const Parcel& p) {
    std::vector<uint64_t> exported;
    const std::vector<uint8_t> objects = flatten(p, &exported);
    wire::Header h{};
    h.magic = wire::MAGIC;
    h.type = type;
    h.handle = handle;
    h.code = code;
    h.flags = flags;
    h.status = status;
    h.senderPid = ::getpid();
    h.dataSize = static_cast<uint32_t>(p.dataSize());
    h.objectsSize = static_cast<uint32_t>(objects.size());
    if (p.dataSize() > wire::MAX_DATA || objects.size() > wire::MAX_OBJECTS ||
        !wire::sendMessage(fd, h, p.data(), objects)) {
        // Nobody will acknowledge these with TRANSIT_DONE, so the transit counts added by
        // flatten() are taken back here; otherwise the objects would stay pinned.
        for (uint64_t e : exported) adjustNode(e, -1, 0);
        return false;
    }
    return true;
}

status_t BinderRuntime::transact(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn, uint32_t code,
                                 const Parcel& data, Parcel* reply, uint32_t flags) {
    if (conn == nullptr || conn->dead) return DEAD_OBJECT;
    int fd = -1;
    auto it = tSockets.byConn.find(conn->id);
    if (it != tSockets.byConn.end()) {
        fd = it->second.fd;
    } else {
        // Sockets to dead peers are closed whenever a new one is needed, so a long-lived thread
        // does not collect them.
        tSockets.purge();
        fd = connectTo(conn->endpoint);
        if (fd < 0) return DEAD_OBJECT;
        tSockets.byConn[conn->id] = ThreadSockets::Entry{conn, fd};
    }
    if (data.dataSize() > wire::MAX_DATA) return BAD_VALUE;
    if (!sendParcel(fd, wire::TRANSACTION, proxy->handle(), code, flags, NO_ERROR, data)) {
        // The stream may have stopped in the middle of a message, so the socket cannot carry
        // another; the next call opens a new one.
        tSockets.drop(conn->id);
        return DEAD_OBJECT;
    }
    // The server sends nothing back for a one-way call, so reading here would wait for a reply
    // that never comes.
    if (flags & IBinder::FLAG_ONEWAY) return NO_ERROR;

    Parcel scratch;
    Parcel& out = reply != nullptr ? *reply : scratch;
    out.freeData();
    wire::Header h{};
    std::vector<uint8_t> objects;
    if (!readReply(fd, h, out, objects)) {
        out.freeData();
        // A late or half-read reply would otherwise be taken for the answer to this thread's next
        // call.
        tSockets.drop(conn->id);
        return DEAD_OBJECT;
    }
    // The whole reply has been read by now, so the socket stands at a message boundary and is kept
    // even if the objects are refused.
    if (!resolveObjects(out, objects.data(), objects.size())) {
        out.freeData();
        return FAILED_TRANSACTION;
    }
    // The handler's own status; when it is not NO_ERROR the server has emptied the reply.
    return h.status;
}

bool BinderRuntime::readReply(int fd, wire::Header& h, Parcel& out, std::vector<uint8_t>& objects) {
    // Only the reply to this call can arrive on this socket: read the header and as much of
    // the body as fits in one go, then whatever remains.
    thread_local std::vector<uint8_t> rx(64 * 1024);
    iovec iov[2] = {{&h, sizeof h}, {rx.data(), rx.size()}};
    ssize_t n;
    do {
        n = ::readv(fd, iov, 2);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    size_t got = 0;
    // A stream read may return just part of the header. Nothing has reached rx then, so got stays
    // 0 and the body is read from its start.
    if (static_cast<size_t>(n) < sizeof h) {
        if (!wire::readFully(fd, reinterpret_cast<uint8_t*>(&h) + n, sizeof h - static_cast<size_t>(n))) return false;
    } else {
        got = static_cast<size_t>(n) - sizeof h;
    }
    if (!wire::headerValid(h) || h.type != wire::REPLY) return false;
    const size_t need = static_cast<size_t>(h.dataSize) + h.objectsSize;
    std::vector<uint8_t> large;
    const uint8_t* body = rx.data();
    // A body of 100000 bytes exceeds the 65536 of rx, so what has arrived moves to `large` and the
    // rest is read after it. A body of 140 bytes with 60 already there needs 80 more, read
    // straight into rx.
    if (need > rx.size()) {
        large.resize(need);
        std::memcpy(large.data(), rx.data(), got);
        if (!wire::readFully(fd, large.data() + got, need - got)) return false;
        body = large.data();
    } else if (need > got && !wire::readFully(fd, rx.data() + got, need - got)) {
        return false;
    }
    out.mData.assign(body, body + h.dataSize);
    objects.assign(body + h.dataSize, body + need);
    return true;
}

// ---------------------------------------------------------------- thread pool

void BinderRuntime::startThreadPool() {
    if (mPoolStarted.exchange(true)) return;
    {
        std::lock_guard<std::mutex> g(mPoolLock);
        ++mThreads;
    }
    std::thread([this] { poolLoop(); }).detach();
}

void BinderRuntime::setMaxThreads(size_t n) {
    std::lock_guard<std::mutex> g(mPoolLock);
    mMaxThreads = n < 1 ? 1 : n;
}

void BinderRuntime::joinThreadPool() {
    // Set so that a later startThreadPool() adds no thread: the joining one serves instead.
    mPoolStarted = true;
    {
        std::lock_guard<std::mutex> g(mPoolLock);
        ++mThreads;
    }
    poolLoop();
}

void BinderRuntime::post(std::function<void()> job) {
    {
        // Queue first, signal second: a thread woken by the eventfd must find the job. The pool is
        // started afterwards because a process that has no endpoint may have no pool thread yet.
        std::lock_guard<std::mutex> g(mJobLock);
        mJobs.push_back(std::move(job));
    }
    const uint64_t one = 1;
    if (::write(mJobFd, &one, sizeof one) != sizeof one) logError("job queue");
    startThreadPool();
}

void BinderRuntime::maybeSpawn() {
    std::lock_guard<std::mutex> g(mPoolLock);
    // The caller has just stopped waiting. If it is the sole thread, mIdle is 0 and a second one
    // starts; once that one waits, mIdle is 1 and nothing is added. Pool threads do not exit, so
    // mThreads never falls.
    if (mIdle > 0 || mThreads >= mMaxThreads) return;
    ++mThreads;
    std::thread([this] { poolLoop(); }).detach();
}

void BinderRuntime::poolLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> g(mPoolLock);
            ++mIdle;
        }
        epoll_event ev{};
        // Level-triggered, so several threads may wake for one event; the non-blocking accept and
        // eventfd read send the losers back to waiting.
        const int n = ::epoll_wait(mEpoll, &ev, 1, -1);
        {
            std::lock_guard<std::mutex> g(mPoolLock);
            --mIdle;
        }
        if (n <= 0) continue;
        // Keep one thread waiting while this one works: a death notice may take its time.
        maybeSpawn();
        if (ev.data.u64 == LISTEN_TAG) {
            acceptAll();
        } else if (ev.data.u64 == JOB_TAG) {
            uint64_t v = 0;
            if (::read(mJobFd, &v, sizeof v) != sizeof v) continue;
            std::function<void()> job;
            {
                std::lock_guard<std::mutex> g(mJobLock);
                if (mJobs.empty()) continue;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            // Runs with no lock held, so a job may itself call post() or let go of proxies.
            job();
        }
    }
}

void BinderRuntime::acceptAll() {
    for (;;) {
        // The listener is non-blocking, but on Linux the accepted socket does not inherit that, so
        // serve() can simply block in read().
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN: another pool thread took it
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            (cred.uid != ::geteuid() && cred.uid != 0)) {
            ::close(fd);  // only processes of our own user (or root) may call our objects
            continue;
        }
        auto owned = std::make_unique<Incoming>();
        Incoming* in = owned.get();
        in->fd = fd;
        in->pid = cred.pid;
        {
            std::lock_guard<std::mutex> g(mLock);
            // mIncoming owns the object until the serving thread calls closeIncoming() on it, so
            // the raw pointer stays valid for as long as serve() reads.
            mIncoming[in] = std::move(owned);
        }
        // This is not a pool thread: each connection has its own, counted neither in mThreads nor
        // against mMaxThreads.
        std::thread([this, in] { serve(in); }).detach();
    }
}

void BinderRuntime::serve(Incoming* in) {
    // This thread alone reads the connection: requests of one client thread are handled in
    // the order sent (one-way calls included), requests of different client threads run
    // concurrently on their own connections' threads, and a call back into a process that
    // is waiting on a reply always finds a thread.
    std::vector<uint8_t> chunk(64 * 1024);
    for (;;) {
        ssize_t n;
        do {
            n = ::read(in->fd, chunk.data(), chunk.size());
        } while (n < 0 && errno == EINTR);
        if (n <= 0) break;
        const uint8_t* data = chunk.data();
        size_t avail = static_cast<size_t>(n);
        // Bytes left over from the last read come first, so the new ones are appended and parsing
        // starts again at the beginning of the unfinished message.
        if (!in->buf.empty()) {
            in->buf.insert(in->buf.end(), data, data + avail);
            data = in->buf.data();
            avail = in->buf.size();
        }
        size_t pos = 0;
        bool open = true;
        while (avail - pos >= sizeof(wire::Header)) {
            wire::Header h;
            std::memcpy(&h, data + pos, sizeof h);
            if (!wire::headerValid(h)) {
                open = false;
                break;
            }
            const size_t total = sizeof h + static_cast<size_t>(h.dataSize) + h.objectsSize;
            // With 60 bytes of a 100-byte message here, they wait in in->buf until a later read
            // brings the other 40.
            if (avail - pos < total) break;
            if (!handleMessage(in, h, data + pos + sizeof h)) {
                open = false;
                break;
            }
            pos += total;
        }
        if (!open) break;
        // Keep an incomplete message for the next read.
        std::vector<uint8_t> rest(data + pos, data + avail);
        in->buf.swap(rest);
    }
    closeIncoming(in);
}

bool BinderRuntime::handleMessage(Incoming* in, const wire::Header& h, const uint8_t* body) {
    switch (h.type) {
        case wire::TRANSACTION: {
            Parcel data;
            Parcel reply;
            status_t status;
            if (!unflatten(data, body, h.dataSize, body + h.dataSize, h.objectsSize)) {
                status = BAD_VALUE;
            } else if (sp<BBinder> target = localFor(h.handle)) {
                const pid_t previous = tCallingPid;
                // Set just for the length of the handler, so callingPid() names this client there
                // and not afterwards.
                tCallingPid = in->pid;
                status = target->transact(h.code, data, &reply, h.flags);
                tCallingPid = previous;
            } else {
                status = DEAD_OBJECT;
            }
            // The client does not read after a one-way call; a reply would lie in its socket and
            // be taken for the answer to its next call.
            if (h.flags & IBinder::FLAG_ONEWAY) return true;
            if (status != NO_ERROR) reply.freeData();
            return sendParcel(in->fd, wire::REPLY, h.handle, h.code, 0, status, reply);
        }
        case wire::ACQUIRE:
            // Counted per connection as well as in the node, so that closeIncoming() knows what a
            // peer still held when it ended.
            in->refs[h.handle]++;
            adjustNode(h.handle, 0, 1);
            return true;
        case wire::RELEASE: {
            auto it = in->refs.find(h.handle);
            // A release without an acquire on this connection is ignored, so one peer cannot use
            // up counts that belong to another.
            if (it == in->refs.end()) return true;
            if (--it->second == 0) in->refs.erase(it);
            adjustNode(h.handle, 0, -1);
            return true;
        }
        case wire::TRANSIT_DONE:
            adjustNode(h.handle, -1, 0);
            return true;
        default:
            return true;  // nothing else is sent to a serving socket
    }
}

// Gives back what the peer had not released: a handle it held 3 times lowers remote by 3. `in` is
// destroyed on return, with mLock already free, so the caller must not touch it again.
void BinderRuntime::closeIncoming(Incoming* in) {
    ::close(in->fd);
    for (const auto& r : in->refs) adjustNode(r.first, 0, -r.second);
    std::unique_ptr<Incoming> owned;
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mIncoming.find(in);
        if (it != mIncoming.end()) {
            owned = std::move(it->second);
            mIncoming.erase(it);
        }
    }
}

pid_t BinderRuntime::callingPid() const { return tCallingPid != 0 ? tCallingPid : ::getpid(); }

// ---------------------------------------------------------------- death watch

void BinderRuntime::watchLoop() {
    for (;;) {
        epoll_event events[16];
        const int n = ::epoll_wait(mWatchEpoll, events, 16, -1);
        for (int i = 0; i < n; ++i) {
            // Peers never write on a control connection: readable means it has ended.
            std::shared_ptr<ControlConnection> conn;
            {
                std::lock_guard<std::mutex> g(mLock);
                // Looked up in the map instead of following the pointer, since an event may
                // concern a connection already removed; the shared_ptr keeps a found one alive.
                auto it = mWatched.find(static_cast<ControlConnection*>(events[i].data.ptr));
                if (it != mWatched.end()) conn = it->second;
            }
            if (conn != nullptr) peerDied(conn);
        }
    }
}

void BinderRuntime::peerDied(const std::shared_ptr<ControlConnection>& conn) {
    auto proxies = std::make_shared<std::vector<sp<BpBinder>>>();
    {
        std::lock_guard<std::mutex> g(conn->lock);
        // A death is handled once, however often it is reported.
        if (conn->dead) return;
        conn->dead = true;
        ::epoll_ctl(mWatchEpoll, EPOLL_CTL_DEL, conn->fd, nullptr);
        ::close(conn->fd);
        conn->fd = -1;
        for (const auto& w : conn->proxies) {
            // Strong references keep the proxies alive until they have been told; those already
            // being destroyed fail to promote and are left out.
            if (sp<BpBinder> p = w.promote()) proxies->push_back(p);
        }
        conn->proxies.clear();
    }
    {
        std::lock_guard<std::mutex> g(mLock);
        mWatched.erase(conn.get());
        auto it = mControls.find(conn->endpoint);
        // Once dead is set, attachProxy() may put a newer connection under this endpoint, and that
        // one must stay.
        if (it != mControls.end() && it->second == conn) mControls.erase(it);
    }
    // Death notices run on a pool thread, never on the watcher.
    post([proxies] {
        for (const auto& p : *proxies) p->sendObituary();
        // peerDied() shares this list, so without the clear the last references could go on the
        // watcher thread.
        proxies->clear();
    });
}

}  // namespace kavo_android
