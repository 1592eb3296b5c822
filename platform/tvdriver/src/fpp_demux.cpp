/*
 * Reports the demultiplexers and records the path and source type chosen for each, all in the
 * shared board record under its lock.
 */
#include "fpp_demux.h"

#include "board.h"

extern "C" fpi_error fpp_demux_get_device_info(ST_FPP_DEMUX_INFO_T* pst_info) {
    if (!pst_info) return FPI_ERROR_PARAM;
    std::lock_guard<std::mutex> lock(tvdriver::boardMutex());
    const tvdriver::Board& b = tvdriver::board();
    if (!b.initialised) return FPI_ERROR_NOT_INIT;
    // A board set to 0 demultiplexers is initialised yet fails here.
    if (b.demuxCount == 0) return FPI_ERROR_FAIL;
    pst_info->un32_demuxID = 0;
    pst_info->un32_demuxDesc = b.demuxCount;
    return FPI_ERROR_SUCCESS;
}

extern "C" fpi_error fpp_demux_set_source_type(uint32_t un32_demux_id, EN_FPP_DTV_TS_PATH_T en_path,
                                               EN_FPP_DEMUX_SOURCE_TYPE_T en_type) {
    std::lock_guard<std::mutex> lock(tvdriver::boardMutex());
    tvdriver::Board& b = tvdriver::board();
    if (!b.initialised) return FPI_ERROR_NOT_INIT;
    // The limit is the configured count, not the array size: with 2 configured, id 2 is refused
    // although four slots exist.
    if (un32_demux_id >= b.demuxCount || en_path < 0 || en_path >= EN_FPP_DTV_TS_PATH_NUM || en_type < 0 ||
        en_type >= EN_FPP_DEMUX_SOURCE_TYPE_NUM)
        return FPI_ERROR_PARAM;
    b.demuxPath[un32_demux_id] = en_path;
    b.demuxSource[un32_demux_id] = en_type;
    return FPI_ERROR_SUCCESS;
}
