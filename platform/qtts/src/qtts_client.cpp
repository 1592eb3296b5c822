// Client functions of libqtts.so over the speech service protocol: open on "qtts.srv" with
// "pid:%d;", sentences and commands on the connection's request port, notifications served on
// the client's own notification port and handed to the user's callback.
#include "qtts_client.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "TTSConnClient.h"
#include "TTSConnServer.h"
#include "qtts_protocol.h"

namespace {

// Receives the service's notifications for one client and passes them to the user's callback from
// inside the transaction, so the reply waits for the callback to return.
class NotificationPort : public TTSConnServer {
public:
    NotificationPort(const char* port, const qtts_params& params) : TTSConnServer(port), mParams(params) {
        // Started last, once mParams is set, because a notification may arrive as soon as the port
        // serves.
        startServing();
    }
    // Closing here, while mParams and the onTransact override still exist, keeps a running
    // notification from reaching a half-destroyed object.
    ~NotificationPort() override { close(); }

    int onTransact(unsigned code, ConnParam& in, ConnParam*, unsigned) override {
        uint32_t words[2];
        // A message shorter than the two words (type, value) is answered with -1 and does not
        // reach the callback.
        if (in.read(words, sizeof words) != 0) return -1;
        (void)code;  // the type travels as word 0 as well
        if (mParams.callback) mParams.callback(mParams.user, words[0], static_cast<int32_t>(words[1]));
        return 0;
    }

private:
    // A copy, so the caller's struct may go after qtts_create; what its user pointer refers to
    // must last until the port is closed.
    qtts_params mParams;
};

struct Client {
    uint32_t id = 0;
    std::unique_ptr<TTSConnClient> requests;
    std::unique_ptr<NotificationPort> notifications;
};

// Live handles. A handle is a number that is never reused, so a destroyed handle is
// recognised instead of being followed.
std::mutex gMutex;
std::map<uintptr_t, std::shared_ptr<Client>> gClients;
// Starts at 1, so a null handle is not found in the map.
uintptr_t gNextHandle = 1;

// The shared_ptr is copied under the lock, so a qtts_destroy in another thread cannot free the
// Client while the caller still uses it.
std::shared_ptr<Client> lookup(qtts_handle handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gClients.find(reinterpret_cast<uintptr_t>(handle));
    return it == gClients.end() ? nullptr : it->second;
}

// Value of "key" up to the next ";" in the open reply.
bool field(const ConnParam& reply, const char* key, std::string* value) {
    char out[QTTS_OPEN_REPLY_ROOM];
    // The buffer equals the room given to the open reply, so a value from that reply fits without
    // being cut.
    if (qtts_field(static_cast<const char*>(reply.data()), reply.size(), key, out, sizeof out) != 0) return false;
    *value = out;
    return true;
}

int closeOnService(uint32_t id) {
    TTSConnClient service(QTTS_SERVICE_PORT);
    ConnParam in(&id, sizeof id);
    return service.transact(QTTS_CODE_CLOSE, in, nullptr, 0);
}

}  // namespace

extern "C" qtts_handle qtts_create(const qtts_params* params) {
    if (!params) return nullptr;
    char request[32];
    int len = snprintf(request, sizeof request, "pid:%d;", static_cast<int>(getpid()));
    // The terminating NUL is sent too: "pid:1234;" goes out as 10 bytes.
    ConnParam in(request, static_cast<unsigned>(len + 1));
    ConnParam reply;
    reply.resize(QTTS_OPEN_REPLY_ROOM);
    int rc;
    {
        TTSConnClient service(QTTS_SERVICE_PORT);
        rc = service.transact(QTTS_CODE_OPEN, in, &reply, 0);
    }
    // A nonzero result covers both a transport error and a refusal by the service.
    if (rc != 0 || reply.size() == 0) return nullptr;
    std::string inPort, outPort, idText;
    if (!field(reply, "in:", &inPort) || !field(reply, "out:", &outPort) || !field(reply, "id:", &idText))
        return nullptr;
    auto client = std::make_shared<Client>();
    // Base 16 accepts the 0x prefix, so "0x1000" becomes 4096.
    client->id = static_cast<uint32_t>(strtoul(idText.c_str(), nullptr, 16));
    // Opened before the handle is handed out, so the port is listening before the first sentence
    // can be sent.
    client->notifications = std::make_unique<NotificationPort>(outPort.c_str(), *params);
    if (!client->notifications->isOpen()) {
        // The service has already assigned a connection by now; it is given back by id.
        closeOnService(client->id);
        return nullptr;
    }
    client->requests = std::make_unique<TTSConnClient>(inPort.c_str());
    std::lock_guard<std::mutex> lock(gMutex);
    uintptr_t handle = gNextHandle++;
    gClients[handle] = client;
    return reinterpret_cast<qtts_handle>(handle);
}

extern "C" int qtts_command(qtts_handle handle, const int* command) {
    auto client = lookup(handle);
    if (!client || !command) return QTTS_ERR_INVALID;
    // The caller must supply two ints, the command number and its value.
    int32_t words[2] = {command[0], command[1]};
    ConnParam in(words, sizeof words);
    ConnParam reply;
    // The size set here is the room for the answer; a longer reply would make the transaction
    // fail.
    reply.resize(sizeof words);
    int rc = client->requests->transact(QTTS_CODE_COMMAND, in, &reply, 0);
    if (rc < 0) return rc;
    int32_t answer[2];
    if (reply.read(answer, sizeof answer) != 0) return QTTS_ERR_PROTOCOL;
    return answer[1];
}

extern "C" int qtts_say(qtts_handle handle, const qtts_sentence* sentence) {
    auto client = lookup(handle);
    if (!client || !sentence) return QTTS_ERR_INVALID;
    uint32_t head[2] = {sentence->mid, sentence->type};
    ConnParam in(head, sizeof head);
    if (sentence->type == QTTS_SAY_SPEAK) {
        if (!sentence->text) return QTTS_ERR_INVALID;
        // The text follows the 8-byte head with its NUL: "Hello there." makes 8 + 13 = 21 bytes.
        if (in.write(sentence->text, static_cast<unsigned>(strlen(sentence->text) + 1)) != 0) return QTTS_ERR_TOO_BIG;
    } else if (sentence->type == QTTS_SAY_SILENCE) {
        uint32_t ms = sentence->ms;
        in.write(&ms, sizeof ms);
    }
    int rc = client->requests->transact(QTTS_CODE_SENTENCE, in, nullptr, 0);
    // Tested before the sign check, so that a refusal gets its own error code.
    if (rc == QTTS_RESULT_REFUSED) return QTTS_ERR_REFUSED;
    return rc < 0 ? rc : QTTS_OK;
}

extern "C" int qtts_destroy(qtts_handle handle) {
    std::shared_ptr<Client> client;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gClients.find(reinterpret_cast<uintptr_t>(handle));
        if (it == gClients.end()) return QTTS_ERR_INVALID;
        client = it->second;
        // Erased under the lock, so of two concurrent destroys one finds the handle and the other
        // gets QTTS_ERR_INVALID.
        gClients.erase(it);
    }
    // Outside the lock, so calls on other handles need not wait for the service.
    int rc = closeOnService(client->id);
    client->notifications->close();
    // Reports how the service took the close; the handle is gone in either case.
    return rc < 0 ? rc : QTTS_OK;
}
