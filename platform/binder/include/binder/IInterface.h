// Joins an interface to its two sides: BnInterface<I> is the local object (stub) and
// BpInterface<I> the proxy over a remote object. DECLARE/IMPLEMENT_META_INTERFACE give an
// interface its descriptor and asInterface().
#pragma once

#include <binder/Binder.h>

namespace kavo_android {

// Lets callers use one interface type whether the object behind it lives in this process or in
// another. asInterface() first asks the binder for a local implementation and builds a proxy
// around the binder when there is none. onAsBinder() is the way back: the stub answers with
// itself, the proxy with the remote it holds. Stub and proxy both derive from the interface, so
// calling code looks the same on either side.
class IInterface : public virtual RefBase {
public:
    IInterface() = default;
    sp<IBinder> asBinder();
    sp<const IBinder> asBinder() const;
    static sp<IBinder> asBinder(const IInterface* iface);
    static sp<IBinder> asBinder(const sp<IInterface>& iface);

protected:
    ~IInterface() override = default;
    virtual IBinder* onAsBinder() = 0;
};

// The interface and BBinder both reach RefBase by virtual inheritance, so a stub has a single set
// of counts whichever base a reference is held through.
template <typename INTERFACE>
class BnInterface : public INTERFACE, public BBinder {
public:
    // Matches only the exact descriptor. The static_cast in asInterface() relies on this, so two
    // interfaces must not share a descriptor string.
    sp<IInterface> queryLocalInterface(const String16& descriptor) override {
        if (descriptor == INTERFACE::descriptor) return sp<IInterface>(this);
        return nullptr;
    }
    // Overrides two separate virtuals at once, the interface's and the binder's, so a call through
    // either base gives the same descriptor.
    const String16& getInterfaceDescriptor() const override { return INTERFACE::descriptor; }

protected:
    ~BnInterface() override = default;
    IBinder* onAsBinder() override { return this; }
};

template <typename INTERFACE>
class BpInterface : public INTERFACE, public BpRefBase {
public:
    explicit BpInterface(const sp<IBinder>& remote) : BpRefBase(remote) {}

protected:
    ~BpInterface() override = default;
    // The pointer is borrowed from the strong reference in BpRefBase; a caller that outlives the
    // proxy needs an sp of its own.
    IBinder* onAsBinder() override { return remote(); }
};

#define DECLARE_META_INTERFACE(INTERFACE)                                                                        \
    static const ::kavo_android::String16 descriptor;                                                            \
    static ::kavo_android::sp<I##INTERFACE> asInterface(const ::kavo_android::sp<::kavo_android::IBinder>& obj); \
    virtual const ::kavo_android::String16& getInterfaceDescriptor() const;                                      \
    I##INTERFACE();                                                                                              \
    ~I##INTERFACE() override;

// For ServiceManager, the class BpServiceManager must be declared before this is used and be
// constructible from the binder. The sp returned by queryLocalInterface() lasts until the end of
// its statement, so intr has taken its own reference before that one is dropped. A null binder
// gives a null interface.
#define IMPLEMENT_META_INTERFACE(INTERFACE, NAME)                                                                     \
    const ::kavo_android::String16 I##INTERFACE::descriptor(NAME);                                                    \
    const ::kavo_android::String16& I##INTERFACE::getInterfaceDescriptor() const { return I##INTERFACE::descriptor; } \
    ::kavo_android::sp<I##INTERFACE> I##INTERFACE::asInterface(                                                       \
        const ::kavo_android::sp<::kavo_android::IBinder>& obj) {                                                     \
        ::kavo_android::sp<I##INTERFACE> intr;                                                                        \
        if (obj != nullptr) {                                                                                         \
            intr = static_cast<I##INTERFACE*>(obj->queryLocalInterface(I##INTERFACE::descriptor).get());              \
            if (intr == nullptr) intr = new Bp##INTERFACE(obj);                                                       \
        }                                                                                                             \
        return intr;                                                                                                  \
    }                                                                                                                 \
    I##INTERFACE::I##INTERFACE() {}                                                                                   \
    I##INTERFACE::~I##INTERFACE() {}

}  // namespace kavo_android
