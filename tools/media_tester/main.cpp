// media_tester entry: two pipeline slots, standard input watched by the keyboard handler,
// the GLib main loop until the quit command.
#include <stdio.h>
#include <unistd.h>

#include "media_tester.h"

namespace {

PlayerData* new_player() {
    PlayerData* data = new PlayerData();  // zeroed: no pipeline, empty URI
    g_mutex_init(&data->step_gate);
    return data;
}

// Whatever the run left behind: step threads, pipelines, their watches and timers.
void free_player(PlayerData* data) {
    if (data->pipeline) {
        stop_step_thread(data);
        gst_element_set_state(data->pipeline, GST_STATE_NULL);
        // Let the bus handler see the way down to NULL, as it does after a stop.
        while (data->pipeline && g_main_context_iteration(NULL, FALSE)) {}
    }
    release_pipeline(data);
    if (data->position_timer_id) g_source_remove(data->position_timer_id);
    g_mutex_clear(&data->step_gate);
    delete data;
}

// The platform plugins that come with this program sit in lib/gstreamer-1.0 beside its
// bin folder, in the build tree as where it is installed; GStreamer's own folders (and
// GST_PLUGIN_PATH) cover a plugin installed with the system's. They are loaded here, in
// this process: a scan would hand them to GStreamer's scanner helper, which cannot load a
// sanitizer build of them.
void add_own_plugins() {
    gchar* exe = g_file_read_link("/proc/self/exe", NULL);
    if (!exe) return;
    gchar* bin_dir = g_path_get_dirname(exe);
    gchar* prefix = g_path_get_dirname(bin_dir);
    gchar* plugin_dir = g_build_filename(prefix, "lib", "gstreamer-1.0", NULL);
    if (GDir* dir = g_dir_open(plugin_dir, 0, NULL)) {
        while (const gchar* name = g_dir_read_name(dir)) {
            if (!g_str_has_prefix(name, "libgst") || !g_str_has_suffix(name, ".so")) continue;
            gchar* path = g_build_filename(plugin_dir, name, NULL);
            GError* error = NULL;
            if (GstPlugin* plugin = gst_plugin_load_file(path, &error))
                gst_object_unref(plugin);
            else
                fprintf(stderr, "Platform plugin %s not loaded: %s\n", path, error ? error->message : "unknown error");
            g_clear_error(&error);
            g_free(path);
        }
        g_dir_close(dir);
    }
    g_free(plugin_dir);
    g_free(prefix);
    g_free(bin_dir);
    g_free(exe);
}

}  // namespace

int main(int argc, char* argv[]) {
    gst_init(&argc, &argv);
    add_own_plugins();
    setvbuf(stdout, NULL, _IOLBF, 0);

    TesterApp app = {};
    app.players[0] = new_player();
    app.players[1] = new_player();
    app.pipeline_count = 1;
    app.current_slot = 0;

    printf("*** Hello qlx-mmplayer. Debug index:[%d] ***\n", app.debug_index);
    app.debug_index++;

    app.stdin_channel = g_io_channel_unix_new(STDIN_FILENO);
    // Lines are taken as bytes: a URI or a stray byte that is not UTF-8 is no read error.
    g_io_channel_set_encoding(app.stdin_channel, NULL, NULL);
    watch_stdin(&app);
    print_menu();

    app.main_loop = g_main_loop_new(NULL, FALSE);
    g_main_loop_run(app.main_loop);

    if (app.stdin_watch_id) g_source_remove(app.stdin_watch_id);
    g_main_loop_unref(app.main_loop);
    g_io_channel_unref(app.stdin_channel);
    free_player(app.players[0]);
    free_player(app.players[1]);
    release_watched_elements();
    // Sources the pipelines left on the main context still hold some of their elements.
    while (g_main_context_iteration(NULL, FALSE)) {}
    gst_deinit();
    return 0;
}
