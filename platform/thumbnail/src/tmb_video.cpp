/*
 * Turns one video frame into a thumbnail file: the arguments and paths are checked first, then
 * grabVideoFrame delivers a small RGB sample, which is mapped, wrapped as a pixbuf and written.
 */
#include <gst/video/video.h>

#include "thumbnail_create.h"
#include "tmb_files.h"
#include "tmb_report.h"
#include "tmb_video_frame.h"

extern "C" int32_t tmb_get_video_thumbnail(const char* path, const char* outpath, int32_t i32_pos_ms, int32_t width,
                                           int32_t height) {
    if (!path || !outpath || i32_pos_ms < 0 || width <= 0 || height <= 0) {
        tmb::report("video thumbnail: missing path, negative position or bad size");
        return TMB_ERR_ARGUMENT;
    }
    const char* format = nullptr;
    int32_t rc = tmb::checkRequest(path, outpath, &format);
    if (rc != TMB_OK) return rc;

    GstSample* sample = nullptr;
    if ((rc = tmb::grabVideoFrame(path, i32_pos_ms, width, height, &sample)) != TMB_OK) return rc;
    GstVideoInfo info;
    GstVideoFrame frame;
    // The caps are parsed first because the mapping relies on info for the picture's layout.
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) || !gst_sample_get_buffer(sample) ||
        !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        tmb::report("%s: no video frame could be decoded", path);
        gst_sample_unref(sample);
        return TMB_ERR_NO_IMAGE;
    }
    // The pixbuf borrows the mapped pixels without copying, so it is released before the unmap and
    // the sample. The stride is passed because rows can be padded: 427 RGB pixels take 1281 bytes,
    // normally rounded up to 1284.
    GdkPixbuf* image =
        gdk_pixbuf_new_from_data(static_cast<const guchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GDK_COLORSPACE_RGB,
                                 FALSE, 8, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                 GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), nullptr, nullptr);
    rc = tmb::writeImage(image, width, height, format, outpath);
    g_object_unref(image);
    gst_video_frame_unmap(&frame);
    gst_sample_unref(sample);
    return rc;
}
