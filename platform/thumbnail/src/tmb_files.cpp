/*
 * Holds the steps shared around decoding: checkRequest vets both paths before the costly work, and
 * writeImage scales, encodes and stores the result. The output appears under its final name only
 * once it is complete, and is then read back before success is returned. The format name that
 * checkRequest picks from the extension is the one writeImage later needs.
 */
#include "tmb_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "thumbnail_create.h"
#include "tmb_report.h"

namespace tmb {

namespace {

int32_t checkSource(const char* path) {
    // Opening the file proves that it can be read, which stat alone would not. O_NONBLOCK keeps a
    // FIFO without a writer from blocking the call before the type check refuses it.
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
    // The dot must lie in the last path component: "/a.png/out" has its last dot before the last
    // slash and is refused. Case is ignored, so ".JPG" selects "jpeg".
    if (dot && (!slash || dot > slash))
        for (const auto& f : kFormats)
            if (strcasecmp(dot, f.extension) == 0) return f.format;
    report("output %s: unsupported extension (use .png, .jpg, .jpeg or .bmp)", outpath);
    return nullptr;
}

}  // namespace

// The output is checked first, so an unsupported extension is reported without touching the
// source. *format points to a string literal and must not be freed.
int32_t checkRequest(const char* path, const char* outpath, const char** format) {
    *format = outputFormat(outpath);
    if (!*format) return TMB_ERR_OUTPUT;
    return checkSource(path);
}

// Uses the smaller of the two ratios so that both sides fit: 1920x1080 in 256x256 gives 256x144.
// Smaller pictures are enlarged: 64x32 becomes 256x128. A side that rounds to 0 is raised to 1, as
// when 10000x10 goes into 100x100. width and height must be above zero.
void fitInside(int width, int height, int boxWidth, int boxHeight, int* fitWidth, int* fitHeight) {
    double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
    *fitWidth = std::max(1, std::min(boxWidth, static_cast<int>(std::lround(width * scale))));
    *fitHeight = std::max(1, std::min(boxHeight, static_cast<int>(std::lround(height * scale))));
}

namespace {

// Writes bytes to a temporary file beside path and renames it over path: readers and a
// failure never see a partial file. No fsync: a thumbnail lost to a power cut is made
// again, and a sync per thumbnail costs a good part of a whole video thumbnail's time.
bool replaceFile(const char* path, const gchar* bytes, gsize size, std::string* why) {
    // The same folder means the same file system, which rename needs to replace the target in one
    // step.
    std::string temp = std::string(path) + ".XXXXXX";
    int fd = g_mkstemp_full(&temp[0], O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    gsize done = 0;
    // write may take only part of the data, so the loop continues from what is done and retries
    // after a signal.
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<gsize>(n);
    }
    if (done < size) *why = std::strerror(errno ? errno : EIO);
    // close comes first in the condition so that the descriptor is released even after a short
    // write; its own failure counts too, as it can report a late write error.
    bool ok = close(fd) == 0 && done == size;
    if (ok && rename(temp.c_str(), path) != 0) ok = false;
    if (!ok) {
        if (why->empty()) *why = std::strerror(errno);
        unlink(temp.c_str());
    }
    return ok;
}

}  // namespace

// Scales only when both width and height are positive. image stays the caller's; only the scaled
// copy made here is released.
int32_t writeImage(GdkPixbuf* image, int32_t width, int32_t height, const char* format, const char* outpath) {
    GdkPixbuf* scaled = nullptr;
    int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
    int sw = w, sh = h;
    if (width > 0 && height > 0) fitInside(w, h, width, height, &sw, &sh);
    if (sw != w || sh != h) {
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
    std::string why;
    // Encode first, then replace the output in one step.
    bool ok = gdk_pixbuf_save_to_buffer(image, &bytes, &size, format, &error, nullptr);
    if (ok) {
        ok = replaceFile(outpath, bytes, size, &why);
    } else {
        why = error ? error->message : "encoding failed";
    }
    int written_w = 0, written_h = 0;
    if (ok) {
        // Compares the stored file's format and dimensions with what was meant to be written; the
        // pixels are not decoded again.
        ok = gdk_pixbuf_get_file_info(outpath, &written_w, &written_h) != nullptr && written_w == sw && written_h == sh;
        if (!ok) {
            report("output %s does not read back as the image written", outpath);
            unlink(outpath);
        }
    } else {
        report("cannot write %s: %s", outpath, why.c_str());
    }
    if (error) g_error_free(error);
    g_free(bytes);
    if (scaled) g_object_unref(scaled);
    return ok ? TMB_OK : TMB_ERR_OUTPUT;
}

}  // namespace tmb
