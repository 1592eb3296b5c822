// Extensions of the platform's GStreamer build.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Reports the GStreamer objects still alive: with GStreamer's leak tracer active
// (GST_TRACERS=leaks) it has the tracer log each of them (GST_DEBUG=GST_TRACER:7 shows the
// log) and says so in one line on standard output; otherwise the line says tracing is off.
// Safe to call at any time after gst_init.
void gst_qlx_mem_leak(void);

#ifdef __cplusplus
}
#endif
