// System time: the stream's UTC clock, or the application's in manual mode, shown in local
// time (the zone's offset plus an hour of daylight saving) by everything but
// AIST_get_cur_utc_time. The zone and daylight saving come from the data file at each load.
#include "AIST_api.h"
#include "sim_civil_time.h"
#include "sim_faults.h"
#include "sim_state.h"
#include "sim_time_zones.h"

namespace {

AFW_errors_t read_clock(U32* secs, bool local) {
    auto lock = sim_lock();
    const SimState& st = sim_state();
    if (!st.loaded || secs == nullptr) return AFW_FAILURE;
    *secs = local ? sim_local_secs(st) : sim_stream_secs(st);
    return AFW_SUCCESS;
}

// Seconds of a calendar time; false when a field is out of range.
bool to_secs(const local_time_t* t, int64_t* secs) {
    if (t == nullptr || t->year < 1970 || t->year > 2105) return false;
    return sim_civil_to_secs({t->year, t->month, t->date, t->hrs, t->mins, t->secs}, secs);
}

}  // namespace

extern "C" {

AFW_errors_t AIST_get_cur_time_secs(U32* secs) {
    SIM_FAULT_RETURN("AIST_get_cur_time_secs");
    return read_clock(secs, true);
}

AFW_errors_t AIST_get_cur_utc_time(U32* secs) {
    SIM_FAULT_RETURN("AIST_get_cur_utc_time");
    return read_clock(secs, false);
}

AFW_errors_t AIST_convert_time_to_date(U32 secs, local_time_t* out) {
    if (out == nullptr) return AFW_FAILURE;
    SimCivilTime t = sim_secs_to_civil(secs);
    out->year = static_cast<U16>(t.year);
    out->month = static_cast<U8>(t.month);
    out->date = static_cast<U8>(t.day);
    out->hrs = static_cast<U8>(t.hour);
    out->mins = static_cast<U8>(t.min);
    out->secs = static_cast<U8>(t.sec);
    return AFW_SUCCESS;
}

AFW_errors_t AIST_get_cur_time_date(local_time_t* out) {
    SIM_FAULT_RETURN("AIST_get_cur_time_date");
    U32 secs = 0;
    AFW_errors_t result = read_clock(&secs, true);
    return result == AFW_SUCCESS ? AIST_convert_time_to_date(secs, out) : result;
}

AFW_errors_t AIST_set_current_time_zone(U32 zone) {
    SIM_FAULT_RETURN("AIST_set_current_time_zone");
    if (zone >= kSimTimeZoneCount) return AFW_FAILURE;
    auto lock = sim_lock();
    sim_state().time_zone = zone;
    return AFW_SUCCESS;
}

AFW_errors_t AIST_get_system_time_info(AIST_time_zone_info_t* info) {
    SIM_FAULT_RETURN("AIST_get_system_time_info");
    if (info == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    const SimState& st = sim_state();
    info->cur_time_zone = st.time_zone;
    info->cur_time_zone_offset = static_cast<S16>(sim_local_offset_secs(st.time_zone, st.dst) / 60);
    info->time_mode = st.manual_time ? ST_PROGRAM_MODE : ST_AUTO_MODE;
    sim_copy_text(kSimTimeZones[st.time_zone].name, &info->time_zone_name);
    return AFW_SUCCESS;
}

AFW_errors_t AIST_manual_mode_enable(BOOL manual) {
    SIM_FAULT_RETURN("AIST_manual_mode_enable");
    if (manual > 1) return AFW_FAILURE;  // a BOOL: 1 manual, 0 automatic
    auto lock = sim_lock();
    SimState& st = sim_state();
    st.manual_time = manual != 0;
    if (!st.manual_time) st.time_offset = 0;
    return AFW_SUCCESS;
}

AFW_errors_t AIST_set_time_thru_app(local_time_t* time, BOOL dst) {
    SIM_FAULT_RETURN("AIST_set_time_thru_app");
    int64_t target = 0;
    if (!to_secs(time, &target) || dst > 1) return AFW_FAILURE;
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded) return AFW_FAILURE;
    st.dst = dst != 0;
    // The time given is local: the clock moves so that local time shows it.
    target -= sim_local_offset_secs(st.time_zone, st.dst);
    st.time_offset += target - static_cast<int64_t>(sim_stream_secs(st));
    st.manual_time = true;
    return AFW_SUCCESS;
}

AFW_errors_t AIST_get_day(local_time_t* time, U32* day) {
    SIM_FAULT_RETURN("AIST_get_day");
    int64_t secs = 0;
    if (day == nullptr || !to_secs(time, &secs)) return AFW_FAILURE;
    *day = static_cast<U32>((secs / 86400 + 4) % 7);  // 1970-01-01 was a Thursday
    return AFW_SUCCESS;
}

AFW_errors_t AIST_get_DST_status(BOOL* on) {
    SIM_FAULT_RETURN("AIST_get_DST_status");
    if (on == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    *on = sim_state().dst ? TRUE : FALSE;
    return AFW_SUCCESS;
}

AFW_errors_t AIST_set_DST_status(BOOL on) {
    SIM_FAULT_RETURN("AIST_set_DST_status");
    if (on > 1) return AFW_FAILURE;
    auto lock = sim_lock();
    sim_state().dst = on != 0;
    return AFW_SUCCESS;
}

}  // extern "C"
