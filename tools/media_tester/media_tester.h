// media_tester: a keyboard-driven playbin player with a dual-decoder mode and emulated
// trick play. Everything runs on the GLib main loop except the step-play threads, at most
// one per pipeline slot.
#pragma once

#include <gst/gst.h>

#include <atomic>

#define URI_SIZE 1024
#define PLAYBIN_FLAGS 0x56  // audio, text, soft volume, native video; no video rendering

struct PlayerData {
    GstElement* pipeline;
    GstBus* bus;
    guint bus_watch_id;
    gint flags;
    gint n_video, n_audio, n_text;
    gint current_video, current_audio, current_text;
    gdouble last_rate;
    // Shared with the step thread, which reads them at every step.
    std::atomic<gdouble> rate;
    gboolean audio_only;
    gboolean streams_analyzed;
    std::atomic<bool> step_paused;
    // The running step thread; the thread clears it itself when it ends.
    std::atomic<GThread*> step_thread;
    // The main loop's own handle on the last step thread started, kept until joined, so a
    // thread that cleared step_thread is still waited for before its pipeline goes away.
    GThread* step_join;
    GMutex step_gate;  // held while a step thread is created, so it starts after step_thread is set
    gchar uri[URI_SIZE];
    gint show_progress;
    guint position_timer_id;
};

struct TesterApp {
    PlayerData* players[2];
    gint pipeline_count;
    gint current_slot;
    GIOChannel* stdin_channel;
    guint stdin_watch_id;  // 0 while standard input is not watched
    GMainLoop* main_loop;
    gint debug_index;
};

// player_core.cpp
gint start(PlayerData* data, GstState target_state);
void pause(PlayerData* data);  // the interface's name; POSIX pause(2) is the one without arguments
void resume(PlayerData* data);
void seek_to_time(GstElement* pipeline, gint64 position);
gint setupURI(const gchar* text, PlayerData* data);
// `line` is the call site's fixed number in the log interface, not a line of these sources.
void wait_state(GstElement* pipeline, const gchar* operation, gint line);
void release_pipeline(PlayerData* data);
gboolean cb_print_position(gpointer user_data);

// video_sink.cpp: the platform's sink (PLATFORM_VIDEO_SINK) when there is one, a window
// when a display is there, else a fake sink that keeps the clock. A reference the caller owns.
#define PLATFORM_VIDEO_SINK "qlxvideosink"
GstElement* make_video_sink(void);

// bus_watch.cpp
gboolean handle_message(GstBus* bus, GstMessage* msg, gpointer user_data);
// Runs the bus handler now on every message the slot's pipeline has posted so far.
void dispatch_bus_messages(PlayerData* data);
// Prints the errors the pipeline posted (why a state change failed).
void print_posted_errors(GstElement* pipeline);
void analyze_streams(PlayerData* data);

// element_watch.cpp: the platform demuxer of each pipeline and the last multiqueue seen
void on_element_added(GstBin* bin, GstElement* element, gpointer user_data);
// Stream counts and choices ("no-audio", "cur-audio", ...) of the slot's pipeline: its
// platform demuxer's properties, or playbin's own where it has no such demuxer (or one
// without the property); 0 / nothing when the slot has no pipeline.
gint demux_get_int(PlayerData* data, const gchar* name);
void demux_set_int(PlayerData* data, const gchar* name, gint value);
void release_watched_elements(void);

// trick_play.cpp
void send_seek_event_to_music_stream(PlayerData* data);
void send_seek_event_to_movie_stream(PlayerData* data);
void stop_step_thread(PlayerData* data);

// keyboard.cpp
void print_menu(void);
gboolean handle_keyboard(GIOChannel* source, GIOCondition cond, gpointer user_data);
void watch_stdin(TesterApp* app);
