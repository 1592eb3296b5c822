// Extensions of the platform's GStreamer build.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Prints one line on standard output about GStreamer objects still alive. With GStreamer's
// leak tracer active (GST_TRACERS=leaks) it gives their count and the most common types;
// otherwise it says that tracing is off. Safe to call at any time after gst_init.
void gst_qlx_mem_leak(void);

#ifdef __cplusplus
}
#endif
