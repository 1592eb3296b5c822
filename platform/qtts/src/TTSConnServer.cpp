#include "TTSConnServer.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "qtts_status.h"
#include "localsock.h"
#include "qtts_wire.h"

// Shared between the server object and its threads, so a thread that outlives the object
// (one that closed its own server from inside onTransact) still has valid state to leave by.
struct TTSConnServer::State {
    struct Client {
        int fd = -1;
        std::thread thread;
        bool done = false;
        bool busy = false;    // inside onTransact: close() lets it send its reply first
        bool orphan = false;  // left running by close(): closes its own fd on exit
    };

    std::mutex mutex;
    TTSConnServer* owner = nullptr;
    bool open = false;
    bool closing = false;
    int openError = 0;
    int listenFd = -1;
    int wakeFd = -1;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    std::thread acceptThread;
    std::list<Client> clients;
};

namespace {

using State = TTSConnServer::State;

// Ports whose names a live owner may lose (kTakeOver): the old socket file goes first, so
// the listen below always finds the name free.
bool dropLiveOwner(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode)) {
        errno = EEXIST;
        return false;
    }
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

void serveClient(std::shared_ptr<State> state, State::Client* client, ConnPeer peer) {
    int fd = client->fd;
    qtts::FrameReader reader(fd);
    for (;;) {
        qtts::FrameHeader header;
        if (reader.readHeader(&header) != QTTS_OK) break;
        ConnParam in;
        in.resize(header.size);
        if (header.size && reader.readAll(in.data(), header.size) != 1) break;
        in.setSender(peer);
        TTSConnServer* owner;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->closing) break;
            owner = state->owner;
            client->busy = true;
        }
        ConnParam out;
        int result = owner->onTransact(header.code, in, &out, header.flags);
        qtts::FrameHeader reply{qtts::kMagic, static_cast<uint32_t>(result), 0, out.size()};
        bool sent = qtts::sendFrame(fd, reply, out.data()) == QTTS_OK;
        std::lock_guard<std::mutex> lock(state->mutex);
        client->busy = false;
        if (!sent || state->closing) break;  // closed while (or from inside) that transaction
    }
    shutdown(fd, SHUT_RDWR);  // the peer sees the end now; the fd is closed when reaped
    std::lock_guard<std::mutex> lock(state->mutex);
    client->done = true;
    if (client->orphan) {
        ::close(fd);
        for (auto it = state->clients.begin(); it != state->clients.end(); ++it) {
            if (&*it == client) {
                it->thread.detach();
                state->clients.erase(it);
                break;
            }
        }
    }
}

// Joins client threads that have ended (called with the mutex held by the accept thread;
// a done thread takes the mutex no more).
void reapLocked(State& state) {
    for (auto it = state.clients.begin(); it != state.clients.end();) {
        if (it->done && !it->orphan) {
            it->thread.join();
            ::close(it->fd);
            it = state.clients.erase(it);
        } else {
            ++it;
        }
    }
}

void acceptLoop(std::shared_ptr<State> state) {
    pollfd fds[2] = {{state->listenFd, POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = accept4(state->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ConnPeer peer;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
            peer.pid = cred.pid;
            peer.uid = cred.uid;
            peer.gid = cred.gid;
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        reapLocked(*state);
        if (state->closing) {
            ::close(fd);
            break;
        }
        state->clients.emplace_back();
        State::Client* client = &state->clients.back();
        client->fd = fd;
        client->thread = std::thread(serveClient, state, client, peer);
    }
}

}  // namespace

TTSConnServer::TTSConnServer(const char* port, Claim claim) : mState(std::make_shared<State>()) {
    State& s = *mState;
    s.owner = this;
    s.openError = EINVAL;
    if (qtts::portPath(port, &s.path) != QTTS_OK) return;
    // A socket left by an owner that is gone is replaced; a live owner's is not, unless the
    // port is one whose owner may be replaced.
    if (claim == kTakeOver && !dropLiveOwner(s.path)) {
        s.openError = errno;
        return;
    }
    s.listenFd = localsock::listenAt(s.path, SOMAXCONN);
    struct stat st;
    if (s.listenFd < 0 || lstat(s.path.c_str(), &st) != 0) {
        s.openError = errno;
        if (s.listenFd >= 0) ::close(s.listenFd);
        s.listenFd = -1;
        return;
    }
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.wakeFd = eventfd(0, EFD_CLOEXEC);
    if (s.wakeFd < 0) {
        s.openError = errno;
        ::close(s.listenFd);
        s.listenFd = -1;
        unlink(s.path.c_str());
        return;
    }
    s.open = true;
    s.openError = 0;
}

int TTSConnServer::openError() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->openError;
}

void TTSConnServer::startServing() {
    std::lock_guard<std::mutex> lock(mState->mutex);
    if (mState->open && !mState->closing && !mState->acceptThread.joinable())
        mState->acceptThread = std::thread(acceptLoop, mState);
}

TTSConnServer::~TTSConnServer() { close(); }

bool TTSConnServer::isOpen() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->open && !mState->closing;
}

void TTSConnServer::close() {
    State& s = *mState;
    std::list<State::Client> joinable;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open || s.closing) return;
        s.closing = true;
        uint64_t one = 1;
        if (::write(s.wakeFd, &one, sizeof one) < 0) {
            // An eventfd write only fails on overflow; the accept loop is awake either way.
        }
        // The name goes now, unless a newer owner has taken it over.
        struct stat st;
        if (lstat(s.path.c_str(), &st) == 0 && st.st_dev == s.dev && st.st_ino == s.ino) unlink(s.path.c_str());
    }
    const std::thread::id self = std::this_thread::get_id();
    if (s.acceptThread.joinable()) s.acceptThread.join();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (auto it = s.clients.begin(); it != s.clients.end();) {
            if (it->thread.get_id() == self) {
                // We are inside its onTransact: it sends this reply and leaves on its own.
                it->orphan = true;
                ++it;
            } else {
                // An idle connection is woken now; a busy one ends after its reply.
                if (!it->busy) shutdown(it->fd, SHUT_RDWR);
                auto next = std::next(it);
                joinable.splice(joinable.end(), s.clients, it);
                it = next;
            }
        }
    }
    for (auto& client : joinable) {
        client.thread.join();
        ::close(client.fd);
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    ::close(s.listenFd);
    ::close(s.wakeFd);
    s.listenFd = s.wakeFd = -1;
    s.owner = nullptr;
}
