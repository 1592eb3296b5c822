// The simulated clock: one middleware time shared by every thread taking part, which
// jumps straight to the earliest wake-up whenever all of them wait on it. Only one
// participant runs at a time (the others wait for their turn), so a run depends on its
// input only, never on machine load. Threads take part by waiting on the clock
// (OSAL_task_delay), by starting the framework, or because the middleware started them
// with a reserved place; a participant that runs (reading a terminal, say) holds the clock.
#pragma once

#include <cstdint>

const uint64_t kSimClockNever = UINT64_MAX;

struct SimClockSlot;

// True when ATSC_SIM_CLOCK=simulated.
bool sim_clock_simulated();
uint64_t sim_clock_now_ms();
// Makes the calling thread a participant (nothing when it is one already).
void sim_clock_join();
// Reserves a participant place for a thread about to be started: it is due at once but
// waits for its turn. The thread calls sim_clock_adopt() first and sim_clock_leave() last.
SimClockSlot* sim_clock_reserve();
void sim_clock_adopt(SimClockSlot* slot);
void sim_clock_leave();
// Waits (as a participant) until the clock shows `wake_ms` and it is this thread's turn,
// or until sim_clock_poke() names an earlier time.
void sim_clock_wait_until(uint64_t wake_ms);
// Brings the wake-up of `slot`'s thread forward to `at_ms` (now at the latest); a running
// thread gets it at its next wait.
void sim_clock_poke(SimClockSlot* slot, uint64_t at_ms);

// While it lives, the calling thread waits outside the clock (for a thread to end, say)
// and does not hold it; afterwards it waits for its turn again.
class SimClockOutside {
public:
    SimClockOutside();
    ~SimClockOutside();
    SimClockOutside(const SimClockOutside&) = delete;
    SimClockOutside& operator=(const SimClockOutside&) = delete;

private:
    bool mActive;
};
