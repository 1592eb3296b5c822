// UTF-16 strings as the binder runtime carries interface descriptors and service names.
#pragma once

#include <cstddef>
#include <string>

namespace kavo_android {

class String16 {
public:
    String16() = default;
    String16(const char* utf8);  // NOLINT: built from C strings everywhere, like descriptors
    String16(const char16_t* s, size_t len) : mData(s, len) {}
    explicit String16(const std::u16string& s) : mData(s) {}

    const char16_t* string() const { return mData.c_str(); }
    size_t size() const { return mData.size(); }
    bool operator==(const String16& o) const { return mData == o.mData; }
    bool operator!=(const String16& o) const { return mData != o.mData; }
    bool operator<(const String16& o) const { return mData < o.mData; }

    // Lossy narrow form (characters above 0x7f become '?'), for logs and file names.
    std::string toString8() const;

private:
    std::u16string mData;
};

// Compares two 16-bit strings of lengths n1 and n2 up to the shorter one, then by length;
// 0 when equal.
int strzcmp16(const char16_t* s1, size_t n1, const char16_t* s2, size_t n2);

}  // namespace kavo_android
