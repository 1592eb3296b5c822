/*
 * Converts between byte strings and 16-bit units one for one, without decoding UTF-8, and compares
 * unit sequences by numeric value, then by length.
 */
#include <utils/String16.h>

namespace kavo_android {

String16::String16(const char* utf8) {
    if (utf8 == nullptr) return;
    // Descriptors and service names are ASCII; other bytes are carried one to one.
    for (const char* p = utf8; *p; ++p) mData.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
}

std::string String16::toString8() const {
    std::string out;
    out.reserve(mData.size());
    // A byte such as 0xE9 is stored as unit 0x00E9 and comes back as '?', not as itself.
    for (char16_t c : mData) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

int strzcmp16(const char16_t* s1, size_t n1, const char16_t* s2, size_t n2) {
    const size_t n = n1 < n2 ? n1 : n2;
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<int>(s1[i]) - static_cast<int>(s2[i]);
        if (d != 0) return d;
    }
    return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

}  // namespace kavo_android
