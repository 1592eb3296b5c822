/*
 * Stores values in one byte buffer, each padded to four bytes, with one position that both writing
 * and reading advance. Writers reserve room through grow, and readers go through take, which
 * refuses to pass the end. Binder references do not fit into bytes, so the data holds a marker and
 * a separate list maps its offset to the object. Values must be read in the order they were
 * written, since the data carries no types.
 */
#include <binder/Parcel.h>

#include <cstring>
#include <string_view>

namespace kavo_android {

namespace {
// Rounds up to a multiple of four: 5 becomes 8, while 0 and 8 stay.
constexpr size_t padded(size_t len) { return (len + 3) & ~size_t(3); }
// Largest single item a parcel accepts; keeps length arithmetic far from overflow.
constexpr size_t MAX_ITEM = 64u << 20;
}  // namespace

status_t Parcel::setData(const uint8_t* buffer, size_t len) {
    mObjects.clear();
    mData.assign(buffer, buffer + len);
    mPos = 0;
    return NO_ERROR;
}

void Parcel::freeData() {
    mObjects.clear();
    mData.clear();
    mPos = 0;
}

uint8_t* Parcel::grow(size_t len) {
    // Writes go at the current position; a parcel being built is written front to back.
    const size_t at = mPos;
    const size_t end = at + padded(len);
    if (mData.capacity() < 256) mData.reserve(256);  // most parcels: one allocation
    // New bytes, padding included, start as zero; writing before the end overwrites and keeps the
    // later data.
    if (end > mData.size()) mData.resize(end, 0);
    mPos = end;
    return mData.data() + at;
}

// Gives null without moving when too few bytes are left. The last item may lack its padding: 5
// bytes in a 5-byte buffer leave the position at 5, not 8.
const uint8_t* Parcel::take(size_t len) const {
    if (len > MAX_ITEM || len > dataAvail()) return nullptr;
    const uint8_t* at = mData.data() + mPos;
    mPos += padded(len) <= dataAvail() ? padded(len) : dataAvail();
    return at;
}

status_t Parcel::writeInterfaceToken(const String16& interface) { return writeString16(interface); }

bool Parcel::checkInterface(IBinder* binder) const {
    if (binder == nullptr) return false;
    return enforceInterface(binder->getInterfaceDescriptor());
}

bool Parcel::enforceInterface(const String16& interface) const {
    // Compared where it lies: the token is read on every request.
    const size_t start = mPos;
    int32_t len = 0;
    if (readInt32(&len) != NO_ERROR || len < 0 || static_cast<size_t>(len) != interface.size()) {
        // The rewind lets readString16 step over a readable token whole, so a mismatch leaves the
        // position after it, as a match does.
        mPos = start;
        readString16();  // skip whatever token it is
        return false;
    }
    const uint8_t* p = take((static_cast<size_t>(len) + 1) * sizeof(char16_t));
    if (p == nullptr) return false;
    std::u16string_view token(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(len));
    return strzcmp16(token.data(), token.size(), interface.string(), interface.size()) == 0;
}

status_t Parcel::writeInt32(int32_t val) {
    std::memcpy(grow(sizeof val), &val, sizeof val);
    return NO_ERROR;
}

status_t Parcel::writeCString(const char* str) {
    // A null string travels as an empty one: readers always find a terminated string.
    if (str == nullptr) str = "";
    const size_t len = std::strlen(str) + 1;
    if (len > MAX_ITEM) return BAD_VALUE;
    std::memcpy(grow(len), str, len);
    return NO_ERROR;
}

status_t Parcel::writeString16(const String16& str) {
    if (str.size() > MAX_ITEM / 2) return BAD_VALUE;
    // The count excludes the terminator, which is written too: "abc" takes 4 bytes of count and 8
    // of text.
    writeInt32(static_cast<int32_t>(str.size()));
    const size_t bytes = (str.size() + 1) * sizeof(char16_t);
    std::memcpy(grow(bytes), str.string(), bytes);
    return NO_ERROR;
}

status_t Parcel::write(const void* data, size_t len) {
    if (len > MAX_ITEM) return BAD_VALUE;
    if (len > 0) std::memcpy(grow(len), data, len);
    return NO_ERROR;
}

// The pointer is good only until the next write, which may reallocate the buffer.
void* Parcel::writeInplace(size_t len) {
    if (len > MAX_ITEM) return nullptr;
    return grow(len);
}

status_t Parcel::writeStrongBinder(const sp<IBinder>& val) {
    if (val == nullptr) return writeInt32(0);
    // Recorded before the marker is written, as writeInt32 moves mPos past it.
    mObjects.push_back(Object{mPos, val});
    return writeInt32(1);
}

int32_t Parcel::readInt32() const {
    int32_t v = 0;
    readInt32(&v);
    return v;
}

status_t Parcel::readInt32(int32_t* out) const {
    const uint8_t* p = take(sizeof(int32_t));
    if (p == nullptr) {
        *out = 0;
        return NOT_ENOUGH_DATA;
    }
    std::memcpy(out, p, sizeof(int32_t));
    return NO_ERROR;
}

const char* Parcel::readCString() const {
    const size_t avail = dataAvail();
    if (avail == 0) return nullptr;
    const char* start = reinterpret_cast<const char*>(mData.data() + mPos);
    const void* nul = std::memchr(start, 0, avail);
    if (nul == nullptr) return nullptr;
    // Counts the terminator: "ab" is 3 bytes and moves the position by 4.
    take(static_cast<const char*>(nul) - start + 1);
    return start;
}

String16 Parcel::readString16() const {
    const size_t start = mPos;
    int32_t len = 0;
    if (readInt32(&len) != NO_ERROR || len < 0 || static_cast<size_t>(len) > MAX_ITEM / 2) {
        // Failure restores the position and gives an empty string, which looks the same as an
        // empty string that was sent.
        mPos = start;
        return String16();
    }
    const size_t bytes = (static_cast<size_t>(len) + 1) * sizeof(char16_t);
    const uint8_t* p = take(bytes);
    if (p == nullptr) {
        mPos = start;
        return String16();
    }
    std::u16string s(static_cast<size_t>(len), u'\0');
    std::memcpy(&s[0], p, static_cast<size_t>(len) * sizeof(char16_t));
    return String16(s);
}

status_t Parcel::read(void* outData, size_t len) const {
    if (len == 0) return NO_ERROR;
    const uint8_t* p = take(len);
    // outData stays untouched on a short read.
    if (p == nullptr) return NOT_ENOUGH_DATA;
    std::memcpy(outData, p, len);
    return NO_ERROR;
}

sp<IBinder> Parcel::readStrongBinder() const {
    // Only positions where a reference was written (or received and resolved) yield an
    // object; anything else reads as null, so raw bytes can never forge a reference.
    const size_t at = mPos;
    if (readInt32() == 0) return nullptr;
    for (const Object& o : mObjects) {
        if (o.offset == at) return o.binder;
    }
    return nullptr;
}

}  // namespace kavo_android
