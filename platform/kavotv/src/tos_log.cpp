// Log records go to one file shared by every process (KAVO_TOSLOG_FILE); each record is
// a single append so records of concurrent processes never interleave.
#include "tos_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "msg_wire.h"

namespace {

// Indexed by the TOSLOG_LOGLVL_E value, so the order must follow that enum.
const char* const kLevelNames[] = {"UNKNOWN", "VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL", "SILENT"};

std::string logFilePath() {
    const char* v = std::getenv("KAVO_TOSLOG_FILE");
    return v && *v ? v : "/tmp/kavotv.log";
}

// Lowest level written: KAVO_TOSLOG_LEVEL (0 to 7), everything when unset.
int minimumLevel() {
    const char* v = std::getenv("KAVO_TOSLOG_LEVEL");
    if (!v || !*v) return TOSLOG_LOGLVL_UNKNOWN;
    int level = std::atoi(v);
    // A value out of range, such as 9, falls back to writing everything, and so does a word such
    // as "warn", which atoi turns into 0.
    return level < TOSLOG_LOGLVL_UNKNOWN || level > TOSLOG_LOGLVL_SILENT ? TOSLOG_LOGLVL_UNKNOWN : level;
}

void complainOnce(std::atomic<bool>& said, const std::string& text) {
    // exchange returns the previous value, so of several threads failing at once only the first
    // prints.
    if (!said.exchange(true)) std::fprintf(stderr, "libkavotv: %s\n", text.c_str());
}

}  // namespace

extern "C" int tos_log_printf(const char* source, int level, const char* fmt, ...) {
    // The range check also protects the lookup in kLevelNames further down.
    if (!fmt || level < TOSLOG_LOGLVL_UNKNOWN || level > TOSLOG_LOGLVL_SILENT) return -1;
    // Records of level SILENT are dropped whatever the setting, so a minimum of 7 turns logging
    // off.
    if (level == TOSLOG_LOGLVL_SILENT || level < minimumLevel()) return 0;

    char message[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    // Trailing line ends are stripped because the record format adds its own; a message ending in
    // a newline would otherwise leave an empty line.
    size_t len = std::strlen(message);
    while (len > 0 && (message[len - 1] == '\n' || message[len - 1] == '\r')) message[--len] = '\0';

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    char record[1400];
    int n = std::snprintf(record, sizeof record, "%s.%03ld %d %s %s: %s\n", stamp, now.tv_nsec / 1000000L,
                          static_cast<int>(getpid()), kLevelNames[level], source ? source : "-", message);
    // snprintf returns the length the full text would have had. For n = 1500 the buffer holds 1399
    // characters and the terminator, so size becomes 1399 and the newline replaces the character
    // at index 1398.
    size_t size = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof record - 1);
    if (size > 0) record[size - 1] = '\n';  // a truncated record still ends its line

    static std::atomic<bool> complained{false};
    std::string path = logFilePath();
    // O_APPEND makes the kernel place each write at the current end of the file, which the
    // processes sharing it rely on.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        complainOnce(complained, "cannot open log file " + path + ": " + std::strerror(errno));
        return -1;
    }
    bool written = write(fd, record, size) == static_cast<ssize_t>(size);
    if (!written) complainOnce(complained, "cannot write log file " + path + ": " + std::strerror(errno));
    close(fd);
    return written ? 0 : -1;
}

// Waits up to 2000 ms for the acknowledgement. The number of listeners in it is not examined, so 0
// is also returned when the code was recorded but nobody listens.
extern "C" int tos_log_set_errcode(int pid, int errcode) {
    kavotv::Frame frame{kavotv::kPostErrcode, 0, pid, errcode, 0};
    kavotv::Frame reply{};
    std::string error;
    if (!kavotv::request(frame, kavotv::kAck, &reply, 2000, &error)) {
        std::fprintf(stderr, "libkavotv: tos_log_set_errcode(%d, %d): %s\n", pid, errcode, error.c_str());
        return -1;
    }
    return 0;
}
