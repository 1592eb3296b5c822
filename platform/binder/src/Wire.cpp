#include "Wire.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kavo_android {
namespace wire {

namespace {
void put32(std::vector<uint8_t>& v, uint32_t x) {
    const auto* p = reinterpret_cast<const uint8_t*>(&x);
    v.insert(v.end(), p, p + 4);
}
uint32_t get32(const uint8_t* p) {
    uint32_t x;
    std::memcpy(&x, p, 4);
    return x;
}
constexpr size_t MAX_ENDPOINT = 100;
}  // namespace

void appendObject(std::vector<uint8_t>& table, const FlatObject& o) {
    put32(table, o.offset);
    put32(table, o.kind);
    put32(table, static_cast<uint32_t>(o.handle));
    put32(table, static_cast<uint32_t>(o.handle >> 32));
    put32(table, static_cast<uint32_t>(o.endpoint.size()));
    table.insert(table.end(), o.endpoint.begin(), o.endpoint.end());
    while (table.size() % 4) table.push_back(0);
}

bool parseObjects(const uint8_t* table, size_t len, std::vector<FlatObject>& out) {
    size_t pos = 0;
    while (pos < len) {
        if (len - pos < 20) return false;
        FlatObject o;
        o.offset = get32(table + pos);
        o.kind = get32(table + pos + 4);
        o.handle = get32(table + pos + 8) | (static_cast<uint64_t>(get32(table + pos + 12)) << 32);
        const uint32_t n = get32(table + pos + 16);
        pos += 20;
        if (n > MAX_ENDPOINT || n > len - pos) return false;
        o.endpoint.assign(reinterpret_cast<const char*>(table + pos), n);
        pos += (n + 3) & ~3u;
        if (o.kind != OWNED_BY_SENDER && o.kind != HELD_BY_SENDER) return false;
        if (!endpointNameValid(o.endpoint)) return false;
        out.push_back(std::move(o));
    }
    return true;
}

bool sendMessage(int fd, const Header& h, const uint8_t* data, const std::vector<uint8_t>& objects) {
    iovec iov[3] = {{const_cast<Header*>(&h), sizeof h},
                    {const_cast<uint8_t*>(data), h.dataSize},
                    {const_cast<uint8_t*>(objects.data()), objects.size()}};
    int first = 0;
    const int count = 3;
    while (first < count) {
        msghdr msg{};
        msg.msg_iov = iov + first;
        msg.msg_iovlen = static_cast<size_t>(count - first);
        const ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t left = static_cast<size_t>(n);
        while (first < count && left >= iov[first].iov_len) {
            left -= iov[first].iov_len;
            ++first;
        }
        if (first < count) {
            iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}

bool readFully(int fd, void* buf, size_t len) {
    auto* p = static_cast<uint8_t*>(buf);
    while (len > 0) {
        const ssize_t n = ::read(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool headerValid(const Header& h) {
    return h.magic == MAGIC && h.dataSize <= MAX_DATA && h.objectsSize <= MAX_OBJECTS &&
           h.type >= TRANSACTION && h.type <= TRANSIT_DONE;
}

bool endpointNameValid(const std::string& name) {
    if (name.empty() || name.size() > MAX_ENDPOINT || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace wire
}  // namespace kavo_android
