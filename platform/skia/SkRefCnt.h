/*
 * Shared ownership for drawing objects: the count lives inside the object and sk_sp moves it up
 * and down. A new object starts with a count of one, which belongs to its creator. The sk_sp
 * constructor from a raw pointer takes over that reference, while copying from another sk_sp or
 * calling sk_ref_sp adds a new one. Destroying or resetting an sk_sp gives its reference back, and
 * the unref that takes the count from one to zero deletes the object.
 */
#pragma once
// Reference counting for the drawing layer: SkRefCnt and the sk_sp smart pointer.

#include <atomic>
#include <cstddef>
#include <utility>

class SkRefCnt {
public:
    SkRefCnt() = default;
    SkRefCnt(const SkRefCnt&) = delete;
    SkRefCnt& operator=(const SkRefCnt&) = delete;
    virtual ~SkRefCnt() = default;

    void ref() const { fRefCnt.fetch_add(1, std::memory_order_relaxed); }
    // The release half publishes this thread's writes to the object, and the acquire half lets the
    // deleting thread see the writes of the others before the destructor runs. The relaxed order
    // in ref() is enough because its caller already holds a reference.
    void unref() const {
        if (fRefCnt.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    bool unique() const { return fRefCnt.load(std::memory_order_acquire) == 1; }

private:
    mutable std::atomic<int> fRefCnt{1};
};

// Non-virtual variant kept for source compatibility.
template <typename T>
class SkNVRefCnt : public SkRefCnt {};

template <typename T>
static inline T* SkSafeRef(T* obj) {
    if (obj) obj->ref();
    return obj;
}
template <typename T>
static inline void SkSafeUnref(T* obj) {
    if (obj) obj->unref();
}

template <typename T>
class sk_sp {
public:
    using element_type = T;

    constexpr sk_sp() : fPtr(nullptr) {}
    constexpr sk_sp(std::nullptr_t) : fPtr(nullptr) {}
    sk_sp(const sk_sp& that) : fPtr(SkSafeRef(that.get())) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sk_sp(const sk_sp<U>& that) : fPtr(SkSafeRef(that.get())) {}
    sk_sp(sk_sp&& that) noexcept : fPtr(that.release()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sk_sp(sk_sp<U>&& that) noexcept : fPtr(that.release()) {}
    // Adopts the reference (does not ref).
    explicit sk_sp(T* obj) : fPtr(obj) {}
    ~sk_sp() { SkSafeUnref(fPtr); }

    sk_sp& operator=(std::nullptr_t) { reset(); return *this; }
    sk_sp& operator=(const sk_sp& that) {
        if (this != &that) reset(SkSafeRef(that.get()));
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sk_sp& operator=(const sk_sp<U>& that) { reset(SkSafeRef(that.get())); return *this; }
    // Self-move keeps the object: release() empties fPtr first, so reset() finds no old pointer
    // and stores the same one back.
    sk_sp& operator=(sk_sp&& that) noexcept { reset(that.release()); return *this; }
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sk_sp& operator=(sk_sp<U>&& that) noexcept { reset(that.release()); return *this; }

    T& operator*() const { return *fPtr; }
    explicit operator bool() const { return fPtr != nullptr; }
    T* get() const { return fPtr; }
    T* operator->() const { return fPtr; }

    // Takes over the caller's reference to ptr without adding one. The new pointer is stored
    // before the old is unreffed, so a destructor that reaches back to this sk_sp finds the new
    // value.
    void reset(T* ptr = nullptr) {
        T* old = fPtr;
        fPtr = ptr;
        SkSafeUnref(old);
    }
    [[nodiscard]] T* release() {
        T* p = fPtr;
        fPtr = nullptr;
        return p;
    }
    void swap(sk_sp& that) noexcept { std::swap(fPtr, that.fPtr); }

private:
    T* fPtr;
};

template <typename T, typename U>
inline bool operator==(const sk_sp<T>& a, const sk_sp<U>& b) { return a.get() == b.get(); }
template <typename T>
inline bool operator==(const sk_sp<T>& a, std::nullptr_t) { return !a; }
template <typename T>
inline bool operator==(std::nullptr_t, const sk_sp<T>& b) { return !b; }
template <typename T, typename U>
inline bool operator!=(const sk_sp<T>& a, const sk_sp<U>& b) { return a.get() != b.get(); }
template <typename T>
inline bool operator!=(const sk_sp<T>& a, std::nullptr_t) { return static_cast<bool>(a); }
template <typename T>
inline bool operator!=(std::nullptr_t, const sk_sp<T>& b) { return static_cast<bool>(b); }

template <typename T, typename... Args>
sk_sp<T> sk_make_sp(Args&&... args) {
    return sk_sp<T>(new T(std::forward<Args>(args)...));
}
template <typename T>
sk_sp<T> sk_ref_sp(T* obj) {
    return sk_sp<T>(SkSafeRef(obj));
}
// The cast drops const only from the pointer type; ref() is const and the count is mutable.
template <typename T>
sk_sp<T> sk_ref_sp(const T* obj) {
    return sk_sp<T>(const_cast<T*>(SkSafeRef(obj)));
}
