// Trick play: rate seeks for rates in (0, 2] on media with video, and step-play threads
// that emulate every other rate (and any rate but 1 on audio-only media) by seeking at a
// fixed pace.
#include <stdio.h>

#include "media_tester.h"

namespace {

// A running total in seconds (kept in double precision) as a clock time.
gint64 to_clock(double seconds) { return (gint64)(seconds * GST_SECOND); }

// The end of the media, or no end when the duration is unknown (printed as 99:99:99...).
gint64 query_end(GstElement* pipeline) {
    gint64 duration;
    if (!gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration)) duration = GST_CLOCK_TIME_NONE;
    printf("Duration: [%" GST_TIME_FORMAT "]\n", GST_TIME_ARGS(duration));
    fflush(stdout);
    return duration < 0 ? G_MAXINT64 : duration;
}

// Next step from total, kept within [0, end]; returns true when a bound was reached.
bool step_position(double* total, double step, gint64 end, bool zero_is_bound, gint64* target) {
    *total += step;
    *target = to_clock(*total);
    if (*target < 0 || (zero_is_bound && *target == 0)) {
        *target = 0;
        return true;
    }
    if (*target >= end) {
        *target = end;
        return true;
    }
    return false;
}

// The pause between two jumps, cut short when a rate of 1 ends the run (x1, stop, end of stream).
void sleep_step(PlayerData* data, gulong micros) {
    for (gulong slept = 0; slept < micros && data->rate != 1.0; slept += 100 * 1000) g_usleep(100 * 1000);
}

// Start of a step thread: it goes on once the main loop has stored its handle in
// step_thread, from the current position (in seconds); false when there is none.
bool begin_steps(PlayerData* data, double* total) {
    g_mutex_lock(&data->step_gate);
    g_mutex_unlock(&data->step_gate);
    gint64 position;
    if (!gst_element_query_position(data->pipeline, GST_FORMAT_TIME, &position)) {
        fprintf(stderr, "Unable to retrieve current position, set speed ERROR\n");
        data->step_thread = NULL;
        return false;
    }
    *total = (double)position / GST_SECOND;
    return true;
}

gpointer music_step_play_thread(gpointer user_data) {
    PlayerData* data = static_cast<PlayerData*>(user_data);
    GstElement* pipeline = data->pipeline;
    double total;
    if (!begin_steps(data, &total)) return NULL;
    gint64 end = query_end(pipeline);
    bool bound = false;
    double rate;
    while ((rate = data->rate) != 1.0 && !bound) {
        if (data->step_paused) {
            g_usleep(100 * 1000);
            continue;
        }
        gint64 target;
        bound = step_position(&total, 2 * rate, end, false, &target);
        seek_to_time(pipeline, target);
        sleep_step(data, 2 * G_USEC_PER_SEC);
    }
    data->step_thread = NULL;
    return NULL;
}

gpointer movie_step_play_thread(gpointer user_data) {
    PlayerData* data = static_cast<PlayerData*>(user_data);
    GstElement* pipeline = data->pipeline;
    double total;
    if (!begin_steps(data, &total)) return NULL;
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    wait_state(pipeline, "movie_step_play_thread", 593);
    gint64 end = query_end(pipeline);
    bool bound = false;
    double rate;
    // Each flushing seek prerolls the new position; its state wait sets the pace.
    while (((rate = data->rate) < 0 || rate > 2) && !bound) {
        if (data->step_paused) {
            g_usleep(100 * 1000);
            continue;
        }
        gint64 target;
        bound = step_position(&total, rate, end, true, &target);
        seek_to_time(pipeline, target);
    }
    data->step_thread = NULL;
    rate = data->rate;
    if (!bound && rate <= 0) return NULL;  // x0: stays paused and muted
    if (rate == 1.0 || bound) {
        g_object_set(pipeline, "mute", FALSE, NULL);
        printf("*** Set unmute in normal play.***\n");
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    wait_state(pipeline, "movie_step_play_thread", 632);
    return NULL;
}

// Joins the last step thread, whether it still runs or already ended by itself.
void join_step_thread(PlayerData* data) {
    if (data->step_join) {
        g_thread_join(data->step_join);
        data->step_join = NULL;
    }
    data->step_thread = NULL;
    data->step_paused = false;
}

bool start_step_thread(PlayerData* data, GThreadFunc body, const char* name) {
    join_step_thread(data);  // one that ended by itself is reclaimed here
    g_mutex_lock(&data->step_gate);
    GThread* thread = g_thread_try_new(name, body, data, NULL);
    data->step_join = thread;
    data->step_thread = thread;
    g_mutex_unlock(&data->step_gate);
    return thread != NULL;
}

}  // namespace

void stop_step_thread(PlayerData* data) {
    if (data->step_thread) data->rate = 1.0;
    join_step_thread(data);
}

void send_seek_event_to_music_stream(PlayerData* data) {
    if (data->last_rate == data->rate) {
        fprintf(stderr, "Rate is not change!!\n");
        return;
    }
    if (data->rate == 1.0) {
        join_step_thread(data);
        return;
    }
    if (!data->step_thread && !start_step_thread(data, music_step_play_thread, "music_step")) {
        fprintf(stderr, "Music step error!\n");
        data->rate = 1.0;
    }
}

void send_seek_event_to_movie_stream(PlayerData* data) {
    gint64 position;
    if (!gst_element_query_position(data->pipeline, GST_FORMAT_TIME, &position)) {
        fprintf(stderr, "Unable to retrieve current position, set speed ERROR\n");
        return;
    }
    if (data->last_rate == data->rate) {
        fprintf(stderr, "Rate is not change!!\n");
        return;
    }
    double rate = data->rate;
    if (rate != 1.0) {
        g_object_set(data->pipeline, "mute", TRUE, NULL);
        printf("*** Set mute in trick play.***\n");
    } else {
        g_object_set(data->pipeline, "mute", FALSE, NULL);
        printf("*** Set unmute in normal play.***\n");
    }
    fflush(stdout);
    if (rate > 0 && rate <= 2) {
        join_step_thread(data);
        gst_element_seek(data->pipeline, rate, GST_FORMAT_TIME,
                         GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET, position,
                         GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        wait_state(data->pipeline, "send_seek_event_to_movie_stream", 710);
    } else if (!data->step_thread && !start_step_thread(data, movie_step_play_thread, "movie_step")) {
        fprintf(stderr, "Movie step error!\n");
        data->rate = 1.0;
    }
    printf("Current rate: %g\n", data->rate.load());
    fflush(stdout);
}
