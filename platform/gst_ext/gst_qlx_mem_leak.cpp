#include "gst_qlx.h"

#include <gst/gst.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

namespace {

GstTracer* find_leaks_tracer()
{
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* l = tracers; l; l = l->next) {
        if (!found && strcmp(G_OBJECT_TYPE_NAME(l->data), "GstLeaksTracer") == 0)
            found = GST_TRACER(gst_object_ref(l->data));
    }
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

// "N alive: T1 x a, T2 x b, ..." from the tracer's list of live objects, busiest types first.
std::string describe_live_objects(const GstStructure* info)
{
    const GValue* list = gst_structure_get_value(info, "live-objects-list");
    guint n = list ? gst_value_list_get_size(list) : 0;
    std::map<std::string, int> per_type;
    for (guint i = 0; i < n; i++) {
        const GstStructure* entry = gst_value_get_structure(gst_value_list_get_value(list, i));
        const char* type = entry ? gst_structure_get_string(entry, "type-name") : nullptr;
        per_type[type ? type : "?"]++;
    }
    std::multimap<int, std::string, std::greater<int>> by_count;
    for (const auto& kv : per_type)
        by_count.emplace(kv.second, kv.first);
    std::string text = std::to_string(n) + " alive";
    int shown = 0;
    for (const auto& kv : by_count) {
        text += (shown == 0 ? ": " : ", ") + kv.second + " x" + std::to_string(kv.first);
        if (++shown == 3)
            break;
    }
    return text;
}

}  // namespace

extern "C" void gst_qlx_mem_leak(void)
{
    GstTracer* tracer = find_leaks_tracer();
    if (!tracer) {
        printf("[gst_qlx_mem_leak] GStreamer objects: leak tracing off (GST_TRACERS=leaks to enable)\n");
        return;
    }
    GstStructure* info = nullptr;
    g_signal_emit_by_name(tracer, "get-live-objects", &info);
    printf("[gst_qlx_mem_leak] GStreamer objects: %s\n", info ? describe_live_objects(info).c_str() : "unknown");
    if (info)
        gst_structure_free(info);
    gst_object_unref(tracer);
}
