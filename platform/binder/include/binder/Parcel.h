// Parcel: the flat container of a request or reply. Values are appended in 4-byte units;
// reads follow in the same order and are bounds-checked: reading past the end never touches
// memory outside the parcel (int32 reads give 0, strings null, raw reads an error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <binder/IBinder.h>

namespace kavo_android {

class BinderRuntime;

class Parcel {
public:
    Parcel() = default;
    Parcel(const Parcel&) = delete;
    Parcel& operator=(const Parcel&) = delete;

    const uint8_t* data() const { return mData.data(); }
    size_t dataSize() const { return mData.size(); }
    size_t dataAvail() const { return mPos < mData.size() ? mData.size() - mPos : 0; }
    size_t dataPosition() const { return mPos; }
    void setDataPosition(size_t pos) const { mPos = pos; }
    // Replaces the content with raw bytes that carry no object references.
    status_t setData(const uint8_t* buffer, size_t len);
    void freeData();

    status_t writeInterfaceToken(const String16& interface);
    // Reads the token and compares it with the receiving object's descriptor.
    bool checkInterface(IBinder* binder) const;
    bool enforceInterface(const String16& interface) const;

    status_t writeInt32(int32_t val);
    status_t writeUint32(uint32_t val) { return writeInt32(static_cast<int32_t>(val)); }
    status_t writeCString(const char* str);
    status_t writeString16(const String16& str);
    status_t write(const void* data, size_t len);
    // Room for len bytes (zeroed) at the current position, to be filled in place; valid
    // until the parcel is written further. Null when len is too large.
    void* writeInplace(size_t len);
    status_t writeStrongBinder(const sp<IBinder>& val);

    int32_t readInt32() const;  // 0 past the end
    status_t readInt32(int32_t* out) const;
    uint32_t readUint32() const { return static_cast<uint32_t>(readInt32()); }
    // Points into the parcel (valid while it lives and is not written); null when no
    // terminated string remains.
    const char* readCString() const;
    String16 readString16() const;
    // Non-zero (NOT_ENOUGH_DATA) when fewer than len bytes remain; nothing is copied then.
    status_t read(void* outData, size_t len) const;
    sp<IBinder> readStrongBinder() const;

private:
    friend class BinderRuntime;
    // An object reference carried by the parcel, by position in the data.
    struct Object {
        size_t offset;
        sp<IBinder> binder;
    };
    uint8_t* grow(size_t len);              // room for len bytes padded to 4, zero-filled
    const uint8_t* take(size_t len) const;  // len bytes (advancing by len padded to 4) or null

    std::vector<uint8_t> mData;
    mutable size_t mPos = 0;
    std::vector<Object> mObjects;
};

}  // namespace kavo_android
