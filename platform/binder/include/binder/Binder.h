// BBinder: an object living in this process; subclasses answer requests in onTransact.
// BpRefBase: base of interface proxies, holding the remote object behind remote().
#pragma once

#include <binder/IBinder.h>

namespace kavo_android {

class BBinder : public IBinder {
public:
    BBinder() = default;

    const String16& getInterfaceDescriptor() const override;
    bool isBinderAlive() const override { return true; }
    status_t pingBinder() override { return NO_ERROR; }
    status_t transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) override;

    // Local objects never die while reachable: linking is refused, unlinking finds nothing.
    status_t linkToDeath(const sp<DeathRecipient>& recipient, void* cookie = nullptr, uint32_t flags = 0) override;
    status_t unlinkToDeath(const wp<DeathRecipient>& recipient, void* cookie = nullptr, uint32_t flags = 0,
                           wp<DeathRecipient>* outRecipient = nullptr) override;

    BBinder* localBinder() override { return this; }

protected:
    ~BBinder() override = default;
    // Default handling: PING and INTERFACE transactions; anything else is UNKNOWN_TRANSACTION.
    virtual status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0);
};

class BpRefBase : public virtual RefBase {
protected:
    explicit BpRefBase(const sp<IBinder>& o) : mRemote(o) {}
    ~BpRefBase() override = default;
    IBinder* remote() const { return mRemote.get(); }

private:
    const sp<IBinder> mRemote;
};

}  // namespace kavo_android
