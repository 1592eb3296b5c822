#include "sim_modulator.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "modulator_link.h"
#include "sim_events.h"
#include "sim_settings.h"
#include "sim_state.h"

namespace {

const uint64_t kPollMs = 1000;
const uint64_t kLockAfterUnlockMs = 300, kTablesAfterUnlockMs = 500;
const uint32_t kPollTag = 0x4D4F4400u;  // event-thread tag of the next poll
const int kReplyTimeoutSeconds = 1;     // a stopped daemon costs a wait, not a hang,
const int kRetryAfterPolls = 30;        // and after a failure the link rests this many polls

std::mutex g_mutex;  // guards the link below
int g_fd = -1;
uint32_t g_seen = 0;   // the daemon's switch count last acted on
std::string g_stream;  // stream file on air
bool g_warned = false;
int g_resting = 0;  // polls left before a failed link is tried again

const char* link_path() {
    const char* path = getenv("ATSC_SIM_MODULATOR");
    return (path != nullptr && *path != '\0') ? path : nullptr;
}

void drop_link(const char* what) {
    if (!g_warned) fprintf(stderr, "atsc-sim: test modulator link %s: %s\n", what, strerror(errno));
    g_warned = true;
    if (g_fd >= 0) close(g_fd);
    g_fd = -1;
    g_resting = kRetryAfterPolls;
}

bool connect_link(const char* path) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        drop_link(path);
        return false;
    }
    strcpy(addr.sun_path, path);
    g_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    timeval timeout = {kReplyTimeoutSeconds, 0};
    if (g_fd < 0 || setsockopt(g_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
        connect(g_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        drop_link(path);
        return false;
    }
    return true;
}

// Asks the daemon what it airs; true when its switch count moved since the last answer.
bool sync_link() {
    const char* path = link_path();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (path == nullptr) return false;
    if (g_resting > 0) {
        --g_resting;
        return false;
    }
    if (g_fd < 0 && !connect_link(path)) return false;
    char reply[kModulatorReplyMax];
    if (send(g_fd, kModulatorSyncRequest, strlen(kModulatorSyncRequest), MSG_NOSIGNAL) < 0) {
        drop_link("send");
        return false;
    }
    ssize_t n = recv(g_fd, reply, sizeof reply, 0);
    if (n <= 0) {
        if (n == 0) errno = ECONNRESET;
        drop_link("reply");
        return false;
    }
    g_warned = false;  // answering again: a later failure is news
    uint32_t switches = 0;
    std::string stream;
    if (!modulator_parse_reply(reply, static_cast<size_t>(n), &switches, &stream) || switches == g_seen) return false;
    g_seen = switches;
    g_stream = stream;
    return true;
}

// The new stream, as a receiver meets it.
void receive_switch() {
    sim_events_post(TUNER_UNLOCKED_EVENT, 0);
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded || !sim_load_database(st)) return;  // the service layer loads it at its start
    sim_events_post(TUNER_LOCKED_EVENT, kLockAfterUnlockMs);
    sim_events_post(SERVICE_UPDATE_EVENT, kTablesAfterUnlockMs);
}

// Polls fall half-way between whole middleware seconds: a stream switched to then starts
// its seconds there, and a reader polling the stream clock on whole seconds never meets a
// stream second (or a change due at one) in the very millisecond it turns.
void arm_poll() {
    uint64_t now = sim_now_ms(), next = now / kPollMs * kPollMs + kPollMs / 2;
    if (next <= now) next += kPollMs;
    sim_events_post_at(
        INVALID_EVENT, next,
        [] {
            if (sync_link()) receive_switch();
            arm_poll();
            return false;
        },
        kPollTag);
}

}  // namespace

void sim_modulator_start() {
    if (link_path() == nullptr) return;
    sync_link();
    sim_events_cancel(kPollTag);
    arm_poll();
}

std::string sim_modulator_stream() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_stream;
}
