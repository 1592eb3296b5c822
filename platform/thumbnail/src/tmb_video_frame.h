// One frame of a video, decoded and made small by a pipeline that holds the video branch
// only: source, demuxer, video decoder, then scaling, then colour conversion of the small
// picture. Other streams stay encoded and unlinked (no audio or subtitle decoder).
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace tmb {

// The frame at positionMs (> 0: that exact frame, past the end: nine tenths in; 0: the
// key frame at or before a tenth in, or the first frame when the length is unknown),
// scaled to fit width x height with its display aspect ratio kept, as packed RGB with
// square pixels. TMB_OK with *frame set (the caller unrefs it), or an error code after
// saying why.
int32_t grabVideoFrame(const char* path, int64_t positionMs, int32_t width, int32_t height, GstSample** frame);

}  // namespace tmb
