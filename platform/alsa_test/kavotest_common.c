/*
 * Gives the test plugins their shared helpers: fault rules loaded from a text file and consumed
 * one by one, and a WAV writer that carries on across opens. Both keep their lasting state on
 * disk, so a later open continues where an earlier one stopped. A caller loads or initialises each
 * struct before use and releases it with the matching free or close call.
 */
#include "kavotest_common.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* These keys may stand in a device definition without being meant for the plugin, so both open
   functions skip them before rejecting unknown fields. */
int kt_config_generic_key(const char* id) {
    return !strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint");
}

/* O_APPEND puts each write at the current end of the file, even when several opens log to it. */
int kt_open_append(const char* path) { return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }

/* Accepts a name or a number of either sign and returns a negative errno: "EPIPE", "32" and "-32"
   all give -32 on Linux. Text that is neither gives 0, which kt_faults_load drops. */
static int parse_error(const char* text) {
    static const struct {
        const char* name;
        int value;
    } names[] = {
        {"EPIPE", EPIPE}, {"EAGAIN", EAGAIN}, {"EIO", EIO},       {"ENODEV", ENODEV},
        {"EBUSY", EBUSY}, {"EINVAL", EINVAL}, {"ENOMEM", ENOMEM},
    };
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++)
        if (!strcmp(text, names[i].name)) return -names[i].value;
    long v = strtol(text, NULL, 10);
    return v < 0 ? (int)v : -(int)v;
}

void kt_faults_load(struct kt_faults* faults, const char* path) {
    char line[128];
    FILE* f;
    memset(faults, 0, sizeof *faults);
    if (!path) return;
    faults->path = strdup(path);
    f = fopen(path, "r");
    if (!f) return;
    while (fgets(line, sizeof line, f) && faults->count < sizeof faults->rules / sizeof faults->rules[0]) {
        struct kt_fault_rule* r = &faults->rules[faults->count];
        char error[32];
        unsigned pass = 0;
        /* The widths 15 and 31 match the two buffers less their terminators. Two converted fields
           are enough, since pass then stays 0. */
        if (line[0] == '#' || sscanf(line, "%15s %31s %u", r->event, error, &pass) < 2) continue;
        r->error = parse_error(error);
        r->pass = pass;
        /* A line with no usable error is not counted, so the next line reuses its slot. */
        if (r->error) faults->count++;
    }
    fclose(f);
}

/* Errors are written as numbers, which parse_error reads back, and pass is the count still left.
   Comment lines are not kept. */
static void faults_save(const struct kt_faults* faults) {
    char tmp[4096];
    FILE* f;
    snprintf(tmp, sizeof tmp, "%s.tmp", faults->path);
    f = fopen(tmp, "w");
    if (!f) return;
    for (unsigned i = 0; i < faults->count; i++)
        fprintf(f, "%s %d %u\n", faults->rules[i].event, faults->rules[i].error, faults->rules[i].pass);
    fclose(f);
    rename(tmp, faults->path);
}

/* The first rule for the event decides alone. With "write EPIPE 1" followed by "write EIO", the
   first call returns 0, the second -EPIPE and the third -EIO. */
int kt_faults_take(struct kt_faults* faults, const char* event) {
    for (unsigned i = 0; i < faults->count; i++) {
        struct kt_fault_rule* r = &faults->rules[i];
        if (strcmp(r->event, event)) continue;
        if (r->pass > 0) {
            r->pass--;
            return 0;
        }
        /* Saved first, because after the memmove r points at the next rule. */
        int error = r->error;
        memmove(r, r + 1, (faults->count - i - 1) * sizeof *r);
        faults->count--;
        faults_save(faults);
        return error;
    }
    return 0;
}

void kt_faults_free(struct kt_faults* faults) {
    free(faults->path);
    faults->path = NULL;
    faults->count = 0;
}

static void put16(unsigned char* p, unsigned v) {
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
}
static void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

static void wav_header(unsigned char h[44], unsigned tag, unsigned channels, unsigned rate, unsigned bits,
                       uint32_t data_bytes) {
    memcpy(h, "RIFF", 4);
    /* 36 is the 44-byte header less the 8 bytes before the point where the RIFF size starts
       counting. */
    put32(h + 4, 36 + data_bytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, tag);
    put16(h + 22, channels);
    put32(h + 24, rate);
    /* Bytes per second, e.g. 48000 * 2 * 16 / 8 = 192000 for 16-bit stereo. */
    put32(h + 28, rate * channels * bits / 8);
    put16(h + 32, channels * bits / 8);
    put16(h + 34, bits);
    memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}

void kt_wav_init(struct kt_wav* wav, const char* path) {
    memset(wav, 0, sizeof *wav);
    /* The memset left 0, a valid descriptor; -1 marks the file as not open. */
    wav->fd = -1;
    if (path) wav->path = strdup(path);
}

int kt_wav_begin(struct kt_wav* wav, snd_pcm_format_t format, unsigned channels, unsigned rate) {
    unsigned bits = (unsigned)snd_pcm_format_physical_width(format);
    unsigned tag = snd_pcm_format_float(format) ? 3 : 1;
    unsigned char want[44], have[44];
    /* Without a path nothing is recorded, and frame_bytes stays 0, so kt_wav_frames reports 0. */
    if (!wav->path) return 0;
    wav->frame_bytes = bits / 8 * channels;
    wav_header(want, tag, channels, rate, bits, 0);
    if (wav->fd < 0) wav->fd = open(wav->path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (wav->fd < 0) return -1;
    /* same format as the file holds: go on appending to it */
    if (pread(wav->fd, have, sizeof have, 0) == (ssize_t)sizeof have && !memcmp(have, want, 4) &&
        !memcmp(have + 8, want + 8, 28) && !memcmp(have + 36, "data", 4)) {
        /* Taken from the file length, because the comparison above leaves out both size fields. */
        wav->data_bytes = (uint64_t)(lseek(wav->fd, 0, SEEK_END) - 44);
        return 0;
    }
    if (ftruncate(wav->fd, 0) < 0 || pwrite(wav->fd, want, sizeof want, 0) != (ssize_t)sizeof want) return -1;
    lseek(wav->fd, 44, SEEK_SET);
    wav->data_bytes = 0;
    return 0;
}

void kt_wav_append(struct kt_wav* wav, const void* data, size_t bytes) {
    unsigned char sizes[4];
    if (wav->fd < 0 || bytes == 0) return;
    /* data_bytes grows only after a complete write, so the next append overwrites a short one. */
    if (pwrite(wav->fd, data, bytes, (off_t)(44 + wav->data_bytes)) != (ssize_t)bytes) return;
    wav->data_bytes += bytes;
    /* After 400 bytes of audio, offset 4 holds 436 and offset 40 holds 400. */
    put32(sizes, (uint32_t)(36 + wav->data_bytes));
    if (pwrite(wav->fd, sizes, 4, 4) != 4) return;
    put32(sizes, (uint32_t)wav->data_bytes);
    if (pwrite(wav->fd, sizes, 4, 40) != 4) return;
}

uint64_t kt_wav_frames(const struct kt_wav* wav) { return wav->frame_bytes ? wav->data_bytes / wav->frame_bytes : 0; }

void kt_wav_close(struct kt_wav* wav) {
    if (wav->fd >= 0) close(wav->fd);
    wav->fd = -1;
    free(wav->path);
    wav->path = NULL;
}
