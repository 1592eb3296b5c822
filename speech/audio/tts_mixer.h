// Writes one value into the first `channels` channels of a mixer element of a card.
#pragma once

// Nothing happens when the card does not open; a missing element is logged.
void tts_mixer_write(const char* card, const char* control, long value, int channels);
