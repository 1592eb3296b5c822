// System time: the stream clock.
#include <ctime>

#include "AIST_api.h"
#include "sim_faults.h"
#include "sim_state.h"

extern "C" {

AFW_errors_t AIST_get_cur_time_secs(U32 *secs)
{
    SIM_FAULT_RETURN("AIST_get_cur_time_secs");
    auto lock = sim_lock();
    if (!sim_state().loaded || secs == nullptr)
        return AFW_FAILURE;
    *secs = sim_stream_secs(sim_state());
    return AFW_SUCCESS;
}

AFW_errors_t AIST_convert_time_to_date(U32 secs, local_time_t *out)
{
    if (out == nullptr)
        return AFW_FAILURE;
    time_t t = static_cast<time_t>(secs);
    struct tm tm;
    gmtime_r(&t, &tm);
    out->year = static_cast<U16>(tm.tm_year + 1900);
    out->month = static_cast<U8>(tm.tm_mon + 1);
    out->date = static_cast<U8>(tm.tm_mday);
    out->hrs = static_cast<U8>(tm.tm_hour);
    out->mins = static_cast<U8>(tm.tm_min);
    out->secs = static_cast<U8>(tm.tm_sec);
    return AFW_SUCCESS;
}

AFW_errors_t AIST_get_cur_time_date(local_time_t *out)
{
    SIM_FAULT_RETURN("AIST_get_cur_time_date");
    U32 secs = 0;
    {
        auto lock = sim_lock();
        if (!sim_state().loaded)
            return AFW_FAILURE;
        secs = sim_stream_secs(sim_state());
    }
    return AIST_convert_time_to_date(secs, out);
}

}  // extern "C"
