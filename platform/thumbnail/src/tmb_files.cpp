#include "tmb_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "thumbnail_create.h"
#include "tmb_report.h"

namespace tmb {

namespace {

int32_t checkSource(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        report("cannot open source %s: %s", path, std::strerror(errno));
        return TMB_ERR_SOURCE;
    }
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular) {
        report("source %s is not a regular file", path);
        return TMB_ERR_SOURCE;
    }
    if (st.st_size == 0) {
        report("source %s is empty", path);
        return TMB_ERR_SOURCE;
    }
    return TMB_OK;
}

const char* outputFormat(const char* outpath) {
    static const struct {
        const char* extension;
        const char* format;
    } kFormats[] = {{".png", "png"}, {".jpg", "jpeg"}, {".jpeg", "jpeg"}, {".bmp", "bmp"}};
    const char* dot = std::strrchr(outpath, '.');
    const char* slash = std::strrchr(outpath, '/');
    if (dot && (!slash || dot > slash))
        for (const auto& f : kFormats)
            if (strcasecmp(dot, f.extension) == 0) return f.format;
    report("output %s: unsupported extension (use .png, .jpg, .jpeg or .bmp)", outpath);
    return nullptr;
}

}  // namespace

int32_t checkRequest(const char* path, const char* outpath, const char** format) {
    *format = outputFormat(outpath);
    if (!*format) return TMB_ERR_OUTPUT;
    return checkSource(path);
}

int32_t writeImage(GdkPixbuf* image, int32_t width, int32_t height, const char* format, const char* outpath) {
    GdkPixbuf* scaled = nullptr;
    if (width > 0 && height > 0) {
        int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
        double scale = std::min(static_cast<double>(width) / w, static_cast<double>(height) / h);
        int sw = std::max(1, std::min(width, static_cast<int>(std::lround(w * scale))));
        int sh = std::max(1, std::min(height, static_cast<int>(std::lround(h * scale))));
        scaled = gdk_pixbuf_scale_simple(image, sw, sh, GDK_INTERP_BILINEAR);
        if (!scaled) {
            report("out of memory scaling to %dx%d", sw, sh);
            return TMB_ERR_DECODE;
        }
        image = scaled;
    }
    gchar* bytes = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    // Encode first, then replace the output in one step: a failure never leaves a partial file.
    bool ok = gdk_pixbuf_save_to_buffer(image, &bytes, &size, format, &error, nullptr) &&
              g_file_set_contents(outpath, bytes, static_cast<gssize>(size), &error);
    int written_w = 0, written_h = 0;
    if (ok) {
        ok = gdk_pixbuf_get_file_info(outpath, &written_w, &written_h) != nullptr &&
             written_w == gdk_pixbuf_get_width(image) && written_h == gdk_pixbuf_get_height(image);
        if (!ok) {
            report("output %s does not read back as the image written", outpath);
            unlink(outpath);
        }
    } else {
        report("cannot write %s: %s", outpath, error ? error->message : "encoding failed");
    }
    if (error) g_error_free(error);
    g_free(bytes);
    if (scaled) g_object_unref(scaled);
    return ok ? TMB_OK : TMB_ERR_OUTPUT;
}

}  // namespace tmb
