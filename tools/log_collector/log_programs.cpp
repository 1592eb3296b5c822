// Programs and files the tool drives, found once at start-up: the first readable
// candidate wins, in the order given.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "log_collector.h"

// Fills the global paths that tell the rest of the tool which programs and files this platform
// has. log_detect_programs runs one small search per global, and each search hands its own
// candidate list to log_pick_readable. An empty path means that nothing was found; logcat alone
// falls back to a bare name.
LOG_BOOL g_b_logout_is_android = LOG_FALSE;
char logcat_cmd_str[LOG_NAME_LEN] = "";
char zarniki_cmd_str[LOG_NAME_LEN] = "";
char g_s_runningtime_path[LOG_NAME_LEN] = "";
char g_s_netinfo_tool_path[LOG_PATH_LEN] = "";

// Copies the first readable candidate into out (cut to size); false when none is.
static LOG_BOOL log_pick_readable(const char* const* candidates, char* out, size_t size) {
    for (int i = 0; candidates[i] != NULL; i++) {
        // Only readability is tested, not the right to execute, so a hit can still fail when it is
        // run.
        if (access(candidates[i], R_OK) == 0) {
            snprintf(out, size, "%s", candidates[i]);
            return LOG_TRUE;
        }
    }
    // Clears what an earlier search may have left, so a miss always reads as an empty string.
    out[0] = '\0';
    return LOG_FALSE;
}

// The platform counts as Android when either shell is readable; the path found is dropped.
static LOG_BOOL log_is_android(void) {
    static const char* const shells[] = {"/vendor/bin/sh", "/system/bin/sh", NULL};
    char found[LOG_PATH_LEN];
    return log_pick_readable(shells, found, sizeof(found));
}

static void log_set_logcat_cmd_str(void) {
    static const char* const paths[] = {"/tvos/bin/logcat", "/midbase/base/logcat", "/vendor/bin/logcat", NULL};
    if (!log_pick_readable(paths, logcat_cmd_str, sizeof(logcat_cmd_str))) {
        // A name without a slash makes execvp search PATH when the command is run.
        snprintf(logcat_cmd_str, sizeof(logcat_cmd_str), "logcat");
    }
    LOG_INF(534, "%s : logcat_cmd_str = %s\n", __func__, logcat_cmd_str);
}

static void log_set_zarniki_cmd_str(void) {
    static const char* const paths[] = {"/tvos/bin/zarniki", "/midbase/base/zarniki", "/vendor/tvos/bin/zarniki", NULL};
    // The result can be ignored here because a miss leaves the string empty, which the message
    // below then shows.
    log_pick_readable(paths, zarniki_cmd_str, sizeof(zarniki_cmd_str));
    LOG_INF(548, "%s : zarniki_cmd_str = %s\n", __func__, zarniki_cmd_str);
}

static void log_get_runningtime_dir(void) {
    static const char* const paths[] = {"/database/runingtime.bin", "/userdata/runingtime.bin", NULL};
    log_pick_readable(paths, g_s_runningtime_path, sizeof(g_s_runningtime_path));
}

static void log_get_netinfo_tool_path(void) {
    static const char* const paths[] = {"/midbase/base/netinfocap", "/tvos/bin/netinfocap",
                                        "/vendor/tvos/bin/netinfocap", "/data/netinfocap", NULL};
    log_pick_readable(paths, g_s_netinfo_tool_path, sizeof(g_s_netinfo_tool_path));
    LOG_INF(519, "%s : netinfo_tool_path = %s\n", __func__, g_s_netinfo_tool_path);
}

// Must run before the globals are used. The searches do not depend on each other, so their order
// only sets the order of the messages.
void log_detect_programs(void) {
    g_b_logout_is_android = log_is_android();
    log_set_logcat_cmd_str();
    log_set_zarniki_cmd_str();
    log_get_runningtime_dir();
    log_get_netinfo_tool_path();
}
