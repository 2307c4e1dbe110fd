/*
 * Holds a block of bytes shared by reference count, and a thin wrapper around std::string. A block
 * is made through the static factories, which either allocate and own the memory or borrow a
 * pointer with an optional release callback; the destructor picks the matching way to let go.
 * Failed allocations, null sources and unreadable files come back as a null pointer, so callers
 * test the result before use.
 */
#pragma once
// Immutable, reference-counted bytes.

#include <string>

#include "platform/skia/SkRefCnt.h"

class SkData final : public SkRefCnt {
public:
    ~SkData() override;

    size_t size() const { return fSize; }
    bool isEmpty() const { return fSize == 0; }
    const void* data() const { return fPtr; }
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(fPtr); }
    // Meant for filling a fresh block before it is shared, as MakeWithCopy does; a later write
    // shows up for all holders.
    void* writable_data() { return fPtr; }
    bool equals(const SkData* other) const;

    static sk_sp<SkData> MakeWithCopy(const void* data, size_t length);
    static sk_sp<SkData> MakeUninitialized(size_t length);
    static sk_sp<SkData> MakeEmpty();
    // Reads the whole file; null when it cannot be read.
    static sk_sp<SkData> MakeFromFileName(const char path[]);
    using ReleaseProc = void (*)(const void* ptr, void* context);
    static sk_sp<SkData> MakeWithProc(const void* ptr, size_t length, ReleaseProc proc, void* ctx);
    static sk_sp<SkData> MakeWithoutCopy(const void* data, size_t length) {
        return MakeWithProc(data, length, nullptr, nullptr);
    }

private:
    SkData(void* ptr, size_t size, ReleaseProc proc, void* ctx) : fPtr(ptr), fSize(size), fProc(proc), fCtx(ctx) {}
    void* fPtr;
    size_t fSize;
    ReleaseProc fProc;
    void* fCtx;
    // Set only by MakeUninitialized. When true the destructor calls free and does not look at
    // fProc.
    bool fOwned = false;
};

// Minimal string type used for family names and the like.
class SkString {
public:
    SkString() = default;
    // std::string must not be built from a null pointer, so null becomes the empty string, here
    // and in set, append and equals.
    SkString(const char* s) : fStr(s ? s : "") {}
    SkString(const char* s, size_t len) : fStr(s, len) {}
    SkString(const std::string& s) : fStr(s) {}
    const char* c_str() const { return fStr.c_str(); }
    const char* data() const { return fStr.data(); }
    size_t size() const { return fStr.size(); }
    bool isEmpty() const { return fStr.empty(); }
    bool equals(const SkString& o) const { return fStr == o.fStr; }
    bool equals(const char* s) const { return fStr == (s ? s : ""); }
    void set(const char* s) { fStr = s ? s : ""; }
    void append(const char* s) { fStr += s ? s : ""; }
    const std::string& str() const { return fStr; }
    friend bool operator==(const SkString& a, const SkString& b) { return a.fStr == b.fStr; }
    friend bool operator!=(const SkString& a, const SkString& b) { return a.fStr != b.fStr; }
    friend bool operator<(const SkString& a, const SkString& b) { return a.fStr < b.fStr; }

private:
    std::string fStr;
};
