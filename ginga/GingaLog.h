// Log lines of the Ginga service: "[function(): line] # QLX_GINGA_IPC_<tag> # text" on
// standard output, gated per module and level by the platform's debug-print check.
#pragma once

#include <cstdarg>
#include <cstdio>

#include <utili_prt_ctrl.h>

// Print-control module of each class.
enum {
    EN_MID_GINGA_ServerWrap_FLAG = 16,
    EN_MID_GINGA_GingaClient_FLAG = 17,
    EN_MID_GINGA_GingaServer_FLAG = 18,
    EN_MID_GINGA_BnGingaCallBack_FLAG = 19,
    EN_MID_GINGA_BpGingaCallBack_FLAG = 20,
    EN_MID_GINGA_BnGingaServer_FLAG = 21,
    EN_MID_GINGA_BpGingaServer_FLAG = 22,
};

#define GINGA_LOG_LAYER 1
#define GINGA_LVL_ERROR 1
#define GINGA_LVL_WARNING 2
#define GINGA_LVL_DEBUG 4
#define GINGA_LVL_TRACE 8
#define GINGA_LVL_DETAIL 16

// Lines are flushed one by one: the service's output is usually a pipe or a log file.
__attribute__((format(printf, 1, 2))) inline void ginga_log_printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
    fflush(stdout);
}

// Ungated line with the class prefix.
#define GINGA_PRINT(tag, fmt, ...) \
    ginga_log_printf("[%s(): %d] # QLX_GINGA_IPC_" tag " # " fmt, __FUNCTION__, __LINE__, ##__VA_ARGS__)

// Line printed when the module's mask holds the level.
#define GINGA_LOG(module, level, tag, fmt, ...)                                                              \
    do {                                                                                                     \
        if (UTILI_DBG_ChkPrtLevel(GINGA_LOG_LAYER, (module), (level))) GINGA_PRINT(tag, fmt, ##__VA_ARGS__); \
    } while (0)

// Entry and exit traces (level 8).
#define GINGA_ENTER(module, tag) GINGA_LOG(module, GINGA_LVL_TRACE, tag, "<<Enter\n")
#define GINGA_EXIT(module, tag) GINGA_LOG(module, GINGA_LVL_TRACE, tag, " Exit>>\n")

// Error line (level 1) with the black-on-red "[ERR_MID_DTV][QLX_GINGA_IPC_<tag>]" prefix.
#define GINGA_ERR(module, tag, fmt, ...)                                                                   \
    do {                                                                                                   \
        if (UTILI_DBG_ChkPrtLevel(GINGA_LOG_LAYER, (module), GINGA_LVL_ERROR))                             \
            ginga_log_printf("\033[30;41m%s\033[0m[%s(): %d]" fmt, "[ERR_MID_DTV][QLX_GINGA_IPC_" tag "]", \
                             __FUNCTION__, __LINE__, ##__VA_ARGS__);                                       \
    } while (0)
