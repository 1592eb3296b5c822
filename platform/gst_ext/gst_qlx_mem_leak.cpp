#include "gst_qlx.h"

#include <gst/gst.h>
#include <stdio.h>
#include <string.h>

namespace {

GstTracer* find_leaks_tracer() {
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* l = tracers; l; l = l->next) {
        if (!found && strcmp(G_OBJECT_TYPE_NAME(l->data), "GstLeaksTracer") == 0)
            found = GST_TRACER(gst_object_ref(l->data));
    }
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

}  // namespace

extern "C" void gst_qlx_mem_leak(void) {
    GstTracer* tracer = find_leaks_tracer();
    if (!tracer) {
        printf("[gst_qlx_mem_leak] GStreamer objects: leak tracing off (GST_TRACERS=leaks to enable)\n");
        return;
    }
    // The tracer logs each live object itself. Its "get-live-objects" list is not used: on
    // this GStreamer it can hand out objects without the reference the list is meant to own.
    g_signal_emit_by_name(tracer, "log-live-objects");
    printf("[gst_qlx_mem_leak] GStreamer objects: live ones logged (GST_DEBUG=GST_TRACER:7 shows them)\n");
    gst_object_unref(tracer);
}
