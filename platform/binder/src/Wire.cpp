/*
 * Builds and checks the fixed header and the variable-length object table of a message. Integers
 * travel in host byte order, so both ends must share it. Each table entry is padded to a multiple
 * of four bytes, and the parser steps over that padding the same way.
 */
#include "Wire.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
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
    // Copying the bytes makes an unaligned table pointer acceptable.
    std::memcpy(&x, p, 4);
    return x;
}
constexpr size_t MAX_ENDPOINT = 100;

// getpid() is a system call on every message otherwise; a forked child asks again.
std::atomic<int32_t> gOwnPid{0};
int32_t ownPid() {
    int32_t pid = gOwnPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        // The static registers the handler once; a forked child inherits both, and its copy of the
        // pid is reset to 0, which means not asked yet.
        static const int forgetOnFork = ::pthread_atfork(nullptr, nullptr, [] { gOwnPid = 0; });
        (void)forgetOnFork;
        pid = static_cast<int32_t>(::getpid());
        gOwnPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}
}  // namespace

void appendObject(std::vector<uint8_t>& table, const FlatObject& o) {
    put32(table, o.offset);
    put32(table, o.kind);
    put32(table, static_cast<uint32_t>(o.handle));
    put32(table, static_cast<uint32_t>(o.handle >> 32));
    // The stored length excludes the padding: a 5-byte name takes 8 bytes, which makes the entry
    // 20 + 8 = 28.
    put32(table, static_cast<uint32_t>(o.endpoint.size()));
    table.insert(table.end(), o.endpoint.begin(), o.endpoint.end());
    while (table.size() % 4) table.push_back(0);
}

// After a false return, out may already hold the entries that came before the bad one.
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
        // pos is at most len here, so the subtraction cannot wrap, as a sum of pos and n might.
        if (n > MAX_ENDPOINT || n > len - pos) return false;
        o.endpoint.assign(reinterpret_cast<const char*>(table + pos), n);
        pos += (n + 3) & ~3u;
        if (o.kind != OWNED_BY_SENDER && o.kind != HELD_BY_SENDER) return false;
        if (!endpointNameValid(o.endpoint)) return false;
        out.push_back(std::move(o));
    }
    return true;
}

bool headerValid(const Header& h) {
    return h.magic == MAGIC && h.dataSize <= MAX_DATA && h.objectsSize <= MAX_OBJECTS && h.type >= TRANSACTION &&
           h.type <= ACCEPTED;
}

Header bareHeader(uint32_t type, uint64_t handle) {
    // Zeroing leaves both body sizes at 0, so the receiver expects nothing after the header.
    Header h{};
    h.magic = MAGIC;
    h.type = type;
    h.handle = handle;
    h.senderPid = ownPid();
    return h;
}

bool endpointNameValid(const std::string& name) {
    // Refusing a leading dot rules out "." and ".."; together with the ban on slashes this keeps
    // the name inside its folder.
    if (name.empty() || name.size() > MAX_ENDPOINT || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace wire
}  // namespace kavo_android
