// Service layer: start-up data, database load and the framework callback it offers the
// application.
#include <dlfcn.h>

#include <atomic>

#include "ATSC_service.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

std::atomic<frmwrk_app_cb_t> g_listener{nullptr};

// Raises a process-wide flag the application defines under `name` (a 32-bit word written
// atomically); an application without it is left alone.
void raise_process_flag(const char* name) {
    void* flag = dlsym(RTLD_DEFAULT, name);
    if (flag != nullptr) static_cast<std::atomic<U32>*>(flag)->store(1);
}

}  // namespace

extern "C" {

AFW_errors_t ATSC_Service_init(ST_ATSC_SERVICE_DATA* data) {
    SIM_FAULT_RETURN("ATSC_Service_init");
    if (data == nullptr) return AFW_FAILURE;
    data->block_play_after_scan = 1;
    data->tuner_lock_wait_in_ms = 1500;
    data->tuner_cable_vsb_wait_in_ms = 3000;
    data->DBB_wait_time_in_ms = 0;
    data->customized_flow = 0;
    return AFW_SUCCESS;
}

AFW_errors_t ATSC_Service_db_init(void) {
    SIM_FAULT_RETURN("ATSC_Service_db_init");
    auto lock = sim_lock();
    return sim_load_database(sim_state()) ? AFW_SUCCESS : AFW_FAILURE;
}

void ATSC_Service_set_app_listener(frmwrk_app_cb_t listener) { g_listener.store(listener); }

void ATSC_Service_event_cb(AFW_event_t event, void* param) {
    if (event == ETT_UPDATE_EVENT)
        raise_process_flag("ett_update_flag");
    else if (event == RRT_UPDATE_EVENT)
        raise_process_flag("rrt_update_flag");
    frmwrk_app_cb_t listener = g_listener.load();
    if (listener != nullptr) listener(event, param);
}

}  // extern "C"
