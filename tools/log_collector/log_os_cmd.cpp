// Running commands. Every command runs as an argument vector, never through a shell, so a
// stick name or a marker-file option reaches the program as one argument and nothing else.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "log_collector.h"

// Starts outside programs by fork and exec, either waiting for them or detached. os_cmd builds the
// argument vector, puts a tool box in front for shell utilities, and goes detached when
// F1_OS_SYSTEM is set in the environment. log_run_and_wait yields the raw wait status, while
// os_cmd_detached leaves the command running on its own. The tool box search runs at the first
// call that needs it, and its outcome stays in static variables for the life of the process.
typedef enum {
    _OS_CMD_TOOLS_DEFAULT = 0,
    _OS_CMD_TOOLS_BUSYBOX = 1,
    _OS_CMD_TOOLS_TOYBOX = 2,
    _OS_CMD_TOOLS_NONE = 3,
} _OS_CMD_TOOLS_TYPE_E;

#define LOG_CMD_LINE_LEN 512
#define LOG_CMD_MAX_ARGS 16

// The default value means "not searched yet". _OS_CMD_TOOLS_NONE is kept like a hit, so a search
// that found nothing is not repeated either.
static _OS_CMD_TOOLS_TYPE_E s_cmd_tools_type = _OS_CMD_TOOLS_DEFAULT;
static char s_cmd_tools_path[LOG_PATH_LEN] = "";

static LOG_BOOL _os_find_tool(const char* const* candidates, char* path) {
    for (int i = 0; candidates[i] != NULL; i++) {
        if (access(candidates[i], R_OK) == 0) {
            snprintf(path, LOG_PATH_LEN, "%s", candidates[i]);
            return LOG_TRUE;
        }
    }
    return LOG_FALSE;
}

static _OS_CMD_TOOLS_TYPE_E _os_get_cmd_tools_type(char* str_tool_path) {
    static const char* const busybox[] = {"/vendor/bin/busybox",
                                          "/bin/busybox",
                                          "/sbin/busybox",
                                          "/system/bin/busybox",
                                          "/system/sbin/busybox",
                                          "/system/xbin/busybox",
                                          NULL};
    static const char* const toybox[] = {
        "/vendor/bin/toybox",  "/bin/toybox", "/sbin/toybox", "/system/bin/toybox", "/system/sbin/toybox",
        "/system/xbin/toybox", NULL};
    if (s_cmd_tools_type == _OS_CMD_TOOLS_DEFAULT) {
        if (_os_find_tool(busybox, s_cmd_tools_path)) {
            s_cmd_tools_type = _OS_CMD_TOOLS_BUSYBOX;
            LOG_INF(316, "%s: busybox cmd  str_tool_path = %s _tmp_busybox_path[i] = %s\n", __func__, s_cmd_tools_path,
                    s_cmd_tools_path);
        } else if (_os_find_tool(toybox, s_cmd_tools_path)) {
            s_cmd_tools_type = _OS_CMD_TOOLS_TOYBOX;
            LOG_INF(328, "%s: toybox cmd  str_tool_path = %s _tmp_busybox_path[i] = %s\n", __func__, s_cmd_tools_path,
                    s_cmd_tools_path);
        } else {
            s_cmd_tools_type = _OS_CMD_TOOLS_NONE;
        }
    }
    // The copy is an empty string when no tool box was found, so callers must check the returned
    // type before using the path.
    snprintf(str_tool_path, LOG_PATH_LEN, "%s", s_cmd_tools_path);
    return s_cmd_tools_type;
}

// Returns the raw wait status, or -1 when fork or waitpid fails. Exit status 3 comes back as 768
// (3 * 256), and a program that cannot be run as 32512 (127 * 256).
int log_run_and_wait(const char* file, char* const* argv) {
    int status = -1;
    pid_t pid = fork();
    if (pid < 0) { return -1; }
    if (pid == 0) {
        execvp(file, argv);
        // Reached only when execvp fails. _exit skips the stdio flush and exit handlers that the
        // child copied from its parent.
        _exit(127);
    }
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) { return -1; }
    }
    return status;
}

// Detached mode: the intermediate child ends at once, so the command runs as an orphan
// that init reaps; the caller waits only for the intermediate child.
static int os_cmd_detached(const char* cmd, char* const* argv) {
    pid_t child = fork();
    if (child < 0) {
        LOG_ERR(427, "The child process fork failed!!!!! cmd = %s\n", cmd);
        return -1;
    }
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild < 0) {
            LOG_ERR(420, "The grandchild process fork failed!!!!! cmd = %s\n", cmd);
            _exit(0);
        }
        if (grandchild > 0) { _exit(0); }
        int ret = execvp(argv[0], argv);
        LOG_ERR(414, "cmd = '%s' run execlp failed ret = %d\n", cmd, ret);
        _exit(0);
    }
    // Reaps the intermediate child, which would otherwise stay a zombie; a signal only restarts
    // the wait. Since -1 is returned either way, the result does not tell whether the command
    // started.
    while (waitpid(child, NULL, 0) < 0 && errno == EINTR) {}
    return -1;
}

// params must end with NULL. With is_os_cmd set and /system/xbin/busybox found, "rm" runs as
// {"/system/xbin/busybox", "rm", "-rf", path}; without a tool box, execvp looks for rm itself in
// PATH.
int os_cmd(const char* cmd, const char* const* params, const char* detached_param, int is_os_cmd) {
    char tool_path[LOG_PATH_LEN] = "";
    char joined[LOG_CMD_LINE_LEN] = "";
    char* argv[LOG_CMD_MAX_ARGS + 4];
    int argc = 0;
    LOG_BOOL use_tool = LOG_FALSE;

    if (is_os_cmd) {
        _OS_CMD_TOOLS_TYPE_E type = _os_get_cmd_tools_type(tool_path);
        use_tool = (type == _OS_CMD_TOOLS_BUSYBOX || type == _OS_CMD_TOOLS_TOYBOX) ? LOG_TRUE : LOG_FALSE;
    }
    if (use_tool) { argv[argc++] = tool_path; }
    argv[argc++] = (char*)cmd;

    if (getenv("F1_OS_SYSTEM") != NULL && (!is_os_cmd || use_tool)) {
        // The detached form hands the whole parameter text over as one argument.
        if (detached_param != NULL) {
            snprintf(joined, sizeof(joined), "%s", detached_param);
        } else {
            size_t used = 0;
            for (int i = 0; params[i] != NULL && used < sizeof(joined); i++) {
                // snprintf returns the length it wanted, so used can pass the buffer size on a
                // cut. The loop condition then stops before the size subtraction could wrap
                // around.
                used += snprintf(joined + used, sizeof(joined) - used, "%s%s", i ? " " : "", params[i]);
            }
        }
        argv[argc++] = joined;
        argv[argc] = NULL;
        return os_cmd_detached(cmd, argv);
    }

    // The bound leaves room for the closing NULL: argc ends at 18 at most, and argv has 20 slots.
    // Parameters beyond that are dropped without a message.
    for (int i = 0; params[i] != NULL && argc < LOG_CMD_MAX_ARGS + 2; i++) { argv[argc++] = (char*)params[i]; }
    argv[argc] = NULL;
    if (getenv("F1_OS_SYSTEM") != NULL) {
        // A shell utility without a tool box: still no shell, the words go as they are.
        return os_cmd_detached(cmd, argv);
    }
    int ret = log_run_and_wait(argv[0], argv);
    // -1 is tested first because it is no wait status, and the W macros mean nothing on it.
    if (ret == -1 || !WIFEXITED(ret) || WEXITSTATUS(ret) != 0) {
        LOG_ERR(372, "cmd = '%s' run system failed ret = %d WIFEXITED = %d WEXITSTATUS = %d\n", cmd, ret,
                ret != -1 && WIFEXITED(ret) ? 1 : 0, ret != -1 && WIFEXITED(ret) ? WEXITSTATUS(ret) : 0);
    }
    return ret;
}

void log_rm_file(const char* path) {
    const char* params[] = {"-rf", path, NULL};
    os_cmd("rm", params, NULL, 1);
}
