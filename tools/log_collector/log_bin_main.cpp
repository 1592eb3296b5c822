// log_collector: keeps logcat, kernel-message and network-capture collectors writing onto
// a prepared USB stick for as long as the TV runs.
#include <string.h>
#include <unistd.h>

#include "log_collector.h"

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        logout_show_help(argv[0]);
        return 0;
    }
    logout_parse_argv(argc, argv);
    log_detect_programs();
    pre_usb_path[0] = '\0';
    current_logcat_pid = 0;
    current_cat_kmsg_pid = 0;
    current_netinfo_pid = 0;
    loop_count = 0;
    for (;;) {
        log_run_pass();
        sleep(g_b_logout_rotate_log ? 1 : 3);
    }
}
