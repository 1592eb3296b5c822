// Proxies and the connections behind them. Per peer process: one control connection that
// carries reference messages and tells when the peer dies; per calling thread and peer: a
// request socket on which that thread's calls go out and their replies (and any call back
// from the peer while it waits) come in. One-way calls do not wait for the peer: what the
// socket cannot take waits in a bounded per-peer queue that the death watch drains. A sender
// that outruns a peer which still reads waits for room; a peer that reads nothing for the
// stall time while its queue is full is dropped.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <binder/IBinder.h>
#include <binder/ProcessState.h>

#include "BinderRuntime.h"
#include "ServingContext.h"
#include "localsock.h"

namespace kavo_android {

namespace {

// How long a connect waits for the peer to take the connection (a full backlog, a peer out
// of file descriptors): $KAVO_BINDER_CONNECT_MS, default 5 s.
int connectTimeoutMs() {
    static const int ms = envSetting("KAVO_BINDER_CONNECT_MS", 5000);
    return ms;
}

// One-way bytes that may wait for one peer: $KAVO_BINDER_ONEWAY_QUEUE_KB, default 512 KiB.
size_t oneWayLimit() {
    static const size_t bytes = static_cast<size_t>(envSetting("KAVO_BINDER_ONEWAY_QUEUE_KB", 512)) * 1024;
    return bytes;
}

// How long a peer with a full one-way queue may read nothing before it is dropped:
// $KAVO_BINDER_ONEWAY_STALL_MS, default 1 s.
std::chrono::steady_clock::duration oneWayStall() {
    static const int ms = envSetting("KAVO_BINDER_ONEWAY_STALL_MS", 1000);
    return std::chrono::milliseconds(ms);
}

// This thread's request sockets, by control connection id.
thread_local std::map<uint64_t, std::shared_ptr<Channel>> tChannels;

}  // namespace

Channel::~Channel() {
    if (out.fd < 0) return;
    BinderRuntime& rt = BinderRuntime::self();
    {
        std::lock_guard<std::mutex> g(rt.mWatchLock);
        rt.mWatched.erase(this);
    }
    // The thread is ending with one-way calls still queued: they get the stall time to go.
    const int stallMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(oneWayStall()).count());
    std::shared_ptr<ControlConnection> peer = conn.lock();
    std::vector<uint64_t> unsent;
    {
        std::lock_guard<std::mutex> g(out.lock);
        bool failed = false;
        for (const Queued& m : out.pending) {
            if (peer != nullptr) peer->queued -= std::min(peer->queued.load(), m.bytes.size());
            failed = failed || peer == nullptr || peer->dead ||
                     !localsock::writeFull(out.fd, m.bytes.data(), m.bytes.size(), stallMs);
            if (failed) unsent.insert(unsent.end(), m.exported.begin(), m.exported.end());
        }
        out.pending.clear();
    }
    ::close(out.fd);
    rt.unpin(unsent);
}

std::string BinderRuntime::endpointPath(const std::string& name) const {
    return ProcessState::runtimeDir() + "/" + name;
}

int BinderRuntime::connectTo(const std::string& endpoint, pid_t* pid, bool awaitGreeting) {
    if (!wire::endpointNameValid(endpoint)) return -1;
    const int timeout = awaitGreeting ? connectTimeoutMs() : 0;
    const int fd = localsock::connectTo(endpointPath(endpoint), timeout);
    if (fd < 0) {
        if (errno == ETIMEDOUT && awaitGreeting)
            std::fprintf(stderr, "binder: %s took no connection within %d ms (busy or out of file descriptors)\n",
                         endpoint.c_str(), timeout);
        return -1;
    }
    // The peer greets a connection once it has accepted it. A socket for one-way calls does
    // not wait for that (the greeting is skipped when replies are read on it later).
    wire::Header h{};
    if (awaitGreeting &&
        (!localsock::readFull(fd, &h, sizeof h, timeout) || !wire::headerValid(h) || h.type != wire::ACCEPTED)) {
        if (errno == ETIMEDOUT)
            std::fprintf(stderr, "binder: %s accepted no connection within %d ms (busy or out of file descriptors)\n",
                         endpoint.c_str(), timeout);
        ::close(fd);
        errno = ETIMEDOUT;
        return -1;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        ::close(fd);
        return -1;
    }
    *pid = cred.pid;
    return fd;
}

// ---------------------------------------------------------------- proxies

sp<BpBinder> BinderRuntime::proxyFor(const std::string& endpoint, uint64_t handle) {
    const auto key = std::make_pair(endpoint, handle);
    {
        sp<BpBinder> existing;
        {
            std::lock_guard<std::mutex> g(mLock);
            auto it = mProxies.find(key);
            if (it != mProxies.end()) existing = it->second.promote();
        }
        if (existing != nullptr && existing->isBinderAlive()) return existing;
    }
    sp<BpBinder> proxy = new BpBinder(endpoint, handle);  // attaches itself (onFirstRef)
    std::lock_guard<std::mutex> g(mLock);
    mProxies[key] = proxy;
    return proxy;
}

std::shared_ptr<ControlConnection> BinderRuntime::attachProxy(BpBinder* proxy) {
    std::shared_ptr<ControlConnection> conn;
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mControls.find(proxy->endpoint());
        if (it != mControls.end() && !it->second->dead) conn = it->second;
    }
    if (conn == nullptr) {
        // Connecting may wait for the peer: never under the runtime's lock.
        auto fresh = std::make_shared<ControlConnection>();
        fresh->endpoint = proxy->endpoint();
        fresh->out.fd = connectTo(proxy->endpoint(), &fresh->pid, true);
        if (fresh->out.fd < 0) {
            fresh->dead = true;
            return fresh;
        }
        bool lost = false;
        {
            std::lock_guard<std::mutex> g(mLock);
            auto it = mControls.find(fresh->endpoint);
            if (it != mControls.end() && !it->second->dead) {
                conn = it->second;  // another thread connected first
                lost = true;
            } else {
                fresh->id = mNextControlId++;
                mControls[fresh->endpoint] = fresh;
                conn = fresh;
            }
        }
        if (lost) {
            ::close(fresh->out.fd);
        } else {
            std::lock_guard<std::mutex> g(conn->out.lock);
            watchOutbox(conn->out, conn, nullptr, false);
            startWatch();
        }
    }
    {
        std::lock_guard<std::mutex> g(conn->proxiesLock);
        if (!conn->dead) conn->proxies.push_back(wp<BpBinder>(proxy));
    }
    sendControl(conn, wire::ACQUIRE, proxy->handle());
    return conn;
}

void BinderRuntime::detachProxy(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn) {
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mProxies.find(std::make_pair(proxy->endpoint(), proxy->handle()));
        if (it != mProxies.end() && it->second.unsafe_get() == proxy) mProxies.erase(it);
    }
    if (conn == nullptr) return;
    sendControl(conn, wire::RELEASE, proxy->handle());
    std::lock_guard<std::mutex> g(conn->proxiesLock);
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
    if (conn->dead) return;
    const wire::Header h = wire::bareHeader(type, handle);
    sendOneWay(conn, nullptr, reinterpret_cast<const uint8_t*>(&h), sizeof h);
}

bool BinderRuntime::sendOneWay(const std::shared_ptr<ControlConnection>& conn, const std::shared_ptr<Channel>& channel,
                               const uint8_t* msg, size_t len, std::vector<uint64_t> exported) {
    Outbox& box = channel != nullptr ? channel->out : conn->out;
    std::unique_lock<std::mutex> g(box.lock);
    for (;;) {
        if (conn->dead || box.fd < 0) {
            g.unlock();
            unpin(exported);
            return false;
        }
        if (box.pending.empty()) {
            size_t sent = 0;
            while (sent < len) {
                const ssize_t n = ::send(box.fd, msg + sent, len - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    sent += static_cast<size_t>(n);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    break;
                } else {
                    g.unlock();
                    unpin(exported);
                    return false;  // the peer is gone: the death watch tells
                }
            }
            if (sent == len) return true;
            conn->lastDrain = std::chrono::steady_clock::now();  // the stall clock starts
            box.pending.push_back(Queued{{msg + sent, msg + len}, std::move(exported)});
            conn->queued += len - sent;
            watchOutbox(box, conn, channel, true);
            return true;
        }
        if (conn->queued + len <= oneWayLimit()) {
            box.pending.push_back(Queued{{msg, msg + len}, std::move(exported)});
            conn->queued += len;
            return true;
        }
        // Full. A peer that still reads gets a moment to make room; one that has read
        // nothing for the stall time is dropped, as a dead one would be.
        const auto deadline = conn->lastDrain.load() + oneWayStall();
        if (std::chrono::steady_clock::now() >= deadline) break;
        g.unlock();
        {
            std::unique_lock<std::mutex> d(conn->drainLock);
            conn->drained.wait_until(d, deadline);
        }
        g.lock();
    }
    g.unlock();
    unpin(exported);
    std::fprintf(stderr, "binder: %s (pid %d) has read none of its one-way calls for %lld ms: dropped\n",
                 conn->endpoint.c_str(), static_cast<int>(conn->pid),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(oneWayStall()).count()));
    peerDied(conn);
    return false;
}

std::shared_ptr<Channel> BinderRuntime::channelFor(const std::shared_ptr<ControlConnection>& conn, bool oneWay,
                                                   status_t* error) {
    auto it = tChannels.find(conn->id);
    if (it != tChannels.end()) return it->second;
    // Sockets of peers that have died or been dropped since.
    for (auto c = tChannels.begin(); c != tChannels.end();) {
        auto peer = c->second->conn.lock();
        if (peer == nullptr || peer->dead) {
            c = tChannels.erase(c);
        } else {
            ++c;
        }
    }
    auto channel = std::make_shared<Channel>();
    channel->conn = conn;
    channel->link.fd = connectTo(conn->endpoint, &channel->link.pid, !oneWay);
    if (channel->link.fd < 0) {
        *error = errno == ETIMEDOUT ? TIMED_OUT : DEAD_OBJECT;
        return nullptr;
    }
    channel->out.fd = channel->link.fd;
    tChannels[conn->id] = channel;
    return channel;
}

status_t BinderRuntime::callOn(Link& link, int sendFd, uint64_t handle, uint32_t code, const Parcel& data,
                               Parcel* reply, uint32_t flags) {
    if (!sendMessage(sendFd, wire::TRANSACTION, handle, code, flags, NO_ERROR, data, -1)) return DEAD_OBJECT;
    if (flags & IBinder::FLAG_ONEWAY) return NO_ERROR;
    Parcel scratch;
    Parcel& out = reply != nullptr ? *reply : scratch;
    out.freeData();
    // Calls back from the peer may come first: this thread serves them while it waits.
    wire::Header h;
    const uint8_t* body = nullptr;
    for (;;) {
        if (!nextMessage(link, h, &body, -1)) return DEAD_OBJECT;
        if (h.type == wire::REPLY) break;
        if (!handleMessage(link, h, body)) return DEAD_OBJECT;
    }
    out.setData(body, h.dataSize);
    if (!resolveObjects(out, body + h.dataSize, h.objectsSize)) {
        out.freeData();
        return FAILED_TRANSACTION;
    }
    return h.status;
}

status_t BinderRuntime::transact(BpBinder* proxy, const std::shared_ptr<ControlConnection>& conn, uint32_t code,
                                 const Parcel& data, Parcel* reply, uint32_t flags) {
    if (conn == nullptr || conn->dead) return DEAD_OBJECT;
    if (data.dataSize() > wire::MAX_DATA) return BAD_VALUE;
    // A call to the process whose synchronous call this thread is serving goes back over
    // that call's link: the peer's waiting thread serves it.
    const ServingContext* serving = ServingContext::innermost();
    if (serving != nullptr && serving->replyExpected && serving->link->pid == conn->pid) {
        return callOn(*serving->link, serving->link->fd, proxy->handle(), code, data, reply, flags);
    }
    status_t error = DEAD_OBJECT;
    std::shared_ptr<Channel> channel = channelFor(conn, (flags & IBinder::FLAG_ONEWAY) != 0, &error);
    if (channel == nullptr) return error;
    if (flags & IBinder::FLAG_ONEWAY) {
        std::vector<uint64_t> exported;
        const std::vector<uint8_t> msg =
            encode(wire::TRANSACTION, proxy->handle(), code, flags, NO_ERROR, data, &exported);
        if (!sendOneWay(conn, channel, msg.data(), msg.size(), std::move(exported))) {
            tChannels.erase(conn->id);
            return DEAD_OBJECT;
        }
        return NO_ERROR;
    }
    // Earlier one-way calls still queued go first, from this thread now.
    std::deque<Queued> earlier;
    {
        std::lock_guard<std::mutex> g(channel->out.lock);
        // Checked first: swapping even an empty queue costs an allocation per call.
        if (!channel->out.pending.empty()) {
            earlier.swap(channel->out.pending);
            watchOutbox(channel->out, conn, channel, false);
        }
    }
    for (size_t i = 0; i < earlier.size(); ++i) {
        conn->queued -= std::min(conn->queued.load(), earlier[i].bytes.size());
        if (!localsock::writeFull(channel->out.fd, earlier[i].bytes.data(), earlier[i].bytes.size())) {
            for (size_t j = i; j < earlier.size(); ++j) unpin(earlier[j].exported);
            tChannels.erase(conn->id);
            return DEAD_OBJECT;
        }
    }
    const status_t st = callOn(channel->link, channel->out.fd, proxy->handle(), code, data, reply, flags);
    if (st == DEAD_OBJECT) tChannels.erase(conn->id);
    return st;
}

}  // namespace kavo_android
