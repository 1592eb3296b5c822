/*
 * Clients look up, list and register services by packing each request into a Parcel and sending it
 * through the remote binder with transact. defaultServiceManager hands out one shared proxy and
 * replaces it once its binder has died. getService polls through that function, so a wait can
 * carry on across a restart of the manager, while the other calls make a single transaction.
 */
#include <binder/IServiceManager.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <binder/Parcel.h>
#include <binder/ProcessState.h>

#include "BinderRuntime.h"

namespace kavo_android {

class BpServiceManager : public BpInterface<IServiceManager> {
public:
    explicit BpServiceManager(const sp<IBinder>& impl) : BpInterface<IServiceManager>(impl) {}

    sp<IBinder> getService(const String16& name) const override {
        // The service may still be starting (or the manager itself): ask again until the
        // bound runs out, like the platform's look-up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lookupTimeoutMs());
        // The check comes before the deadline test, so a timeout of 0 still makes one attempt.
        // Each round fetches the manager anew instead of using this proxy, which may belong to a
        // dead one.
        for (;;) {
            const sp<IServiceManager> sm = defaultServiceManager();
            if (sp<IBinder> svc = sm->checkService(name)) return svc;
            if (std::chrono::steady_clock::now() >= deadline) return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    sp<IBinder> checkService(const String16& name) const override {
        Parcel data, reply;
        data.writeInterfaceToken(IServiceManager::descriptor);
        data.writeString16(name);
        if (remote()->transact(CHECK_SERVICE_TRANSACTION, data, &reply) != NO_ERROR) return nullptr;
        return reply.readStrongBinder();
    }

    status_t addService(const String16& name, const sp<IBinder>& service, bool allowIsolated) override {
        Parcel data, reply;
        data.writeInterfaceToken(IServiceManager::descriptor);
        data.writeString16(name);
        data.writeStrongBinder(service);
        data.writeInt32(allowIsolated ? 1 : 0);
        const status_t err = remote()->transact(ADD_SERVICE_TRANSACTION, data, &reply);
        // A transport failure is returned as it is; otherwise the manager's own status is read
        // from the reply.
        return err == NO_ERROR ? reply.readInt32() : err;
    }

    std::vector<String16> listServices() override {
        std::vector<String16> names;
        Parcel data, reply;
        data.writeInterfaceToken(IServiceManager::descriptor);
        if (remote()->transact(LIST_SERVICES_TRANSACTION, data, &reply) != NO_ERROR) return names;
        const int32_t n = reply.readInt32();
        // The count comes from the other side: the loop stops when the bytes run out, and a
        // negative count gives an empty list.
        for (int32_t i = 0; i < n && reply.dataAvail() > 0; ++i) names.push_back(reply.readString16());
        return names;
    }
};

IMPLEMENT_META_INTERFACE(ServiceManager, "kavo.os.IServiceManager")

int IServiceManager::lookupTimeoutMs() {
    const char* v = std::getenv("KAVO_BINDER_LOOKUP_MS");
    if (v != nullptr && *v != '\0') {
        const long ms = std::strtol(v, nullptr, 10);
        if (ms >= 0 && ms <= 600000) return static_cast<int>(ms);
    }
    return 5000;
}

sp<IServiceManager> defaultServiceManager() {
    static std::mutex lock;
    static sp<IServiceManager>* current = new sp<IServiceManager>;  // kept until exit
    // Held through proxyFor, so threads racing here end up sharing one proxy.
    std::lock_guard<std::mutex> g(lock);
    // A manager that has died (or was not running yet) is looked for again.
    if (*current == nullptr || !(*current)->asBinder()->isBinderAlive()) {
        *current = new BpServiceManager(BinderRuntime::self().proxyFor(BinderRuntime::CONTEXT_MANAGER_NAME, 0));
    }
    return *current;
}

}  // namespace kavo_android
