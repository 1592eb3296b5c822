// The platform's container demultiplexer: a bin around GStreamer's demuxer of the container
// (Matroska/WebM, MPEG transport stream, MP4/QuickTime, Ogg; one element type each) that
// routes every stream of one kind (video, audio, subtitle) through a selector, so exactly
// one stream per kind leaves the element and the choice can change while playing.
//
// Properties (integers):
//   "no-video", "no-audio", "no-subtitle"    streams of each kind found in the container
//   "cur-video", "cur-audio", "cur-subtitle" index of the stream of that kind that is
//                                            output (-1 while there is none); writing an
//                                            index switches to that stream
// Setting (environment): KAVO_AVDEMUX_SEEK_DELAY_MS=N makes every seek take N ms more, as
// the device's hardware demuxer does; unset, seeks take what the software demuxer takes.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_QLXAVDEMUX (gst_qlxavdemux_get_type())
G_DECLARE_FINAL_TYPE(GstQlxavdemux, gst_qlxavdemux, GST, QLXAVDEMUX, GstBin)

// Registers the element of every container at that rank; the Matroska one is
// GstQlxavdemux itself, the others derive from it.
gboolean gst_qlxavdemux_register(GstPlugin* plugin, guint rank);

G_END_DECLS
