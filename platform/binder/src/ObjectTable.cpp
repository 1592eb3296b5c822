// The table of local objects that other processes hold handles on. A node pins its object
// (a strong reference) while any process holds a handle (ACQUIRE/RELEASE over a control
// connection) or while a reference to it is on its way (until the receiver's TRANSIT_DONE).
#include "BinderRuntime.h"

namespace kavo_android {

uint64_t BinderRuntime::exportLocal(const sp<BBinder>& binder) {
    std::lock_guard<std::mutex> g(mLock);
    auto it = mHandles.find(binder.get());
    if (it != mHandles.end()) {
        Node& n = mNodes[it->second];
        if (n.object.unsafe_get() == binder.get() && n.object.get_refs() == binder->getWeakRefs()) {
            n.transit++;
            if (n.pin == nullptr) n.pin = binder;
            return it->second;
        }
        // A dead object's address reused by a new one.
        mNodes.erase(it->second);
        mHandles.erase(it);
    }
    const uint64_t h = mNextHandle++;
    Node& n = mNodes[h];
    n.object = binder;
    n.pin = binder;
    n.transit = 1;
    n.key = binder.get();
    mHandles[binder.get()] = h;
    return h;
}

sp<BBinder> BinderRuntime::localFor(uint64_t handle) {
    std::lock_guard<std::mutex> g(mLock);
    auto it = mNodes.find(handle);
    if (it == mNodes.end()) return nullptr;
    return it->second.object.promote();
}

void BinderRuntime::adjustNode(uint64_t handle, int64_t transit, int64_t remote) {
    sp<BBinder> released;
    {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mNodes.find(handle);
        if (it == mNodes.end()) return;
        Node& n = it->second;
        n.transit = std::max<int64_t>(0, n.transit + transit);
        n.remote = std::max<int64_t>(0, n.remote + remote);
        if (n.transit + n.remote > 0) {
            if (n.pin == nullptr) n.pin = n.object.promote();
            return;
        }
        released = std::move(n.pin);
        n.pin.clear();
    }
    released.clear();  // may destroy the object: outside the lock
    sp<BBinder> alive;
    std::lock_guard<std::mutex> g(mLock);
    auto it = mNodes.find(handle);
    if (it == mNodes.end() || it->second.pin != nullptr) return;
    alive = it->second.object.promote();
    if (alive == nullptr) {
        auto h = mHandles.find(it->second.key);
        if (h != mHandles.end() && h->second == handle) mHandles.erase(h);
        mNodes.erase(it);
    }
    // `alive` is released after the lock (declared before the guard).
}

}  // namespace kavo_android
