// Checks on the source file and the output path, and writing the result image.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

namespace tmb {

// Checks a request before any decoding: the output's extension names a format we write
// (its gdk-pixbuf name goes to *format) and the source is a readable, non-empty regular
// file. TMB_OK, or the error code after saying why.
int32_t checkRequest(const char* path, const char* outpath, const char** format);

// The largest width x height with the aspect ratio of width x height that fits the box
// (at least 1 x 1).
void fitInside(int width, int height, int boxWidth, int boxHeight, int* fitWidth, int* fitHeight);

// Scales image to fit width x height (aspect ratio kept) when width > 0, then writes it
// in format to outpath in one atomic step and reads its header back to make sure it is
// valid.
int32_t writeImage(GdkPixbuf* image, int32_t width, int32_t height, const char* format, const char* outpath);

}  // namespace tmb
