// Arbitrary byte streams into the runtime's receiving side, as if read from an accepted
// connection: message framing, transactions with object tables (references to our own
// objects and to other processes'), reference messages, replies and greetings out of place.
// The input is the stream itself; the seed corpus holds well-formed messages.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <binder/Binder.h>
#include <binder/Parcel.h>
#include <binder/ProcessState.h>

#include "BinderRuntime.h"

using namespace kavo_android;

namespace {

// Handle 0 of this process: echoes what it gets, objects included, and calls an object it
// is handed (code 2), which exercises proxies to peers that are not there.
class Echo : public BBinder {
protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override {
        const int32_t v = data.readInt32();
        const sp<IBinder> object = data.readStrongBinder();
        if (code == 2 && object != nullptr) {
            Parcel req, rep;
            req.writeInt32(v);
            reply->writeInt32(object->transact(1, req, &rep, flags));
        }
        reply->writeInt32(v);
        reply->writeStrongBinder(object);
        reply->writeStrongBinder(this);
        return code == 3 ? BBinder::onTransact(code, data, reply, flags) : NO_ERROR;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/fuzz-binder.XXXXXX";
    if (::mkdtemp(dir) == nullptr) return 1;
    setenv("KAVO_BINDER_DIR", dir, 1);
    setenv("KAVO_BINDER_CONNECT_MS", "50", 1);
    // Handle 0 resolves to the echo object, and the endpoint name "servicemanager" is ours.
    if (!ProcessState::self()->becomeContextManager(new Echo)) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    // Replies go to fds[0]; an input of a few kilobytes never fills the socket's buffer.
    Link link;
    link.fd = fds[0];
    link.pid = ::getpid();
    BinderRuntime& runtime = BinderRuntime::self();
    runtime.receive(link, input, size);
    runtime.endLink(link);
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}
