/* Debug-print control of the TV platform: per module, which message levels are printed.
 * Levels are bits: 1 error, 2 warning, 4 debug, 8 trace, 16 detail. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
    UTILI_DBG_LEVEL_ERROR = 1,
    UTILI_DBG_LEVEL_WARNING = 2,
    UTILI_DBG_LEVEL_DEBUG = 4,
    UTILI_DBG_LEVEL_TRACE = 8,
    UTILI_DBG_LEVEL_DETAIL = 16,
};

/* Resets every module to the default mask (errors and warnings); returns 1. */
unsigned char UTILI_PRT_CTRL_Init(void);

/* Loads the level masks from a log-level file. $KAVO_LOG_LEVEL_FILE, when set, is read in
 * place of path. A missing file leaves the current masks. Format, one entry a line:
 *     # comment
 *     default = 3        mask for modules without a line of their own
 *     21 = 15            mask of module 21
 * Masks are decimal or 0x-hex; unknown lines are ignored. */
void Set_log_level_by_file(const char* path);

/* 1 when a line of this module and level is to be printed, else 0. Layers other than 1
 * follow the default mask. */
int UTILI_DBG_ChkPrtLevel(unsigned int layer, unsigned int module, unsigned int level);

#ifdef __cplusplus
}
#endif
