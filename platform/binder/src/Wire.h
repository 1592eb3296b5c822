// The runtime's message framing on its Unix stream sockets: a fixed header, the parcel's
// bytes, then its table of object references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavo_android {
namespace wire {

enum MessageType : uint32_t {
    TRANSACTION = 1,   // request for an object (handle), code, flags
    REPLY = 2,         // answer to the last synchronous request on the same socket
    ACQUIRE = 3,       // the sending process holds a handle on an object of the receiver
    RELEASE = 4,       // ... no longer holds it
    TRANSIT_DONE = 5,  // a reference the receiver handed out has arrived
    ACCEPTED = 6,      // first message on an accepted connection: a serving thread will read it
};

constexpr uint32_t MAGIC = 0x4b564231;  // "KVB1"
constexpr uint32_t MAX_DATA = 16u << 20;
constexpr uint32_t MAX_OBJECTS = 1u << 20;

struct Header {
    uint32_t magic;
    uint32_t type;
    uint64_t handle;
    uint32_t code;
    uint32_t flags;
    int32_t status;
    int32_t senderPid;
    uint32_t dataSize;
    uint32_t objectsSize;
};

// One entry of the object table.
enum ObjectKind : uint32_t {
    OWNED_BY_SENDER = 1,  // pinned by the sender until the receiver answers TRANSIT_DONE
    HELD_BY_SENDER = 2,   // the sender holds a handle on an object of a third process (or ours)
};
struct FlatObject {
    uint32_t offset;
    uint32_t kind;
    uint64_t handle;
    std::string endpoint;
};

void appendObject(std::vector<uint8_t>& table, const FlatObject& o);
// Parses the table; false when it is malformed.
bool parseObjects(const uint8_t* table, size_t len, std::vector<FlatObject>& out);

bool headerValid(const Header& h);
// A message without body (reference messages, ACCEPTED).
Header bareHeader(uint32_t type, uint64_t handle);

// Endpoint names are plain names inside the runtime folder.
bool endpointNameValid(const std::string& name);

}  // namespace wire
}  // namespace kavo_android
