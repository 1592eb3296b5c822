/* Audio-record path. The board does not own the record buffer: the host program
 * exports these functions under their plain names and the driver binds them at
 * fpp_board_external_init. handle_message is the host's decoder message hook. */
#ifndef FPP_AUDIO_RECORD_H
#define FPP_AUDIO_RECORD_H

#include <stdint.h>
#include "fpp_types.h"

typedef enum {
    EN_FPP_LINEIN_TYPE_MIC = 0,
    EN_FPP_LINEIN_TYPE_LINE = 1,
    EN_FPP_LINEIN_TYPE_HDMI = 2,
} EN_FPP_LINEIN_TYPE_T;

typedef struct {
    uint32_t u32_sample_rate;
    uint8_t u8_channels;
    uint8_t u8_bits_per_sample;
} ST_RECORD_AUDIO_PARAM_T;

typedef enum {
    EN_CONTROL_TYPE_START = 0,
    EN_CONTROL_TYPE_STOP = 1,
    EN_CONTROL_TYPE_PAUSE = 2,
} EN_CONTROL_TYPE_T;

typedef enum {
    EN_FPP_DECODER_MODE_AUDIO = 0,
    EN_FPP_DECODER_MODE_VIDEO = 1,
} EN_FPP_DECODER_MODE_T;

#ifdef __cplusplus
extern "C" {
#endif

fpi_error fpp_audio_get_buffer_real_size(uint32_t* un32_realsize);
fpi_error fpp_audio_get_read_buffer_address(uint32_t** un32_addr, uint32_t* un32_size);
fpi_error fpp_audio_confirm_data(uint32_t address, uint32_t real_size);
fpi_error fpp_audio_reset_buffer(void);
fpi_error fpp_audio_record_init(uint32_t u32_buffersize);
fpi_error fpp_audio_set_record_param(EN_FPP_LINEIN_TYPE_T en_linein, ST_RECORD_AUDIO_PARAM_T param);
fpi_error fpp_audio_record_control(EN_CONTROL_TYPE_T en_control_type);

#ifdef __cplusplus
}

/* Overloadable: the driver binds it by its C++ symbol. */
void handle_message(unsigned int u32decoderID, EN_FPP_DECODER_MODE_T en_mode_type, void* parameter);
#endif

#endif
