// A block of synthesised speech: signed 16-bit mono samples with their rate and count.
#pragma once

#include <cstdint>
#include <vector>

struct PcmContainer {
    std::vector<int16_t> mSamples;  // at least mSampleCount samples
    uint32_t mSampleRate = 16000;   // Hz
    uint32_t mSampleCount = 0;      // samples that hold audio
};
