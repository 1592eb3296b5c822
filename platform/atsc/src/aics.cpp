// Channel search: a thread of its own visits the RF channels asked for, one step of
// middleware time each, and reports through the caller's status callback (which may hold
// the thread as long as it likes).
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "AFW_api.h"
#include "AICS_api.h"
#include "AICN_api.h"
#include "sim_clock.h"
#include "sim_faults.h"
#include "sim_search.h"
#include "sim_settings.h"
#include "sim_state.h"

namespace {

const uint64_t kChannelStepMs = 300, kStandbyPollMs = 100;
const uint32_t kHalfChannelKhz = 3000;

std::mutex g_mutex;  // guards g_thread
std::thread* g_thread = nullptr;
std::atomic<bool> g_running{false}, g_stop{false};

bool is_cable(uint32_t input) { return input == AIIN_ANALOG_CABLE_INPUT || input == AIIN_CABLE_QAM_INPUT; }
uint32_t last_channel(uint32_t input) { return is_cable(input) ? 135 : 69; }

// Centre frequency (kHz) of an RF channel: the broadcast plan on air (VHF low, VHF high,
// UHF), a plain 6 MHz raster from 57 MHz on cable.
uint32_t centre_khz(uint32_t input, uint32_t channel) {
    if (is_cable(input)) return 57000 + 6000 * (channel - 2);
    if (channel <= 4) return 57000 + 6000 * (channel - 2);
    if (channel <= 6) return 79000 + 6000 * (channel - 5);
    if (channel <= 13) return 177000 + 6000 * (channel - 7);
    return 473000 + 6000 * (channel - 14);
}

uint32_t channel_of(uint32_t input, uint32_t freq) {
    for (uint32_t ch = 2; ch <= last_channel(input); ++ch) {
        uint32_t centre = centre_khz(input, ch);
        if (freq + kHalfChannelKhz >= centre && freq <= centre + kHalfChannelKhz) return ch;
    }
    return 0;
}

std::vector<uint32_t> channels_to_visit(const AICS_search_param_t& p) {
    std::vector<uint32_t> channels;
    for (uint32_t ch = 2; ch <= last_channel(p.cs_input_num); ++ch) {
        uint32_t centre = centre_khz(p.cs_input_num, ch);
        bool wanted = p.cs_mode == AICS_MANUAL_SEARCH  ? ch == channel_of(p.cs_input_num, p.cs_start_freq)
                      : p.cs_mode == AICS_RANGE_SEARCH ? centre >= p.cs_start_freq && centre <= p.cs_end_freq
                                                       : true;
        if (wanted) channels.push_back(ch);
    }
    return channels;
}

// Finds the services of one channel; adds them to the status.
void search_channel(const AICS_search_param_t& p, uint32_t channel, AICS_search_status_t* status) {
    auto lock = sim_lock();
    SimState& st = sim_state();
    bool analog = p.cs_type == AICS_SEARCH_ANALOG;
    for (SimService& s : st.db[p.cs_input_num]) {
        if (channel_of(p.cs_input_num, s.freq) != channel || (s.type == AISRV_ANALOG_TELEVISION) != analog ||
            (s.flags & AISRV_TSDELETED_FLAG))
            continue;
        s.flags &= ~static_cast<uint32_t>(AISRV_USRDELETED_FLAG);
        ++status->serv_found;
        if (s.type == AISRV_DIGITAL_AUDIO)
            ++status->radio_num;
        else if (s.type == AISRV_DIGITAL_DATA)
            ++status->data_num;
        else
            ++status->tv_num;
        status->locked_freq = centre_khz(p.cs_input_num, channel);
    }
}

bool standby() {
    auto lock = sim_lock();
    return sim_state().standby;
}

void search(AICS_search_param_t p, AICS_status_cb_t callback) {
    AICS_search_status_t status = {};
    status.search_type = p.cs_type;
    status.mod_type = p.cs_type == AICS_SEARCH_ANALOG ? 0 : 64;
    std::vector<uint32_t> channels = channels_to_visit(p);
    if (channels.empty()) {
        callback(&status, AICS_SRCH_ERROR);
        return;
    }
    callback(&status, AICS_SRCH_STRD);
    for (size_t i = 0; i < channels.size() && !g_stop; ++i) {
        if (standby()) {
            callback(&status, AICS_SRCH_PAUSE);
            while (standby() && !g_stop) sim_sleep_ms(kStandbyPollMs);
            callback(&status, AICS_SRCH_RESUME);
        }
        sim_sleep_ms(kChannelStepMs);
        status.chan_num = static_cast<U8>(channels[i]);
        status.curr_freq = centre_khz(p.cs_input_num, channels[i]);
        status.progs = static_cast<U8>((i + 1) * 100 / channels.size());
        search_channel(p, channels[i], &status);
        callback(&status, AICS_SRCH_PROG);
    }
    {
        auto lock = sim_lock();
        if (sim_state().custom_para[EN_CUS_PARA_BLOCK_PLAY_AFTER_SCAN] != 0)
            sim_state().tune_required = true;  // the viewer picks the first channel himself
    }
    callback(&status, AICS_SRCH_OVER);
}

void run_search(AICS_search_param_t p, AICS_status_cb_t callback, SimClockSlot* slot) {
    sim_clock_adopt(slot);
    search(p, callback);
    g_running = false;
    sim_clock_leave();
}

// Joins the search thread. A thread whose search has ended only leaves the clock, which
// needs no turn: it is joined holding the clock, so no middleware time passes meanwhile.
// A running one needs the clock to end its search, so the caller steps outside.
void join_search_thread(bool searching) {
    std::thread* thread;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        thread = g_thread;
        g_thread = nullptr;
    }
    if (thread == nullptr) return;
    if (searching) {
        SimClockOutside outside;
        thread->join();
    } else {
        thread->join();
    }
    delete thread;
}

}  // namespace

void sim_search_shutdown() {
    g_stop = true;
    join_search_thread(g_running);
}

extern "C" {

AFW_errors_t AICS_start_search(AICS_search_param_t* params, AICS_status_cb_t callback) {
    SIM_FAULT_RETURN("AICS_start_search");
    if (params == nullptr || callback == nullptr || params->cs_input_num >= AISRV_MAX_DB ||
        (params->cs_type != AICS_SEARCH_ANALOG && params->cs_type != AICS_SEARCH_DIGITAL) ||
        params->cs_mode > AICS_FULL_SEARCH)
        return AFW_FAILURE;
    {
        auto lock = sim_lock();
        if (!sim_state().loaded) return AFW_FAILURE;
    }
    bool idle = false;
    if (!g_running.compare_exchange_strong(idle, true)) return AFW_FAILURE;  // one search at a time
    join_search_thread(false);
    g_stop = false;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_thread = new std::thread(run_search, *params, callback, sim_clock_reserve());
    return AFW_SUCCESS;
}

AFW_errors_t AICS_stop_scan(void) {
    SIM_FAULT_RETURN("AICS_stop_scan");
    if (!g_running) return AFW_FAILURE;
    g_stop = true;
    return AFW_SUCCESS;
}

}  // extern "C"
