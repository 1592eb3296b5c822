#include <algorithm>
#include <string>

#include "thumbnail_create.h"
#include "tmb_files.h"
#include "tmb_jpeg_check.h"
#include "tmb_report.h"

extern "C" int32_t tmb_get_photo_thumbnail(const char* path, const char* outpath, int32_t width, int32_t height) {
    if (!path || !outpath || width <= 0 || height <= 0) {
        tmb::report("photo thumbnail: missing path or bad size");
        return TMB_ERR_ARGUMENT;
    }
    const char* format = nullptr;
    int32_t rc = tmb::checkRequest(path, outpath, &format);
    if (rc != TMB_OK) return rc;

    // The header alone tells the size: a picture over the budget is refused before its
    // pixels cost any memory or time.
    int fullWidth = 0, fullHeight = 0;
    GdkPixbufFormat* sourceFormat = gdk_pixbuf_get_file_info(path, &fullWidth, &fullHeight);
    if (!sourceFormat || fullWidth <= 0 || fullHeight <= 0) {
        tmb::report("cannot decode picture %s: unknown format or no size in its header", path);
        return TMB_ERR_DECODE;
    }
    if (static_cast<long long>(fullWidth) * fullHeight > TMB_MAX_PICTURE_PIXELS) {
        tmb::report("picture %s is %dx%d: over the budget of %lld pixels", path, fullWidth, fullHeight,
                    TMB_MAX_PICTURE_PIXELS);
        return TMB_ERR_TOO_LARGE;
    }
    // gdk-pixbuf shows a truncated or damaged JPEG with grey where data is missing and
    // says nothing: libjpeg's own warnings decide.
    gchar* formatName = gdk_pixbuf_format_get_name(sourceFormat);
    bool isJpeg = g_strcmp0(formatName, "jpeg") == 0;
    g_free(formatName);
    std::string damage;
    if (isJpeg && !tmb::jpegIsWhole(path, &damage)) {
        tmb::report("cannot decode picture %s: %s", path, damage.c_str());
        return TMB_ERR_DECODE;
    }

    // Decode straight to a box the size of the larger side (JPEG decodes at reduced
    // scale), so a picture turned by its orientation tag still fits after turning.
    int box = std::max(width, height);
    GError* error = nullptr;
    GdkPixbuf* decoded = gdk_pixbuf_new_from_file_at_scale(path, box, box, TRUE, &error);
    if (!decoded) {
        tmb::report("cannot decode picture %s: %s", path, error ? error->message : "unknown format");
        if (error) g_error_free(error);
        return TMB_ERR_DECODE;
    }
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
    g_object_unref(decoded);
    rc = tmb::writeImage(upright, width, height, format, outpath);
    g_object_unref(upright);
    return rc;
}
