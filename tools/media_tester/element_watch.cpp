// The watch on elements the pipeline creates: it follows the innermost decoding bin, tunes
// the multiqueue and remembers the platform demuxer that the stream commands talk to.
#include <stdio.h>
#include <string.h>

#include "media_tester.h"

namespace {

// Written from streaming threads while a pipeline builds itself, read from the main loop.
// Each holds a reference, so a handle stays usable after its pipeline was released.
GMutex g_watched_lock;
GstElement* gpavdemux = NULL;
GstElement* gpMultiqueue = NULL;

void keep_element(GstElement** slot, GstElement* element) {
    gst_object_ref(element);
    g_mutex_lock(&g_watched_lock);
    GstElement* old = *slot;
    *slot = element;
    g_mutex_unlock(&g_watched_lock);
    if (old) gst_object_unref(old);
}

GstElement* demuxer_ref() {
    g_mutex_lock(&g_watched_lock);
    GstElement* demuxer = gpavdemux ? GST_ELEMENT(gst_object_ref(gpavdemux)) : NULL;
    g_mutex_unlock(&g_watched_lock);
    return demuxer;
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
        keep_element(&gpavdemux, element);
        printf("got avdemux name:%s\n", type_name);
    }
    fflush(stdout);
}

gint demux_get_int(const gchar* name) {
    gint value = 0;
    GstElement* demuxer = demuxer_ref();
    if (!demuxer) return 0;
    if (has_int_property(demuxer, name, G_PARAM_READABLE)) g_object_get(demuxer, name, &value, NULL);
    gst_object_unref(demuxer);
    return value;
}

void demux_set_int(const gchar* name, gint value) {
    GstElement* demuxer = demuxer_ref();
    if (!demuxer) return;
    if (has_int_property(demuxer, name, G_PARAM_WRITABLE)) g_object_set(demuxer, name, value, NULL);
    gst_object_unref(demuxer);
}

void release_watched_elements(void) {
    g_mutex_lock(&g_watched_lock);
    GstElement* demuxer = gpavdemux;
    GstElement* multiqueue = gpMultiqueue;
    gpavdemux = gpMultiqueue = NULL;
    g_mutex_unlock(&g_watched_lock);
    if (demuxer) gst_object_unref(demuxer);
    if (multiqueue) gst_object_unref(multiqueue);
}
