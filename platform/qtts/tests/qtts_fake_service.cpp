// A stand-in speech service for tests of the transport and of its clients: serves "qtts.srv"
// and three request ports with the service's wire formats, answers every sentence with its
// notifications, and serves "qtts.echo" for raw transport checks. Everything it receives is
// printed on standard output, one line per event; standard input takes
//   notify <slot> <type> <value>   send one notification to the slot's client.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "TTSConnClient.h"
#include "TTSConnServer.h"
#include "qtts_protocol.h"

namespace {

// Ports and the main loop print from different threads; the lock keeps their lines whole.
std::mutex gPrintMutex;
void say(const std::string& line) {
    std::lock_guard<std::mutex> lock(gPrintMutex);
    // endl flushes, so a test waiting on the pipe sees the line at once.
    std::cout << line << std::endl;
}

// Declared early because Slot owns a RequestPort, whose handler in turn calls notify on the Slot.
struct Slot;
void notify(Slot& slot, uint32_t type, uint32_t value);

// The request side of one slot: logs sentences and commands and sends the matching notifications
// from within the transaction.
class RequestPort : public TTSConnServer {
public:
    RequestPort(const char* name, Slot& slot) : TTSConnServer(name), mSlot(slot) { startServing(); }
    ~RequestPort() override { close(); }
    int onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) override;

private:
    Slot& mSlot;
};

// One client connection. A slot is free while port is null; id keeps its old value after a close.
struct Slot {
    int index = 0;
    uint32_t id = 0;
    std::unique_ptr<RequestPort> port;
    std::unique_ptr<TTSConnClient> client;
};

// Guards opening, closing and typed notifications. RequestPort::onTransact must not take it: a
// close holds it while waiting for running requests to end.
std::mutex gSlotMutex;
Slot gSlots[3];

void notify(Slot& slot, uint32_t type, uint32_t value) {
    if (!slot.client) return;
    uint32_t words[2] = {type, value};
    ConnParam in(words, sizeof words);
    // The type goes out twice, as transaction code and as word 0; the client reads word 0.
    int rc = slot.client->transact(type, in, nullptr, 0);
    say("notified slot " + std::to_string(slot.index) + " type " + std::to_string(type) + " value " +
        std::to_string(value) + " rc " + std::to_string(rc));
}

int RequestPort::onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) {
    uint32_t words[2];
    if (in.read(words, sizeof words) != 0) {
        say("short request");
        return 0;
    }
    std::ostringstream line;
    if (code == QTTS_CODE_SENTENCE) {
        line << "sentence slot " << mSlot.index << " mid " << words[0] << " type " << words[1];
        if (words[1] == QTTS_SAY_SPEAK) {
            // The text starts after the two words already read. For a 21-byte message remaining()
            // is 13, and without the NUL 12 bytes are logged.
            std::string text(static_cast<const char*>(in.data()) + 8, in.remaining());
            if (!text.empty() && text.back() == '\0') text.pop_back();
            line << " bytes " << text.size() << " text [" << text << "]";
        } else if (words[1] == QTTS_SAY_SILENCE) {
            uint32_t ms = 0;
            in.read(&ms, sizeof ms);
            line << " ms " << ms;
        }
        say(line.str());
        // A flush is answered with one notification, other sentences with a start and an end, each
        // carrying the sentence's mid.
        if (words[1] == QTTS_SAY_FLUSH) {
            notify(mSlot, QTTS_NOTE_STOPPED, words[0]);
        } else {
            notify(mSlot, QTTS_NOTE_SAYING, words[0]);
            notify(mSlot, QTTS_NOTE_SAID, words[0]);
        }
    } else if (code == QTTS_CODE_COMMAND) {
        line << "command slot " << mSlot.index << " " << static_cast<int32_t>(words[0]) << " "
             << static_cast<int32_t>(words[1]);
        say(line.str());
        // Echoing both words makes the requested value the answer that qtts_command returns.
        out->write(words, sizeof words);
    }
    return 0;
}

// Hands out and takes back the slots, doing both under gSlotMutex so that two clients cannot get
// the same one.
class ServicePort : public TTSConnServer {
public:
    ServicePort() : TTSConnServer(QTTS_SERVICE_PORT) { startServing(); }
    ~ServicePort() override { close(); }
    int onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) override {
        std::lock_guard<std::mutex> lock(gSlotMutex);
        if (code == QTTS_CODE_OPEN) {
            // strnlen bounds the text by the message size in case it has no NUL.
            std::string text(static_cast<const char*>(in.data()),
                             strnlen(static_cast<const char*>(in.data()), in.size()));
            for (Slot& slot : gSlots) {
                if (slot.port) continue;
                std::string inp = QTTS_REQUEST_PORT_PREFIX "." + std::to_string(slot.index);
                std::string outp = QTTS_NOTIFY_PORT_PREFIX "." + std::to_string(slot.index);
                // Ids start at 0x1000, so slot 1 has 0x1001 and 0 matches no slot.
                slot.id = 0x1000u + static_cast<uint32_t>(slot.index);
                slot.port = std::make_unique<RequestPort>(inp.c_str(), slot);
                slot.client = std::make_unique<TTSConnClient>(outp.c_str());
                char reply[128];
                // %p writes the id in hex, as in "id:0x1001;", which qtts_create parses in base
                // 16.
                int n = snprintf(reply, sizeof reply, "in:%s;out:%s;id:%p;en:1;vb:0;", inp.c_str(), outp.c_str(),
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(slot.id)));
                out->write(reply, static_cast<unsigned>(n + 1));
                say("open slot " + std::to_string(slot.index) + " [" + text + "] sender " +
                    std::to_string(in.sender().pid));
                return 0;
            }
            say("open refused");
            // Nonzero tells qtts_create that it got no connection.
            return 1;
        }
        if (code == QTTS_CODE_CLOSE) {
            uint32_t id = 0;
            in.read(&id, sizeof id);
            for (Slot& slot : gSlots) {
                // The port test is needed because a closed slot still holds its id; a repeated
                // close then matches nothing.
                if (slot.port && slot.id == id) {
                    // The port goes first: its close waits for running requests, and those still
                    // use slot.client.
                    slot.port.reset();
                    slot.client.reset();
                    say("close slot " + std::to_string(slot.index));
                }
            }
        }
        return 0;
    }
};

// Raw transport checks: result = code; code 97 replies with as many bytes as word 0 asks,
// 98 never answers, 99 answers with the sender's pid, others echo the request.
class EchoPort : public TTSConnServer {
public:
    // The constructor serves at once, so main checks isOpen() before it reports "ready".
    EchoPort() : TTSConnServer("qtts.echo") { startServing(); }
    ~EchoPort() override { close(); }
    int onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned) override {
        if (code == 97) {
            uint32_t n = 0;
            in.read(&n, sizeof n);
            // The reply can be made larger than the caller's room, which is how the size error is
            // provoked.
            out->resize(n);
        } else if (code == 98) {
            say("hanging");
            // Printed first, so the test knows the transaction is running before it kills the
            // process.
            pause();
        } else if (code == 99) {
            int32_t pid = in.sender().pid;
            out->write(&pid, sizeof pid);
        } else {
            out->write(in.data(), in.size());
        }
        return static_cast<int>(code);
    }
};

}  // namespace

int main() {
    // Set before the service port opens, because an open builds port names and ids from the index.
    for (int i = 0; i < 3; ++i) gSlots[i].index = i;
    ServicePort service;
    EchoPort echo;
    if (!service.isOpen() || !echo.isOpen()) {
        say("cannot open ports");
        return 1;
    }
    say("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string what;
        int slot = 0;
        uint32_t type = 0, value = 0;
        // Lines that do not parse or name a slot outside 0 to 2 are skipped; the range is checked
        // before the array is indexed.
        if (words >> what >> slot >> type >> value && what == "notify" && slot >= 0 && slot < 3) {
            // Keeps a close from removing slot.client while the notification is being sent.
            std::lock_guard<std::mutex> lock(gSlotMutex);
            notify(gSlots[slot], type, value);
        }
    }
    // Reached when standard input ends; leaving main closes both ports.
    return 0;
}
