// servicemanager: the registry of named binder services. Other processes reach it under the
// endpoint "servicemanager" in the runtime folder ($KAVO_BINDER_DIR, else /tmp/kavo-binder).
// A service whose process ends is dropped from the registry.
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

#include <binder/IPCThreadState.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <binder/ProcessState.h>

using namespace kavo_android;

namespace {

// Keeps a map from names to binders and answers lookups, additions and listings that arrive as
// transactions. Requests check the interface token before reading their arguments and use the map
// under mLock, because pool threads can deliver requests and death notices at the same time.
// Adding a remote service also links the registry as its death recipient, and binderDied() later
// removes the entries holding that binder. main() publishes the registry first and then joins the
// pool to serve.
class ServiceRegistry : public BBinder, public IBinder::DeathRecipient {
public:
    const String16& getInterfaceDescriptor() const override { return IServiceManager::descriptor; }

    void binderDied(const wp<IBinder>& who) override {
        std::lock_guard<std::mutex> g(mLock);
        for (auto it = mServices.begin(); it != mServices.end();) {
            // One binder may be registered under several names, so the loop continues after a
            // match. The address is only compared, never followed.
            if (it->second.get() == who.unsafe_get()) {
                std::printf("servicemanager: %s died\n", it->first.toString8().c_str());
                it = mServices.erase(it);
            } else {
                ++it;
            }
        }
        std::fflush(stdout);
    }

protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override {
        switch (code) {
            case IServiceManager::GET_SERVICE_TRANSACTION:
            case IServiceManager::CHECK_SERVICE_TRANSACTION: {
                // Reads follow the order of writing, so the token must be consumed before the
                // name.
                if (!data.checkInterface(this)) return PERMISSION_DENIED;
                const String16 name = data.readString16();
                std::lock_guard<std::mutex> g(mLock);
                auto it = mServices.find(name);
                // An unknown name is a successful transaction carrying a null binder; the registry
                // answers at once and does not wait for the name to appear.
                reply->writeStrongBinder(it != mServices.end() ? it->second : nullptr);
                return NO_ERROR;
            }
            case IServiceManager::ADD_SERVICE_TRANSACTION: {
                if (!data.checkInterface(this)) return PERMISSION_DENIED;
                const String16 name = data.readString16();
                const sp<IBinder> service = data.readStrongBinder();
                if (name.size() == 0 || service == nullptr) {
                    // The refusal travels in the reply while the transaction itself succeeds, so
                    // the caller must read this value to learn the outcome.
                    reply->writeInt32(BAD_VALUE);
                    return NO_ERROR;
                }
                add(name, service);
                reply->writeInt32(NO_ERROR);
                return NO_ERROR;
            }
            case IServiceManager::LIST_SERVICES_TRANSACTION: {
                if (!data.checkInterface(this)) return PERMISSION_DENIED;
                // One lock covers count and names so that they agree. With "b" and "a" registered,
                // the reply holds 2, "a", "b", in map order.
                std::lock_guard<std::mutex> g(mLock);
                reply->writeInt32(static_cast<int32_t>(mServices.size()));
                for (const auto& s : mServices) reply->writeString16(s.first);
                return NO_ERROR;
            }
            default: return BBinder::onTransact(code, data, reply, flags);
        }
    }

private:
    void add(const String16& name, const sp<IBinder>& service) {
        // Declared outside the locked block, so the replaced binder is unlinked and released with
        // mLock free.
        sp<IBinder> previous;
        {
            // This lock must end before linkToDeath() below: if linking fails, binderDied() runs
            // on this same thread and takes mLock, which is not recursive.
            std::lock_guard<std::mutex> g(mLock);
            auto it = mServices.find(name);
            if (it != mServices.end()) previous = it->second;
            mServices[name] = service;
        }
        if (previous != nullptr && previous != service) previous->unlinkToDeath(this);
        // A service already dead is dropped at once; a live one when its process ends.
        if (service->remoteBinder() != nullptr && service->linkToDeath(this) != NO_ERROR) { binderDied(service); }
        std::printf("servicemanager: added %s\n", name.toString8().c_str());
        std::fflush(stdout);
    }

    std::mutex mLock;
    std::map<String16, sp<IBinder>> mServices;
};

}  // namespace

int main() {
    sp<ServiceRegistry> registry = new ServiceRegistry;
    if (!ProcessState::self()->becomeContextManager(registry)) {
        // errno is tested before any other call can overwrite it.
        if (errno == EADDRINUSE) {
            std::fprintf(stderr, "servicemanager: another servicemanager is running in %s; exiting\n",
                         ProcessState::runtimeDir().c_str());
        } else {
            std::fprintf(stderr, "servicemanager: cannot serve in %s\n", ProcessState::runtimeDir().c_str());
        }
        return 1;
    }
    std::printf("servicemanager: ready in %s\n", ProcessState::runtimeDir().c_str());
    // Flushed by hand because joinThreadPool() normally does not return, and output to a pipe or
    // file would otherwise stay in the buffer.
    std::fflush(stdout);
    IPCThreadState::self()->joinThreadPool(true);
    return 0;
}
