// Parcels to and from messages: header, the parcel's bytes, then its object table; and the
// receiving side that reads messages off a socket and handles them.
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

#include <binder/IBinder.h>

#include "BinderRuntime.h"
#include "ServingContext.h"
#include "localsock.h"

namespace kavo_android {

namespace {
// A peer that does not take the reply to its own request within this time is dropped.
constexpr int REPLY_WRITE_MS = 5000;
constexpr size_t READ_CHUNK = 64 * 1024;
}  // namespace

// Each local object sent gains a transit count through exportLocal and its handle goes into
// exported, so a caller whose send fails can undo exactly those counts with unpin. A skipped
// object gets no table entry although its marker 1 stays in the data; readStrongBinder then finds
// no match and yields null.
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

namespace {
wire::Header headerFor(uint32_t type, uint64_t handle, uint32_t code, uint32_t flags, status_t status, const Parcel& p,
                       size_t objectsSize) {
    wire::Header h = wire::bareHeader(type, handle);
    h.code = code;
    h.flags = flags;
    h.status = status;
    h.dataSize = static_cast<uint32_t>(p.dataSize());
    h.objectsSize = static_cast<uint32_t>(objectsSize);
    return h;
}
}  // namespace

std::vector<uint8_t> BinderRuntime::encode(uint32_t type, uint64_t handle, uint32_t code, uint32_t flags,
                                           status_t status, const Parcel& p, std::vector<uint64_t>* exported) {
    const std::vector<uint8_t> objects = flatten(p, exported);
    const wire::Header h = headerFor(type, handle, code, flags, status, p, objects.size());
    std::vector<uint8_t> msg(sizeof h + p.dataSize() + objects.size());
    std::memcpy(msg.data(), &h, sizeof h);
    if (p.dataSize() > 0) std::memcpy(msg.data() + sizeof h, p.data(), p.dataSize());
    if (!objects.empty()) std::memcpy(msg.data() + sizeof h + p.dataSize(), objects.data(), objects.size());
    return msg;
}

bool BinderRuntime::sendMessage(int fd, uint32_t type, uint64_t handle, uint32_t code, uint32_t flags, status_t status,
                                const Parcel& p, int timeoutMs) {
    std::vector<uint64_t> exported;
    const std::vector<uint8_t> objects = flatten(p, &exported);
    const wire::Header h = headerFor(type, handle, code, flags, status, p, objects.size());
    iovec iov[3] = {{const_cast<wire::Header*>(&h), sizeof h},
                    {const_cast<uint8_t*>(p.data()), p.dataSize()},
                    {const_cast<uint8_t*>(objects.data()), objects.size()}};
    // The size test uses the full size_t because the header holds only 32 bits: 4 GiB + 8 bytes
    // would appear there as 8. On failure the transit counts taken by flatten are given back.
    if (p.dataSize() > wire::MAX_DATA || !wire::headerValid(h) || !localsock::writeFullv(fd, iov, 3, timeoutMs)) {
        unpin(exported);
        return false;
    }
    return true;
}

void BinderRuntime::unpin(const std::vector<uint64_t>& exported) {
    for (uint64_t e : exported) adjustNode(e, -1, 0);
}

// Rebuilds the object list from the table behind the data. An entry must point at an aligned
// marker 1, as writeStrongBinder leaves it; one bad entry fails the whole parcel.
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
        // The marker's four bytes must lie inside the data: with 12 bytes, offsets 0, 4 and 8
        // pass, while 12 would need 16 and fails.
        if (o.offset % 4 != 0 || static_cast<size_t>(o.offset) + 4 > dataSize) return false;
        std::memcpy(&marker, p.mData.data() + o.offset, 4);
        if (marker != 1) return false;
        sp<IBinder> binder;
        // An object of this process comes home: the reader gets the real object instead of a
        // proxy, or null if it is gone.
        if (!self.empty() && o.endpoint == self) {
            binder = localFor(o.handle);
        } else {
            sp<BpBinder> proxy = proxyFor(o.endpoint, o.handle);
            // Only an object owned by the sender was pinned for the journey, and this message lets
            // that transit count drop. A handle the sender merely held has none.
            if (o.kind == wire::OWNED_BY_SENDER && proxy->mConn)
                sendControl(proxy->mConn, wire::TRANSIT_DONE, o.handle);
            binder = proxy;
        }
        p.mObjects.push_back(Parcel::Object{o.offset, binder});
    }
    return true;
}

// ---------------------------------------------------------------- receiving

namespace {

// A whole message at the front of the link's buffer: 1, none yet: 0, malformed: -1.
int frontMessage(const Link& link, wire::Header& h, const uint8_t** body) {
    const size_t avail = link.rxEnd - link.rxStart;
    if (avail < sizeof h) return 0;
    std::memcpy(&h, link.rx.data() + link.rxStart, sizeof h);
    if (!wire::headerValid(h)) return -1;
    if (avail - sizeof h < static_cast<size_t>(h.dataSize) + h.objectsSize) return 0;
    *body = link.rx.data() + link.rxStart + sizeof h;
    return 1;
}

}  // namespace

// Returns the bytes read, 0 when the peer has closed, or -1. NOW does not block, ONCE makes one
// read under the socket's own receive timeout, and WAIT polls for up to timeoutMs and tries again.
// The buffer may move or be reallocated, so body pointers from frontMessage do not survive this
// call.
ssize_t readInto(Link& link, ReadMode mode, int timeoutMs) {
    if (link.rxStart == link.rxEnd) {
        link.rxStart = link.rxEnd = 0;
    } else if (link.rxStart > 0 && link.rx.size() - link.rxEnd < READ_CHUNK) {
        std::memmove(link.rx.data(), link.rx.data() + link.rxStart, link.rxEnd - link.rxStart);
        link.rxEnd -= link.rxStart;
        link.rxStart = 0;
    }
    // Leaves a full chunk free. With 65536 bytes of buffer, start 60000 and end 65000, only 536
    // are free: the 5000 unread bytes have moved to the front and the buffer grows to 70536.
    if (link.rx.size() - link.rxEnd < READ_CHUNK) link.rx.resize(link.rxEnd + READ_CHUNK);
    const int flags = mode == ReadMode::NOW ? MSG_DONTWAIT : 0;
    for (;;) {
        const ssize_t n = ::recv(link.fd, link.rx.data() + link.rxEnd, link.rx.size() - link.rxEnd, flags);
        if (n > 0) {
            link.rxEnd += static_cast<size_t>(n);
            return n;
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || mode != ReadMode::WAIT) return -1;
        if (!localsock::waitReady(link.fd, POLLIN, timeoutMs)) return -1;
    }
}

// The timeout applies to each wait, not to the whole message, so a slow sender can take longer in
// all. The body points into the link's buffer and holds only until the next read.
bool BinderRuntime::nextMessage(Link& link, wire::Header& h, const uint8_t** body, int timeoutMs) {
    for (;;) {
        const int r = frontMessage(link, h, body);
        if (r < 0) return false;
        if (r > 0) {
            link.rxStart += sizeof h + h.dataSize + h.objectsSize;
            return true;
        }
        if (readInto(link, ReadMode::WAIT, timeoutMs) <= 0) return false;
    }
}

bool BinderRuntime::receive(Link& link, const uint8_t* bytes, size_t len) {
    link.rx.insert(link.rx.begin() + static_cast<std::ptrdiff_t>(link.rxEnd), bytes, bytes + len);
    link.rxEnd += len;
    link.rx.resize(link.rxEnd);
    return handleBuffered(link);
}

// Gives back what the peer still held, in one step per handle: one acquired three times and
// released once returns 2.
void BinderRuntime::endLink(Link& link) {
    for (const auto& r : link.refs) adjustNode(r.first, 0, -r.second);
    link.refs.clear();
}

// True means the link can go on, with any leftover bytes kept as the start of a message still
// arriving. False tells the caller to close it.
bool BinderRuntime::handleBuffered(Link& link) {
    wire::Header h;
    const uint8_t* body = nullptr;
    for (;;) {
        const int r = frontMessage(link, h, &body);
        if (r < 0) return false;
        if (r == 0) return true;
        // Consumed before it is handled: a nested call during handling may read from this same
        // link and must not meet this message again.
        link.rxStart += sizeof h + h.dataSize + h.objectsSize;
        if (!handleMessage(link, h, body)) return false;
    }
}

bool BinderRuntime::handleMessage(Link& link, const wire::Header& h, const uint8_t* body) {
    switch (h.type) {
        case wire::TRANSACTION: {
            const bool oneWay = (h.flags & IBinder::FLAG_ONEWAY) != 0;
            Parcel data;
            Parcel reply;
            status_t status;
            // The copy matters: nested reads on this link may move the buffer that body points
            // into, so body is not used once the target runs.
            data.setData(body, h.dataSize);
            if (!resolveObjects(data, body + h.dataSize, h.objectsSize)) {
                status = BAD_VALUE;
            } else if (sp<BBinder> target = localFor(h.handle)) {
                ServingContext::Scope serving(link, !oneWay);
                status = target->transact(h.code, data, &reply, h.flags);
            } else {
                status = DEAD_OBJECT;
            }
            if (oneWay) return true;
            if (status != NO_ERROR) reply.freeData();
            return sendMessage(link.fd, wire::REPLY, h.handle, h.code, 0, status, reply, REPLY_WRITE_MS);
        }
        case wire::ACQUIRE:
            // Counted per link as well as on the node, so endLink knows what this peer has not
            // released.
            link.refs[h.handle]++;
            adjustNode(h.handle, 0, 1);
            return true;
        case wire::RELEASE: {
            auto it = link.refs.find(h.handle);
            // A peer can release only what it acquired on this link; a surplus RELEASE is ignored.
            if (it == link.refs.end()) return true;
            if (--it->second == 0) link.refs.erase(it);
            adjustNode(h.handle, 0, -1);
            return true;
        }
        case wire::TRANSIT_DONE: adjustNode(h.handle, -1, 0); return true;
        default: return true;  // a stray reply or greeting: nothing to do
    }
}

}  // namespace kavo_android
