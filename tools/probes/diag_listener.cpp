// diag_listener: test of the platform's diagnosis channel. Logs three test errors and
// registers their codes against its own process id; its exported entry point
// resist_error_process_thread listens for the error reports the platform sends back.
#include <unistd.h>

#include <cstdio>

#include "sbinder.h"
#include "tos_log.h"
#include "tos_msg.h"

// Runs on the message service's thread. Texts carry no line end: flush them at once.
static int process_error_report_callback(st_msg_notify_t* msgs, void* userdata) {
    (void)userdata;
    std::printf("[process_error_report_callback]msg == %d]", msgs->msg);
    if (msgs->msg == CMD_UI_NOTIFY_ERROR_CODE)
        std::printf("[process_error_report_callback]>>>>>>>>[PID=%d,ERRCode=%d]", msgs->data1, msgs->data2);
    std::fflush(stdout);
    return 0;
}

extern "C" void resist_error_process_thread(void) {
    std::printf("--------resist_error_process_thread start----------\n");
    std::fflush(stdout);
    sbinder_start();
    tos_msg_add_callback(process_error_report_callback, nullptr);
    std::printf("--------resist_error_process_thread end----------\n");
    std::fflush(stdout);
}

int main() {
    std::printf("--------log test main start ----------\n");
    std::fflush(stdout);

    tos_log_printf(__FILE__, TOSLOG_LOGLVL_ERROR, "<ERR:%x>\"diag_listener test error 1: first report\"", 2000000001);
    tos_log_set_errcode(getpid(), 2000000001);
    sleep(1);
    tos_log_printf(__FILE__, TOSLOG_LOGLVL_ERROR, "<ERR:%x>\"diag_listener test error 2: second report\"", 2000000002);
    tos_log_set_errcode(getpid(), 2000000002);
    sleep(1);
    tos_log_printf(__FILE__, TOSLOG_LOGLVL_ERROR, "<ERR:%x>\"diag_listener test error 2: third report\"", 2000000003);
    tos_log_set_errcode(getpid(), 2000000003);

    std::printf("--------log test main end ----------\n");
    std::fflush(stdout);
    for (;;) sleep(5);
}
