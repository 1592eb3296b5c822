/*
 * Turns calls on a remote object, named by endpoint and handle, into messages that the runtime
 * sends to its process. The first strong reference attaches the proxy to a connection; before
 * that, or once the connection is dead, transact returns DEAD_OBJECT. mLock guards the cached
 * descriptor and the death recipients, and is held neither during a remote call nor while
 * recipients are notified.
 */
#include <binder/BpBinder.h>

#include <binder/Parcel.h>
#include <binder/ProcessState.h>

#include "BinderRuntime.h"

namespace kavo_android {

BpBinder::BpBinder(const std::string& endpoint, uint64_t handle) : mEndpoint(endpoint), mHandle(handle) {}

// A failed connect still gives a non-null connection, already marked dead. The destructor pairs
// this attach with a detach, which releases the handle at the peer.
void BpBinder::onFirstRef() { mConn = BinderRuntime::self().attachProxy(this); }

BpBinder::~BpBinder() {
    if (mConn != nullptr) BinderRuntime::self().detachProxy(this, mConn);
}

const String16& BpBinder::getInterfaceDescriptor() const {
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mDescriptorCache.size() != 0) return mDescriptorCache;
    }
    // Asked without the lock (the peer may take its time); the first answer is kept and
    // never changes after.
    Parcel data, reply;
    String16 descriptor;
    if (const_cast<BpBinder*>(this)->transact(INTERFACE_TRANSACTION, data, &reply) == NO_ERROR) {
        descriptor = reply.readString16();
    }
    std::lock_guard<std::mutex> g(mLock);
    // Two threads may both have asked; the later one keeps the earlier answer. A failed call
    // leaves the cache empty, so the next caller asks again.
    if (mDescriptorCache.size() == 0) mDescriptorCache = descriptor;
    return mDescriptorCache;
}

bool BpBinder::isBinderAlive() const { return mConn != nullptr && !mConn->dead; }

status_t BpBinder::pingBinder() {
    Parcel data, reply;
    return transact(PING_TRANSACTION, data, &reply);
}

status_t BpBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    if (!isBinderAlive()) return DEAD_OBJECT;
    return BinderRuntime::self().transact(this, mConn, code, data, reply, flags);
}

status_t BpBinder::linkToDeath(const sp<DeathRecipient>& recipient, void* cookie, uint32_t) {
    if (recipient == nullptr) return BAD_VALUE;
    std::lock_guard<std::mutex> g(mLock);
    // Checked under the lock that sendObituary takes to swap the list out: a recipient is either
    // in that swap or refused here.
    if (mObitsSent || !isBinderAlive()) return DEAD_OBJECT;
    mObituaries.push_back(Obituary{recipient, cookie});
    return NO_ERROR;
}

status_t BpBinder::unlinkToDeath(const wp<DeathRecipient>& recipient, void* cookie, uint32_t,
                                 wp<DeathRecipient>* outRecipient) {
    std::lock_guard<std::mutex> g(mLock);
    if (mObitsSent) return DEAD_OBJECT;
    for (auto it = mObituaries.begin(); it != mObituaries.end(); ++it) {
        // A null cookie matches any cookie. One entry goes per call, so a recipient linked twice
        // needs two unlinks.
        if (it->recipient == recipient && (cookie == nullptr || it->cookie == cookie)) {
            if (outRecipient != nullptr) *outRecipient = it->recipient;
            mObituaries.erase(it);
            return NO_ERROR;
        }
    }
    return NAME_NOT_FOUND;
}

void BpBinder::sendObituary() {
    std::vector<Obituary> obits;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mObitsSent) return;
        mObitsSent = true;
        obits.swap(mObituaries);
    }
    // The lock is released by now, so a recipient may link or unlink on this proxy from
    // binderDied.
    const wp<IBinder> who(this);
    for (const Obituary& o : obits) {
        if (sp<DeathRecipient> r = o.recipient.promote()) r->binderDied(who);
    }
}

}  // namespace kavo_android
