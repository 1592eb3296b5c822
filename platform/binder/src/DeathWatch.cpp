// One thread watches every control connection: peers never write on one, so readable means
// the peer has ended (or dropped us). The same thread sends what one-way queues hold once
// their sockets have room again. It never blocks on a peer.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "BinderRuntime.h"

namespace kavo_android {

void BinderRuntime::startWatch() {
    // The exchange lets one caller through, so a single watcher serves all connections.
    if (mWatchStarted.exchange(true)) return;
    try {
        std::thread([this] { watchLoop(); }).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "binder: cannot start the death watch: %s\n", e.what());
        mWatchStarted = false;  // the next control connection tries again
    }
}

// Callers hold box.lock, which guards registered and watching. The first call adds the socket to
// epoll; later ones only change its event mask.
void BinderRuntime::watchOutbox(Outbox& box, const std::shared_ptr<ControlConnection>& conn,
                                const std::shared_ptr<Channel>& channel, bool on) {
    if (box.fd < 0 || (box.registered && box.watching == on)) return;
    // The address is only a lookup key, never dereferenced from an event, so an event that
    // outlives its object finds no entry and is skipped.
    const void* key = channel != nullptr ? static_cast<const void*>(channel.get()) : conn.get();
    epoll_event ev{};
    // A channel with nothing queued has an empty mask, but epoll still reports EPOLLHUP and
    // EPOLLERR for it. Readable data on a channel is left to the thread that waits for replies.
    ev.events = (channel == nullptr ? uint32_t{EPOLLIN | EPOLLRDHUP} : 0u) | (on ? uint32_t{EPOLLOUT} : 0u);
    ev.data.ptr = const_cast<void*>(key);
    if (!box.registered) {
        {
            // The entry goes in before the socket is added, so the first event already finds it.
            std::lock_guard<std::mutex> g(mWatchLock);
            mWatched[key] = Watched{conn, channel, channel != nullptr};
        }
        ::epoll_ctl(mWatchEpoll, EPOLL_CTL_ADD, box.fd, &ev);
        box.registered = true;
    } else {
        ::epoll_ctl(mWatchEpoll, EPOLL_CTL_MOD, box.fd, &ev);
    }
    box.watching = on;
    if (on) startWatch();
}

// The caller holds box.lock and passes the returned handles to unpin after releasing it.
std::vector<uint64_t> BinderRuntime::dropPending(Outbox& box, const std::shared_ptr<ControlConnection>& conn) {
    std::vector<uint64_t> exported;
    for (const Queued& m : box.pending) {
        // Clamped because the counter is unsigned: with 100 left and a 300-byte message, it goes
        // to 0 instead of wrapping.
        conn->queued -= std::min(conn->queued.load(), m.bytes.size());
        exported.insert(exported.end(), m.exported.begin(), m.exported.end());
    }
    box.pending.clear();
    return exported;
}

void BinderRuntime::flushOutbox(Outbox& box, const std::shared_ptr<ControlConnection>& conn,
                                const std::shared_ptr<Channel>& channel) {
    std::vector<uint64_t> lost;
    {
        std::lock_guard<std::mutex> g(box.lock);
        while (!box.pending.empty() && box.fd >= 0) {
            Queued& front = box.pending.front();
            const ssize_t n = ::send(box.fd, front.bytes.data(), front.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            // EPOLLOUT stays on, so the watcher comes back here when the socket has room.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // still full: wait for room
            if (n <= 0) {
                lost = dropPending(box, conn);  // the peer is gone
                break;
            }
            conn->queued -= std::min(conn->queued.load(), static_cast<size_t>(n));
            // Any progress restarts the stall clock that sendOneWay measures against.
            conn->lastDrain = std::chrono::steady_clock::now();
            // A partial send keeps its place: if 300 of 1000 bytes go, the other 700 stay at the
            // front and queued drops by 300.
            front.bytes.erase(front.bytes.begin(), front.bytes.begin() + n);
            if (front.bytes.empty()) box.pending.pop_front();
            std::lock_guard<std::mutex> d(conn->drainLock);
            conn->drained.notify_all();
        }
        // Epoll is level-triggered here: with EPOLLOUT left on, an empty queue on a writable
        // socket would wake the watcher without end.
        watchOutbox(box, conn, channel, false);
    }
    unpin(lost);
}

void BinderRuntime::forgetChannel(const std::shared_ptr<ControlConnection>& conn,
                                  const std::shared_ptr<Channel>& channel) {
    std::vector<uint64_t> lost;
    {
        std::lock_guard<std::mutex> g(channel->out.lock);
        lost = dropPending(channel->out, conn);
        // A hang-up is reported whatever the mask, so the socket must leave epoll or the loop
        // would spin on it. Clearing registered lets a later watchOutbox add it again.
        if (channel->out.registered) {
            ::epoll_ctl(mWatchEpoll, EPOLL_CTL_DEL, channel->out.fd, nullptr);
            channel->out.registered = false;
            channel->out.watching = false;
        }
    }
    {
        std::lock_guard<std::mutex> g(mWatchLock);
        mWatched.erase(channel.get());
    }
    unpin(lost);
}

void BinderRuntime::watchLoop() {
    for (;;) {
        epoll_event events[16];
        // An interrupted wait returns -1, which skips the inner loop and waits again.
        const int n = ::epoll_wait(mWatchEpoll, events, 16, -1);
        for (int i = 0; i < n; ++i) {
            std::shared_ptr<ControlConnection> conn;
            std::shared_ptr<Channel> channel;
            bool isChannel = false;
            {
                std::lock_guard<std::mutex> g(mWatchLock);
                auto it = mWatched.find(events[i].data.ptr);
                // An earlier event in the same batch, or another thread, may have erased the
                // entry.
                if (it == mWatched.end()) continue;
                conn = it->second.conn.lock();
                channel = it->second.channel.lock();
                isChannel = it->second.isChannel;
            }
            if (conn == nullptr) continue;
            if (isChannel) {
                if (channel == nullptr) continue;
                // A hang-up on one channel drops only that channel's queue; the peer is declared
                // dead only through its control connection.
                if (events[i].events & (EPOLLHUP | EPOLLERR)) {
                    forgetChannel(conn, channel);
                } else {
                    flushOutbox(channel->out, conn, channel);
                }
            } else if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
                // Tested before room to write: when both are reported, the queue is dropped rather
                // than flushed.
                peerDied(conn);
            } else {
                flushOutbox(conn->out, conn, nullptr);
            }
        }
    }
}

void BinderRuntime::peerDied(const std::shared_ptr<ControlConnection>& conn) {
    // Both the watcher and a sender that hit the stall limit may come here; the first does the
    // work. Setting dead first turns new calls away and lets attachProxy open a fresh connection
    // during the cleanup.
    if (conn->dead.exchange(true)) return;
    {
        std::lock_guard<std::mutex> d(conn->drainLock);
        conn->drained.notify_all();  // senders waiting for room give up
    }
    std::vector<uint64_t> lost;
    {
        std::lock_guard<std::mutex> g(conn->out.lock);
        ::epoll_ctl(mWatchEpoll, EPOLL_CTL_DEL, conn->out.fd, nullptr);
        ::close(conn->out.fd);
        // Set under the lock in which senders and flushOutbox test it, so none of them writes to a
        // descriptor number that has since been reused.
        conn->out.fd = -1;
        lost = dropPending(conn->out, conn);
    }
    // One-way calls that threads queued for the peer will never go: the objects they carry
    // are let go now, not when those threads end.
    std::vector<std::shared_ptr<Channel>> channels;
    {
        // Channels are collected first and emptied after this lock is released: watchOutbox takes
        // mWatchLock while box.lock is held, so taking them in the opposite order here could
        // deadlock.
        std::lock_guard<std::mutex> g(mWatchLock);
        for (const auto& w : mWatched) {
            if (!w.second.isChannel || w.second.conn.lock() != conn) continue;
            if (auto channel = w.second.channel.lock()) channels.push_back(std::move(channel));
        }
    }
    for (const auto& channel : channels) {
        std::lock_guard<std::mutex> g(channel->out.lock);
        const std::vector<uint64_t> carried = dropPending(channel->out, conn);
        lost.insert(lost.end(), carried.begin(), carried.end());
        watchOutbox(channel->out, conn, channel, false);
    }
    unpin(lost);
    auto proxies = std::make_shared<std::vector<sp<BpBinder>>>();
    {
        std::lock_guard<std::mutex> g(conn->proxiesLock);
        // The strong references outlive this lock. If the last one were dropped under it, the
        // proxy's destructor would reach detachProxy, which takes proxiesLock again.
        for (const auto& w : conn->proxies) {
            if (sp<BpBinder> p = w.promote()) proxies->push_back(p);
        }
        conn->proxies.clear();
    }
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mControls.find(conn->endpoint);
        // The endpoint may already map to a newer connection, made by attachProxy after dead was
        // set; that one must stay.
        if (it != mControls.end() && it->second == conn) mControls.erase(it);
    }
    {
        std::lock_guard<std::mutex> g(mWatchLock);
        mWatched.erase(conn.get());
    }
    // Death notices run on a pool thread, never on the watcher.
    post([proxies] {
        for (const auto& p : *proxies) p->sendObituary();
        // Lets the proxies go on the pool thread, even if the closure itself is destroyed later.
        proxies->clear();
    });
}

}  // namespace kavo_android
