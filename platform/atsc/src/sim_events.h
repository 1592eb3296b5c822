// The middleware's event thread: framework events queued for a middleware time and
// delivered, in time order, to the registered framework callback from this thread. An
// entry may carry an action (a change of the broadcast, run on this thread just before its
// event is delivered) and a tag by which it can be cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AFW_api.h"

void sim_events_start();  // starts the thread once; later calls only drop queued events
void sim_events_stop();   // drops queued events and joins the thread
void sim_events_set_callback(frmwrk_app_cb_t cb);
// Queues `event` for delivery `delay_ms` middleware milliseconds from now.
void sim_events_post(AFW_event_t event, uint64_t delay_ms);
// Queues `event` for middleware time `due_ms` (sim_now_ms() scale); `action` runs first
// (it takes the state lock itself) and the event is delivered only when it returns true;
// tag 0 means not cancellable. INVALID_EVENT delivers nothing.
void sim_events_post_at(AFW_event_t event, uint64_t due_ms, std::function<bool()> action = nullptr, uint32_t tag = 0);
// Queues `event` with a text parameter (a multiple_lang_t over a copy of `text`, valid
// during the callback).
void sim_events_post_text(AFW_event_t event, uint64_t delay_ms, const std::string& text);
// Drops the queued entries with this tag; true when there was one.
bool sim_events_cancel(uint32_t tag);
