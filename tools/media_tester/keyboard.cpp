// Standard input: one line per command or URI input, dispatched from the main loop.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "media_tester.h"

namespace {

// Reads standard input line by line and turns the lines into actions on the current player slot.
// Lines of up to five characters are commands, longer ones are one or two URIs to store for the
// next begin command. After each line the bus messages of both slots are handled, so a stop has
// released its pipeline, where its message has arrived, before the next line runs. current_slot
// and pipeline_count in TesterApp tie the parts together: URI input sets both, and the slot and
// alter commands depend on them. End of input acts like the quit command.
const char kNotDual[] = "*** INVALID input because you are NOT under dual-decoder test mode! ***\n";

// "x2" gives 2, "x-0.5" gives -0.5; no digits give 0.
double parse_rate(const char* text) {
    // The sign is taken off first and applied to the result, so "-0.5" becomes -(0.5).
    if (text[0] == '-') return -strtod(text + 1, NULL);
    return strtod(text, NULL);
}

PlayerData* current(TesterApp* app) { return app->players[app->current_slot]; }

// The pipeline is tested first, so a slot without one reports failure. On false, the position must
// not be used.
bool query_position(PlayerData* data, gint64* position) {
    return data->pipeline && gst_element_query_position(data->pipeline, GST_FORMAT_TIME, position);
}

void print_jump(gint64 from, gint64 to) {
    printf("*** Current Time: %" GST_TIME_FORMAT ". Jump to %" GST_TIME_FORMAT "\n", GST_TIME_ARGS(from),
           GST_TIME_ARGS(to));
}

void uri_input(TesterApp* app, char* line) {
    char* space = strchr(line, ' ');
    if (!space) {
        app->pipeline_count = 1;
        app->current_slot = 0;
        setupURI(line, app->players[0]);
        printf("[DEBUG] One URL. URL[0]: %s\n", app->players[0]->uri);
        return;
    }
    // This check comes before anything is stored, so a line with two spaces leaves the slots and
    // the mode as they were.
    if (strchr(space + 1, ' ')) {
        printf("*** INVALID input! There should be ONLY one space to separate two URIs! ***\n");
        return;
    }
    app->pipeline_count = 2;
    app->current_slot = 0;
    *space = '\0';
    // The first space has become a terminator, so line now ends after the first URI and space + 1
    // starts the second.
    setupURI(line, app->players[0]);
    setupURI(space + 1, app->players[1]);
    printf("[DEBUG] Two URLs. URL[0]: %s, URL[1]:%s.\n", app->players[0]->uri, app->players[1]->uri);
}

void alter_pipelines(TesterApp* app) {
    PlayerData* first = app->players[0];
    PlayerData* second = app->players[1];
    // A slot without a pipeline keeps VOID_PENDING, which matches neither branch below and leads
    // to the message.
    GstState s0 = GST_STATE_VOID_PENDING, s1 = GST_STATE_VOID_PENDING;
    if (first->pipeline) gst_element_get_state(first->pipeline, &s0, NULL, 0);
    if (second->pipeline) gst_element_get_state(second->pipeline, &s1, NULL, 0);
    if (s0 == GST_STATE_PLAYING && s1 == GST_STATE_PAUSED) {
        pause(first);
        resume(second);
    } else if (s0 == GST_STATE_PAUSED && s1 == GST_STATE_PLAYING) {
        pause(second);
        resume(first);
    } else {
        printf("*** INVALID input! Alter Requirment: one is in PLAY state, the other is in PAUSE state. ***\n");
    }
}

void set_rate(PlayerData* data, const char* text) {
    double rate = parse_rate(text);
    printf("*** Set speed:[%f] ***\n", rate);
    // The old rate has to be saved before it is overwritten: at rate 1, "x2" leaves last_rate 1
    // and rate 2.
    data->last_rate = data->rate;
    data->rate = rate;
    if (data->audio_only)
        send_seek_event_to_music_stream(data);
    else
        send_seek_event_to_movie_stream(data);
}

void set_rate_only(PlayerData* data, const char* text) {
    double rate = parse_rate(text);
    printf("*** Set speed only:[%f] ***\n", rate);
    data->last_rate = data->rate;
    data->rate = rate;
    gint64 position;
    if (!query_position(data, &position)) {
        printf("\r\nSet speed only %f failed!\n", rate);
        return;
    }
    // Without the flush flag, data already queued in the pipeline is played out before the new
    // rate takes effect. The seek starts at the position just queried, so playback does not jump
    // elsewhere.
    if (!gst_element_seek(data->pipeline, rate, GST_FORMAT_TIME, GST_SEEK_FLAG_NONE, GST_SEEK_TYPE_SET, position,
                          GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        printf("\r\nSeek failed!\n");
    else
        printf("\r\nSet speed only %f success!\n", rate);
}

void jump(PlayerData* data, bool forward) {
    gint64 position;
    if (!query_position(data, &position)) {
        printf(forward ? "*** Jump +10 ERROR.***\n" : "*** Jump -10 ERROR.***\n");
        return;
    }
    if (forward) {
        printf("*** Jump +10 done.***\n");
        print_jump(position, position + 10 * GST_SECOND);
        // The target is not compared with the duration here, whereas the way back is held at 0.
        seek_to_time(data->pipeline, position + 10 * GST_SECOND);
        return;
    }
    // Comparing before subtracting keeps the target from going negative: 25 s gives 15 s, while 4
    // s gives 0.
    gint64 target = position > 10 * GST_SECOND ? position - 10 * GST_SECOND : 0;
    print_jump(position, target);
    seek_to_time(data->pipeline, target);
    printf("*** Jump -10 done.***\n");
}

void step_volume(PlayerData* data, double delta) {
    if (!data->pipeline) return;
    gdouble volume = 0;
    g_object_get(data->pipeline, "volume", &volume, NULL);
    // The volume is read from the pipeline, so a step starts from its real value. From 0.95, a
    // step of 0.1 ends at 1.0 instead of 1.05.
    volume = CLAMP(volume + delta, 0.0, 1.0);
    g_object_set(data->pipeline, "volume", volume, NULL);
    printf("*** Set volume:[%.2f%%] done.***\n", volume * 100);
}

// The integer part of the argument selects the track.
void select_track(PlayerData* data, const char* format, const char* property, const char* arg) {
    // "c1.9" selects track 1, and a bare "c" selects track 0 because an empty number parses as 0.
    gint track = (gint)strtod(arg, NULL);
    // The format comes from the caller and must contain exactly one conversion, for an int.
    printf(format, track);
    demux_set_int(data, property, track);
}

void stop(PlayerData* data) {
    printf("*** Stop playing ***\n");
    if (!data->pipeline) return;
    stop_step_thread(data);
    gst_element_set_state(data->pipeline, GST_STATE_NULL);
    // The pipeline is not released here. Its change to NULL is reported on the bus, and handling
    // that message releases it.
    wait_state(data->pipeline, "handle_keyboard", 884);
}

void quit(TesterApp* app) {
    printf("*** Quit ***\n");
    // Just the slots in use are stopped here; main's cleanup covers both slots, whatever the mode.
    for (gint slot = 0; slot < app->pipeline_count; slot++) {
        PlayerData* data = app->players[slot];
        if (!data->pipeline) continue;
        // A step thread still seeking would bring the pipeline up again.
        stop_step_thread(data);
        gst_element_set_state(data->pipeline, GST_STATE_NULL);
        wait_state(data->pipeline, "handle_keyboard", 1118);
    }
    // This also ends the reading loop in handle_keyboard, so buffered lines after a quit are not
    // carried out.
    g_main_loop_quit(app->main_loop);
}

void begin(TesterApp* app) {
    printf("*** Begin to play ***\n");
    // A slot that still holds a pipeline keeps it: starting another would leave the first
    // one playing with no way to reach it.
    if (!app->players[0]->pipeline) start(app->players[0], GST_STATE_PLAYING);
    // The second slot starts paused while the first plays, which is the pair of states that the
    // alter command requires.
    if (app->pipeline_count == 2 && !app->players[1]->pipeline) start(app->players[1], GST_STATE_PAUSED);
}

void command(TesterApp* app, const char* line) {
    PlayerData* data = current(app);
    // For an empty line arg stays on the terminator; line + 1 would point past the end of the
    // string.
    const char* arg = line[0] ? line + 1 : line;
    switch (line[0]) {
        case '0':
        case '1':
            if (app->pipeline_count != 2) {
                printf(kNotDual);
                break;
            }
            // The case labels admit just '0' and '1', so the result is a valid index into the two
            // players.
            app->current_slot = line[0] - '0';
            printf("*** Now you switch to pipeline[%d] ***\n", app->current_slot);
            break;
        case 'a':
        case 'A':
            if (app->pipeline_count != 2)
                printf(kNotDual);
            else
                alter_pipelines(app);
            break;
        case 'b':
        case 'B': begin(app); break;
        case 'p':
        case 'P':
            printf("*** Pause ***\n");
            pause(data);
            break;
        case 'r':
        case 'R':
            printf("*** Resume ***");
            resume(data);
            break;
        case 's':
        case 'S': stop(data); break;
        case 'x':
        case 'X':
            if (data->pipeline) set_rate(data, arg);
            break;
        case 'o':
        case 'O':
            if (data->pipeline) set_rate_only(data, arg);
            break;
        case '>': jump(data, true); break;
        case '<': jump(data, false); break;
        case '+': step_volume(data, 0.1); break;
        // The rest of the line is ignored here, so "-5" is still one step of 0.1 down.
        case '-': step_volume(data, -0.1); break;
        case 'e':
        case 'E':
            printf("debug message\n");
            // Negative values count as off, so the first use turns progress on. The same flag
            // controls the state change lines printed by the bus handler.
            data->show_progress = data->show_progress <= 0 ? 1 : 0;
            break;
        case 'g':
        case 'G':
            printf("\r\n no_video:%d, cur_video:%d\n\r no_audio:%d, cur_audio:%d\n\r no_subtitle:%d, cur_subtitle:%d\n",
                   demux_get_int(data, "no-video"), demux_get_int(data, "cur-video"), demux_get_int(data, "no-audio"),
                   demux_get_int(data, "cur-audio"), demux_get_int(data, "no-subtitle"),
                   demux_get_int(data, "cur-subtitle"));
            break;
        case 'c':
        case 'C': select_track(data, "*** Set audio track:[%d] ***\n", "cur-audio", arg); break;
        case 't':
        case 'T': select_track(data, "*** Set subtitle track:[%d] ***\n", "cur-subtitle", arg); break;
        case 'm':
        case 'M': {
            // The number is cut to an integer before the test: "m1" mutes, while "m0", "m0.5" and
            // a bare "m" unmute.
            gint mute = (gint)strtod(arg, NULL);
            printf("*** Set mute/unmute:[%d] ***\n", mute);
            if (data->pipeline) g_object_set(data->pipeline, "mute", mute != 0, NULL);
            break;
        }
        case 'q':
        case 'Q': quit(app); break;
        default: break;
    }
}

// Handles one line; the channel's status tells whether more can come.
GIOStatus handle_line(TesterApp* app, GIOChannel* source) {
    gchar* line = NULL;
    gsize terminator = 0;
    GError* error = NULL;
    GIOStatus status = g_io_channel_read_line(source, &line, NULL, &terminator, &error);
    g_clear_error(&error);
    if (status != G_IO_STATUS_NORMAL) {
        fprintf(stderr, "******************************** IO ERROR *********************************\n");
        g_free(line);
        return status;
    }
    if (!line) return status;
    // Cuts the line ending off. A last line that ends without one has its terminator position at
    // its length, so nothing is lost.
    line[terminator] = '\0';
    printf("(Operating on pipeline[%d]): %s\n", app->current_slot, line);
    // The length alone decides: "x-0.5" has five characters and is a command, while "x-0.25" has
    // six and is taken as a URI.
    if (strlen(line) <= 5)
        command(app, line);
    else
        uri_input(app, line);
    print_menu();
    g_free(line);
    return status;
}

gboolean rewatch_stdin(gpointer user_data) {
    watch_stdin(static_cast<TesterApp*>(user_data));
    // FALSE makes the timer fire once; the new watch then takes over.
    return FALSE;
}

}  // namespace

gboolean handle_keyboard(GIOChannel* source, GIOCondition, gpointer user_data) {
    TesterApp* app = static_cast<TesterApp*>(user_data);
    // Lines the channel has already buffered do not wake the poll again: take them all,
    // up to a quit command. Each line sees the slots as the messages of the lines before
    // it left them ("s" then "p" must not raise the pipeline being released).
    GIOStatus status;
    do {
        status = handle_line(app, source);
        // Both slots are served, not just the current one, because commands such as quit and alter
        // act on the two together.
        for (PlayerData* data : app->players) dispatch_bus_messages(data);
    } while (status == G_IO_STATUS_NORMAL && g_main_loop_is_running(app->main_loop) &&
             (g_io_channel_get_buffer_condition(source) & G_IO_IN));
    // AGAIN means no complete line was available yet, so the watch stays in place for the rest.
    if (status == G_IO_STATUS_NORMAL || status == G_IO_STATUS_AGAIN) return TRUE;
    // Returning FALSE below removes this source, so its id is cleared first; main would otherwise
    // try to remove a source that no longer exists.
    app->stdin_watch_id = 0;
    // At end of input nothing more can come: end as the quit command does.
    if (status == G_IO_STATUS_EOF) {
        if (g_main_loop_is_running(app->main_loop)) quit(app);
        return FALSE;
    }
    // A read error may pass, so watching resumes a second later instead of spinning on it.
    g_timeout_add_seconds(1, rewatch_stdin, app);
    return FALSE;
}

void watch_stdin(TesterApp* app) {
    // Hang-up and error are watched too, so a closed input wakes the handler even when there is no
    // data to read.
    app->stdin_watch_id =
        g_io_add_watch(app->stdin_channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), handle_keyboard, app);
}
