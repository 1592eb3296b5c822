/*
 * Test playback device: an external I/O PCM that consumes frames at real-time pace like a
 * sound card, records exactly what it received into a WAV file, logs what happened to it
 * and fails on request. See README.md beside this file for the configuration keys.
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include "kavotest_common.h"

/* Simulates a sound card without hardware by deriving the play position from the monotonic clock
   instead of from a device. Opening sets up the log, faults, recorder and a timer; hw_params
   starts or continues the WAV file, prepare resets the stream, and start fixes the clock origin.
   Transfers add to the written count, and the pointer, poll and drain callbacks compare it with
   the frames the clock says were played. Falling behind sets an underrun flag that only the next
   prepare clears. Events are logged along the way, and fault rules can make open, hw_params,
   prepare or a write fail. */
struct kt_pcm {
    snd_pcm_ioplug_t io;
    struct kt_faults faults;
    struct kt_wav wav;
    int events_fd;
    unsigned speed;          /* playback clock runs this many times faster than real time */
    uint64_t written;        /* frames accepted since the last prepare */
    struct timespec started; /* clock origin of the running stream (pauses shift it) */
    /* Stands in for the current time while paused, which freezes the play position. */
    struct timespec paused_at;
    int running, paused, xrun;
    unsigned frame_bytes;
};

/* Returns 0 rather than a huge unsigned number when to lies before from. From 1.9 s to 2.1 s it
   adds 1000000000 and -800000000, giving 200000000. */
static uint64_t elapsed_ns(const struct timespec* from, const struct timespec* to) {
    int64_t ns = (int64_t)(to->tv_sec - from->tv_sec) * 1000000000LL + (to->tv_nsec - from->tv_nsec);
    return ns > 0 ? (uint64_t)ns : 0;
}

/* Frames the simulated card has played since start. */
static uint64_t played_frames(struct kt_pcm* pcm) {
    struct timespec now;
    if (!pcm->running) return 0;
    if (pcm->paused)
        now = pcm->paused_at;
    else
        clock_gettime(CLOCK_MONOTONIC, &now);
    /* Multiplying before dividing keeps the precision: 10 ms at 48000 Hz and speed 1 is 10000000 *
       48000 / 1000000000 = 480 frames. */
    return elapsed_ns(&pcm->started, &now) * pcm->io.rate * pcm->speed / 1000000000ULL;
}

/* The attribute lets the compiler check the arguments against the format string, as it does for
   printf. */
static void log_event(struct kt_pcm* pcm, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
static void log_event(struct kt_pcm* pcm, const char* fmt, ...) {
    char line[256];
    struct timespec now;
    va_list ap;
    int n;
    if (pcm->events_fd < 0) return;
    va_start(ap, fmt);
    n = vsnprintf(line, sizeof line - 64, fmt, ap);
    va_end(ap);
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* readEvents looks for exactly these two suffixes, so keep their spelling and keep them last
       on the line. */
    n += snprintf(line + n, sizeof line - n, " at=%lld.%09ld frame=%llu\n", (long long)now.tv_sec, (long)now.tv_nsec,
                  (unsigned long long)kt_wav_frames(&pcm->wav));
    if (write(pcm->events_fd, line, (size_t)n) < 0) { /* the log is a test aid; playback goes on without it */
    }
}

/* Returns the error a configured fault gives this event, 0 when none. */
static int fault(struct kt_pcm* pcm, const char* event) {
    int err = kt_faults_take(&pcm->faults, event);
    if (err) log_event(pcm, "fault %s %d", event, err);
    return err;
}

/* Restarts the clock from zero played frames. At least one frame must have been written by then,
   or the next kt_pointer call already reports an underrun. */
static int kt_start(snd_pcm_ioplug_t* io) {
    struct kt_pcm* pcm = io->private_data;
    clock_gettime(CLOCK_MONOTONIC, &pcm->started);
    pcm->running = 1;
    pcm->paused = 0;
    log_event(pcm, "start");
    return 0;
}

static int kt_stop(snd_pcm_ioplug_t* io) {
    struct kt_pcm* pcm = io->private_data;
    pcm->running = 0;
    log_event(pcm, "stop");
    return 0;
}

/* Reports the position within the ring buffer: 5000 frames played with a buffer of 4096 gives 904. */
static snd_pcm_sframes_t kt_pointer(snd_pcm_ioplug_t* io) {
    struct kt_pcm* pcm = io->private_data;
    uint64_t played = played_frames(pcm);
    /* The flag persists, so each later call fails as well until kt_prepare clears it. */
    if (pcm->xrun) return -EPIPE;
    /* Equality counts too: a card that has played the last written frame has nothing left to play. */
    if (played >= pcm->written && pcm->running) {
        if (io->state != SND_PCM_STATE_DRAINING) {
            /* the card ran dry: an underrun, as a real one reports it */
            pcm->xrun = 1;
            log_event(pcm, "xrun");
            return -EPIPE;
        }
        /* Running out is expected while draining, so the position stops at the last written frame. */
        played = pcm->written;
    }
    return (snd_pcm_sframes_t)(played % io->buffer_size);
}

static snd_pcm_sframes_t kt_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                     snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    struct kt_pcm* pcm = io->private_data;
    /* Checked before anything is recorded, so a failed write adds nothing to the WAV file or to
       written. */
    int err = fault(pcm, "write");
    if (err) {
        if (err == -EPIPE) {
            /* an injected underrun leaves the stream in the state a real one does */
            pcm->xrun = 1;
            snd_pcm_ioplug_set_state(io, SND_PCM_STATE_XRUN);
        }
        return err;
    }
    /* interleaved access: one contiguous run of frames */
    const char* base = (const char*)areas[0].addr + (areas[0].first + offset * areas[0].step) / 8;
    kt_wav_append(&pcm->wav, base, size * pcm->frame_bytes);
    /* Counts the frames whether or not a recording is configured, because the pacing depends on
       it. */
    pcm->written += size;
    return (snd_pcm_sframes_t)size;
}

/* The fault check comes first, so an injected failure leaves the recording untouched. The event is
   logged after kt_wav_begin, so its frame number already counts audio kept from earlier streams of
   the same format. */
static int kt_hw_params(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t* params) {
    struct kt_pcm* pcm = io->private_data;
    int err = fault(pcm, "hw_params");
    (void)params;
    if (err) return err;
    pcm->frame_bytes = (unsigned)(snd_pcm_format_physical_width(io->format) / 8 * io->channels);
    if (kt_wav_begin(&pcm->wav, io->format, io->channels, io->rate) < 0) return -EIO;
    log_event(pcm, "hw_params format=%s channels=%u rate=%u access=%s period=%lu buffer=%lu",
              snd_pcm_format_name(io->format), io->channels, io->rate, snd_pcm_access_name(io->access),
              (unsigned long)io->period_size, (unsigned long)io->buffer_size);
    return 0;
}

static int kt_prepare(snd_pcm_ioplug_t* io) {
    struct kt_pcm* pcm = io->private_data;
    struct itimerspec tick;
    int err = fault(pcm, "prepare");
    if (err) return err;
    /* Only the stream's own count restarts here; the recorder's total keeps growing across
       prepares. */
    pcm->written = 0;
    pcm->running = 0;
    pcm->paused = 0;
    pcm->xrun = 0;
    /* wake pollers once per period of played audio */
    uint64_t ns = (uint64_t)io->period_size * 1000000000ULL / io->rate / pcm->speed;
    /* With 480 frames at 48000 Hz and speed 100 the period would last 0.1 ms; it is raised to 1
       ms. The floor also keeps the value from being 0, which would disarm the timer. */
    if (ns < 1000000) ns = 1000000;
    tick.it_interval.tv_sec = (time_t)(ns / 1000000000ULL);
    tick.it_interval.tv_nsec = (long)(ns % 1000000000ULL);
    tick.it_value = tick.it_interval;
    timerfd_settime(io->poll_fd, 0, &tick, NULL);
    log_event(pcm, "prepare");
    return 0;
}

/* Returns once everything written has been played, as a card draining its buffer. */
static int kt_drain(snd_pcm_ioplug_t* io) {
    struct kt_pcm* pcm = io->private_data;
    log_event(pcm, "drain");
    for (;;) {
        uint64_t played = played_frames(pcm);
        /* A stop, an underrun or a pause ends the wait as well, since the position would then no
           longer reach written. */
        if (!pcm->running || pcm->xrun || pcm->paused || played >= pcm->written) break;
        if (io->nonblock) return -EAGAIN;
        /* Time left for the queued frames, e.g. 10 ms for 480 at 48000 Hz. The extra microsecond
           makes up for the divisions rounding down, and the loop checks again because a signal can
           cut the sleep short. */
        uint64_t ns = (pcm->written - played) * 1000000000ULL / io->rate / pcm->speed + 1000;
        struct timespec wait = {(time_t)(ns / 1000000000ULL), (long)(ns % 1000000000ULL)};
        nanosleep(&wait, NULL);
    }
    log_event(pcm, "drained");
    return 0;
}

/* Calls that would not change the state do nothing and log nothing. */
static int kt_pause(snd_pcm_ioplug_t* io, int enable) {
    struct kt_pcm* pcm = io->private_data;
    if (enable && !pcm->paused) {
        clock_gettime(CLOCK_MONOTONIC, &pcm->paused_at);
        pcm->paused = 1;
        log_event(pcm, "pause");
    } else if (!enable && pcm->paused) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        /* Moves the clock origin forward by the length of the pause, so paused time does not count
           as played. With an origin of 10.7 s and a pause of 0.5 s, ns is 1200000000: one second
           carries over and the origin becomes 11.2 s. */
        uint64_t ns = elapsed_ns(&pcm->paused_at, &now) + (uint64_t)pcm->started.tv_nsec;
        pcm->started.tv_sec += (time_t)(ns / 1000000000ULL);
        pcm->started.tv_nsec = (long)(ns % 1000000000ULL);
        pcm->paused = 0;
        log_event(pcm, "resume");
    }
    return 0;
}

/* Translates timer ticks into writability. The descriptor only signals POLLIN, while a playback
   program waits for POLLOUT. */
static int kt_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents) {
    struct kt_pcm* pcm = io->private_data;
    uint64_t ticks;
    (void)nfds;
    if (pfd[0].revents & POLLIN) {
        /* Reading clears the expired tick; left unread, the descriptor would stay readable and
           poll would return at once. */
        if (read(io->poll_fd, &ticks, sizeof ticks) < 0) { /* nothing pending: the tick was already consumed */
        }
    }
    *revents = 0;
    /* In these states the caller must not be left waiting: it has to fill the buffer, finish the
       drain or find out about the underrun. */
    if (!pcm->running || io->state == SND_PCM_STATE_DRAINING || pcm->xrun) {
        *revents = POLLOUT;
    } else {
        uint64_t played = played_frames(pcm);
        uint64_t queued = pcm->written > played ? pcm->written - played : 0;
        /* Asks for a whole free period: with a buffer of 4096 and a period of 1024, 3072 queued
           frames are writable and 3073 are not. */
        if (io->buffer_size - queued >= io->period_size) *revents = POLLOUT;
    }
    return 0;
}

/* Logs first, while the events descriptor is still open. io is embedded in pcm, so neither may be
   used after the free. */
static int kt_close(snd_pcm_ioplug_t* io) {
    struct kt_pcm* pcm = io->private_data;
    log_event(pcm, "close");
    kt_wav_close(&pcm->wav);
    kt_faults_free(&pcm->faults);
    if (pcm->events_fd >= 0) close(pcm->events_fd);
    close(io->poll_fd);
    free(pcm);
    return 0;
}

static const snd_pcm_ioplug_callback_t kt_callbacks = {
    .start = kt_start,
    .stop = kt_stop,
    .pointer = kt_pointer,
    .transfer = kt_transfer,
    .close = kt_close,
    .hw_params = kt_hw_params,
    .prepare = kt_prepare,
    .drain = kt_drain,
    .pause = kt_pause,
    .poll_revents = kt_poll_revents,
};

/* Restricts what programs can negotiate to what the rest handles: kt_transfer reads only the first
   area and so needs interleaved data, and the little-endian formats go into the WAV file
   unconverted. The parameter lists belong to the created PCM, so this has to run after
   snd_pcm_ioplug_create. */
static int kt_set_hw_constraints(snd_pcm_ioplug_t* io) {
    static const unsigned int accesses[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_FLOAT_LE};
    int err;
    if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, accesses)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 3, formats)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 4 << 20)) < 0)
        return err;
    return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC(kavotest) {
    snd_config_iterator_t i, next;
    const char *record = NULL, *events = NULL, *faults = NULL;
    long speed = 1;
    struct kt_pcm* pcm;
    int err;
    (void)root;

    if (stream != SND_PCM_STREAM_PLAYBACK) {
        SNDERR("kavotest is a playback device");
        return -EINVAL;
    }
    /* All fields are parsed before anything is allocated, so a bad one can return directly. A
       speed below 1 also ends in the error. */
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (kt_config_generic_key(id)) continue;
        if (!strcmp(id, "record") && snd_config_get_string(n, &record) >= 0) continue;
        if (!strcmp(id, "events") && snd_config_get_string(n, &events) >= 0) continue;
        if (!strcmp(id, "faults") && snd_config_get_string(n, &faults) >= 0) continue;
        if (!strcmp(id, "speed") && snd_config_get_integer(n, &speed) >= 0 && speed >= 1) continue;
        SNDERR("kavotest: bad or unknown field %s", id);
        return -EINVAL;
    }

    pcm = calloc(1, sizeof *pcm);
    if (!pcm) return -ENOMEM;
    pcm->speed = (unsigned)speed;
    pcm->events_fd = events ? kt_open_append(events) : -1;
    kt_faults_load(&pcm->faults, faults);
    kt_wav_init(&pcm->wav, record);
    /* Logged before the fault check, so the log shows the attempt even when the open is made to
       fail. Its frame number is 0, as no format is known yet. */
    log_event(pcm, "open");
    err = fault(pcm, "open");
    if (err) goto fail;

    pcm->io.version = SND_PCM_IOPLUG_VERSION;
    pcm->io.name = "Kavo real-time test playback";
    pcm->io.callback = &kt_callbacks;
    pcm->io.private_data = pcm;
    pcm->io.mmap_rw = 0;
    pcm->io.poll_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    pcm->io.poll_events = POLLIN;
    if (pcm->io.poll_fd < 0) {
        err = -errno;
        goto fail;
    }
    err = snd_pcm_ioplug_create(&pcm->io, name, stream, mode);
    if (err < 0) {
        /* The fail path does not close the timer, and kt_close does not run for a PCM that was
           never created. */
        close(pcm->io.poll_fd);
        goto fail;
    }
    err = kt_set_hw_constraints(&pcm->io);
    if (err < 0) {
        snd_pcm_ioplug_delete(&pcm->io); /* calls kt_close, which frees pcm */
        /* Going to fail here would free pcm a second time. */
        return err;
    }
    *pcmp = pcm->io.pcm;
    return 0;

fail:
    kt_faults_free(&pcm->faults);
    kt_wav_close(&pcm->wav);
    if (pcm->events_fd >= 0) close(pcm->events_fd);
    free(pcm);
    return err;
}

SND_PCM_PLUGIN_SYMBOL(kavotest);
