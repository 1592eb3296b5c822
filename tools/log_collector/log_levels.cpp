// Module log levels and the driver log path through the TV service's command-line
// client, and the logd property.
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include "log_collector.h"

static const char* const s_level_names[LOG_MODULE_LEVELS] = {"trace", "debug", "info", "fatal"};

static void log_run_client(const char* client, const char* arg) {
    const char* params[] = {arg, NULL};
    os_cmd(client, params, NULL, 0);
}

// Each list counts with its first 31 characters; every single space ends a word, so two
// spaces in a row give an empty module name.
void log_set_level(const char* client, char* const* lists, LOG_BOOL is_usb_gone) {
    if (client[0] == '\0') { return; }
    if (is_usb_gone) {
        log_run_client(client, "log.info.all");
        return;
    }
    log_run_client(client, "log.debug.all");
    for (int level = 0; level < LOG_MODULE_LEVELS; level++) {
        if (lists[level] == NULL) { continue; }
        char list[LOG_NAME_LEN];
        snprintf(list, sizeof(list), "%s", lists[level]);
        char* word = list;
        for (;;) {
            char* space = strchr(word, ' ');
            if (space != NULL) { *space = '\0'; }
            char arg[LOG_PATH_LEN];
            snprintf(arg, sizeof(arg), "log.%s.%s", s_level_names[level], word);
            log_run_client(client, arg);
            LOG_INF(645, "log_set_level %s %s\n", s_level_names[level], word);
            if (space == NULL) { break; }
            word = space + 1;
        }
    }
}

void log_send_path_to_driver(LOG_BOOL enabled, const char* client, const char* file) {
    if (!enabled) {
        LOG_INF(672, "%s : not enable driver log!\n", __func__);
        return;
    }
    if (client[0] == '\0') {
        LOG_INF(667, "%s : not find kavotvservice!\n", __func__);
        return;
    }
    const char* params[] = {"log.common.to_usb_serial", file, NULL};
    os_cmd(client, params, NULL, 0);
    LOG_INF(663, "%s : send driver log path %s!\n", __func__, file);
}

// Always waited for, also when commands are otherwise detached.
void log_set_logd_switch_on_android_platform(LOG_BOOL on) {
    if (!g_b_log_logd_switch) { return; }
    const char* value = on ? "ON" : "OFF";
    char* argv[] = {(char*)"setprop", (char*)"com.zarnik.logd.switch", (char*)value, NULL};
    int ret = log_run_and_wait(argv[0], argv);
    if (ret == -1 || !WIFEXITED(ret) || WEXITSTATUS(ret) != 0) {
        LOG_ERR(1286, "%s set switch %s ret = %d WIFEXITED = %d WEXITSTATUS = %d\n", __func__, value, ret,
                ret != -1 && WIFEXITED(ret) ? 1 : 0, ret != -1 && WIFEXITED(ret) ? WEXITSTATUS(ret) : 0);
    }
    LOG_INF(1288, "%s set switch %s ret = %d\n", __func__, value, ret);
}
