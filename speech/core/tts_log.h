// Log lines of the speech service: "[<s>s <ms>ms]" wall-clock stamp, colour, [tag], message.
// Callers filter by level: a line of level N is printed when _debugLevel >= N.
#pragma once

extern int _debugLevel;

#define TTS_COLOR_END "\33[m"

// Tags and colours of the service's parts.
#define TTS_TAG_SERVICE "TTS_SERVICE", "\33[1;33m"
#define TTS_TAG_MSG "MSG", "\33[1;33m"
#define TTS_TAG_SYNTH "TTS_SYNTH", "\33[1;34m"
#define TTS_TAG_VOICEWARE "TTS_VOICEWARE", "\33[0;32;34m"
#define TTS_TAG_AUDIO "TTS_AUDIO", "\33[0;32;31m"
#define TTS_TAG_AUDIO_ALSA "TTS_AUDIO_ALSA", "\33[1;36m"

int _tts_print(const char* tag, const char* colour, const char* colourEnd, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
int tts_log_setLevel(int level);
int tts_log_getLevel();  // a relaxed atomic read: the level changes while workers log

// TTS_LOG(level, TTS_TAG_AUDIO, "fmt", args...): prints when the global level allows it.
#define TTS_LOG(level, tag, ...)                                                            \
    do {                                                                                    \
        if (tts_log_getLevel() >= (level)) _tts_print(tag, TTS_COLOR_END, -1, __VA_ARGS__); \
    } while (0)
