// Whether a JPEG file decodes without libjpeg reporting missing or corrupt data.
#pragma once

#include <string>

namespace tmb {

// Decodes the file at its smallest scale (cheap) and returns false, with libjpeg's
// message in *why, when the decoder hit the file's end early or found damaged data.
bool jpegIsWhole(const char* path, std::string* why);

}  // namespace tmb
