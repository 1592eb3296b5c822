/* Preloaded into a program under test (LD_PRELOAD) to set its wall clock without touching
   the machine's: the file named by WALL_CLOCK_SHIFT_FILE holds the seconds added to
   CLOCK_REALTIME (signed, read again at every call), as if the clock had been set.
   Covered: clock_gettime of CLOCK_REALTIME(_COARSE), gettimeofday, time, and the timed waits
   of condition variables on the wall clock (pthread_cond_timedwait on a condition made
   without a monotonic clock attribute, pthread_cond_clockwait with CLOCK_REALTIME). Such a
   wait behaves as the kernel's does when the clock is set: its deadline is on the shifted
   clock, so a jump forward ends it and a jump back prolongs it. Monotonic clocks and waits
   are left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* A wall-clock wait is cut into slices this long, so a shift takes effect within one. */
#define SLICE_NS 10000000LL

typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);
typedef int (*cond_init_fn)(pthread_cond_t*, const pthread_condattr_t*);
typedef int (*cond_destroy_fn)(pthread_cond_t*);
typedef int (*cond_timedwait_fn)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
typedef int (*cond_clockwait_fn)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);

/* The default version, as the program would have bound it; a sanitizer's interceptor when
   one comes next, so it still sees the waits. */
static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

static int real_clock_gettime(clockid_t clock, struct timespec* ts) {
    static clock_gettime_fn real;
    if (!real) real = (clock_gettime_fn)next("clock_gettime");
    return real(clock, ts);
}

static int64_t shift_ns(void) {
    const char* path = getenv("WALL_CLOCK_SHIFT_FILE");
    char text[32];
    ssize_t n = 0;
    int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) {
        n = read(fd, text, sizeof text - 1);
        close(fd);
    }
    if (n <= 0) return 0;
    text[n] = '\0';
    return strtoll(text, NULL, 10) * 1000000000LL;
}

static int64_t to_ns(const struct timespec* ts) { return (int64_t)ts->tv_sec * 1000000000LL + ts->tv_nsec; }

static struct timespec from_ns(int64_t ns) {
    struct timespec ts = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    return ts;
}

static int is_wall(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

int clock_gettime(clockid_t clock, struct timespec* ts) {
    int rc = real_clock_gettime(clock, ts);
    if (rc == 0 && is_wall(clock)) *ts = from_ns(to_ns(ts) + shift_ns());
    return rc;
}

int gettimeofday(struct timeval* tv, void* tz) {
    struct timespec now;
    (void)tz;
    clock_gettime(CLOCK_REALTIME, &now);
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = now.tv_nsec / 1000;
    return 0;
}

time_t time(time_t* out) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (out) *out = now.tv_sec;
    return now.tv_sec;
}

/* Conditions made with a monotonic clock attribute; every other one waits on the wall clock. */
#define MAX_MONOTONIC 1024
static pthread_cond_t* g_monotonic[MAX_MONOTONIC];
static pthread_mutex_t g_monotonic_lock = PTHREAD_MUTEX_INITIALIZER;

static int find_monotonic(const pthread_cond_t* cond) {
    for (int i = 0; i < MAX_MONOTONIC; i++)
        if (g_monotonic[i] == cond) return i;
    return -1;
}

int pthread_cond_init(pthread_cond_t* cond, const pthread_condattr_t* attr) {
    static cond_init_fn real;
    clockid_t clock = CLOCK_REALTIME;
    if (!real) real = (cond_init_fn)next("pthread_cond_init");
    if (attr) pthread_condattr_getclock(attr, &clock);
    pthread_mutex_lock(&g_monotonic_lock);
    int at = find_monotonic(cond);
    if (at >= 0) g_monotonic[at] = NULL; /* the memory is reused */
    if (clock == CLOCK_MONOTONIC && (at = find_monotonic(NULL)) >= 0) g_monotonic[at] = cond;
    pthread_mutex_unlock(&g_monotonic_lock);
    return real(cond, attr);
}

int pthread_cond_destroy(pthread_cond_t* cond) {
    static cond_destroy_fn real;
    if (!real) real = (cond_destroy_fn)next("pthread_cond_destroy");
    pthread_mutex_lock(&g_monotonic_lock);
    int at = find_monotonic(cond);
    if (at >= 0) g_monotonic[at] = NULL;
    pthread_mutex_unlock(&g_monotonic_lock);
    return real(cond);
}

static cond_timedwait_fn real_timedwait(void) {
    static cond_timedwait_fn real;
    if (!real) real = (cond_timedwait_fn)next("pthread_cond_timedwait");
    return real;
}

/* Waits in slices of the real wall clock until `deadline` on the shifted one. */
static int wall_wait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* deadline) {
    for (;;) {
        struct timespec now, slice;
        real_clock_gettime(CLOCK_REALTIME, &now);
        int64_t left = to_ns(deadline) - (to_ns(&now) + shift_ns());
        if (left <= 0) return ETIMEDOUT;
        slice = from_ns(to_ns(&now) + (left < SLICE_NS ? left : SLICE_NS));
        int rc = real_timedwait()(cond, mutex, &slice);
        if (rc != ETIMEDOUT) return rc;
    }
}

int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* deadline) {
    pthread_mutex_lock(&g_monotonic_lock);
    int monotonic = find_monotonic(cond) >= 0;
    pthread_mutex_unlock(&g_monotonic_lock);
    if (monotonic) return real_timedwait()(cond, mutex, deadline);
    return wall_wait(cond, mutex, deadline);
}

int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* deadline) {
    static cond_clockwait_fn real;
    if (!real) real = (cond_clockwait_fn)next("pthread_cond_clockwait");
    if (is_wall(clock)) return wall_wait(cond, mutex, deadline);
    return real(cond, mutex, clock, deadline);
}
