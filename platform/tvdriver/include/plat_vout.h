/* Video output stage. */
#ifndef PLAT_VOUT_H
#define PLAT_VOUT_H

#include <stdbool.h>
#include "fpp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Returns FPI_ERROR_NOT_INIT before board init and FPI_ERROR_PARAM for an unknown window. */
fpi_error PLAT_VOUT_SetNRFlag(unsigned char uWndID, bool bEnable);

#ifdef __cplusplus
}
#endif

#endif
