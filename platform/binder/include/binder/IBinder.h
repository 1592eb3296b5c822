// The abstract binder object: a local BBinder or a BpBinder handle on an object of another
// process. Transactions carry a code, a request parcel and, unless one-way, a reply.
#pragma once

#include <cstdint>

#include <utils/Errors.h>
#include <utils/RefBase.h>
#include <utils/String16.h>

namespace kavo_android {

class BBinder;
class BpBinder;
class IInterface;
class Parcel;

class IBinder : public virtual RefBase {
public:
    enum {
        FIRST_CALL_TRANSACTION = 0x00000001,
        LAST_CALL_TRANSACTION = 0x00ffffff,
        PING_TRANSACTION = 0x5f504e47,       // '_PNG'
        INTERFACE_TRANSACTION = 0x5f4e5446,  // '_NTF'
        FLAG_ONEWAY = 0x00000001,
    };

    // Notified when the process owning a remote object ends.
    class DeathRecipient : public virtual RefBase {
    public:
        virtual void binderDied(const wp<IBinder>& who) = 0;
    };

    virtual const String16& getInterfaceDescriptor() const = 0;
    // The local interface object of that descriptor, or null (always null for a proxy).
    virtual sp<IInterface> queryLocalInterface(const String16& descriptor);

    virtual bool isBinderAlive() const = 0;
    virtual status_t pingBinder() = 0;
    // flags 0: waits for the reply; FLAG_ONEWAY: returns once the request is queued.
    virtual status_t transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) = 0;

    virtual status_t linkToDeath(const sp<DeathRecipient>& recipient, void* cookie = nullptr, uint32_t flags = 0) = 0;
    virtual status_t unlinkToDeath(const wp<DeathRecipient>& recipient, void* cookie = nullptr, uint32_t flags = 0,
                                   wp<DeathRecipient>* outRecipient = nullptr) = 0;

    virtual BBinder* localBinder();
    virtual BpBinder* remoteBinder();

protected:
    IBinder() = default;
    ~IBinder() override = default;
};

}  // namespace kavo_android
