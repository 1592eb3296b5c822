// Milliseconds on the monotonic clock: a time point (since an arbitrary start, e.g. boot) or
// a duration (0 = no limit). Not the wall clock: a TV sets its clock after boot, and a jump
// must neither cut a wait short nor stretch it.
#pragma once

#include <cstdint>

class TTSTime {
public:
    TTSTime() : mMS(0) {}
    explicit TTSTime(uint64_t ms) : mMS(ms) {}

    void mono() { mMS = monoMS(); }  // the value becomes now
    static uint64_t monoMS();        // now, on the monotonic clock

    uint64_t ms() const { return mMS; }
    void set(uint64_t ms) { mMS = ms; }

private:
    uint64_t mMS;
};
