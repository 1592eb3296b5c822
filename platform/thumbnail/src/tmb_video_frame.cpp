#include "tmb_video_frame.h"

#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "thumbnail_create.h"
#include "tmb_files.h"
#include "tmb_media.h"
#include "tmb_report.h"

namespace tmb {
namespace {

constexpr GstClockTime kWaitLimit = 10 * GST_SECOND;

// uridecodebin ! [videoscale ! videoconvert ! capsfilter ! fakesink], the branch linked
// when the decoded video appears and its caps tell the small size.
struct Grab {
    GstElement* pipeline = nullptr;
    GstElement* scale = nullptr;
    GstElement* filter = nullptr;
    GstElement* sink = nullptr;
    int32_t boxWidth = 0, boxHeight = 0;
    std::atomic<bool> videoDecoder{false};  // a video decoder was plugged
    std::atomic<bool> allStreams{false};    // every stream of the file was exposed

    ~Grab() {
        if (!pipeline) return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};

bool hasPrefix(GstCaps* caps, const char* prefix) {
    return gst_caps_get_size(caps) > 0 &&
           g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), prefix);
}

// Decoding stops at an audio, text or subpicture stream: it is exposed still encoded.
gboolean onAutoplugContinue(GstElement*, GstPad*, GstCaps* caps, gpointer) {
    return !hasPrefix(caps, "audio/") && !hasPrefix(caps, "text/") && !hasPrefix(caps, "subpicture/");
}

// Returns GstAutoplugSelectResult, whose enum is not in GStreamer's public headers.
constexpr gint kAutoplugSelectTry = 0;

gint onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer data) {
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (klass && strstr(klass, "Decoder") && (strstr(klass, "Video") || strstr(klass, "Image")))
        static_cast<Grab*>(data)->videoDecoder = true;
    return kAutoplugSelectTry;
}

// Frame threads help a decoder's throughput, not one frame: each holds a copy of the
// decoder's state and the first picture comes out only after every thread has a frame.
// Slice threads still share the work of a big picture where the stream has slices.
void onDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "thread-type"))
        gst_util_set_object_arg(G_OBJECT(element), "thread-type", "slice");
}

void onNoMorePads(GstElement*, gpointer data) { static_cast<Grab*>(data)->allStreams = true; }

// The first decoded video stream gets the branch, which scales to the box first and
// converts only the small picture to RGB. A stream exposed at its end has no fixed size:
// it is linked all the same, so that the end reaches the sink.
void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    Grab* grab = static_cast<Grab*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    GstVideoInfo info;
    bool video = hasPrefix(caps, "video/x-raw");
    bool sized = video && gst_caps_is_fixed(caps) && gst_video_info_from_caps(&info, caps);
    gst_caps_unref(caps);
    GstPad* branch = video ? gst_element_get_static_pad(grab->scale, "sink") : nullptr;
    if (!branch) return;
    if (!gst_pad_is_linked(branch)) {
        GstCaps* small = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "pixel-aspect-ratio",
                                             GST_TYPE_FRACTION, 1, 1, nullptr);
        if (sized) {
            int shownWidth = static_cast<int>(gst_util_uint64_scale_int_round(
                GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_PAR_N(&info), std::max(1, GST_VIDEO_INFO_PAR_D(&info))));
            int width = 0, height = 0;
            fitInside(std::max(1, shownWidth), GST_VIDEO_INFO_HEIGHT(&info), grab->boxWidth, grab->boxHeight, &width,
                      &height);
            gst_caps_set_simple(small, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
        }
        g_object_set(grab->filter, "caps", small, nullptr);
        gst_caps_unref(small);
        gst_pad_link(pad, branch);
    }
    gst_object_unref(branch);
}

int32_t build(Grab& grab, const char* uri) {
    grab.pipeline = gst_pipeline_new("thumbnail");
    GstElement* decode = gst_element_factory_make("uridecodebin", nullptr);
    grab.scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    grab.filter = gst_element_factory_make("capsfilter", nullptr);
    grab.sink = gst_element_factory_make("fakesink", nullptr);
    GstElement* elements[] = {decode, grab.scale, convert, grab.filter, grab.sink};
    bool complete = grab.pipeline != nullptr;
    for (GstElement* element : elements) {
        if (!element) {
            complete = false;
        } else if (grab.pipeline) {
            gst_bin_add(GST_BIN(grab.pipeline), element);
        } else {
            gst_object_unref(gst_object_ref_sink(element));
        }
    }
    // Known to fit: linking without the caps check saves querying every format the
    // converter knows.
    auto link = [](GstElement* from, GstElement* to) {
        return gst_element_link_pads_full(from, "src", to, "sink", GST_PAD_LINK_CHECK_NOTHING);
    };
    if (!complete || !link(grab.scale, convert) || !link(convert, grab.filter) || !link(grab.filter, grab.sink)) {
        report("GStreamer elements missing (uridecodebin, videoscale, videoconvert, capsfilter, fakesink)");
        return TMB_ERR_DECODE;
    }
    g_object_set(grab.sink, "sync", FALSE, "enable-last-sample", TRUE, nullptr);
    g_object_set(decode, "uri", uri, nullptr);
    g_signal_connect(decode, "autoplug-continue", G_CALLBACK(onAutoplugContinue), nullptr);
    g_signal_connect(decode, "autoplug-select", G_CALLBACK(onAutoplugSelect), &grab);
    g_signal_connect(decode, "no-more-pads", G_CALLBACK(onNoMorePads), &grab);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onPadAdded), &grab);
    g_signal_connect(grab.pipeline, "deep-element-added", G_CALLBACK(onDeepElementAdded), nullptr);
    return TMB_OK;
}

// Waits (bounded) until the pipeline is paused on a frame or at the end; says why not.
int32_t waitPaused(Grab& grab, GstStateChangeReturn change, const char* path) {
    if (change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL) return TMB_OK;
    GstBus* bus = gst_element_get_bus(grab.pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(
        bus, kWaitLimit, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE));
    gst_object_unref(bus);
    int32_t rc = TMB_ERR_DECODE;
    if (!msg) {
        report("%s: no picture within %d s", path, static_cast<int>(kWaitLimit / GST_SECOND));
    } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE) {
        rc = TMB_OK;
    } else if (grab.allStreams && !grab.videoDecoder) {
        report("%s has no video stream", path);
        rc = TMB_ERR_NO_IMAGE;
    } else {
        GError* error = nullptr;
        gst_message_parse_error(msg, &error, nullptr);
        report("cannot decode %s: %s", path, error ? error->message : "stream error");
        if (error) g_error_free(error);
    }
    if (msg) gst_message_unref(msg);
    return rc;
}

// Moves a paused pipeline to positionMs as grabVideoFrame describes; stays on the first
// frame when the length is unknown or the file cannot seek.
int32_t seek(Grab& grab, int64_t positionMs, const char* path) {
    gint64 duration = -1;
    if (!gst_element_query_duration(grab.pipeline, GST_FORMAT_TIME, &duration) || duration <= 0) return TMB_OK;
    gint64 target = positionMs > 0 ? positionMs * GST_MSECOND : duration / 10;
    if (target >= duration) target = duration - duration / 10;
    if (target <= 0) return TMB_OK;
    // A key frame decodes alone; an exact position needs the frames from the key frame before it.
    int how = positionMs > 0 ? GST_SEEK_FLAG_ACCURATE : GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE;
    if (!gst_element_seek_simple(grab.pipeline, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | how),
                                 target))
        return TMB_OK;
    return waitPaused(grab, GST_STATE_CHANGE_ASYNC, path);
}

}  // namespace

int32_t grabVideoFrame(const char* path, int64_t positionMs, int32_t width, int32_t height, GstSample** frame) {
    *frame = nullptr;
    gchar* uri = nullptr;
    if (int32_t rc = sourceUri(path, &uri)) return rc;
    Grab grab;
    grab.boxWidth = width;
    grab.boxHeight = height;
    int32_t rc = build(grab, uri);
    g_free(uri);
    if (rc == TMB_OK) rc = waitPaused(grab, gst_element_set_state(grab.pipeline, GST_STATE_PAUSED), path);
    if (rc == TMB_OK) rc = seek(grab, positionMs, path);
    if (rc != TMB_OK) return rc;
    g_object_get(grab.sink, "last-sample", frame, nullptr);
    if (*frame) return TMB_OK;
    if (grab.videoDecoder || !grab.allStreams) {
        report("%s: no video frame could be decoded", path);
        return TMB_ERR_NO_IMAGE;
    }
    report("%s has no video stream", path);
    return TMB_ERR_NO_IMAGE;
}

}  // namespace tmb
