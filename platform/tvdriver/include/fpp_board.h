/* Board bring-up. */
#ifndef FPP_BOARD_H
#define FPP_BOARD_H

#include <stdint.h>
#include "fpp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    EN_FPP_BOARD_OS_LINUX = 0,
    EN_FPP_BOARD_OS_ANDROID = 1,
} EN_FPP_BOARD_OS_TYPE_T;

typedef struct {
    uint8_t un8_os_type; /* EN_FPP_BOARD_OS_TYPE_T */
    uint32_t area;       /* sales area of the board (0 = default) */
    void* p_extend;      /* reserved, may be NULL */
} ST_FPP_BOARD_DRIVER_PARAMETERS_T;

/* Brings the board up; starts the driver thread that reports video-input events. */
fpi_error fpp_board_base_init(ST_FPP_BOARD_DRIVER_PARAMETERS_T* pst_param);
/* Brings up the external parts (demodulator, audio record path) and binds the
 * callbacks the host program exports for them. */
fpi_error fpp_board_external_init(void);

#ifdef __cplusplus
}
#endif

#endif
