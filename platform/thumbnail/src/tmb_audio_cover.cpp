/*
 * Checks the request, opens the music file, and feeds the cover bytes from its tags through a
 * pixbuf loader. The decoded picture goes to writeImage, so the cover is encoded anew in the
 * output's format, not copied byte for byte. Each failure is reported and ends the call before
 * anything is written.
 */
#include "thumbnail_create.h"
#include "tmb_files.h"
#include "tmb_media.h"
#include "tmb_report.h"

extern "C" int32_t tmb_get_audio_cover(const char* path, const char* outpath) {
    if (!path || !outpath) {
        tmb::report("audio cover: missing path");
        return TMB_ERR_ARGUMENT;
    }
    const char* format = nullptr;
    int32_t rc = tmb::checkRequest(path, outpath, &format);
    if (rc != TMB_OK) return rc;

    tmb::MediaFile media;
    if ((rc = media.open(path)) != TMB_OK) return rc;
    GstSample* cover = media.cover();
    if (!cover) {
        tmb::report("%s has no cover picture in its tags", path);
        return TMB_ERR_NO_IMAGE;
    }
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(cover);
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        tmb::report("%s: cover picture cannot be read", path);
        return TMB_ERR_NO_IMAGE;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    bool written = gdk_pixbuf_loader_write(loader, map.data, map.size, &error);
    // After a failed write, error is already set; passing null here keeps that first message for
    // the report.
    bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);  // always closed
    bool decoded = written && closed;
    gst_buffer_unmap(buffer, &map);
    GdkPixbuf* image = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!image) {
        tmb::report("%s: cover picture cannot be decoded: %s", path, error ? error->message : "unknown format");
        rc = TMB_ERR_DECODE;
    } else {
        // Zero width and height tell writeImage not to scale. The loader owns image, so it is
        // released only afterwards.
        rc = tmb::writeImage(image, 0, 0, format, outpath);
    }
    if (error) g_error_free(error);
    g_object_unref(loader);
    return rc;
}
