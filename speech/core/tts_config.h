// The service configuration: nine labelled entries filled from the command line, read by
// index by the audio output, the mixer ducking and the voice engine.
#pragma once

struct _tts_config {
    const char* label;
    int isInteger;  // 0: text (null when unset), 1: signed integer
    union {
        const char* text;  // points into the process arguments
        int integer;
    } value;
};

enum {
    TTS_CONFIG_CARD = 0,        // "Card": ALSA PCM device name (-a)
    TTS_CONFIG_MODE = 1,        // "Mode": 1 = MMAP writes (-m)
    TTS_CONFIG_MEDIA_CARD = 2,  // "Media card"
    TTS_CONFIG_MEDIA_CTRL = 3,  // "Media ctrl"
    TTS_CONFIG_UI_CARD = 4,     // "UI card"
    TTS_CONFIG_UI_CTRL = 5,     // "UI ctrl"
    TTS_CONFIG_UI_MAXVOL = 6,   // "UI maxvol": UI control value while idle
    TTS_CONFIG_UI_TVOL = 7,     // "UI tvol": UI control value while speaking
    TTS_CONFIG_TTS_DATA = 8,    // "TTS data": voice engine data directory (-p)
    TTS_CONFIG_COUNT = 9
};

// Fills `config` (TTS_CONFIG_COUNT entries) with the defaults.
void tts_config_init(_tts_config* config);
// Parses the options "hmp:a:o:" into `config`. Returns 0 when parsed; otherwise the exit
// status the program ends with (the option parser or the usage text has said why).
int tts_config_parse(_tts_config* config, int argc, char** argv);
// Writes the usage text to standard error.
void tts_config_usage(const char* program);
// Prints one "[QLXTTS][CONF] label = value" line per entry.
void tts_config_print(const _tts_config* config);

// Reading entries by index.
inline const char* tts_config_text(const _tts_config* config, int index) {
    return config ? config[index].value.text : nullptr;
}
inline int tts_config_int(const _tts_config* config, int index) { return config ? config[index].value.integer : 0; }
