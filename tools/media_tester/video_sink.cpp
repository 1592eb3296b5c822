// The video output of a pipeline, chosen here rather than left to auto-plugging: which
// sink ranks first differs from host to host, and one that cannot work where it runs
// (DirectFB without a console) takes the whole program down.
#include <gst/gst.h>

#include <initializer_list>

#include "media_tester.h"

namespace {

// A window sink that can open its display now, else null.
GstElement* window_sink(const gchar* factory) {
    GstElement* sink = gst_element_factory_make(factory, NULL);
    if (!sink) return NULL;
    gst_object_ref_sink(sink);
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS) {
        gst_element_set_state(sink, GST_STATE_NULL);
        return sink;
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return NULL;
}

}  // namespace

GstElement* make_video_sink(void) {
    // The platform's own sink, on the device.
    GstElement* sink = gst_element_factory_make(PLATFORM_VIDEO_SINK, NULL);
    if (sink) return GST_ELEMENT(gst_object_ref_sink(sink));
    if (g_getenv("DISPLAY")) {
        for (const gchar* factory : {"xvimagesink", "ximagesink"})
            if ((sink = window_sink(factory))) return sink;
    }
    // No screen: frames go nowhere, but in time, so playback keeps the clock's pace.
    sink = gst_element_factory_make("fakesink", NULL);
    if (!sink) return NULL;
    g_object_set(sink, "sync", TRUE, NULL);
    return GST_ELEMENT(gst_object_ref_sink(sink));
}
