/*
 * Default behaviour of local binder objects, and the way from an interface to its binder.
 * BBinder::transact is the entry: it answers a ping itself and passes other codes to the virtual
 * onTransact, whose base version knows just the interface query. The asBinder overloads end in
 * onAsBinder, which supplies the object.
 */
#include <binder/Binder.h>
#include <binder/IInterface.h>
#include <binder/Parcel.h>

namespace kavo_android {

sp<IInterface> IBinder::queryLocalInterface(const String16&) { return nullptr; }
BBinder* IBinder::localBinder() { return nullptr; }
BpBinder* IBinder::remoteBinder() { return nullptr; }

const String16& BBinder::getInterfaceDescriptor() const {
    static const String16 empty;
    return empty;
}

status_t BBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    // Both parcels are rewound: the data so that the handler reads from its start, the reply so
    // that the caller does not begin where writing stopped.
    data.setDataPosition(0);
    status_t err = NO_ERROR;
    if (code == PING_TRANSACTION) {
        err = pingBinder();
    } else {
        err = onTransact(code, data, reply, flags);
    }
    if (reply != nullptr) reply->setDataPosition(0);
    return err;
}

status_t BBinder::onTransact(uint32_t code, const Parcel&, Parcel* reply, uint32_t) {
    if (code == INTERFACE_TRANSACTION) {
        if (reply != nullptr) reply->writeString16(getInterfaceDescriptor());
        return NO_ERROR;
    }
    return UNKNOWN_TRANSACTION;
}

status_t BBinder::linkToDeath(const sp<DeathRecipient>&, void*, uint32_t) { return INVALID_OPERATION; }

status_t BBinder::unlinkToDeath(const wp<DeathRecipient>&, void*, uint32_t, wp<DeathRecipient>*) {
    return INVALID_OPERATION;
}

sp<IBinder> IInterface::asBinder() { return onAsBinder(); }

sp<const IBinder> IInterface::asBinder() const { return const_cast<IInterface*>(this)->onAsBinder(); }

sp<IBinder> IInterface::asBinder(const IInterface* iface) {
    if (iface == nullptr) return nullptr;
    return const_cast<IInterface*>(iface)->onAsBinder();
}

sp<IBinder> IInterface::asBinder(const sp<IInterface>& iface) { return asBinder(iface.get()); }

}  // namespace kavo_android
