/* Front-end, video and audio HALs below the framework. */
#ifndef PLATFORM_HAL_AV_H
#define PLATFORM_HAL_AV_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { FEHAL_MOD_QAM = 1, FEHAL_MOD_VSB = 2 } FEHAL_mod_type_t;

typedef struct {
    U32 frequency; /* kHz */
    U32 TOP;
    U32 LNAGain;
    U32 tunerMode;
    S32 Freq_Offset;
    U32 request_type;
    U32 mod_type; /* FEHAL_mod_type_t */
    U32 tune_params;
} FEHAL_tune_request_params_t;

typedef struct {
    U32 signal_strength; /* percent */
    U32 signal_quality;  /* percent */
    U32 lock_status;     /* 1 locked */
    U32 TOP;
    U32 LNAGainmode;
    S32 Freq_Offset;
} FEHAL_signal_status_t;

S32 FEHAL_tune_request(U32 device, FEHAL_tune_request_params_t* params);
S32 FEHAL_get_signal_status(U32 device, FEHAL_signal_status_t* status);

typedef enum { VHAL_DFMT_MPEG1 = 1, VHAL_DFMT_MPEG2 = 2, VHAL_DFMT_H264 = 4, VHAL_DFMT_HEVC = 8 } VHAL_format_t;

typedef struct {
    U32 format_type; /* VHAL_format_t */
    U32 video_PID;
    U32 sync_delay;
    U32 additional_param;
    U32 video_mute_val;
} VHAL_start_params_t;

/* Starts decoding on device 0; refused for an unknown format or while started. */
S32 VHAL_start(U32 device, U32 handle, VHAL_start_params_t* params);
S32 VHAL_stop(U32 device, U32 handle);

typedef struct {
    U32 audio_source;
    struct {
        U32 audio_pid;
        U32 sample_freq;
        U32 sample_width;
        U32 pcm_format;
    } input_config_param;
    struct {
        U32 sync_delay;
        U32 audio_format;
    } decode_config_param;
    U32 output_config_param;
} AUDHAL_config_param_t;

typedef enum { AUDIO_HAL_CMD_START = 1, AUDIO_HAL_CMD_STOP = 2 } AUDHAL_command_t;

S32 AUDHAL_open(U32 device, AUDHAL_config_param_t* config, U32* handle);
/* Start needs an open device; stop needs a started one. */
S32 AUDHAL_command(U32 device, U32 command, U32 argument);

#ifdef __cplusplus
}
#endif
#endif
