// The service's sample-rate converter: linear interpolation to three times the input rate,
// mono input duplicated into both output channels; output is always 16-bit stereo.
#pragma once

#include <cstdint>

struct TTS_SRC_STATE;
typedef int (*TTS_SRC_BLOCK_FUNC)(TTS_SRC_STATE* state, const void* in, int frames, int16_t* out, int capacity);

// Zero it before TTS_SRC_InitProc.
struct TTS_SRC_STATE {
    int initialised;
    int phase;           // 0 to 2
    unsigned ratioKind;  // 1 to 15; the service uses 2 (16 kHz to 48 kHz)
    unsigned format;     // 1 8-bit, 2 16-bit, 3 20-bit in 32, 4 24-bit in 32, 5 32-bit
    int channelMode;     // 1 mono input, 2 stereo input
    TTS_SRC_BLOCK_FUNC proc;
    int32_t work[256];    // the current block, left-justified
    int32_t previous[2];  // last input value per channel, carried between calls
    int64_t lastProduct;
    int pending;  // a block ended at a phase wrap: its output comes first next time
};

enum { TTS_SRC_MONO = 1, TTS_SRC_STEREO = 2 };
enum { TTS_SRC_RATIO_16K_TO_48K = 2 };
enum {
    TTS_SRC_FORMAT_8 = 1,
    TTS_SRC_FORMAT_16 = 2,
    TTS_SRC_FORMAT_20 = 3,
    TTS_SRC_FORMAT_24 = 4,
    TTS_SRC_FORMAT_32 = 5
};

// 0 on success, 1 on an invalid argument.
int TTS_SRC_InitProc(TTS_SRC_STATE* state, int channelMode, unsigned ratioKind, unsigned format);
// Converts inBytes of input into out; fails (1) when the upper bound of the output size is
// below minBytes. *outBytes receives the bytes written.
int TTS_SRC_Proc(TTS_SRC_STATE* state, const void* in, void* out, unsigned inBytes, unsigned minBytes,
                 unsigned* outBytes);
// Upper bound of the output size of inBytes of input; 0 on success, 1 on an invalid argument.
int AUD_SRC_GetOutputSize(int channelMode, unsigned ratioKind, unsigned format, unsigned inBytes, unsigned* outBytes);
