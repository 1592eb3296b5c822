/* Result type and status values shared by every board driver call. */
#ifndef FPP_TYPES_H
#define FPP_TYPES_H

#include <stdint.h>

typedef int32_t fpi_error;

#define FPI_ERROR_SUCCESS 0
#define FPI_ERROR_FAIL (-1)
#define FPI_ERROR_PARAM (-2)    /* bad window, demux or argument */
#define FPI_ERROR_NOT_INIT (-3) /* board not initialised yet */

#endif
