// Reference counting for binder objects: RefBase keeps a strong and a weak count; sp<T> holds
// a strong reference (the last one destroys the object), wp<T> a weak one that promote() turns
// into an sp<T> while the object still lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace kavo_android {

// Counts references in the object itself, with the bookkeeping behind a pointer. sp calls
// incStrong() and decStrong() on the object, while wp stores the weakref_type next to the object's
// address and, once built, works through that alone, so it can still be copied, dropped or asked
// to promote after the object is gone. Because the count belongs to the object, a raw pointer to
// an object that is still held can be wrapped in another sp without creating a second count.
class RefBase {
public:
    void incStrong(const void* id) const;
    void decStrong(const void* id) const;

    class weakref_type {
    public:
        void incWeak(const void* id);
        void decWeak(const void* id);
        // Takes a strong reference unless the object is already being destroyed.
        bool attemptIncStrong(const void* id);
    };

    // wp stores the result and later calls decWeak() on it without an incWeak() of its own, so
    // this call has to count one weak reference.
    weakref_type* createWeak(const void* id) const;
    weakref_type* getWeakRefs() const;

protected:
    RefBase();
    virtual ~RefBase();
    // Called when the first strong reference is taken.
    virtual void onFirstRef();

private:
    friend class weakref_type;
    class weakref_impl;
    // Copying is barred because the counts describe the references to one particular object, not
    // its value.
    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;
    weakref_impl* const mRefs;
};

template <typename T>
class wp;

template <typename T>
class sp {
public:
    sp() : m_ptr(nullptr) {}
    sp(std::nullptr_t) : m_ptr(nullptr) {}  // NOLINT
    sp(T* other) : m_ptr(other) {
        if (m_ptr) m_ptr->incStrong(this);
    }  // NOLINT
    sp(const sp<T>& other) : m_ptr(other.m_ptr) {
        if (m_ptr) m_ptr->incStrong(this);
    }
    // Takes over the reference already counted for other, so the count does not change.
    sp(sp<T>&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sp(U* other) : m_ptr(other) {
        if (m_ptr) m_ptr->incStrong(this);
    }  // NOLINT
    // Allows upcasts such as sp<BBinder> to sp<IBinder>. A template is never a copy constructor,
    // which is why the sp<T> form above exists as well.
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sp(const sp<U>& other) : m_ptr(other.get()) {
        if (m_ptr) m_ptr->incStrong(this);
    }  // NOLINT
    ~sp() {
        if (m_ptr) m_ptr->decStrong(this);
    }

    sp& operator=(const sp<T>& other) { return assign(other.m_ptr); }
    sp& operator=(sp<T>&& other) noexcept {
        // Without this test a self-move would set m_ptr to null and then release the reference.
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            if (old) old->decStrong(this);
        }
        return *this;
    }
    sp& operator=(T* other) { return assign(other); }
    sp& operator=(std::nullptr_t) {
        clear();
        return *this;
    }
    template <typename U>
    sp& operator=(const sp<U>& other) {
        return assign(other.get());
    }

    void clear() {
        // The member is cleared before the release, since decStrong() may run a destructor that
        // reaches back to this sp.
        T* old = m_ptr;
        m_ptr = nullptr;
        if (old) old->decStrong(this);
    }

    T& operator*() const { return *m_ptr; }
    T* operator->() const { return m_ptr; }
    T* get() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    // Used by wp::promote(), which has already taken the strong reference.
    void force_set(T* other) { m_ptr = other; }

private:
    sp& assign(T* other) {
        // The new reference is taken before the old one is released. Assigning an sp to itself at
        // count 1 goes 1, 2, 1; the other order would reach 0 and destroy the object.
        if (other) other->incStrong(this);
        T* old = m_ptr;
        m_ptr = other;
        if (old) old->decStrong(this);
        return *this;
    }
    T* m_ptr;
};

template <typename T, typename U>
bool operator==(const sp<T>& a, const sp<U>& b) {
    return a.get() == b.get();
}
template <typename T, typename U>
bool operator!=(const sp<T>& a, const sp<U>& b) {
    return a.get() != b.get();
}
template <typename T, typename U>
bool operator==(const sp<T>& a, const U* b) {
    return a.get() == b;
}
template <typename T, typename U>
bool operator!=(const sp<T>& a, const U* b) {
    return a.get() != b;
}
template <typename T>
bool operator==(const sp<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}
template <typename T>
bool operator!=(const sp<T>& a, std::nullptr_t) {
    return a.get() != nullptr;
}
template <typename T>
bool operator<(const sp<T>& a, const sp<T>& b) {
    return a.get() < b.get();
}

template <typename T>
class wp {
public:
    wp() : m_ptr(nullptr), m_refs(nullptr) {}
    wp(std::nullptr_t) : wp() {}                                                       // NOLINT
    // m_refs is null exactly when m_ptr is null, so the other methods test m_ptr alone before
    // using m_refs.
    wp(T* other) : m_ptr(other), m_refs(other ? other->createWeak(this) : nullptr) {}  // NOLINT
    wp(const sp<T>& other) : wp(other.get()) {}                                        // NOLINT
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    wp(const sp<U>& other) : wp(static_cast<T*>(other.get())) {}  // NOLINT
    wp(const wp<T>& other) : m_ptr(other.m_ptr), m_refs(other.m_refs) {
        if (m_ptr) m_refs->incWeak(this);
    }
    ~wp() {
        if (m_ptr) m_refs->decWeak(this);
    }

    wp& operator=(const wp<T>& other) {
        // Counting up first keeps self-assignment from dropping the last weak reference midway.
        if (other.m_ptr) other.m_refs->incWeak(this);
        if (m_ptr) m_refs->decWeak(this);
        m_ptr = other.m_ptr;
        m_refs = other.m_refs;
        return *this;
    }
    // The temporary takes one weak reference, the copy a second, and the temporary's destructor
    // gives the first back, which leaves one.
    wp& operator=(T* other) { return *this = wp<T>(other); }
    wp& operator=(const sp<T>& other) { return *this = wp<T>(other.get()); }

    sp<T> promote() const {
        sp<T> result;
        // attemptIncStrong() has already counted the reference that result will release, so
        // force_set() stores the pointer without counting again. On failure result stays null,
        // which callers must test for.
        if (m_ptr && m_refs->attemptIncStrong(&result)) result.force_set(m_ptr);
        return result;
    }
    void clear() {
        if (m_ptr) m_refs->decWeak(this);
        m_ptr = nullptr;
        m_refs = nullptr;
    }
    // Takes no reference and does not tell whether the object still lives; suited to comparing
    // addresses, as the service registry does, not to dereferencing.
    T* unsafe_get() const { return m_ptr; }
    RefBase::weakref_type* get_refs() const { return m_refs; }

    // These comparisons look at addresses only, so they also work after the object has been
    // destroyed.
    bool operator==(const wp<T>& o) const { return m_ptr == o.m_ptr; }
    bool operator!=(const wp<T>& o) const { return m_ptr != o.m_ptr; }
    bool operator==(const T* o) const { return m_ptr == o; }
    bool operator!=(const T* o) const { return m_ptr != o; }
    bool operator<(const wp<T>& o) const { return m_ptr < o.m_ptr; }

private:
    T* m_ptr;
    RefBase::weakref_type* m_refs;
};

}  // namespace kavo_android
