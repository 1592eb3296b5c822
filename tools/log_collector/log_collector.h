// Shared state and operations of log_collector: settings from the command line and the
// stick's marker file, programs found at start-up, the collection loop's state, and the
// operations the loop calls. One thread; everything lives in process-wide globals.
#pragma once

#include <sys/types.h>

typedef enum { LOG_FALSE = 0, LOG_TRUE = 1 } LOG_BOOL;

#define LOG_PATH_LEN 128  // every path buffer; longer paths are cut to 127 characters
#define LOG_NAME_LEN 32   // a program path found at start-up
// The longest stick path ("/mnt/media_rw/<name>/") whose log directory still holds the
// longest log file name, kavolog_NNNN_YYYYMMDD_HHMM_kmsg.txt, within LOG_PATH_LEN.
#define LOG_STICK_PATH_MAX (LOG_PATH_LEN - 1 - 8 - 35)
#define LOG_FILTER_LEN 128   // logcat filter
#define LOG_MODULE_LEVELS 4  // trace, debug, info, fatal

#define LOG_USB_ROOT "/mnt/usb/"
#define LOG_MEDIA_RW_ROOT "/mnt/media_rw/"
#define LOG_USB_STORAGE_DIR "/proc/scsi/usb-storage"
#define LOG_MARKER_FILE "kavolog.txt"
#define LOG_DIR_NAME "kavolog/"
#define LOG_FILE_PREFIX "kavolog_"
#define LOG_ACCESS_LOG "/userdata/logout.log"

#define LOG_USB_FULL_KIB 262144ULL       // free space at or below this counts as almost full
#define LOG_FILE_SIZE_LIMIT 239999999LL  // a logcat file larger than this is rotated
#define LOG_OLDEST_MAX_INDEX 9999        // higher indexes are never offered for removal

// ---- console messages: "{LOGOUT:%05d} <INF> " or "<ERR> " and the text ----
void log_message(int number, LOG_BOOL is_error, const char* format, ...) __attribute__((format(printf, 3, 4)));
#define LOG_INF(number, ...) log_message(number, LOG_FALSE, __VA_ARGS__)
#define LOG_ERR(number, ...) log_message(number, LOG_TRUE, __VA_ARGS__)

// ---- settings (options and marker file) ----
extern LOG_BOOL g_b_logout_k_support;
extern LOG_BOOL g_b_logout_send_path_to_driver;
extern LOG_BOOL g_b_logout_skip_usbstorage;
extern LOG_BOOL g_b_log_expand_logcat_buffer;
extern LOG_BOOL g_b_logout_rotate_log;
extern LOG_BOOL g_b_log_logd_switch;
extern int g_b_logout_zarniki_once;  // -1 every start, 0 next start only, 1 done
extern char* g_p_log_module_list[LOG_MODULE_LEVELS];
extern char g_s_logcat_filter[LOG_FILTER_LEN];

void logout_show_help(const char* program);
void logout_parse_argv(int argc, char** argv);
void logout_read_file_argv(const char* marker_path);

// ---- programs found once at start-up ----
extern LOG_BOOL g_b_logout_is_android;
extern char logcat_cmd_str[LOG_NAME_LEN];
extern char zarniki_cmd_str[LOG_NAME_LEN];
extern char g_s_runningtime_path[LOG_NAME_LEN];
extern char g_s_netinfo_tool_path[LOG_PATH_LEN];

void log_detect_programs(void);

// ---- running commands ----
// Runs cmd with the words of params (NULL-terminated) as its arguments, never through a
// shell. is_os_cmd 1 marks shell utilities (rm, mv, touch) that go through busybox or
// toybox when one is present. detached_param, when not NULL, is the single parameter text
// the detached mode hands over instead of the words joined by spaces.
int os_cmd(const char* cmd, const char* const* params, const char* detached_param, int is_os_cmd);
// Runs file (searched in PATH when it has no "/") with argv and waits; the wait status,
// or -1 when the fork failed.
int log_run_and_wait(const char* file, char* const* argv);
void log_rm_file(const char* path);

// ---- stick detection ----
extern char current_usb_path[LOG_PATH_LEN];
LOG_BOOL log_is_usb_exists(void);
LOG_BOOL log_get_usb_path(char* usb_path);  // usb_path: LOG_PATH_LEN bytes
unsigned long long log_usb_free_kib(unsigned long long block_size, unsigned long long available);
LOG_BOOL log_is_usb_full(const char* usb_path);
void logout_log_in_data(int result);

// ---- log directory and files ----
extern char current_usb_dir[LOG_PATH_LEN];
extern char current_stop_file[LOG_PATH_LEN];
extern char current_stoped_file[LOG_PATH_LEN];
extern char current_logcat_file[LOG_PATH_LEN];
extern char current_kmsg_file[LOG_PATH_LEN];
extern int current_index_num;

void log_set_usb_base_files(const char* usb_path);
int log_file_index(const char* name);
int log_get_current_index_num(const char* log_dir);
void log_get_current_datetime_str(char* out, size_t size);
void log_set_usb_record_files(const char* log_dir, int index);
LOG_BOOL log_get_oldest_index_num_log_file(const char* log_dir, int current_index, char* name, size_t name_size);
void log_make_current_usb_dir(void);
void log_drop_symlink(const char* path);
LOG_BOOL log_path_exists(const char* path);
void log_runningtime_name(char* out, size_t size, const char* log_dir, unsigned long seconds);
void log_cp_runningtime_to_usb(const char* record, const char* log_dir);

// ---- collectors ----
extern pid_t current_logcat_pid;
extern pid_t current_cat_kmsg_pid;
extern pid_t current_netinfo_pid;

void log_kill_pid(pid_t pid);
pid_t log_find_pid_by_name(const char* name);
void log_logcat_to_usb(void);
void log_cat_kmsg_to_usb(void);
void log_netinfo_to_usb(void);
void log_set_logcat_whitelist(void);
void log_recover_logcat_whitelist(void);
void logout_set_logcat_buffer_size(const char* logcat, const char* size);

// ---- levels, driver path, logd property ----
void log_set_level(const char* client, char* const* lists, LOG_BOOL is_usb_gone);
void log_send_path_to_driver(LOG_BOOL enabled, const char* client, const char* file);
void log_set_logd_switch_on_android_platform(LOG_BOOL on);

// ---- collection loop ----
extern char pre_usb_path[LOG_PATH_LEN];
extern int loop_count;
extern long long g_i_log_file_size;

LOG_BOOL log_is_log_file_overflow(const char* logcat_file);
void log_finish_current_job(void);
void log_run_pass(void);
