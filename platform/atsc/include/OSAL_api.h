/* OS abstraction: the one call the harness uses. */
#ifndef OSAL_API_H
#define OSAL_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suspends the calling thread for `ms` milliseconds of middleware time. */
void OSAL_task_delay(U32 ms);

#ifdef __cplusplus
}
#endif
#endif
