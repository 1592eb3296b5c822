// The pipeline of one slot: creation, state changes, position seeks and the position line.
#include <stdio.h>
#include <string.h>

#include "media_tester.h"

void wait_state(GstElement* pipeline, const gchar* operation, gint line) {
    GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
    GstStateChangeReturn ret = gst_element_get_state(pipeline, &state, &pending, 3 * GST_SECOND);
    gint retry = 0;
    while (ret != GST_STATE_CHANGE_SUCCESS && retry < 3) {
        g_usleep(10 * 1000);
        retry++;
        ret = gst_element_get_state(pipeline, &state, &pending, 3 * GST_SECOND);
    }
    printf("Get state done. Fun:[%s] Line:[%d]. state:[%s], pending:[%s], retry:[%d]\n", operation, line,
           gst_element_state_get_name(state), gst_element_state_get_name(pending), retry);
    fflush(stdout);
}

gint start(PlayerData* data, GstState target_state) {
    GstElement* pipeline = gst_element_factory_make("playbin", "playbin");
    if (!pipeline) {
        fprintf(stderr, "Pipeline could not be created.\n");
        return -1;
    }
    data->pipeline = pipeline;
    g_object_set(pipeline, "uri", data->uri, NULL);
    data->flags = PLAYBIN_FLAGS;
    g_object_set(pipeline, "flags", data->flags, NULL);
    if (GstElement* video_sink = make_video_sink()) {
        g_object_set(pipeline, "video-sink", video_sink, NULL);
        gst_object_unref(video_sink);
    }

    data->bus = gst_element_get_bus(pipeline);
    data->bus_watch_id = gst_bus_add_watch(data->bus, handle_message, data);
    g_signal_connect(pipeline, "element-added", G_CALLBACK(on_element_added), pipeline);
    // The messages of the way down to NULL must still reach the bus handler, which
    // releases the pipeline on them.
    gst_pipeline_set_auto_flush_bus(GST_PIPELINE(pipeline), FALSE);
    gst_object_unref(data->bus);
    data->bus = NULL;

    data->last_rate = 1.0;
    data->rate = 1.0;
    data->audio_only = FALSE;
    data->streams_analyzed = FALSE;
    data->step_paused = false;
    data->step_thread = NULL;

    if (gst_element_set_state(pipeline, target_state) == GST_STATE_CHANGE_FAILURE) {
        fprintf(stderr, "Unable to set the pipeline to the playing state.\n");
        // The reason is on the bus, which goes away with the pipeline.
        print_posted_errors(pipeline);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        release_pipeline(data);
        return -1;
    }
    wait_state(pipeline, "start", 238);
    // One position line per slot: a timer of an earlier pipeline that has not ticked
    // since that pipeline went away would otherwise run on beside the new one.
    if (data->position_timer_id) g_source_remove(data->position_timer_id);
    data->position_timer_id = g_timeout_add(400, cb_print_position, data);
    return 0;
}

void release_pipeline(PlayerData* data) {
    stop_step_thread(data);
    if (data->bus_watch_id) {
        g_source_remove(data->bus_watch_id);
        data->bus_watch_id = 0;
    }
    if (data->pipeline) {
        // Messages still queued (the bus is not flushed on the way to NULL) hold their
        // sources, the pipeline among them: drop them, or the pipeline keeps itself alive.
        GstBus* bus = gst_element_get_bus(data->pipeline);
        gst_bus_set_flushing(bus, TRUE);
        gst_object_unref(bus);
        gst_object_unref(data->pipeline);
        data->pipeline = NULL;
    }
}

void pause(PlayerData* data) {
    if (!data->pipeline) return;
    if (data->step_thread) data->step_paused = true;
    gst_element_set_state(data->pipeline, GST_STATE_PAUSED);
    wait_state(data->pipeline, "pause", 256);
}

void resume(PlayerData* data) {
    if (!data->pipeline) return;
    if (data->step_thread) {
        data->step_paused = false;
        // A video step thread keeps the pipeline paused and goes on stepping.
        if (data->audio_only) {
            gst_element_set_state(data->pipeline, GST_STATE_PLAYING);
            wait_state(data->pipeline, "resume", 273);
        }
        return;
    }
    gst_element_set_state(data->pipeline, GST_STATE_PLAYING);
    wait_state(data->pipeline, "resume", 279);
}

void seek_to_time(GstElement* pipeline, gint64 position) {
    if (!gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, position,
                          GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        printf("Seek failed!\n");
    wait_state(pipeline, "seek_to_time", 521);
}

gint setupURI(const gchar* text, PlayerData* data) {
    if (strncmp(text, "file:", 5) != 0 && strncmp(text, "http:", 5) != 0) return 0;
    memset(data->uri, 0, sizeof(data->uri));
    g_strlcpy(data->uri, text, sizeof(data->uri));
    return 1;
}

gboolean cb_print_position(gpointer user_data) {
    PlayerData* data = static_cast<PlayerData*>(user_data);
    if (!data->pipeline) {
        data->position_timer_id = 0;
        return FALSE;
    }
    gint64 position, duration;
    if (data->show_progress > 0 && gst_element_query_position(data->pipeline, GST_FORMAT_TIME, &position) &&
        gst_element_query_duration(data->pipeline, GST_FORMAT_TIME, &duration)) {
        printf("Time: %" GST_TIME_FORMAT " / %" GST_TIME_FORMAT "\r", GST_TIME_ARGS(position), GST_TIME_ARGS(duration));
        fflush(stdout);
    }
    return TRUE;
}
