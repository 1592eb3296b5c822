// Plugin "qlxavdemux": registers the platform demuxers above GStreamer's own ones, so
// decoding bins pick them for the containers they cover.
#include "qlxavdemux.h"

#ifndef PACKAGE
#define PACKAGE "kavo-gst-ext"
#endif

static gboolean plugin_init(GstPlugin* plugin) { return gst_qlxavdemux_register(plugin, GST_RANK_PRIMARY + 16); }

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, qlxavdemux, "Platform demultiplexer", plugin_init, "1.0",
                  "LGPL", PACKAGE, "https://kavo.invalid/firmware")
