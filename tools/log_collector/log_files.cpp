// The stick's log directory: file names, indexes, removal of old files, the running-time
// file. Directory scans never go through a symbolic link, so nothing outside the stick is
// counted, removed or created through a link placed on it.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "log_collector.h"

// Builds the names used on the stick and scans its log directory to choose the next index or the
// file to remove first. The names live in shared buffers that the collectors and the loop read, so
// the base names must be set first, then the index found, then the record names built. Directory
// paths are joined to file names without adding a separator, so they must end in "/". Names are
// cut to the buffer size rather than overflowing.
char current_usb_dir[LOG_PATH_LEN] = "";
char current_stop_file[LOG_PATH_LEN] = "";
char current_stoped_file[LOG_PATH_LEN] = "";
char current_logcat_file[LOG_PATH_LEN] = "";
char current_kmsg_file[LOG_PATH_LEN] = "";
int current_index_num = 0;

#define LOG_RUNTIME_SUFFIX ".runtime"

void log_set_usb_base_files(const char* usb_path) {
    snprintf(current_usb_dir, sizeof(current_usb_dir), "%s%s", usb_path, LOG_DIR_NAME);
    snprintf(current_stop_file, sizeof(current_stop_file), "%sstop", current_usb_dir);
    snprintf(current_stoped_file, sizeof(current_stoped_file), "%sstoped", current_usb_dir);
}

// Copies a directory path without its trailing "/" (which would make the kernel look
// through a symbolic link of that name).
static void log_strip_slash(char* out, size_t size, const char* path) {
    snprintf(out, size, "%s", path);
    size_t len = strlen(out);
    // The length check keeps the root path "/" from becoming empty.
    while (len > 1 && out[len - 1] == '/') { out[--len] = '\0'; }
}

// Opens the log directory itself, refusing a symbolic link in its place.
static DIR* log_open_log_dir_checked(const char* log_dir) {
    char name[LOG_PATH_LEN];
    log_strip_slash(name, sizeof(name), log_dir);
    int fd = open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) { return NULL; }
    DIR* dir = fdopendir(fd);
    // On success the stream owns the descriptor and closedir closes it; only after a failure must
    // it be closed here.
    if (dir == NULL) { close(fd); }
    return dir;
}

static LOG_BOOL log_is_regular(DIR* dir, const struct dirent* entry) {
    // Some file systems do not report the entry type, so the type is then read with fstatat,
    // without following links. A link is therefore not a regular file on either route.
    if (entry->d_type != DT_UNKNOWN) { return entry->d_type == DT_REG ? LOG_TRUE : LOG_FALSE; }
    struct stat st;
    return (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ? LOG_TRUE
                                                                                                      : LOG_FALSE;
}

static LOG_BOOL log_is_log_file(DIR* dir, const struct dirent* entry) {
    return (strstr(entry->d_name, LOG_FILE_PREFIX) != NULL && log_is_regular(dir, entry)) ? LOG_TRUE : LOG_FALSE;
}

// The number right after the first 8 characters of the name, kept inside int's range.
int log_file_index(const char* name) {
    size_t prefix = strlen(LOG_FILE_PREFIX);
    if (strlen(name) < prefix) { return 0; }
    // For "kavolog_0012_x.txt" the first 8 characters are skipped and parsing stops at the next
    // "_", giving 12. A name without digits there gives 0. The upper limit is one below INT_MAX so
    // that a caller can add 1 without overflow.
    long long value = strtoll(name + prefix, NULL, 10);
    if (value > INT_MAX - 1) { return INT_MAX - 1; }
    if (value < INT_MIN + 1) { return INT_MIN + 1; }
    return (int)value;
}

int log_get_current_index_num(const char* log_dir) {
    // The result is one above the highest index, so files 3 and 7 give 8 and gaps are not filled.
    // The flag any lets the first file set the maximum even when its index is negative. A
    // directory that is empty or cannot be opened gives 1.
    int highest = 0;
    LOG_BOOL any = LOG_FALSE;
    DIR* dir = log_open_log_dir_checked(log_dir);
    if (dir == NULL) { return 1; }
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        if (log_is_log_file(dir, entry)) {
            int index = log_file_index(entry->d_name);
            if (!any || index > highest) { highest = index; }
            any = LOG_TRUE;
        }
    }
    closedir(dir);
    return any ? highest + 1 : 1;
}

void log_get_current_datetime_str(char* out, size_t size) {
    struct tm now;
    time_t t = time(NULL);
    localtime_r(&t, &now);
    snprintf(out, size, "%04d%02d%02d_%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
             now.tm_min);
}

void log_set_usb_record_files(const char* log_dir, int index) {
    // One time text serves both names, so a logcat file and its kernel-message file match even if
    // the minute changes between the two calls. Index 7 is written as 0007; an index above 9999
    // simply takes more digits.
    char datetime[32];
    log_get_current_datetime_str(datetime, sizeof(datetime));
    snprintf(current_logcat_file, sizeof(current_logcat_file), "%s%s%04d_%s.txt", log_dir, LOG_FILE_PREFIX, index,
             datetime);
    snprintf(current_kmsg_file, sizeof(current_kmsg_file), "%s%s%04d_%s_kmsg.txt", log_dir, LOG_FILE_PREFIX, index,
             datetime);
}

LOG_BOOL log_get_oldest_index_num_log_file(const char* log_dir, int current_index, char* name, size_t name_size) {
    LOG_BOOL found = LOG_FALSE;
    int oldest = 0;
    DIR* dir = log_open_log_dir_checked(log_dir);
    if (dir == NULL) { return LOG_FALSE; }
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        if (!log_is_log_file(dir, entry)) { continue; }
        int index = log_file_index(entry->d_name);
        // Files of one index are offered one at a time, the later one in directory order first.
        // With files of indexes 3, 3 and 5 and current index 5, two calls that are each followed
        // by a removal offer both files of index 3.
        if (index <= LOG_OLDEST_MAX_INDEX && (!found || index <= oldest)) {
            oldest = index;
            snprintf(name, name_size, "%s", entry->d_name);
            found = LOG_TRUE;
        }
    }
    closedir(dir);
    // If the lowest index is the current one, nothing is offered, which protects the files being
    // written. The name buffer may have been filled even so, and counts only when the result is
    // true.
    return (found && oldest != current_index) ? LOG_TRUE : LOG_FALSE;
}

LOG_BOOL log_path_exists(const char* path) {
    struct stat st;
    // lstat looks at the entry itself, so a link counts as existing even when its target is
    // missing.
    return lstat(path, &st) == 0 ? LOG_TRUE : LOG_FALSE;
}

// A symbolic link where the tool is about to create a file would send the file elsewhere.
void log_drop_symlink(const char* path) {
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) { unlink(path); }
}

void log_make_current_usb_dir(void) {
    char dir[LOG_PATH_LEN];
    log_strip_slash(dir, sizeof(dir), current_usb_dir);
    // A link must go before the existence check; otherwise it would count as the directory and
    // mkdir would be skipped.
    log_drop_symlink(dir);
    if (!log_path_exists(dir)) {
        int ret = mkdir(current_usb_dir, 0777);
        LOG_INF(1068, "%s : usb directory = %s ret = %d\n", __func__, current_usb_dir, ret);
        usleep(20 * 1000);
    }
}

void log_runningtime_name(char* out, size_t size, const char* log_dir, unsigned long seconds) {
    // Years count 365 days and months 30, so this is a duration and not a calendar date. For
    // example, 100000 seconds become 0Y_0M_1D_3H_46m_40S, and 364 days give 12 months and 4 days.
    unsigned long years = seconds / 31536000UL;
    unsigned long rest = seconds % 31536000UL;
    unsigned long months = rest / 2592000UL;
    rest %= 2592000UL;
    unsigned long days = rest / 86400UL;
    rest %= 86400UL;
    unsigned long hours = rest / 3600UL;
    rest %= 3600UL;
    unsigned long minutes = rest / 60UL;
    snprintf(out, size, "%s%luY_%luM_%luD_%luH_%lum_%luS%s", log_dir, years, months, days, hours, minutes, rest % 60UL,
             LOG_RUNTIME_SUFFIX);
}

// Removes every "*.runtime" entry of the log directory, matching the pattern here rather
// than in a shell (names starting with "." do not match, as with a shell pattern).
static void log_rm_runningtime_files(const char* log_dir) {
    char names[64][LOG_PATH_LEN];
    int count = 0;
    size_t suffix = strlen(LOG_RUNTIME_SUFFIX);
    DIR* dir = log_open_log_dir_checked(log_dir);
    if (dir == NULL) { return; }
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL && count < 64) {
        size_t len = strlen(entry->d_name);
        if (entry->d_name[0] != '.' && len >= suffix && strcmp(entry->d_name + len - suffix, LOG_RUNTIME_SUFFIX) == 0) {
            snprintf(names[count++], LOG_PATH_LEN, "%s%s", log_dir, entry->d_name);
        }
    }
    closedir(dir);
    // Names are collected first and removed after the directory is closed, so the scan does not
    // run over a changing directory. One call handles up to 64 names.
    for (int i = 0; i < count; i++) { log_rm_file(names[i]); }
}

void log_cp_runningtime_to_usb(const char* record, const char* log_dir) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    char name[LOG_PATH_LEN];
    if (record[0] == '\0') { return; }
    // Old running-time files go before the record is read, so a record that cannot be opened
    // leaves none on the stick. An empty record path returns earlier and leaves them alone.
    log_rm_runningtime_files(log_dir);
    FILE* file = fopen(record, "rb");
    if (file == NULL) {
        LOG_ERR(1255, "%s : read runningtime failed\n", __func__);
        return;
    }
    size_t got = fread(bytes, 1, sizeof(bytes), file);
    (void)got;  // bytes missing from a short record stay 0
    fclose(file);
    // The record holds the seconds with the lowest byte first: bytes 16, 14, 0, 0 give 16 + 14 *
    // 256 = 3600, one hour. The casts come before the shifts so that a high top byte does not
    // overflow a signed int.
    unsigned long seconds = (unsigned long)bytes[0] | ((unsigned long)bytes[1] << 8) | ((unsigned long)bytes[2] << 16) |
                            ((unsigned long)bytes[3] << 24);
    LOG_INF(1241, "%s : running time = %lu s\n", __func__, seconds);
    log_runningtime_name(name, sizeof(name), log_dir, seconds);
    const char* params[] = {name, NULL};
    os_cmd("touch", params, NULL, 1);
}
