// The audio-record path calls back into the host program, which exports these
// functions from its dynamic symbol table; the board looks them up by name.
#include <dlfcn.h>

#include "board.h"

namespace tvdriver {

void bindHostCallbacks(Board& b) {
    static const char* const kAudioRecord[] = {
        "fpp_audio_get_buffer_real_size", "fpp_audio_get_read_buffer_address",
        "fpp_audio_confirm_data",         "fpp_audio_reset_buffer",
        "fpp_audio_record_init",          "fpp_audio_set_record_param",
        "fpp_audio_record_control",
    };
    b.hostAudioCallbacks = 0;
    for (const char* name : kAudioRecord)
        if (dlsym(RTLD_DEFAULT, name)) ++b.hostAudioCallbacks;
    // handle_message(unsigned int, EN_FPP_DECODER_MODE_T, void*)
    b.hostHandleMessage = dlsym(RTLD_DEFAULT, "_Z14handle_messagej21EN_FPP_DECODER_MODE_TPv") != nullptr;
}

}  // namespace tvdriver
