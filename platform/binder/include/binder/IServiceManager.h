// The service manager: a registry of named objects kept by the servicemanager daemon.
#pragma once

#include <vector>

#include <binder/IInterface.h>

namespace kavo_android {

class IServiceManager : public IInterface {
public:
    DECLARE_META_INTERFACE(ServiceManager)

    enum {
        GET_SERVICE_TRANSACTION = IBinder::FIRST_CALL_TRANSACTION,
        CHECK_SERVICE_TRANSACTION,
        ADD_SERVICE_TRANSACTION,
        LIST_SERVICES_TRANSACTION,
    };

    // Looks the name up, waiting and retrying for up to lookupTimeoutMs(); null if not found.
    virtual sp<IBinder> getService(const String16& name) const = 0;
    // Looks the name up once.
    virtual sp<IBinder> checkService(const String16& name) const = 0;
    virtual status_t addService(const String16& name, const sp<IBinder>& service, bool allowIsolated = false) = 0;
    virtual std::vector<String16> listServices() = 0;

    // $KAVO_BINDER_LOOKUP_MS, else 5000 ms.
    static int lookupTimeoutMs();
};

sp<IServiceManager> defaultServiceManager();

}  // namespace kavo_android
