/* Pieces shared by the test ALSA plugins: the fault list, the WAV recorder, file helpers. */
#ifndef KAVOTEST_COMMON_H
#define KAVOTEST_COMMON_H

#include <alsa/asoundlib.h>
#include <stddef.h>
#include <stdint.h>

/* Opens a file for appending (created 0644); -1 on failure. */
int kt_open_append(const char* path);

/*
 * Faults to inject, read from a text file when the device opens. One rule a line:
 *   <event> <error> [<pass>]
 * event: open, hw_params, prepare or write; error: a negative number or a name (EPIPE,
 * EAGAIN, EIO, ENODEV, EBUSY, EINVAL, ENOMEM); pass: how many such events of this open
 * succeed before the rule fires (default 0). A rule fires once; the file is then rewritten
 * without it, so a test sees it consumed and the next open does not fire it again.
 */
struct kt_fault_rule {
    char event[16];
    int error;
    unsigned pass;
};
struct kt_faults {
    char* path;
    struct kt_fault_rule rules[32];
    unsigned count;
};
void kt_faults_load(struct kt_faults* faults, const char* path);
int kt_faults_take(struct kt_faults* faults, const char* event); /* the error to give, or 0 */
void kt_faults_free(struct kt_faults* faults);

/*
 * WAV recorder. Every stream played while the format stays the same is appended to one
 * file (across opens of the device); a different format starts the file over. The header
 * is kept up to date after every write, so the file is a valid WAV at any time.
 */
struct kt_wav {
    char* path;
    int fd;
    unsigned frame_bytes;
    uint64_t data_bytes;
};
void kt_wav_init(struct kt_wav* wav, const char* path);
int kt_wav_begin(struct kt_wav* wav, snd_pcm_format_t format, unsigned channels, unsigned rate);
void kt_wav_append(struct kt_wav* wav, const void* data, size_t bytes);
uint64_t kt_wav_frames(const struct kt_wav* wav);
void kt_wav_close(struct kt_wav* wav);

#endif
