// Strong and weak counts live in a separate block (weakref_impl) so that weak references
// can outlive the object: the object goes with its last strong reference, the block with
// its last weak one.
#include <utils/RefBase.h>

#include <atomic>

namespace kavo_android {

namespace {
// Strong count of an object that never had a strong reference.
constexpr int32_t INITIAL_STRONG_VALUE = 1 << 28;
}  // namespace

class RefBase::weakref_impl : public RefBase::weakref_type {
public:
    explicit weakref_impl(RefBase* base) : mStrong(INITIAL_STRONG_VALUE), mWeak(0), mBase(base) {}
    std::atomic<int32_t> mStrong;
    std::atomic<int32_t> mWeak;
    RefBase* const mBase;
};

RefBase::RefBase() : mRefs(new weakref_impl(this)) {}

RefBase::~RefBase() {
    // An object that never had a strong reference and has no weak ones owns its counts.
    // Otherwise the last weak reference frees them (see decWeak).
    if (mRefs->mStrong.load(std::memory_order_relaxed) == INITIAL_STRONG_VALUE &&
        mRefs->mWeak.load(std::memory_order_relaxed) == 0) {
        delete mRefs;
    }
}

void RefBase::onFirstRef() {}

void RefBase::incStrong(const void* id) const {
    mRefs->incWeak(id);
    const int32_t c = mRefs->mStrong.fetch_add(1, std::memory_order_relaxed);
    if (c != INITIAL_STRONG_VALUE) return;
    mRefs->mStrong.fetch_sub(INITIAL_STRONG_VALUE, std::memory_order_relaxed);
    const_cast<RefBase*>(this)->onFirstRef();
}

void RefBase::decStrong(const void* id) const {
    weakref_impl* const refs = mRefs;
    // acq_rel: the thread that destroys the object sees every other owner's writes.
    const int32_t c = refs->mStrong.fetch_sub(1, std::memory_order_acq_rel);
    if (c == 1) delete this;
    refs->decWeak(id);
}

RefBase::weakref_type* RefBase::createWeak(const void* id) const {
    mRefs->incWeak(id);
    return mRefs;
}

RefBase::weakref_type* RefBase::getWeakRefs() const { return mRefs; }

void RefBase::weakref_type::incWeak(const void*) {
    static_cast<weakref_impl*>(this)->mWeak.fetch_add(1, std::memory_order_relaxed);
}

void RefBase::weakref_type::decWeak(const void*) {
    weakref_impl* const impl = static_cast<weakref_impl*>(this);
    const int32_t c = impl->mWeak.fetch_sub(1, std::memory_order_acq_rel);
    if (c != 1) return;
    if (impl->mStrong.load(std::memory_order_relaxed) == INITIAL_STRONG_VALUE) {
        // Only ever weakly referenced: the last weak reference destroys the object, whose
        // destructor then frees the counts.
        delete impl->mBase;
    } else {
        delete impl;
    }
}

bool RefBase::weakref_type::attemptIncStrong(const void* id) {
    incWeak(id);
    weakref_impl* const impl = static_cast<weakref_impl*>(this);
    int32_t cur = impl->mStrong.load(std::memory_order_relaxed);
    for (;;) {
        if (cur <= 0) {  // the object is gone or going
            decWeak(id);
            return false;
        }
        if (cur == INITIAL_STRONG_VALUE) {
            // First strong reference, taken through a weak one.
            if (impl->mStrong.compare_exchange_weak(cur, INITIAL_STRONG_VALUE + 1, std::memory_order_relaxed)) {
                impl->mStrong.fetch_sub(INITIAL_STRONG_VALUE, std::memory_order_relaxed);
                impl->mBase->onFirstRef();
                return true;
            }
            continue;
        }
        if (impl->mStrong.compare_exchange_weak(cur, cur + 1, std::memory_order_relaxed)) return true;
    }
}

}  // namespace kavo_android
