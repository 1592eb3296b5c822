// The bus handler of a pipeline and the stream report printed when it first reaches PAUSED.
#include <stdio.h>

#include "gst_qlx.h"
#include "media_tester.h"

namespace {

// Takes messages off a pipeline's bus and acts on them until the bus is empty or the pipeline is
// gone. Errors and infos are printed; end of stream takes the pipeline down to NULL. The pipeline
// is not released at that point: its own state message, arriving later on the same bus, triggers
// the release. The first arrival in PAUSED triggers the stream report, which also stores the
// stream counts and the audio_only flag in PlayerData for the keyboard commands.
void print_error_or_info(GstMessage* msg, const char* what) {
    GError* err = NULL;
    gchar* debug = NULL;
    if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR)
        gst_message_parse_error(msg, &err, &debug);
    else
        gst_message_parse_info(msg, &err, &debug);
    fprintf(stderr, "%s received from element %s: %s\n", what, GST_OBJECT_NAME(msg->src), err->message);
    fprintf(stderr, "Debugging information: %s\n", debug ? debug : "none");
    // The parse functions hand over copies, so both the error and the debug text are freed here.
    g_clear_error(&err);
    g_free(debug);
}

void on_state_changed(PlayerData* data, GstMessage* msg) {
    GstState old_state, new_state, pending_state;
    gst_message_parse_state_changed(msg, &old_state, &new_state, &pending_state);
    if (data->show_progress > 0)
        printf("[%15s] old_state:[%s], new_state:[%s], pending_state:[%s]\n", GST_OBJECT_NAME(msg->src),
               gst_element_state_get_name(old_state), gst_element_state_get_name(new_state),
               gst_element_state_get_name(pending_state));
    // Elements inside the pipeline post their state changes to the same bus; just the pipeline's
    // own ones count from here on.
    if (!data->pipeline || GST_MESSAGE_SRC(msg) != GST_OBJECT(data->pipeline)) return;
    // PAUSED comes again after a pause from PLAYING, so the flag keeps the report from being
    // repeated.
    if (new_state == GST_STATE_PAUSED && !data->streams_analyzed) {
        analyze_streams(data);
        data->streams_analyzed = TRUE;
    } else if (new_state == GST_STATE_NULL) {
        printf("Pipeline in NULL state!!!.\n");
        // A message left from a stop that a later command undid must not release a
        // pipeline that runs again.
        GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
        // A timeout of 0 returns the present state at once instead of blocking the bus handling on
        // a change in progress.
        gst_element_get_state(data->pipeline, &state, &pending, 0);
        if (state != GST_STATE_NULL || pending != GST_STATE_VOID_PENDING) return;
        release_pipeline(data);
        gst_qlx_mem_leak();
    }
}

// Prints one tag of a stream when the stream has it.
void print_string_tag(const GstTagList* tags, const char* tag, const char* label) {
    gchar* text = NULL;
    if (gst_tag_list_get_string(tags, tag, &text)) printf("  %s: %s\n", label, text);
    g_free(text);
}

}  // namespace

void dispatch_bus_messages(PlayerData* data) {
    // The pipeline is read anew in each round because handling a message may have cleared it. The
    // bus is fetched with its own reference, so it outlives such a release until the unref below.
    while (data->pipeline) {
        GstBus* bus = gst_element_get_bus(data->pipeline);
        GstMessage* msg = gst_bus_pop(bus);
        if (msg) {
            handle_message(bus, msg, data);  // may release the pipeline
            gst_message_unref(msg);
        }
        gst_object_unref(bus);
        if (!msg) break;
    }
}

void print_posted_errors(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    // Popping with a filter throws away the messages of other types that it passes over, so state
    // changes queued before an error no longer reach handle_message.
    while (GstMessage* msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        print_error_or_info(msg, "Error");
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
}

gboolean handle_message(GstBus*, GstMessage* msg, gpointer user_data) {
    PlayerData* data = static_cast<PlayerData*>(user_data);
    switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_EOS:
            printf("End-Of-Stream reached.\n");
            // An end of stream can be handled after the pipeline was released; there is nothing
            // left to stop then.
            if (!data->pipeline) break;
            stop_step_thread(data);
            gst_element_set_state(data->pipeline, GST_STATE_NULL);
            wait_state(data->pipeline, "handle_message", 448);
            break;
        case GST_MESSAGE_ERROR: print_error_or_info(msg, "Error"); break;
        case GST_MESSAGE_INFO: print_error_or_info(msg, "INFO"); break;
        case GST_MESSAGE_STATE_CHANGED: on_state_changed(data, msg); break;
        default: break;
    }
    fflush(stdout);
    // TRUE keeps a bus watch that uses this function as its callback installed.
    return TRUE;
}

void analyze_streams(PlayerData* data) {
    // Without a pipeline these counts are all 0, so the loops below do not emit signals on a null
    // pointer.
    data->n_video = demux_get_int(data, "no-video");
    data->n_audio = demux_get_int(data, "no-audio");
    data->n_text = demux_get_int(data, "no-subtitle");
    printf("%d video stream(s), %d audio stream(s), %d text stream(s)\n", data->n_video, data->n_audio, data->n_text);
    // The rate command picks its kind of seek by this flag. No video and 2 audio streams give
    // TRUE; no streams at all give FALSE.
    data->audio_only = data->n_video == 0 && data->n_audio > 0;

    printf("\n");
    for (gint i = 0; i < data->n_video; i++) {
        GstTagList* tags = NULL;
        g_signal_emit_by_name(data->pipeline, "get-video-tags", i, &tags);
        // A stream without tags leaves the pointer NULL and is skipped, though it is still part of
        // the count printed above.
        if (!tags) continue;
        printf("video stream %d:\n", i);
        gchar* codec = NULL;
        gst_tag_list_get_string(tags, GST_TAG_VIDEO_CODEC, &codec);
        printf("  codec: %s\n", codec ? codec : "unknown");
        g_free(codec);
        gst_tag_list_unref(tags);
    }

    printf("\n");
    for (gint i = 0; i < data->n_audio; i++) {
        GstTagList* tags = NULL;
        g_signal_emit_by_name(data->pipeline, "get-audio-tags", i, &tags);
        if (!tags) continue;
        printf("audio stream %d:\n", i);
        print_string_tag(tags, GST_TAG_AUDIO_CODEC, "codec");
        print_string_tag(tags, GST_TAG_LANGUAGE_CODE, "language");
        guint bitrate;
        // bitrate has no initial value and is read only when the tag was found.
        if (gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate)) printf("  bitrate: %d\n", (int)bitrate);
        gst_tag_list_unref(tags);
    }

    data->current_video = demux_get_int(data, "cur-video");
    data->current_audio = demux_get_int(data, "cur-audio");
    data->current_text = demux_get_int(data, "cur-subtitle");
    printf("\n");
    printf("Currently playing video stream %d, audio stream %d and subtitle stream %d\n", data->current_video,
           data->current_audio, data->current_text);
}
