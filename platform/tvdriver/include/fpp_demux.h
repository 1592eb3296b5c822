/* Transport-stream demultiplexers. */
#ifndef FPP_DEMUX_H
#define FPP_DEMUX_H

#include <stdint.h>
#include "fpp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reports the board's demultiplexers and selects where one of them gets its data on a given path.
   Ids start at un32_demuxID, so the count in un32_demuxDesc is not itself an id. */
typedef struct {
    uint32_t un32_demuxID;   /* first demultiplexer id */
    uint32_t un32_demuxDesc; /* number of demultiplexers on the board */
} ST_FPP_DEMUX_INFO_T;

/* EN_FPP_DTV_TS_PATH_NUM equals 2, the number of paths, and names no path itself. */
typedef enum { EN_FPP_DTV_TS_PATH_0 = 0, EN_FPP_DTV_TS_PATH_1 = 1, EN_FPP_DTV_TS_PATH_NUM } EN_FPP_DTV_TS_PATH_T;

typedef enum {
    EN_FPP_DEMUX_SOURCE_TYPE_NONE = 0,
    EN_FPP_DEMUX_SOURCE_TYPE_INNER_DEMOD_TS = 1,
    EN_FPP_DEMUX_SOURCE_TYPE_EXTERNAL_TS = 2,
    EN_FPP_DEMUX_SOURCE_TYPE_MEMORY = 3,
    EN_FPP_DEMUX_SOURCE_TYPE_NUM
} EN_FPP_DEMUX_SOURCE_TYPE_T;

fpi_error fpp_demux_get_device_info(ST_FPP_DEMUX_INFO_T* pst_info);
fpi_error fpp_demux_set_source_type(uint32_t un32_demux_id, EN_FPP_DTV_TS_PATH_T en_path,
                                    EN_FPP_DEMUX_SOURCE_TYPE_T en_type);

#ifdef __cplusplus
}
#endif

#endif
