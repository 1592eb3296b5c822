// The three collectors (logcat, kernel messages, network capture) as child processes,
// and the logcat settings made around them.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "log_collector.h"

// Starts each collector with fork and exec and keeps the child's id in a global, through which the
// loop later kills and reaps it. The start functions overwrite that id without looking at it, so a
// running collector must be stopped first; when fork fails, the id keeps its old value. File
// names, stick path, filter and program paths are read from shared globals and must be set before
// a start.
pid_t current_logcat_pid = 0;
pid_t current_cat_kmsg_pid = 0;
pid_t current_netinfo_pid = 0;

#define LOG_WHITELIST_PROCESS "voziriruduruz"
#define LOG_EXE_LINK_LEN 4096

// Ids of 0 or below are refused because kill would take them as a process group or as nearly all
// processes. SIGKILL cannot be caught, so the blocking wait that follows reaps the child and
// leaves no zombie; a wait interrupted by a signal is repeated.
void log_kill_pid(pid_t pid) {
    if (pid <= 0) { return; }
    if (kill(pid, SIGKILL) == 0) {
        while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {}
        LOG_INF(449, "%s : SIGTERM t_pid = %d result = %d\n", __func__, (int)pid, 0);
    }
}

static LOG_BOOL log_is_number(const char* name) {
    if (name[0] == '\0') { return LOG_FALSE; }
    for (const char* p = name; *p != '\0'; p++) {
        if (*p < '0' || *p > '9') { return LOG_FALSE; }
    }
    return atoi(name) != 0 ? LOG_TRUE : LOG_FALSE;
}

// Looks for name anywhere in the target of /proc/<pid>/exe. Entries whose link cannot be read are
// skipped, the last match in directory order wins, and 0 means no match.
pid_t log_find_pid_by_name(const char* name) {
    pid_t result = 0;
    DIR* dir = opendir("/proc");
    if (dir == NULL) {
        LOG_ERR(477, "%s : cannot open /proc !\n", __func__);
        return 0;
    }
    struct dirent* entry;
    static char target[LOG_EXE_LINK_LEN + 1];
    while ((entry = readdir(dir)) != NULL) {
        if (!log_is_number(entry->d_name)) { continue; }
        char link[LOG_PATH_LEN];
        snprintf(link, sizeof(link), "/proc/%s/exe", entry->d_name);
        ssize_t len = readlink(link, target, LOG_EXE_LINK_LEN);
        if (len <= 0) { continue; }
        // readlink does not end the text with a zero byte; the buffer has one byte more than the
        // read limit for it.
        target[len] = '\0';
        if (strchr(target, '/') != NULL && strstr(target, name) != NULL) { result = (pid_t)atoi(entry->d_name); }
    }
    closedir(dir);
    return result;
}

void log_set_logcat_whitelist(void) {
    char words[32];
    char text[48];
    pid_t pid = log_find_pid_by_name(LOG_WHITELIST_PROCESS);
    // For process id 1234 the words are "-P" and "0/1234"; text holds the same parameters with
    // quotes, for the detached mode of os_cmd. A process that is not found gives "0/0".
    snprintf(words, sizeof(words), "0/%d", (int)pid);
    snprintf(text, sizeof(text), "-P '0/%d'", (int)pid);
    const char* params[] = {"-P", words, NULL};
    os_cmd(logcat_cmd_str, params, text, 0);
}

void log_recover_logcat_whitelist(void) {
    const char* params[] = {"-P", "~!", NULL};
    os_cmd(logcat_cmd_str, params, "-P '~!'", 0);
}

void logout_set_logcat_buffer_size(const char* logcat, const char* size) {
    pid_t child = fork();
    if (child < 0) {
        LOG_ERR(610, "The child process fork failed during setting logcat buffer!!!!!\n");
        return;
    }
    if (child == 0) {
        // The second fork lets logcat run without being waited for: the middle child exits at once
        // and is reaped below, and the grandchild is no longer this process's child, so it cannot
        // become its zombie.
        pid_t grandchild = fork();
        if (grandchild < 0) {
            LOG_ERR(603, "The grandchild process fork failed during setting logcat buffer!!!!!\n");
            _exit(0);
        }
        if (grandchild > 0) { _exit(0); }
        execlp(logcat, logcat, "-G", size, (char*)NULL);
        LOG_ERR(597, "setting logcat buffer execlp failed\n");
        _exit(0);
    }
    while (waitpid(child, NULL, 0) < 0 && errno == EINTR) {}
}

void log_logcat_to_usb(void) {
    // With all options on, 12 words and the closing NULL use 13 of the 16 slots; a new option has
    // to fit in the rest.
    char* argv[16];
    int argc = 0;
    if (g_b_logout_is_android) { log_set_logcat_whitelist(); }
    argv[argc++] = logcat_cmd_str;
    argv[argc++] = (char*)"-v";
    argv[argc++] = (char*)"threadtime";
    if (g_b_logout_rotate_log) {
        argv[argc++] = (char*)"-r";
        argv[argc++] = (char*)"4096";
        argv[argc++] = (char*)"-n";
        argv[argc++] = (char*)"100";
    }
    argv[argc++] = (char*)"-f";
    argv[argc++] = current_logcat_file;
    if (g_s_logcat_filter[0] != '\0') {
        argv[argc++] = (char*)"-s";
        argv[argc++] = g_s_logcat_filter;
    }
    if (g_b_logout_k_support) { argv[argc++] = (char*)"-k"; }
    argv[argc] = NULL;
    // logcat opens the file by name itself, so a link has to be removed before the child starts.
    log_drop_symlink(current_logcat_file);

    pid_t pid = fork();
    if (pid < 0) { return; }
    if (pid == 0) {
        execvp(argv[0], argv);
        // _exit skips the stdio flush, so output buffered before the fork is not written twice.
        _exit(0);
    }
    current_logcat_pid = pid;
    LOG_INF(1143, "%s : current_logcat_pid = %d, current_logcat_file = %s\n", __func__, (int)current_logcat_pid,
            current_logcat_file);
}

void log_cat_kmsg_to_usb(void) {
    // With this setting logcat gets "-k" instead, and no separate kernel-message child is started.
    if (g_b_logout_k_support) { return; }
    pid_t pid = fork();
    if (pid < 0) { return; }
    if (pid == 0) {
        // The file is opened in the child and becomes its standard output, which dmesg inherits; a
        // link in its place makes the open fail.
        int fd = open(current_kmsg_file, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0666);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) { _exit(0); }
        close(fd);
        execlp("dmesg", "dmesg", (char*)NULL);
        _exit(0);
    }
    current_cat_kmsg_pid = pid;
    LOG_INF(1213, "%s : current_cat_kmsg_pid = %d, current_kmsg_file = %s\n", __func__, (int)current_cat_kmsg_pid,
            current_kmsg_file);
}

void log_netinfo_to_usb(void) {
    pid_t pid = fork();
    if (pid < 0) { return; }
    if (pid == 0) {
        execl(g_s_netinfo_tool_path, g_s_netinfo_tool_path, "-u", current_usb_path, "-a", "-C", (char*)NULL);
        _exit(0);
    }
    current_netinfo_pid = pid;
    LOG_INF(1112, "%s : current_netinfo_pid = %d, current_usb_path = %s,current_usb_dir = %s\n", __func__,
            (int)current_netinfo_pid, current_usb_path, current_usb_dir);
}
