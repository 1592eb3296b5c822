/*
 * Opens a media file in a playbin whose sinks discard what they get, and collects a cover picture
 * from its tags. open builds the pipeline and hands over to waitPaused, which takes tags from bus
 * messages first and from the audio streams once paused. Both routes end in takeTags, which keeps
 * at most one picture in mCover across its calls. The pipeline and that picture are held until the
 * destructor.
 */
#include "tmb_media.h"

#include <gst/tag/tag.h>

#include <mutex>

#include "thumbnail_create.h"
#include "tmb_report.h"

namespace tmb {
namespace {

constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
// Bits 0 and 1 of playbin's flags property, whose enum is not in GStreamer's public headers;
// together they make 3 and leave subtitles off.
constexpr int kPlayFlagVideo = 1 << 0, kPlayFlagAudio = 1 << 1;

// call_once makes concurrent first callers wait for a single attempt. Its result stays in ok, so a
// failure is reported once and later calls just return false.
bool initGStreamer() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok) report("GStreamer not available: %s", error ? error->message : "unknown error");
        if (error) g_error_free(error);
    });
    return ok;
}

}  // namespace

MediaFile::~MediaFile() {
    if (mCover) gst_sample_unref(mCover);
    if (mPlaybin) {
        // An element has to be in the NULL state before its last reference goes; the change also
        // stops the streaming threads.
        gst_element_set_state(mPlaybin, GST_STATE_NULL);
        gst_object_unref(mPlaybin);
    }
}

int32_t sourceUri(const char* path, gchar** uri) {
    if (!initGStreamer()) return TMB_ERR_DECODE;
    GError* error = nullptr;
    *uri = gst_filename_to_uri(path, &error);  // an argument, never pipeline text
    if (!*uri) {
        report("bad source path %s: %s", path, error ? error->message : "");
        if (error) g_error_free(error);
        return TMB_ERR_SOURCE;
    }
    return TMB_OK;
}

int32_t MediaFile::open(const char* path) {
    gchar* uri = nullptr;
    if (int32_t rc = sourceUri(path, &uri)) return rc;
    mPlaybin = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
    GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
    if (!mPlaybin || !videoSink || !audioSink) {
        report("GStreamer playback elements missing (playbin, fakesink)");
        if (videoSink && !mPlaybin) gst_object_unref(videoSink);
        if (audioSink && !mPlaybin) gst_object_unref(audioSink);
        g_free(uri);
        return TMB_ERR_DECODE;
    }
    // With sync off, the sinks do not hold buffers back until their clock time.
    g_object_set(videoSink, "sync", FALSE, "enable-last-sample", TRUE, nullptr);
    g_object_set(audioSink, "sync", FALSE, nullptr);
    // playbin takes over the floating references of both sinks here, so they need no unref
    // afterwards.
    g_object_set(mPlaybin, "uri", uri, "flags", kPlayFlagVideo | kPlayFlagAudio, "video-sink", videoSink, "audio-sink",
                 audioSink, nullptr);
    g_free(uri);
    return waitPaused(path);
}

int32_t MediaFile::waitPaused(const char* path) {
    if (gst_element_set_state(mPlaybin, GST_STATE_PAUSED) == GST_STATE_CHANGE_SUCCESS) return TMB_OK;
    GstBus* bus = gst_element_get_bus(mPlaybin);
    int32_t rc = TMB_ERR_DECODE;
    for (;;) {
        GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, kOpenTimeout,
            static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_TAG));
        if (!msg) {
            report("%s: no picture within %d s", path, static_cast<int>(kOpenTimeout / GST_SECOND));
            break;
        }
        GstMessageType type = GST_MESSAGE_TYPE(msg);
        if (type == GST_MESSAGE_TAG) {
            // Container tags (ID3 and the like) arrive as messages.
            GstTagList* tags = nullptr;
            gst_message_parse_tag(msg, &tags);
            takeTags(tags);
            gst_tag_list_unref(tags);
        } else if (type == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(msg, &error, nullptr);
            report("cannot decode %s: %s", path, error ? error->message : "stream error");
            if (error) g_error_free(error);
        } else {
            rc = TMB_OK;
        }
        gst_message_unref(msg);
        // Several tag messages can come before the pipeline settles, so they keep the loop going;
        // an error or ASYNC_DONE ends it.
        if (type != GST_MESSAGE_TAG) break;
    }
    gst_object_unref(bus);
    if (rc == TMB_OK) {
        // Stream tags (Vorbis comments and the like) stay on the audio streams.
        gint audioStreams = 0;
        // Asked after the pause has completed, when playbin has found its streams.
        g_object_get(mPlaybin, "n-audio", &audioStreams, nullptr);
        for (gint i = 0; i < audioStreams; ++i) {
            GstTagList* tags = nullptr;
            g_signal_emit_by_name(mPlaybin, "get-audio-tags", i, &tags);
            if (tags) {
                takeTags(tags);
                gst_tag_list_unref(tags);
            }
        }
    }
    return rc;
}

void MediaFile::takeTags(const GstTagList* tags) {
    const char* kinds[] = {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE};
    for (const char* kind : kinds) {
        for (guint i = 0, n = gst_tag_list_get_tag_size(tags, kind); i < n; ++i) {
            GstSample* sample = nullptr;
            // A successful call gives a reference of our own, which is either kept in mCover or
            // released below.
            if (!gst_tag_list_get_sample_index(tags, kind, i, &sample)) continue;
            const GstStructure* info = gst_sample_get_info(sample);
            int imageType = GST_TAG_IMAGE_TYPE_NONE;
            bool front = info && gst_structure_get_enum(info, "image-type", GST_TYPE_TAG_IMAGE_TYPE, &imageType) &&
                         imageType == GST_TAG_IMAGE_TYPE_FRONT_COVER;
            // The first picture fills the empty slot and gives way only to a front cover. With
            // back, front, front in the list, the back cover is taken, the first front replaces it
            // and the second front is dropped.
            if (!mCover || (front && !mCoverIsFront)) {
                if (mCover) gst_sample_unref(mCover);
                mCover = sample;
                mCoverIsFront = front;
            } else {
                gst_sample_unref(sample);
            }
        }
        if (mCover) break;  // a real picture beats a preview
    }
}

}  // namespace tmb
