// One pass of the collection loop: find the stick, then start, keep, rotate, stop or end
// the collection on it.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log_collector.h"

// Each pass compares the stick found now with pre_usb_path, which is empty while no collection
// runs and otherwise names the stick in use. An empty value starts a collection, the same path
// keeps it going, another path moves it, and a missing stick ends it. Free space is checked before
// these cases, so a nearly full stick gets a removal instead of a start or a rotation. Starting
// needs the names from the preparation step, and the old collectors must be gone before new ones
// replace their ids.
char pre_usb_path[LOG_PATH_LEN] = "";
int loop_count = 0;
long long g_i_log_file_size = 0;

#define LOG_SIZE_CHECK_PASSES 8
#define LOG_STOP_PAUSE_S 10

// True when logcat must start on a new file: the file is missing, has not grown since the
// last check, or has grown too large.
LOG_BOOL log_is_log_file_overflow(const char* logcat_file) {
    struct stat st;
    int fd = open(logcat_file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) { return LOG_TRUE; }
    int ret = fstat(fd, &st);
    close(fd);
    if (ret != 0) { return LOG_TRUE; }
    long long size = (long long)st.st_size;
    // The size is compared with the one kept from the previous check, so equal sizes mean logcat
    // wrote nothing in between. A file that did grow is rotated from 240000000 bytes on.
    if (size == g_i_log_file_size) {
        LOG_INF(266, "%s: log_file_size is stopped = %lld\n", __func__, size);
        return LOG_TRUE;
    }
    g_i_log_file_size = size;
    return size > LOG_FILE_SIZE_LIMIT ? LOG_TRUE : LOG_FALSE;
}

static void log_apply_level_rule(void) {
    // At -1 the levels are sent for each new collection. At 0 they are sent once and the value
    // turns to 1, after which nothing is sent.
    if (g_b_logout_zarniki_once == 0 || g_b_logout_zarniki_once == -1) {
        log_set_level(zarniki_cmd_str, g_p_log_module_list, LOG_FALSE);
    }
    if (g_b_logout_zarniki_once == 0) { g_b_logout_zarniki_once = 1; }
}

// Kills and reaps one collector and forgets its id.
static void log_stop_collector(pid_t* pid) {
    log_kill_pid(*pid);
    *pid = 0;
}

static void log_kill_collectors(void) {
    log_stop_collector(&current_logcat_pid);
    log_stop_collector(&current_cat_kmsg_pid);
    log_stop_collector(&current_netinfo_pid);
}

static void log_prepare_new_collection(void) {
    // The order matters: the index is searched in the directory set here, and the record names
    // need that index. Nothing is created yet, so a new stick without the directory gets index 1.
    log_set_usb_base_files(current_usb_path);
    current_index_num = log_get_current_index_num(current_usb_dir);
    log_set_usb_record_files(current_usb_dir, current_index_num);
    log_apply_level_rule();
}

static void log_start_collectors(void) {
    log_send_path_to_driver(g_b_logout_send_path_to_driver, zarniki_cmd_str, current_kmsg_file);
    log_make_current_usb_dir();
    // A "stop" file left from before would make the next pass end the collection just started.
    if (log_path_exists(current_stop_file)) { log_rm_file(current_stop_file); }
    if (log_path_exists(current_stoped_file)) { log_rm_file(current_stoped_file); }
    log_netinfo_to_usb();
    log_logcat_to_usb();
    log_cat_kmsg_to_usb();
    log_cp_runningtime_to_usb(g_s_runningtime_path, current_usb_dir);
    // From here on the next pass treats this stick as being collected.
    snprintf(pre_usb_path, sizeof(pre_usb_path), "%s", current_usb_path);
    loop_count = 0;
}

static void log_end_collection(void) {
    // Settings made for the collection are undone first: the logcat whitelist on Android, and the
    // module levels when they are sent at every start.
    if (g_b_logout_is_android) { log_recover_logcat_whitelist(); }
    if (g_b_logout_zarniki_once == -1) { log_set_level(zarniki_cmd_str, g_p_log_module_list, LOG_TRUE); }
    log_kill_collectors();
    pre_usb_path[0] = '\0';
    loop_count = 0;
}

// Moves "stop" to "stoped" once the collectors are gone and the data is synced. A link
// named "stoped" is dropped first: mv would otherwise move "stop" to where it points.
void log_finish_current_job(void) {
    log_drop_symlink(current_stoped_file);
    const char* mv_params[] = {current_stop_file, current_stoped_file, NULL};
    os_cmd("mv", mv_params, NULL, 1);
    LOG_INF(1087, "%s : changed file name from stop to stoped\n", __func__);
    const char* no_params[] = {NULL};
    os_cmd("sync", no_params, NULL, 0);
}

static void log_restart_logcat_and_kmsg(void) {
    // Both writers must end before the shared file names change and their ids are overwritten. The
    // network capture keeps running, since it was given the stick path and not these names.
    log_stop_collector(&current_logcat_pid);
    log_stop_collector(&current_cat_kmsg_pid);
    log_set_logd_switch_on_android_platform(LOG_TRUE);
    current_index_num++;
    log_set_usb_record_files(current_usb_dir, current_index_num);
    log_send_path_to_driver(g_b_logout_send_path_to_driver, zarniki_cmd_str, current_kmsg_file);
    log_logcat_to_usb();
    log_cat_kmsg_to_usb();
}

// Returns the extra pause in seconds the pass asks for before the normal one.
static unsigned log_keep_collecting(void) {
    // With the normal pause of 3 seconds, 8 passes put about 24 seconds between size checks. In
    // rotate mode logcat limits its own files, so the counter is not touched.
    if (!g_b_logout_rotate_log && ++loop_count >= LOG_SIZE_CHECK_PASSES) {
        loop_count = 0;
        if (log_is_log_file_overflow(current_logcat_file)) { log_restart_logcat_and_kmsg(); }
    }
    if (!log_path_exists(current_stop_file)) { return 0; }
    // This clears pre_usb_path, so if the stick is still there after the pause, the next pass
    // starts a new collection on it.
    log_end_collection();
    log_finish_current_job();
    return LOG_STOP_PAUSE_S;
}

static void log_free_space(void) {
    char oldest[LOG_PATH_LEN];
    LOG_INF(1487, "%s : usb is almost full!!!\n", "main");
    // The directory is rebuilt from the stick just found, because it may be full before any
    // collection was prepared on it.
    snprintf(current_usb_dir, sizeof(current_usb_dir), "%s%s", current_usb_path, LOG_DIR_NAME);
    if (log_get_oldest_index_num_log_file(current_usb_dir, current_index_num, oldest, sizeof(oldest))) {
        char path[LOG_PATH_LEN];
        snprintf(path, sizeof(path), "%s%s", current_usb_dir, oldest);
        // One file goes per pass, and the next pass measures the space again. Collection stops
        // only when no older file is offered.
        log_rm_file(path);
    } else {
        // This may also run with no collection active; the collector ids are then 0 and killing
        // them does nothing.
        log_end_collection();
    }
}

void log_run_pass(void) {
    unsigned extra_pause = 0;
    if (!log_get_usb_path(current_usb_path)) {
        if (pre_usb_path[0] != '\0') {
            LOG_INF(1346, "%s : detect pull out usb\n", "main");
            log_end_collection();
        }
    } else if (log_is_usb_full(current_usb_path)) {
        log_free_space();
    } else if (pre_usb_path[0] == '\0') {
        LOG_INF(1456, "%s : detect an usb device\n", "main");
        log_set_logd_switch_on_android_platform(LOG_TRUE);
        log_prepare_new_collection();
        if (g_b_log_expand_logcat_buffer) { logout_set_logcat_buffer_size(logcat_cmd_str, "5M"); }
        log_start_collectors();
    } else if (strcmp(pre_usb_path, current_usb_path) == 0) {
        extra_pause = log_keep_collecting();
    } else {
        LOG_INF(1371, "%s : change an usb device\n", "main");
        // Only the collectors are stopped here; the whitelist and levels are not reset, as a new
        // collection follows at once and replaces pre_usb_path.
        log_kill_collectors();
        log_set_logd_switch_on_android_platform(LOG_TRUE);
        log_prepare_new_collection();
        log_start_collectors();
    }
    if (extra_pause > 0) { sleep(extra_pause); }
}
