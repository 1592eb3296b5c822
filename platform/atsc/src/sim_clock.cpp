/*
 * Runs the participating threads by turns on a shared millisecond counter that moves only when
 * none of them runs. Each participant owns a slot, found through the thread-local t_slot. A thread
 * gives up its turn by waiting, leaving or stepping outside; schedule_locked then picks the
 * earliest waiter, advances g_now to its wake-up and signals it. A started thread goes through
 * reserve, adopt and leave in that order, while others join on their own.
 */
#include "sim_clock.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

struct SimClockSlot {
    // Only kRunning slots are counted in g_running, and only kWaiting slots can be given a turn.
    enum State { kRunning, kWaiting, kOutside } state = kWaiting;
    uint64_t wake = 0;               // while waiting
    uint64_t order = 0;              // ties at one wake-up go in the order the waits began
    uint64_t poke = kSimClockNever;  // earliest wake-up asked for while running
    bool turn = false;
    std::condition_variable cv;
};

namespace {

// Guards the slot list, the slots' fields, the time and the counters; functions ending in _locked
// expect it to be held.
std::mutex g_mutex;
std::list<SimClockSlot*> g_slots;
uint64_t g_now = 0, g_order = 0;
int g_running = 0;

bool read_mode() {
    const char* mode = getenv("ATSC_SIM_CLOCK");
    if (mode == nullptr || *mode == '\0' || strcmp(mode, "real") == 0) return false;
    if (strcmp(mode, "simulated") == 0) return true;
    fprintf(stderr, "atsc-sim: ATSC_SIM_CLOCK=\"%s\" is neither \"simulated\" nor \"real\"; using real\n", mode);
    return false;
}

// Hands the clock to the earliest waiter once nobody runs; the clock jumps to its wake-up.
void schedule_locked() {
    if (g_running > 0) return;
    SimClockSlot* next = nullptr;
    for (SimClockSlot* s : g_slots)
        if (s->state == SimClockSlot::kWaiting && s->wake != kSimClockNever &&
            (next == nullptr || s->wake < next->wake || (s->wake == next->wake && s->order < next->order)))
            next = s;
    if (next == nullptr) return;
    // Time never goes back. At 100, with waits for 250 (order 7), 250 (order 5) and 400, the slot
    // with order 5 runs and the clock shows 250. Waits for kSimClockNever are passed over, so the
    // clock stands still if there are no others.
    if (next->wake > g_now) g_now = next->wake;
    next->state = SimClockSlot::kRunning;
    next->turn = true;
    ++g_running;
    next->cv.notify_one();
}

// Waits for `slot`'s turn from the waiting state.
void wait_turn_locked(std::unique_lock<std::mutex>& lock, SimClockSlot* slot) {
    slot->order = ++g_order;
    // Must be cleared before scheduling, because schedule_locked may pick this very slot; the wait
    // below then returns at once.
    slot->turn = false;
    schedule_locked();
    slot->cv.wait(lock, [slot] { return slot->turn; });
}

// A thread that ends leaves the clock; the main thread's end is the process's, and the
// others must not be handed the clock while the process tears its state down.
struct ThreadSlot {
    SimClockSlot* slot = nullptr;
    ~ThreadSlot() {
        // On Linux the main thread's id equals the process id.
        if (static_cast<pid_t>(syscall(SYS_gettid)) != getpid()) sim_clock_leave();
    }
};
thread_local ThreadSlot t_slot;

}  // namespace

bool sim_clock_simulated() {
    // The environment is read once, so later changes to it have no effect.
    static const bool simulated = read_mode();
    return simulated;
}

uint64_t sim_clock_now_ms() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_now;
}

void sim_clock_join() {
    if (!sim_clock_simulated() || t_slot.slot != nullptr) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    SimClockSlot* slot = new SimClockSlot;
    slot->state = SimClockSlot::kRunning;
    ++g_running;
    g_slots.push_back(slot);
    t_slot.slot = slot;
}

// The place exists before the thread does, so the order of turns follows the reservations and not
// how fast threads start.
SimClockSlot* sim_clock_reserve() {
    if (!sim_clock_simulated()) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    SimClockSlot* slot = new SimClockSlot;
    slot->wake = g_now;
    slot->order = ++g_order;
    g_slots.push_back(slot);
    schedule_locked();
    return slot;
}

void sim_clock_adopt(SimClockSlot* slot) {
    if (slot == nullptr) return;
    t_slot.slot = slot;
    std::unique_lock<std::mutex> lock(g_mutex);
    // The turn may have been given before the thread got here; the flag keeps it, so no wake-up is
    // lost.
    slot->cv.wait(lock, [slot] { return slot->turn; });
}

void sim_clock_leave() {
    SimClockSlot* slot = t_slot.slot;
    if (slot == nullptr) return;
    t_slot.slot = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A slot that is not running has already been taken off the count.
    if (slot->state == SimClockSlot::kRunning) --g_running;
    g_slots.remove(slot);
    delete slot;
    schedule_locked();
}

// Needs simulated mode, as otherwise joining leaves the thread without a slot.
void sim_clock_wait_until(uint64_t wake_ms) {
    sim_clock_join();
    SimClockSlot* slot = t_slot.slot;
    std::unique_lock<std::mutex> lock(g_mutex);
    // A poke that came while the thread ran shortens this one wait: with wake_ms 500 and a poke
    // for 300 it ends at 300.
    slot->wake = wake_ms < slot->poke ? wake_ms : slot->poke;
    if (slot->wake < g_now) slot->wake = g_now;
    slot->poke = kSimClockNever;
    slot->state = SimClockSlot::kWaiting;
    --g_running;
    wait_turn_locked(lock, slot);
}

void sim_clock_poke(SimClockSlot* slot, uint64_t at_ms) {
    if (slot == nullptr) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (at_ms < g_now) at_ms = g_now;
    if (slot->state != SimClockSlot::kWaiting) {
        if (at_ms < slot->poke) slot->poke = at_ms;
    } else if (at_ms < slot->wake) {
        slot->wake = at_ms;
        // Everyone may be waiting without a time, so nobody else would restart the clock.
        schedule_locked();
    }
}

SimClockOutside::SimClockOutside() : mActive(t_slot.slot != nullptr) {
    if (!mActive) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    t_slot.slot->state = SimClockSlot::kOutside;
    --g_running;
    schedule_locked();
}

SimClockOutside::~SimClockOutside() {
    if (!mActive) return;
    std::unique_lock<std::mutex> lock(g_mutex);
    SimClockSlot* slot = t_slot.slot;
    slot->state = SimClockSlot::kWaiting;
    slot->wake = g_now;
    wait_turn_locked(lock, slot);
}
