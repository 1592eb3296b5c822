// A process publishing one test service, for the runtime's cross-process tests.
// Usage: binder_test_peer <service name>; prints "peer ready" once published.
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <vector>

#include <binder/IPCThreadState.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <binder/ProcessState.h>

#include "test_peer_protocol.h"

using namespace kavo_android;

namespace {

// Calls can arrive on several pool threads at once. The counter is the only data they share and is
// atomic; everything else is local to a call.
class PeerService : public BBinder {
public:
    const String16& getInterfaceDescriptor() const override {
        // The caller gets a reference, so the string has to outlive the call; the static is built
        // once, even when threads race.
        static const String16 d(peer::DESCRIPTOR);
        return d;
    }

protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override {
        switch (code) {
            case peer::ECHO: {
                reply->writeInt32(data.readInt32());
                const char* s = data.readCString();
                reply->writeCString(s != nullptr ? s : "(null)");
                reply->writeInt32(getpid());
                return NO_ERROR;
            }
            case peer::CALL_BACK: {
                // Parcel values are read in the order they were written: the object first, then
                // the number.
                const sp<IBinder> cb = data.readStrongBinder();
                const int32_t v = data.readInt32();
                if (cb == nullptr) return BAD_VALUE;
                Parcel req, rep;
                req.writeInt32(v);
                const status_t st = cb->transact(peer::CALLED, req, &rep);
                // The nested status travels as data while the outer call succeeds, so the caller
                // can tell a failed callback from a failed request.
                reply->writeInt32(st);
                reply->writeInt32(rep.readInt32());
                return NO_ERROR;
            }
            case peer::COUNT_ONEWAY: mCount++; return NO_ERROR;
            case peer::GET_COUNT: reply->writeInt32(mCount.load()); return NO_ERROR;
            case peer::BLOCK:
                std::printf("blocked\n");  // tests count the threads held
                std::fflush(stdout);
                // The loop restarts pause() after a handled signal, so the thread stays held until
                // the process ends and control does not reach the next case.
                for (;;) pause();
            case peer::RETURN_BINDER: reply->writeStrongBinder(data.readStrongBinder()); return NO_ERROR;
            case peer::RAW: {
                const int32_t n = data.readInt32();
                // Checked before the cast, which would turn a negative count into a huge size.
                if (n < 0 || n > (1 << 20)) return BAD_VALUE;
                std::vector<uint8_t> bytes(static_cast<size_t>(n));
                // The pattern repeats every 256 bytes: byte 300 holds 44.
                for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
                reply->write(bytes.data(), bytes.size());
                return NO_ERROR;
            }
            default: return BBinder::onTransact(code, data, reply, flags);
        }
    }

private:
    std::atomic<int32_t> mCount{0};
};

}  // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test peer never outlives the test that started it
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <service name>\n", argv[0]);
        return 2;
    }
    const status_t st = defaultServiceManager()->addService(String16(argv[1]), new PeerService, false);
    std::printf("peer %s: %s\n", argv[1], st == NO_ERROR ? "ready" : "not published");
    // Output to a pipe is buffered, and the main thread goes on to serve calls, so without the
    // flush the waiting test might not see the line in time.
    std::fflush(stdout);
    ProcessState::self()->startThreadPool();
    // The main thread serves calls as well, in addition to the threads of the pool.
    IPCThreadState::self()->joinThreadPool(true);
    return 0;
}
