/* Platform HAL bring-up. */
#ifndef PLATFORM_HAL_H
#define PLATFORM_HAL_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

S32 platform_hal_initialize(U32 mode); /* 0 on success */
S32 RTC_HAL_init(void);

#ifdef __cplusplus
}
#endif
#endif
