#include "tts_src.h"

#include <cstdio>
#include <cstring>

// Phase step, phase modulus and the Q31 reciprocal of the modulus (2^31 / 3).
static const int32_t as32tblSrcLpf16[3] = {1, 3, 715827882};

static const float kRatioFactor[16] = {0,    6.0f,        3.0f,        1.5f, 1.0f / 1.3f, 1.0f / 2.6f, 4.4f, 2.2f,
                                       1.1f, 1.0f / 1.8f, 1.0f / 3.6f, 4.0f, 2.0f,        1.0f,        0.5f, 0.25f};

static int bytesPerSample(unsigned format) {
    return format == TTS_SRC_FORMAT_8 ? 1 : format == TTS_SRC_FORMAT_16 ? 2 : 4;
}

// Input sample i of a block, left-justified to 32 bits.
static int32_t loadSample(const void* in, unsigned format, int i) {
    switch (format) {
        case TTS_SRC_FORMAT_8: return (int32_t)((uint32_t)(int32_t) static_cast<const int8_t*>(in)[i] << 24);
        case TTS_SRC_FORMAT_16: return (int32_t)((uint32_t)(int32_t) static_cast<const int16_t*>(in)[i] << 16);
        case TTS_SRC_FORMAT_20: return (int32_t)((uint32_t) static_cast<const int32_t*>(in)[i] << 12);
        case TTS_SRC_FORMAT_24: return (int32_t)((uint32_t) static_cast<const int32_t*>(in)[i] << 8);
        default: return static_cast<const int32_t*>(in)[i];
    }
}

// One output value between the previous input P and the current input X at phase φ.
static inline int32_t interpolate(int32_t p, int32_t x, int phase, int64_t* product) {
    *product = ((int64_t)x - p) * ((int64_t)phase * as32tblSrcLpf16[2]);
    return (int32_t)(p + (*product >> 31));
}

// Interpolates one block of `frames` input frames held in the work buffer (one channel, or
// left and right halves): three output frames per input frame, one input frame behind.
// Mono input goes into both output channels. Returns the frames written (at most `capacity`).
static int interpolateBlock(TTS_SRC_STATE* s, int frames, int channels, int16_t* out, int capacity) {
    const int32_t* left = s->work;
    const int32_t* right = channels == 2 ? s->work + 128 : s->work;
    int phase = s->phase, produced = 0, i = 0;
    int32_t pl = s->previous[0], pr = s->previous[1];
    int64_t product = s->lastProduct;
    while (i < frames) {
        if (!s->pending) {
            phase += as32tblSrcLpf16[0];
            if (phase >= as32tblSrcLpf16[1]) {
                phase -= as32tblSrcLpf16[1];
                pl = left[i];
                pr = right[i];
                if (++i == frames) {
                    s->pending = 1;
                    break;
                }
            }
        }
        s->pending = 0;
        if (produced == capacity) break;
        int16_t l = (int16_t)(interpolate(pl, left[i], phase, &product) >> 16);
        out[2 * produced] = l;
        out[2 * produced + 1] = channels == 2 ? (int16_t)(interpolate(pr, right[i], phase, &product) >> 16) : l;
        produced++;
    }
    s->phase = phase;
    s->previous[0] = pl;
    s->previous[1] = pr;
    s->lastProduct = product;
    return produced;
}

// Mono block (the service's): the samples left-justified into the work buffer.
static int srcMono(TTS_SRC_STATE* s, const void* in, int frames, int16_t* out, int capacity) {
    if (s->ratioKind != TTS_SRC_RATIO_16K_TO_48K)
        printf(" (%s - %d) Sampling rate parameter error!!! ", "_SRC_MONO", 554);
    for (int i = 0; i < frames; i++) s->work[i] = loadSample(in, s->format, i);
    return interpolateBlock(s, frames, 1, out, capacity);
}

// Stereo block: the interleaved input split into a left and a right half of the work
// buffer; returns the samples written (two per frame).
static int srcStereo(TTS_SRC_STATE* s, const void* in, int frames, int16_t* out, int capacity) {
    if (s->ratioKind != TTS_SRC_RATIO_16K_TO_48K)
        printf(" (%s - %d) Sampling rate parameter error!!! ", "_SRC_STEREO", 846);
    for (int i = 0; i < frames; i++) {
        s->work[i] = loadSample(in, s->format, 2 * i);
        s->work[128 + i] = loadSample(in, s->format, 2 * i + 1);
    }
    return 2 * interpolateBlock(s, frames, 2, out, capacity);
}

int TTS_SRC_InitProc(TTS_SRC_STATE* state, int channelMode, unsigned ratioKind, unsigned format) {
    if (!state) {
        printf("%s %d\n", "TTS_SRC_InitProc", 198);
        return 1;
    }
    if (format < TTS_SRC_FORMAT_8 || format > TTS_SRC_FORMAT_32) {
        printf("%s %d\n", "TTS_SRC_InitProc", 229);
        return 1;
    }
    if (ratioKind < 1 || ratioKind > 15) {
        printf("%s %d\n", "TTS_SRC_InitProc", 297);
        return 1;
    }
    if (channelMode != TTS_SRC_MONO && channelMode != TTS_SRC_STEREO) {
        printf("%s %d\n", "TTS_SRC_InitProc", 315);
        return 1;
    }
    state->format = format;
    state->ratioKind = ratioKind;
    state->channelMode = channelMode;
    state->proc = channelMode == TTS_SRC_MONO ? srcMono : srcStereo;
    state->initialised = 1;
    return 0;
}

int AUD_SRC_GetOutputSize(int channelMode, unsigned ratioKind, unsigned format, unsigned inBytes, unsigned* outBytes) {
    if (!outBytes || (channelMode != TTS_SRC_MONO && channelMode != TTS_SRC_STEREO) || ratioKind < 1 ||
        ratioKind > 15 || format < TTS_SRC_FORMAT_8 || format > TTS_SRC_FORMAT_32)
        return 1;
    float size = (float)inBytes;
    size *= format == TTS_SRC_FORMAT_8 ? 2.0f : format == TTS_SRC_FORMAT_16 ? 1.0f : 0.5f;
    size *= kRatioFactor[ratioKind];
    if (channelMode == TTS_SRC_MONO) size *= 2.0f;
    *outBytes = (unsigned)size + 4;
    return 0;
}

int TTS_SRC_Proc(TTS_SRC_STATE* state, const void* in, void* out, unsigned inBytes, unsigned minBytes,
                 unsigned* outBytes) {
    unsigned bound;
    if (!state || !state->initialised || !state->proc || !in || !out) return 1;
    if (AUD_SRC_GetOutputSize(state->channelMode, state->ratioKind, state->format, inBytes, &bound) || bound < minBytes)
        return 1;
    const int stereo = state->channelMode == TTS_SRC_STEREO;
    const int sampleBytes = bytesPerSample(state->format);
    const int frameBytes = sampleBytes * (stereo ? 2 : 1);
    const int blockFrames = stereo ? 128 : 256;  // the work buffer holds 256 values
    int frames = (int)(inBytes / (unsigned)frameBytes);
    // output never exceeds the upper bound the caller sized its buffer by
    int capacity = (int)(bound / 4);
    const char* src = static_cast<const char*>(in);
    int16_t* dst = static_cast<int16_t*>(out);
    int written = 0;  // frames
    while (frames > 0 && written < capacity) {
        int n = frames < blockFrames ? frames : blockFrames;
        int got = state->proc(state, src, n, dst + 2 * written, capacity - written);
        written += stereo ? got / 2 : got;
        src += n * frameBytes;
        frames -= n;
    }
    if (outBytes) *outBytes = (unsigned)written * 4;
    return 0;
}
