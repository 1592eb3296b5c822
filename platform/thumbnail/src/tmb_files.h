// Checks on the source file and the output path, and writing the result image.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

namespace tmb {

// TMB_OK when path names a readable regular file; says why not otherwise.
int32_t checkSource(const char* path);

// gdk-pixbuf format name for the output path's extension, or null (and a message).
const char* outputFormat(const char* outpath);

// Scales image to fit width x height (aspect ratio kept) when width > 0, then writes it
// in format to outpath in one atomic step and reads it back to make sure it is valid.
int32_t writeImage(GdkPixbuf* image, int32_t width, int32_t height, const char* format, const char* outpath);

}  // namespace tmb
