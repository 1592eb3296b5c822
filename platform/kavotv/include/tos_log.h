/* Platform logging service: log records and per-process error codes. */
#ifndef TOS_LOG_H
#define TOS_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    TOSLOG_LOGLVL_UNKNOWN = 0,
    TOSLOG_LOGLVL_VERBOSE = 1,
    TOSLOG_LOGLVL_DEBUG = 2,
    TOSLOG_LOGLVL_INFO = 3,
    TOSLOG_LOGLVL_WARN = 4,
    TOSLOG_LOGLVL_ERROR = 5,
    TOSLOG_LOGLVL_FATAL = 6,
    TOSLOG_LOGLVL_SILENT = 7,
} TOSLOG_LOGLVL_E;

/* Appends one record (time, pid, level, source, message) to the platform log file.
 * Returns 0 when written or filtered out by the level setting, -1 on error. */
int tos_log_printf(const char* source, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

/* Records an error code against a process id with the platform's message service,
 * which reports it to every listener as CMD_UI_NOTIFY_ERROR_CODE. 0 when recorded. */
int tos_log_set_errcode(int pid, int errcode);

#ifdef __cplusplus
}
#endif

#endif
