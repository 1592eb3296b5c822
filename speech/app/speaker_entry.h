// The speaker service's two exported entry points, bound by the program entry.
#pragma once

#include "tts_config.h"

extern "C" {
// Creates the service and runs its debug menu on the calling thread; 0 at once when it exists.
int tts_speaker_create(_tts_config* config);
// Tears the service down; 0 (also when there is none).
int tts_speaker_destroy(void);
}
