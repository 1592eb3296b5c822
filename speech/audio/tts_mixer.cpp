/*
 * Finds a mixer element by name among a card's controls and writes one value to its leading
 * channels. The elements must be loaded before the search, which looks only at loaded ones. Once
 * the card is open, each way out closes the handle.
 */
#include "tts_mixer.h"

#include <alsa/asoundlib.h>

#include "tts_log.h"

void tts_mixer_write(const char* card, const char* control, long value, int channels) {
    snd_hctl_t* hctl = nullptr;
    if (snd_hctl_open(&hctl, card, 0) < 0) return;
    if (snd_hctl_load(hctl) < 0) {
        snd_hctl_close(hctl);
        return;
    }
    snd_ctl_elem_id_t* id;
    // Stack memory, released on return without a free call.
    snd_ctl_elem_id_alloca(&id);
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_device(id, 0);
    snd_ctl_elem_id_set_name(id, control);
    snd_hctl_elem_t* elem = snd_hctl_find_elem(hctl, id);
    if (elem) {
        snd_ctl_elem_value_t* v;
        snd_ctl_elem_value_alloca(&v);
        snd_ctl_elem_value_set_id(v, id);
        for (int ch = 0; ch < channels; ch++) snd_ctl_elem_value_set_integer(v, ch, value);
        // 1 means changed; only a negative result is an error, and ducking is best effort
        snd_hctl_elem_write(elem, v);
    } else {
        TTS_LOG(2, TTS_TAG_AUDIO, "Could not found the card %s ctrl %s\n", card, control);
    }
    snd_hctl_close(hctl);
}
