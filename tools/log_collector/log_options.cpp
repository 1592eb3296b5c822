// Settings from the command line and from the first line of the stick's marker file.
#include <fcntl.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log_collector.h"

LOG_BOOL g_b_logout_k_support = LOG_FALSE;
LOG_BOOL g_b_logout_send_path_to_driver = LOG_FALSE;
LOG_BOOL g_b_logout_skip_usbstorage = LOG_FALSE;
LOG_BOOL g_b_log_expand_logcat_buffer = LOG_FALSE;
LOG_BOOL g_b_logout_rotate_log = LOG_FALSE;
LOG_BOOL g_b_log_logd_switch = LOG_FALSE;
int g_b_logout_zarniki_once = -1;
char* g_p_log_module_list[LOG_MODULE_LEVELS] = {NULL, NULL, NULL, NULL};
char g_s_logcat_filter[LOG_FILTER_LEN] = "";

#define LOG_MARKER_LINE_LEN 1024
#define LOG_MARKER_MAX_WORDS 255

void logout_show_help(const char* program) {
    printf("Usage: %s [options] [filterspecs]\n", program);
    printf(
        "options include:\n"
        " -k    whether the platform support loging kernel message\n"
        " -D    whether kavotvservice should set driver log path to driver by using zarniki\n"
        " -t \t<module-names>    modules set to be trace level, separate by '/'\n"
        " -d \t<module-names>    modules set to be debug level, separate by '/'\n"
        " -i \t<module-names>    modules set to be info level, separate by '/'\n");
    printf("\n");
}

static void logout_set_module_list(int level, const char* list) {
    free(g_p_log_module_list[level]);
    g_p_log_module_list[level] = strdup(list);
}

// Flags are only ever switched on, so a later parse (the marker file, every pass) adds to
// what the command line set; the filter alone starts empty at every parse.
void logout_parse_argv(int argc, char** argv) {
    int c;
    g_s_logcat_filter[0] = '\0';
    optind = 0;  // full restart of getopt, also of its position inside grouped letters
    while ((c = getopt(argc, argv, "GluokrDt:d:i:f:s:")) != -1) {
        switch (c) {
            case 'G': g_b_log_expand_logcat_buffer = LOG_TRUE; break;
            case 'l': g_b_log_logd_switch = LOG_TRUE; break;
            case 'u': g_b_logout_skip_usbstorage = LOG_TRUE; break;
            case 'o': g_b_logout_zarniki_once = 0; break;
            case 'k': g_b_logout_k_support = LOG_TRUE; break;
            case 'r': g_b_logout_rotate_log = LOG_TRUE; break;
            case 'D': g_b_logout_send_path_to_driver = LOG_TRUE; break;
            case 't': logout_set_module_list(0, optarg); break;
            case 'd': logout_set_module_list(1, optarg); break;
            case 'i': logout_set_module_list(2, optarg); break;
            case 'f': logout_set_module_list(3, optarg); break;
            case 's': snprintf(g_s_logcat_filter, sizeof(g_s_logcat_filter), "%s", optarg); break;
            default: LOG_ERR(872, "invalid PARAM : %c \n", c); break;
        }
    }
}

// The first line is split at every single space (two spaces give an empty word). Its
// line end is dropped first so that the last word (often the filter) stays clean.
void logout_read_file_argv(const char* marker_path) {
    char line[LOG_MARKER_LINE_LEN] = "";
    char* words[LOG_MARKER_MAX_WORDS + 2];
    int count = 0;
    // Never blocks (a FIFO of that name would hold the loop for ever) and reads only a
    // regular file.
    FILE* file = NULL;
    int fd = open(marker_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) { file = fdopen(fd, "r"); }
    if (file == NULL) {
        if (fd >= 0) { close(fd); }
        LOG_ERR(889, "Open Falied!\n");
        return;
    }
    if (fgets(line, sizeof(line), file) == NULL) { line[0] = '\0'; }
    fclose(file);
    line[strcspn(line, "\r\n")] = '\0';

    words[count++] = strdup("");
    char* start = line;
    while (count <= LOG_MARKER_MAX_WORDS) {
        char* space = strchr(start, ' ');
        if (space != NULL) { *space = '\0'; }
        words[count++] = strdup(start);
        if (space == NULL) { break; }
        start = space + 1;
    }
    words[count] = NULL;
    logout_parse_argv(count, words);
    for (int i = 0; i < count; i++) { free(words[i]); }
}
