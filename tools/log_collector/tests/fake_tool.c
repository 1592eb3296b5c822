/* Stand-in for the outside programs log_collector drives inside a private test root:
 * logcat, dmesg, netinfocap, zarniki, setprop, busybox, and any name a test wants to see
 * called (or not). It picks its role from the last part of its name and appends one line
 * per call to /fake/calls.log: the role, then every argument, tab-separated, with "\\",
 * tab and line end escaped. Long-running roles die with their parent. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define CALLS_LOG "/fake/calls.log"
#define LOGCAT_STALL "/fake/logcat.stall"

static void append_escaped(char* out, size_t size, size_t* used, const char* text) {
    for (const char* p = text; *p != '\0' && *used + 3 < size; p++) {
        if (*p == '\\' || *p == '\t' || *p == '\n') {
            out[(*used)++] = '\\';
            out[(*used)++] = *p == '\\' ? '\\' : (*p == '\t' ? 't' : 'n');
        } else {
            out[(*used)++] = *p;
        }
    }
}

static void record_call(const char* role, int argc, char** argv) {
    char line[8192];
    size_t used = 0;
    append_escaped(line, sizeof(line), &used, role);
    for (int i = 1; i < argc; i++) {
        line[used++] = '\t';
        append_escaped(line, sizeof(line), &used, argv[i]);
    }
    line[used++] = '\n';
    int fd = open(CALLS_LOG, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        ssize_t ignored = write(fd, line, used);
        (void)ignored;
        close(fd);
    }
}

static void die_with_parent(void) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) { _exit(0); }
}

static void pause_ms(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

static long file_size(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? (long)st.st_size : -1;
}

/* logcat's own rotation: file -> file.1 -> ... -> file.<count>. */
static void rotate(const char* file, int count) {
    char from[4096], to[4096];
    for (int i = count - 1; i >= 1; i--) {
        snprintf(from, sizeof(from), "%s.%d", file, i);
        snprintf(to, sizeof(to), "%s.%d", file, i + 1);
        rename(from, to);
    }
    snprintf(to, sizeof(to), "%s.1", file);
    rename(file, to);
}

static int run_logcat(int argc, char** argv) {
    const char* file = NULL;
    const char* format = "brief";
    const char* filter = "";
    long rotate_kb = 0;
    int rotate_count = 4;
    int kernel = 0;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (strcmp(a, "-G") == 0 || strncmp(a, "-P", 2) == 0) {
            return 0; /* settings only */
        } else if (strcmp(a, "-f") == 0) {
            file = next, i++;
        } else if (strcmp(a, "-v") == 0) {
            format = next, i++;
        } else if (strcmp(a, "-s") == 0) {
            filter = next, i++;
        } else if (strcmp(a, "-r") == 0) {
            rotate_kb = atol(next), i++;
        } else if (strcmp(a, "-n") == 0) {
            rotate_count = atoi(next), i++;
        } else if (strcmp(a, "-k") == 0) {
            kernel = 1;
        }
    }
    die_with_parent();
    for (unsigned long n = 1;; n++) {
        if (access(LOGCAT_STALL, F_OK) != 0) {
            int fd = file ? open(file, O_WRONLY | O_CREAT | O_APPEND, 0644) : dup(1);
            if (fd < 0) { return 1; }
            char line[512];
            int len = snprintf(line, sizeof(line), "[%s] %5d %5d I fake%s: line %lu filter='%s'\n", format,
                               (int)getpid(), (int)getpid(), kernel ? "+kernel" : "", n, filter);
            ssize_t ignored = write(fd, line, (size_t)len);
            (void)ignored;
            close(fd);
            if (file && rotate_kb > 0 && file_size(file) >= rotate_kb * 1024) { rotate(file, rotate_count); }
        } else if (file) {
            close(open(file, O_WRONLY | O_CREAT | O_APPEND, 0644)); /* logcat creates its file */
        }
        pause_ms(100);
        if (getppid() == 1) { return 0; }
    }
}

static int run_netinfocap(int argc, char** argv) {
    (void)argc;
    (void)argv;
    die_with_parent();
    for (;;) {
        pause_ms(200);
        if (getppid() == 1) { return 0; }
    }
}

/* busybox: run the named tool from the host's read-only /usr/bin with the same arguments. */
static int run_busybox(int argc, char** argv) {
    if (argc < 2) { return 1; }
    char path[256];
    snprintf(path, sizeof(path), "/usr/bin/%s", argv[1]);
    execv(path, argv + 1);
    return 127;
}

/* A test makes a role fail by writing its exit status into /fake/fail.<role>. */
static int wanted_failure(const char* role) {
    char path[256], text[16] = "";
    snprintf(path, sizeof(path), "/fake/fail.%s", role);
    FILE* file = fopen(path, "r");
    if (file == NULL) { return 0; }
    if (fgets(text, sizeof(text), file) == NULL) { text[0] = '\0'; }
    fclose(file);
    return atoi(text);
}

int main(int argc, char** argv) {
    const char* role = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
    record_call(role, argc, argv);
    int failure = wanted_failure(role);
    if (failure != 0) { return failure; }
    if (strcmp(role, "logcat") == 0) { return run_logcat(argc, argv); }
    if (strcmp(role, "netinfocap") == 0) { return run_netinfocap(argc, argv); }
    if (strcmp(role, "dmesg") == 0) {
        printf("[    0.000000] fake kernel: snapshot for pid %d\n", (int)getpid());
        return 0;
    }
    if (strcmp(role, "busybox") == 0 || strcmp(role, "toybox") == 0) { return run_busybox(argc, argv); }
    if (strcmp(role, "voziriruduruz") == 0) {
        die_with_parent();
        pause();
    }
    return 0;
}
