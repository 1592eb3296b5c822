/*
 * Delivers events from one thread in order of due time, through a queue that other threads fill.
 * Posting inserts an entry and wakes the thread, by a poke on the simulated clock or by g_wake in
 * real time. The thread takes the first due entry, runs its action and then, if the action agrees,
 * the application's callback, both without the lock. Starting reserves the thread's clock place
 * before creating it, and stopping empties the queue and joins it.
 */
#include "sim_events.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <utility>

#include "sim_clock.h"
#include "sim_settings.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_wake;
struct Entry {
    AFW_event_t event;
    std::function<bool()> action;
    uint32_t tag;
    std::shared_ptr<std::string> text;  // handed to the callback as a multiple_lang_t when set
};
std::multimap<uint64_t, Entry> g_queue;  // due time -> entry, in posting order per time
frmwrk_app_cb_t g_callback = nullptr;
bool g_running = false;
std::thread* g_thread = nullptr;  // left to the process's end when never stopped
SimClockSlot* g_slot = nullptr;   // the thread's place on the simulated clock

// On the simulated clock the thread waits on the clock itself; posts poke it.
void wait_on_clock(std::unique_lock<std::mutex>& lock) {
    uint64_t due = g_queue.empty() ? kSimClockNever : g_queue.begin()->first;
    // Posting needs this lock, so it can't be held during the wait. A post that slips in before
    // the wait begins is not lost, since the clock keeps a poke for the thread's next wait.
    lock.unlock();
    sim_clock_wait_until(due);
    lock.lock();
}

void run(SimClockSlot* slot) {
    sim_clock_adopt(slot);
    std::unique_lock<std::mutex> lock(g_mutex);
    while (g_running) {
        bool simulated = sim_clock_simulated();
        if (g_queue.empty() && !simulated) {
            g_wake.wait(lock);
            continue;
        }
        uint64_t due = g_queue.empty() ? kSimClockNever : g_queue.begin()->first, now = sim_now_ms();
        if (due > now && simulated) {
            wait_on_clock(lock);
            continue;
        }
        if (due > now) {
            // Scales the remaining time to real time: 1000 ms at a scale of 0.1 waits 100 ms. A
            // post or a stop can end the wait early, so the loop looks at the queue afresh.
            double real_ms = static_cast<double>(due - now) * sim_time_scale();
            g_wake.wait_for(lock, std::chrono::duration<double, std::milli>(real_ms));
            continue;
        }
        // Taken out before unlocking, because the action or callback may post or cancel and so
        // change the queue.
        Entry entry = g_queue.begin()->second;
        g_queue.erase(g_queue.begin());
        // An entry with INVALID_EVENT runs only its action.
        frmwrk_app_cb_t cb = entry.event == INVALID_EVENT ? nullptr : g_callback;
        lock.unlock();  // actions and the callback call back into the middleware
        bool deliver = !entry.action || entry.action();
        if (cb != nullptr && deliver) {
            multiple_lang_t param = {nullptr, 0, 0};
            if (entry.text) {
                // Points into the entry's own text, which lives only until this pass of the loop
                // ends.
                param.srv_name = &(*entry.text)[0];
                param.length = static_cast<U32>(entry.text->size());
            }
            cb(entry.event, entry.text ? &param : nullptr);
        }
        lock.lock();
    }
    lock.unlock();
    sim_clock_leave();
}

void enqueue(uint64_t due_ms, Entry entry) {
    SimClockSlot* slot;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_queue.emplace(due_ms, std::move(entry));
        slot = g_slot;
        // Poked under the lock: sim_events_stop clears g_slot under it before the thread can
        // leave, so a slot seen here still exists.
        sim_clock_poke(slot, due_ms);
    }
    g_wake.notify_all();
}

}  // namespace

void sim_events_start() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Pending entries are dropped even if the thread is already running.
    g_queue.clear();
    if (g_running) return;
    g_running = true;
    g_slot = sim_clock_reserve();
    g_thread = new std::thread(run, g_slot);
}

// Joins without holding the lock, which the thread needs to see g_running. It must not be called
// from an action or callback, since the thread would then join itself.
void sim_events_stop() {
    std::thread* thread;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_queue.clear();
        g_running = false;
        thread = g_thread;
        g_thread = nullptr;
        sim_clock_poke(g_slot, 0);
        g_slot = nullptr;
    }
    g_wake.notify_all();
    if (thread != nullptr) {
        SimClockOutside outside;  // the thread needs the clock to see it must end
        thread->join();
        delete thread;
    }
}

void sim_events_set_callback(frmwrk_app_cb_t cb) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_callback = cb;
}

void sim_events_post_at(AFW_event_t event, uint64_t due_ms, std::function<bool()> action, uint32_t tag) {
    enqueue(due_ms, Entry{event, std::move(action), tag, nullptr});
}

bool sim_events_cancel(uint32_t tag) {
    std::lock_guard<std::mutex> lock(g_mutex);
    bool found = false;
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        // Tag 0 marks entries that can't be cancelled. An entry already taken by the thread is no
        // longer in the queue and still runs.
        if (tag != 0 && it->second.tag == tag) {
            it = g_queue.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

void sim_events_post_text(AFW_event_t event, uint64_t delay_ms, const std::string& text) {
    // The text is copied, so the caller's string need not outlive the delay.
    enqueue(sim_now_ms() + delay_ms, Entry{event, nullptr, 0, std::make_shared<std::string>(text)});
}

void sim_events_post(AFW_event_t event, uint64_t delay_ms) { sim_events_post_at(event, sim_now_ms() + delay_ms); }
