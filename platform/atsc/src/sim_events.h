// The middleware's event thread: framework events queued for a middleware time and
// delivered, in time order, to the registered framework callback from this thread.
#pragma once

#include <cstdint>

#include "AFW_api.h"

void sim_events_start();  // starts the thread once; later calls only drop queued events
void sim_events_stop();   // drops queued events and joins the thread
void sim_events_set_callback(frmwrk_app_cb_t cb);
// Queues `event` for delivery `delay_ms` middleware milliseconds from now.
void sim_events_post(AFW_event_t event, uint64_t delay_ms);
// Queues `event` for middleware time `due_ms` (sim_now_ms() scale).
void sim_events_post_at(AFW_event_t event, uint64_t due_ms);
