// Milliseconds on the wall clock: a time point (since the epoch) or a duration (0 = no limit).
#pragma once

#include <cstdint>

class TTSTime {
public:
    TTSTime() : mMS(0) {}
    explicit TTSTime(uint64_t ms) : mMS(ms) {}

    void mono() { mMS = monoMS(); }  // the value becomes now
    // The interface's name for a wall-clock reading (condition deadlines use the same clock).
    static uint64_t monoMS();  // now, in milliseconds since the epoch

    uint64_t ms() const { return mMS; }
    void set(uint64_t ms) { mMS = ms; }

private:
    uint64_t mMS;
};
