/*
 * Test mixer: an external control plugin offering integer mixer elements. Every open makes
 * a new plugin instance, so current values live in a state file (one "name=v0,v1" line per
 * element) and every value written is appended to a log file in the same form.
 * See README.md beside this file for the configuration keys.
 */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kavotest_common.h"

/* Serves a fixed set of integer mixer elements, taken from the ALSA configuration, to programs
   that open the control device. The open function parses the elements into an array, overlays the
   saved values and registers the callbacks; alsa-lib then looks an element up and hands its array
   index back as the key. A read reloads the state file first; a write reloads it, applies the new
   values, saves the whole set and appends a line to the log. Separate opens therefore share values
   through the file, not through memory. */
#define KT_MAX_CONTROLS 16
#define KT_MAX_CHANNELS 8

struct kt_control {
    /* Holds 43 bytes and the terminator; a longer configured name is cut, and lookups and state
       lines then use the cut form. */
    char name[44];
    unsigned channels;
    long min, max;
    long values[KT_MAX_CHANNELS];
};

struct kt_ctl {
    snd_ctl_ext_t ext;
    char* state_path;
    int log_fd;
    struct kt_control controls[KT_MAX_CONTROLS];
    unsigned count;
};

/* Builds the line that load_state parses back, e.g. "vol=10,20" and a newline for two channels.
   The longest case with 64-bit longs is 43 name bytes, '=', eight values of 20 characters, seven
   commas and the newline: 212 bytes, which fits the callers' 256-byte buffers. Work that sum out
   again before raising the name size or KT_MAX_CHANNELS. */
static int format_control(const struct kt_control* c, char* out, size_t size) {
    int n = snprintf(out, size, "%s=", c->name);
    for (unsigned ch = 0; ch < c->channels && n < (int)size; ch++)
        n += snprintf(out + n, size - n, ch ? ",%ld" : "%ld", c->values[ch]);
    n += snprintf(out + n, size - n, "\n");
    return n < (int)size ? n : (int)size - 1;
}

/* Overlays saved values on elements already in the array and ignores lines that name none of them.
   Without a path or a readable file the current values stay, so the configured initial values hold
   until the first save. */
static void load_state(struct kt_ctl* ctl) {
    char line[256];
    FILE* f = ctl->state_path ? fopen(ctl->state_path, "r") : NULL;
    if (!f) return;
    while (fgets(line, sizeof line, f)) {
        char* eq = strchr(line, '=');
        if (!eq) continue;
        *eq = 0;
        for (unsigned i = 0; i < ctl->count; i++) {
            struct kt_control* c = &ctl->controls[i];
            char* p = eq + 1;
            if (strcmp(c->name, line)) continue;
            for (unsigned ch = 0; ch < c->channels; ch++) {
                /* strtol moves p past the number it read, so "10,20" gives 10, the comma is
                   skipped, and 20 follows. On a line with fewer values than channels it finds no
                   digits and the remaining channels become 0. */
                c->values[ch] = strtol(p, &p, 10);
                if (*p == ',') p++;
            }
        }
    }
    fclose(f);
}

/* Writes every element, not just the changed one, because the new file replaces the old one
   completely. */
static void save_state(const struct kt_ctl* ctl) {
    char tmp[4096], line[256];
    FILE* f;
    if (!ctl->state_path) return;
    snprintf(tmp, sizeof tmp, "%s.tmp", ctl->state_path);
    f = fopen(tmp, "w");
    if (!f) return;
    for (unsigned i = 0; i < ctl->count; i++) {
        format_control(&ctl->controls[i], line, sizeof line);
        fputs(line, f);
    }
    fclose(f);
    /* The rename swaps the file in one step, so another process loading the state meanwhile opens
       either the old set or the new one. */
    rename(tmp, ctl->state_path);
}

/* ext is embedded in ctl, so it is gone too after the last free. */
static void kt_close(snd_ctl_ext_t* ext) {
    struct kt_ctl* ctl = ext->private_data;
    if (ctl->log_fd >= 0) close(ctl->log_fd);
    free(ctl->state_path);
    free(ctl);
}

static int kt_elem_count(snd_ctl_ext_t* ext) { return (int)((struct kt_ctl*)ext->private_data)->count; }

static int kt_elem_list(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
    struct kt_ctl* ctl = ext->private_data;
    if (offset >= ctl->count) return -EINVAL;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, ctl->controls[offset].name);
    return 0;
}

/* Turns an element id into the key the other callbacks receive, which is an index into controls. A
   numid counts from 1 in list order, so numid 1 gives key 0; a numid of 0 or beyond the count
   falls back to matching interface, index 0 and name. */
static snd_ctl_ext_key_t kt_find_elem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
    struct kt_ctl* ctl = ext->private_data;
    const char* name = snd_ctl_elem_id_get_name(id);
    unsigned numid = snd_ctl_elem_id_get_numid(id);
    if (numid > 0 && numid <= ctl->count) return numid - 1;
    if (snd_ctl_elem_id_get_interface(id) != SND_CTL_ELEM_IFACE_MIXER || snd_ctl_elem_id_get_index(id) != 0)
        return SND_CTL_EXT_KEY_NOT_FOUND;
    for (unsigned i = 0; i < ctl->count; i++)
        if (!strcmp(ctl->controls[i].name, name)) return i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int kt_get_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc,
                            unsigned int* count) {
    struct kt_ctl* ctl = ext->private_data;
    /* SND_CTL_EXT_KEY_NOT_FOUND is the largest key value, so this bound rejects it as well. */
    if (key >= ctl->count) return -EINVAL;
    *type = SND_CTL_ELEM_TYPE_INTEGER;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = ctl->controls[key].channels;
    return 0;
}

static int kt_get_integer_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep) {
    struct kt_ctl* ctl = ext->private_data;
    if (key >= ctl->count) return -EINVAL;
    *imin = ctl->controls[key].min;
    *imax = ctl->controls[key].max;
    *istep = 1;
    return 0;
}

static int kt_read_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    struct kt_ctl* ctl = ext->private_data;
    if (key >= ctl->count) return -EINVAL;
    /* Picks up values that another open of the device has saved since. */
    load_state(ctl);
    memcpy(value, ctl->controls[key].values, ctl->controls[key].channels * sizeof(long));
    return 0;
}

/* Returns 1 when a value changed, as a sound card driver does. */
static int kt_write_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    struct kt_ctl* ctl = ext->private_data;
    struct kt_control* c;
    char line[256];
    int changed = 0;
    if (key >= ctl->count) return -EINVAL;
    /* Reload before changing anything: save_state writes all elements, and stale copies here would
       undo what another open wrote to the others. */
    load_state(ctl);
    c = &ctl->controls[key];
    for (unsigned ch = 0; ch < c->channels; ch++) {
        if (value[ch] < c->min || value[ch] > c->max) return -EINVAL;
        /* Compare before the assignment below overwrites the old value; one differing channel is
           enough to return 1. */
        changed |= c->values[ch] != value[ch];
        c->values[ch] = value[ch];
    }
    save_state(ctl);
    if (ctl->log_fd >= 0) {
        struct kt_control written = *c;
        int n = format_control(&written, line, sizeof line);
        if (write(ctl->log_fd, line, (size_t)n) < 0) { /* the log is a test aid; the value is stored regardless */
        }
    }
    return changed;
}

/* Reports that no event is pending, so a program sees changes made through another open by reading
   the values, not by waiting for a notification. */
static int kt_read_event(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* event_mask) {
    (void)ext;
    (void)id;
    (void)event_mask;
    return -EAGAIN;
}

static const snd_ctl_ext_callback_t kt_callbacks = {
    .close = kt_close,
    .elem_count = kt_elem_count,
    .elem_list = kt_elem_list,
    .find_elem = kt_find_elem,
    .get_attribute = kt_get_attribute,
    .get_integer_info = kt_get_integer_info,
    .read_integer = kt_read_integer,
    .write_integer = kt_write_integer,
    .read_event = kt_read_event,
};

/* controls.N { name "..." channels 2 min 0 max 255 value 255 } */
static int parse_control(struct kt_ctl* ctl, snd_config_t* node) {
    struct kt_control* c;
    snd_config_iterator_t i, next;
    long initial = 0;
    const char* name = NULL;
    if (ctl->count >= KT_MAX_CONTROLS) return -ENOSPC;
    /* Fills the next free slot but counts it only at the very end, so an element that fails to
       parse never becomes visible. */
    c = &ctl->controls[ctl->count];
    c->channels = 1;
    c->min = 0;
    c->max = 255;
    snd_config_for_each(i, next, node) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        long v;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (!strcmp(id, "name") && snd_config_get_string(n, &name) >= 0) continue;
        if (snd_config_get_integer(n, &v) < 0) {
            SNDERR("kavotest ctl: bad field %s", id);
            return -EINVAL;
        }
        /* A channel count outside 1 to 8 matches no branch and ends in the bad field error. */
        if (!strcmp(id, "channels") && v >= 1 && v <= KT_MAX_CHANNELS)
            c->channels = (unsigned)v;
        else if (!strcmp(id, "min"))
            c->min = v;
        else if (!strcmp(id, "max"))
            c->max = v;
        else if (!strcmp(id, "value"))
            initial = v;
        else {
            SNDERR("kavotest ctl: bad field %s", id);
            return -EINVAL;
        }
    }
    if (!name) {
        SNDERR("kavotest ctl: control without a name");
        return -EINVAL;
    }
    snprintf(c->name, sizeof c->name, "%s", name);
    /* Done after the loop because "channels" may come later in the block than "value". */
    for (unsigned ch = 0; ch < c->channels; ch++) c->values[ch] = initial;
    ctl->count++;
    return 0;
}

SND_CTL_PLUGIN_DEFINE_FUNC(kavotest) {
    snd_config_iterator_t i, next;
    const char *state = NULL, *log = NULL;
    struct kt_ctl* ctl;
    int err = 0;
    (void)root;

    ctl = calloc(1, sizeof *ctl);
    if (!ctl) return -ENOMEM;
    /* calloc left 0 here, which is a valid descriptor; -1 keeps the failure path from closing it. */
    ctl->log_fd = -1;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (kt_config_generic_key(id)) continue;
        if (!strcmp(id, "state") && snd_config_get_string(n, &state) >= 0) continue;
        if (!strcmp(id, "log") && snd_config_get_string(n, &log) >= 0) continue;
        if (!strcmp(id, "controls") && snd_config_get_type(n) == SND_CONFIG_TYPE_COMPOUND) {
            snd_config_iterator_t j, jnext;
            snd_config_for_each(j, jnext, n) {
                if ((err = parse_control(ctl, snd_config_iterator_entry(j))) < 0) goto fail;
            }
            continue;
        }
        SNDERR("kavotest ctl: bad or unknown field %s", id);
        err = -EINVAL;
        goto fail;
    }
    /* The string belongs to the configuration tree, so the instance keeps its own copy for later
       loads and saves. */
    if (state) ctl->state_path = strdup(state);
    if (log) ctl->log_fd = kt_open_append(log);
    /* Must follow the whole parse: "state" may precede "controls", and load_state only fills
       elements that already exist. */
    load_state(ctl);

    ctl->ext.version = SND_CTL_EXT_VERSION;
    ctl->ext.card_idx = 0;
    snprintf(ctl->ext.id, sizeof ctl->ext.id, "kavotest");
    snprintf(ctl->ext.driver, sizeof ctl->ext.driver, "kavotest");
    snprintf(ctl->ext.name, sizeof ctl->ext.name, "Kavo test mixer");
    snprintf(ctl->ext.longname, sizeof ctl->ext.longname, "Kavo test mixer %s", name);
    snprintf(ctl->ext.mixername, sizeof ctl->ext.mixername, "Kavo test mixer");
    /* No descriptor to poll, in keeping with kt_read_event having nothing to deliver. */
    ctl->ext.poll_fd = -1;
    ctl->ext.callback = &kt_callbacks;
    ctl->ext.private_data = ctl;
    /* Once this succeeds, kt_close is what frees ctl; until then the fail path does. */
    err = snd_ctl_ext_create(&ctl->ext, name, mode);
    if (err < 0) goto fail;
    *handlep = ctl->ext.handle;
    return 0;

fail:
    if (ctl->log_fd >= 0) close(ctl->log_fd);
    free(ctl->state_path);
    free(ctl);
    return err;
}

SND_CTL_PLUGIN_SYMBOL(kavotest);
