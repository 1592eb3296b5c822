// The watch on elements the pipeline creates: it follows the innermost decoding bin, tunes
// the multiqueue and keeps, on each pipeline, the platform demuxer that pipeline created;
// the stream report and the stream commands of a slot talk to its own pipeline's one.
#include <stdio.h>
#include <string.h>

#include "media_tester.h"

namespace {

// Written from streaming threads while a pipeline builds itself; holds a reference.
GMutex g_watched_lock;
GstElement* gpMultiqueue = NULL;

// Object data on the top-level pipeline, holding a reference to its platform demuxer: one
// per pipeline, so two slots never share one and a released pipeline takes its own along.
const char kDemuxerKey[] = "kavo-avdemux";

gpointer ref_demuxer(gpointer demuxer, gpointer) { return demuxer ? gst_object_ref(demuxer) : NULL; }

GstObject* pipeline_of(GstElement* element) {
    GstObject* top = GST_OBJECT(gst_object_ref(element));
    while (GstObject* parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    return top;
}

void keep_demuxer(GstElement* demuxer) {
    GstObject* pipeline = pipeline_of(demuxer);
    g_object_set_data_full(G_OBJECT(pipeline), kDemuxerKey, gst_object_ref(demuxer), gst_object_unref);
    gst_object_unref(pipeline);
}

GstElement* demuxer_ref(PlayerData* data) {
    if (!data->pipeline) return NULL;
    return GST_ELEMENT(g_object_dup_data(G_OBJECT(data->pipeline), kDemuxerKey, ref_demuxer, NULL));
}

void keep_element(GstElement** slot, GstElement* element) {
    gst_object_ref(element);
    g_mutex_lock(&g_watched_lock);
    GstElement* old = *slot;
    *slot = element;
    g_mutex_unlock(&g_watched_lock);
    if (old) gst_object_unref(old);
}

// playbin's own view of the streams, for media that no platform demuxer handles (a bare
// MP3 has no demuxer at all): the property that stands for a demuxer property and, for a
// choice, the count it must stay under.
struct PlaybinProperty {
    const char* demuxer;
    const char* playbin;
    const char* count;
};

const PlaybinProperty* playbin_property(const gchar* name) {
    static const PlaybinProperty kProperties[] = {{"no-video", "n-video", NULL},
                                                  {"no-audio", "n-audio", NULL},
                                                  {"no-subtitle", "n-text", NULL},
                                                  {"cur-video", "current-video", "n-video"},
                                                  {"cur-audio", "current-audio", "n-audio"},
                                                  {"cur-subtitle", "current-text", "n-text"}};
    for (const PlaybinProperty& p : kProperties)
        if (strcmp(p.demuxer, name) == 0) return &p;
    return NULL;
}

// Debian's own libav plugin registers many elements named avdemux_*, which lack the
// platform demuxer's properties: only an integer property of that name is touched.
bool has_int_property(GstElement* element, const gchar* name, GParamFlags access) {
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
    return spec && spec->value_type == G_TYPE_INT && (spec->flags & access) == access;
}

}  // namespace

void on_element_added(GstBin* bin, GstElement* element, gpointer user_data) {
    const gchar* type_name = G_OBJECT_TYPE_NAME(element);
    gchar* bin_name = gst_element_get_name(GST_ELEMENT(bin));
    gchar* element_name = gst_element_get_name(element);
    printf("%s added %s (%s) \n", bin_name, element_name, type_name);
    fflush(stdout);
    g_free(bin_name);
    g_free(element_name);

    if (strcmp(type_name, "GstURIDecodeBin") == 0 || strcmp(type_name, "GstDecodeBin") == 0) {
        g_signal_connect(element, "element-added", G_CALLBACK(on_element_added), element);
        g_signal_handlers_disconnect_by_func(bin, (gpointer)on_element_added, user_data);
    } else if (strcmp(type_name, "GstMultiQueue") == 0) {
        keep_element(&gpMultiqueue, element);
        g_object_set(element, "max-size-bytes", 0x400000u, NULL);
        printf("Set multiqueue max-size-bytes:0x400000\n");
    } else if (strstr(type_name, "avdemux")) {
        keep_demuxer(element);
        printf("got avdemux name:%s\n", type_name);
    }
    fflush(stdout);
}

gint demux_get_int(PlayerData* data, const gchar* name) {
    gint value = 0;
    GstElement* demuxer = demuxer_ref(data);
    if (demuxer && has_int_property(demuxer, name, G_PARAM_READABLE)) {
        g_object_get(demuxer, name, &value, NULL);
    } else if (const PlaybinProperty* p = data->pipeline ? playbin_property(name) : NULL) {
        g_object_get(data->pipeline, p->playbin, &value, NULL);
    }
    if (demuxer) gst_object_unref(demuxer);
    return value;
}

void demux_set_int(PlayerData* data, const gchar* name, gint value) {
    GstElement* demuxer = demuxer_ref(data);
    if (demuxer && has_int_property(demuxer, name, G_PARAM_WRITABLE)) {
        g_object_set(demuxer, name, value, NULL);
    } else if (const PlaybinProperty* p = data->pipeline ? playbin_property(name) : NULL) {
        // An index that is not one of playbin's streams changes nothing, as on the demuxer.
        gint count = 0;
        if (p->count) g_object_get(data->pipeline, p->count, &count, NULL);
        if (value >= 0 && value < count) g_object_set(data->pipeline, p->playbin, value, NULL);
    }
    if (demuxer) gst_object_unref(demuxer);
}

void release_watched_elements(void) {
    g_mutex_lock(&g_watched_lock);
    GstElement* multiqueue = gpMultiqueue;
    gpMultiqueue = NULL;
    g_mutex_unlock(&g_watched_lock);
    if (multiqueue) gst_object_unref(multiqueue);
}
