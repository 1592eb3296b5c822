// Finding the prepared stick, its free space, and the access log of marker tests.
#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include "log_collector.h"

#define LOG_ACCESS_LOG_LIMIT 1000000L

char current_usb_path[LOG_PATH_LEN] = "";

static LOG_BOOL log_is_dot_entry(const char* name) {
    return (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) ? LOG_TRUE : LOG_FALSE;
}

LOG_BOOL log_is_usb_exists(void) {
    LOG_BOOL found = LOG_FALSE;
    DIR* dir = opendir(LOG_USB_STORAGE_DIR);
    if (dir == NULL) { return LOG_FALSE; }
    struct dirent* entry;
    while (!found && (entry = readdir(dir)) != NULL) { found = log_is_dot_entry(entry->d_name) ? LOG_FALSE : LOG_TRUE; }
    closedir(dir);
    return found;
}

void logout_log_in_data(int result) {
    struct stat st;
    FILE* file;
    if (stat(LOG_ACCESS_LOG, &st) != 0) {
        file = fopen(LOG_ACCESS_LOG, "w");
        if (file == NULL) {
            LOG_ERR(178, "%s: logout.log open w FAILED\n", __func__);
            return;
        }
    } else if (st.st_size >= LOG_ACCESS_LOG_LIMIT) {
        file = fopen(LOG_ACCESS_LOG, "w");
        if (file == NULL) {
            LOG_ERR(200, "%s: logout.log open w FAILED\n", __func__);
            return;
        }
    } else {
        file = fopen(LOG_ACCESS_LOG, "a");
        if (file == NULL) {
            LOG_ERR(214, "%s: logout.log open a FAILED\n", __func__);
            return;
        }
    }
    char when[32];
    time_t now = time(NULL);
    if (ctime_r(&now, when) == NULL) { snprintf(when, sizeof(when), "\n"); }
    fprintf(file, "logout access result = %d time = %s", result, when);
    fclose(file);
}

// The marker test on one candidate stick directory; 0 when the marker is readable.
static int log_find_file_by_prefix(const char* stick_dir) {
    char marker[LOG_PATH_LEN];
    snprintf(marker, sizeof(marker), "%s%s", stick_dir, LOG_MARKER_FILE);
    int ret = access(marker, R_OK);
    if (g_b_logout_rotate_log) {
        LOG_INF(960, "%s access result = %d\n\n", __func__, ret);
        logout_log_in_data(ret);
    }
    return ret;
}

// A directory entry that is a directory itself; symbolic links do not count.
static LOG_BOOL log_is_real_dir(const char* root, const struct dirent* entry) {
    if (entry->d_type != DT_UNKNOWN) { return entry->d_type == DT_DIR ? LOG_TRUE : LOG_FALSE; }
    char path[LOG_PATH_LEN];
    struct stat st;
    snprintf(path, sizeof(path), "%s%s", root, entry->d_name);
    return (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) ? LOG_TRUE : LOG_FALSE;
}

// The stick path of a directory name, whole: an ext4 stick mounts under its 36-character
// UUID. A name so long that the stick's log file paths would not fit is skipped, and said
// once while it stays.
static LOG_BOOL log_stick_path_fits(const char* root, const char* name, char* stick) {
    static char last_skipped[NAME_MAX + 1] = "";
    size_t length = strlen(root) + strlen(name) + 1;
    if (length <= LOG_STICK_PATH_MAX) {
        snprintf(stick, LOG_PATH_LEN, "%s%s/", root, name);
        return LOG_TRUE;
    }
    if (strcmp(last_skipped, name) != 0) {
        snprintf(last_skipped, sizeof(last_skipped), "%s", name);
        LOG_ERR(1010, "%s : stick directory name too long (%zu characters), skipped: %s%s\n", __func__, strlen(name),
                root, name);
    }
    return LOG_FALSE;
}

// Scans one mount root in directory order; the first directory holding a readable marker
// is the stick, and its marker is parsed at once.
static LOG_BOOL log_scan_mount_root(const char* root, char* usb_path) {
    LOG_BOOL found = LOG_FALSE;
    DIR* dir = opendir(root);
    if (dir == NULL) { return LOG_FALSE; }
    struct dirent* entry;
    while (!found && (entry = readdir(dir)) != NULL) {
        if (log_is_dot_entry(entry->d_name) || !log_is_real_dir(root, entry)) { continue; }
        char stick[LOG_PATH_LEN];
        if (!log_stick_path_fits(root, entry->d_name, stick)) { continue; }
        if (log_find_file_by_prefix(stick) == 0) {
            char marker[LOG_PATH_LEN];
            snprintf(usb_path, LOG_PATH_LEN, "%s", stick);
            snprintf(marker, sizeof(marker), "%s%s", stick, LOG_MARKER_FILE);
            logout_read_file_argv(marker);
            found = LOG_TRUE;
        }
    }
    closedir(dir);
    return found;
}

LOG_BOOL log_get_usb_path(char* usb_path) {
    usb_path[0] = '\0';
    if (!g_b_logout_skip_usbstorage && !log_is_usb_exists()) { return LOG_FALSE; }
    if (log_scan_mount_root(LOG_USB_ROOT, usb_path)) { return LOG_TRUE; }
    if (access(LOG_MEDIA_RW_ROOT, R_OK) == 0 && log_scan_mount_root(LOG_MEDIA_RW_ROOT, usb_path)) { return LOG_TRUE; }
    return LOG_FALSE;
}

unsigned long long log_usb_free_kib(unsigned long long block_size, unsigned long long available) {
    if (block_size >= 1024) { return (block_size / 1024) * available; }
    return (available / 1024) * block_size;
}

LOG_BOOL log_is_usb_full(const char* usb_path) {
    struct statfs fs;
    if (statfs(usb_path, &fs) != 0) { return LOG_TRUE; }
    return log_usb_free_kib((unsigned long long)fs.f_bsize, (unsigned long long)fs.f_bavail) <= LOG_USB_FULL_KIB
               ? LOG_TRUE
               : LOG_FALSE;
}
