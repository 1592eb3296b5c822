/* Thumbnail library: pictures, video frames and music covers as small image files.
 * The output format follows the output path's extension: .png, .jpg/.jpeg or .bmp.
 * Every call returns TMB_OK (0) only when a complete, valid image file was written;
 * on failure it says why on standard error and leaves no file behind. */
#ifndef THUMBNAIL_CREATE_H
#define THUMBNAIL_CREATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    E_FILE_TYPE_DIR = 1,
    E_FILE_TYPE_PICTURE = 2,
    E_FILE_TYPE_VIDEO = 4,
    E_FILE_TYPE_MUSIC = 8,
    E_FILE_TYPE_OTHER = 16,
} EN_TMB_MEDIA_FILE_TYPE;

#define TMB_OK 0
#define TMB_ERR_ARGUMENT (-1)  /* null path, bad size */
#define TMB_ERR_SOURCE (-2)    /* source missing, unreadable or not a regular file */
#define TMB_ERR_DECODE (-3)    /* source could not be decoded */
#define TMB_ERR_NO_IMAGE (-4)  /* no video frame / no cover in the source */
#define TMB_ERR_OUTPUT (-5)    /* unsupported output extension or output not writable */
#define TMB_ERR_TOO_LARGE (-6) /* picture over TMB_MAX_PICTURE_PIXELS */

/* Pixel budget of a picture: its header is read first and a larger one is refused before
 * any decoding (decoding takes about 4 bytes per pixel). An 8K UHD photo, 7680 x 4320 =
 * 33.2 million pixels, fits. */
#define TMB_MAX_PICTURE_PIXELS 40000000LL

/* Scales a picture to fit width x height, keeping its aspect ratio. A picture over the
 * pixel budget, or one whose decoder reports missing or corrupt data (a truncated JPEG),
 * is a failure. */
int32_t tmb_get_photo_thumbnail(const char* path, const char* outpath, int32_t width, int32_t height);

/* Grabs one frame of a video and scales it to fit width x height; only the video is
 * decoded. i32_pos_ms is the position of the frame in milliseconds; 0 picks the key frame
 * at or before a tenth into the video (the first frame when the length is unknown). */
int32_t tmb_get_video_thumbnail(const char* path, const char* outpath, int32_t i32_pos_ms, int32_t width,
                                int32_t height);

/* Writes the cover picture embedded in a music file's tags, at its own size. */
int32_t tmb_get_audio_cover(const char* path, const char* outpath);

#ifdef __cplusplus
}
#endif

#endif
