// BpBinder: the handle of an object owned by another process. Requests travel over the
// runtime's Unix-socket transport; death of the owner is noticed and reported to recipients.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <binder/IBinder.h>

namespace kavo_android {

class BinderRuntime;
struct ControlConnection;

class BpBinder : public IBinder {
public:
    // endpoint: socket path of the owning process; handle: the object's number there.
    BpBinder(const std::string& endpoint, uint64_t handle);

    const String16& getInterfaceDescriptor() const override;
    bool isBinderAlive() const override;
    status_t pingBinder() override;
    status_t transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) override;
    status_t linkToDeath(const sp<DeathRecipient>& recipient, void* cookie = nullptr, uint32_t flags = 0) override;
    status_t unlinkToDeath(const wp<DeathRecipient>& recipient, void* cookie = nullptr, uint32_t flags = 0,
                           wp<DeathRecipient>* outRecipient = nullptr) override;
    BpBinder* remoteBinder() override { return this; }

    const std::string& endpoint() const { return mEndpoint; }
    uint64_t handle() const { return mHandle; }

    // Called by the runtime once when the owning process is found dead.
    void sendObituary();

protected:
    ~BpBinder() override;
    void onFirstRef() override;

private:
    friend class BinderRuntime;
    struct Obituary {
        wp<DeathRecipient> recipient;
        void* cookie;
    };
    const std::string mEndpoint;
    const uint64_t mHandle;
    mutable std::mutex mLock;
    std::shared_ptr<ControlConnection> mConn;  // set once, when the first strong reference is taken
    bool mObitsSent = false;
    std::vector<Obituary> mObituaries;
    mutable String16 mDescriptorCache;
};

}  // namespace kavo_android
