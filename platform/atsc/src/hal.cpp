// Platform HAL bring-up and the OS abstraction's delay.
#include "OSAL_api.h"
#include "platform_hal.h"
#include "sim_clock.h"
#include "sim_faults.h"
#include "sim_settings.h"

extern "C" {

S32 platform_hal_initialize(U32 /*mode*/) {
    SIM_FAULT_RETURN("platform_hal_initialize");
    sim_clock_join();  // the application's main thread takes part in simulated time
    return 0;
}

S32 RTC_HAL_init(void) {
    SIM_FAULT_RETURN("RTC_HAL_init");
    return 0;
}

void OSAL_task_delay(U32 ms) { sim_sleep_ms(ms); }

}  // extern "C"
