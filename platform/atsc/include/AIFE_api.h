/* Front end (AIFE_): the framework's view of the tuner. */
#ifndef AIFE_API_H
#define AIFE_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AIFE_TUNER0 1

typedef enum {
    AIFE_TUNER_AUTO_BW = 0,
    AIFE_TUNER_6_MHZ_BW = 1,
    AIFE_TUNER_7_MHZ_BW = 2,
    AIFE_TUNER_8_MHZ_BW = 3
} AIFE_tuner_bandwidth_t;
typedef enum { AIFE_QAM64 = 16, AIFE_QAM256 = 32, AIFE_8VSB = 64 } AIFE_mod_type_t;

typedef struct {
    U32 tune_req_type;
    U32 freq;        /* kHz */
    U32 locked_freq; /* kHz, 0 without lock */
    U32 TOP;
    U32 LNAGainmode;
    U32 tunerMode;
    S32 offset;
    U32 mod_type; /* AIFE_mod_type_t */
    union {
        U32 bandwidth; /* AIFE_tuner_bandwidth_t */
        U32 symbol_rate;
    } tune_params;
    U32 fine_tune_param;
} AIFE_tuner_param_t;

/* Tunes the front end; it locks when a service of the channel databases sits on the
 * frequency. Fails for another tuner than AIFE_TUNER0 or a frequency of 0. */
AFW_errors_t AIFE_tune_request(U32 tuner, AIFE_tuner_param_t* param);
/* The last tune request of the tuner with its lock; fails before any or for another
 * modulation than the one tuned. */
AFW_errors_t AIFE_get_tuning_details(U32 tuner, U32 mod_type, AIFE_tuner_param_t* param);

#ifdef __cplusplus
}
#endif
#endif
