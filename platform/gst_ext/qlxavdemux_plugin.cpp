// Plugin "qlxavdemux": registers the platform demuxer above the stock Matroska demuxer,
// so decoding bins pick it for Matroska and WebM.
#include "qlxavdemux.h"

#ifndef PACKAGE
#define PACKAGE "kavo-gst-ext"
#endif

static gboolean plugin_init(GstPlugin* plugin)
{
    return gst_element_register(plugin, "qlxavdemux", GST_RANK_PRIMARY + 16, GST_TYPE_QLXAVDEMUX);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, qlxavdemux, "Platform demultiplexer", plugin_init,
                  "1.0", "LGPL", PACKAGE, "https://kavo.invalid/firmware")
