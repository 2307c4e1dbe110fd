/*
 * Puts counting in front of the heap functions and keeps the figures per thread. In a normal build
 * the C functions and operator new/delete defined here call noteAllocation() or noteRelease() and
 * forward to glibc; in a sanitizer build two hooks make the same calls. Those helpers do nothing
 * until the thread's tCounting is set, by setAllocationCounting() or an AllocationCounter, and
 * then also ask the thread's classifier. In a normal build free and operator delete pass through
 * releaseMemory(), which can hold blocks back until endFreeQuarantine() checks and frees them.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#if LUMERIS_SANITIZER_BUILD
// Sanitizer builds: the sanitizer owns the allocator, so nothing is replaced;
// its allocation hooks count instead (they see malloc and new alike). Declared
// here: g++ ships the runtime but not clang's header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

#if ! LUMERIS_SANITIZER_BUILD
// glibc's own allocator entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}
#endif

namespace
{
// initial-exec: reading the flags must never allocate (no lazy TLS set-up).
__attribute__((tls_model("initial-exec"))) thread_local bool tCounting = false;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t tCount = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t tFrees = 0;
__attribute__((tls_model("initial-exec"))) thread_local lumeris::test::HeapCallClassifier tClassifier = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool tClassifying = false;
// The claimed counts are zeroed by the AllocationCounter constructor alone; resetAllocationCount()
// and resetFreeCount() leave them as they are.
__attribute__((tls_model("initial-exec"))) thread_local std::size_t tClaimed = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t tClaimedFrees = 0;

// Whether the thread's classifier claims the heap call being counted.
inline bool claimed() noexcept
{
    // A classifier that calls malloc comes back here through noteAllocation(); the flag stops it
    // from being called again without end. One counted malloc whose classifier allocates once and
    // returns true gives tCount 2 and tClaimed 1.
    if (tClassifier == nullptr || tClassifying)
        return false;
    tClassifying = true;
    const bool result = tClassifier();
    tClassifying = false;
    return result;
}

inline void noteAllocation() noexcept
{
    if (tCounting)
    {
        ++tCount;
        if (claimed())
            ++tClaimed;
    }
}

inline void noteRelease(const volatile void* p) noexcept
{
    if (p != nullptr && tCounting)
    {
        ++tFrees;
        if (claimed())
            ++tClaimedFrees;
    }
}

#if LUMERIS_SANITIZER_BUILD
void mallocHook(const volatile void*, std::size_t) { noteAllocation(); }
void freeHook(const volatile void* p) { noteRelease(p); }
// The initialiser of this global installs the hooks at start-up, so no test has to do it.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
#else
__attribute__((tls_model("initial-exec"))) thread_local bool tQuarantine = false;

struct Quarantined
{
    void* p;
    std::size_t size;
};
// Fixed storage: a block is recorded from inside free, where growing a container would call the
// heap again.
Quarantined gQuarantined[lumeris::test::kMaxQuarantined];
std::size_t gQuarantinedCount = 0;

// Shared by free and every operator delete. The release is counted first, so a block held in
// quarantine counts just like one given back.
inline void releaseMemory(void* p) noexcept
{
    noteRelease(p);
    if (p != nullptr && tQuarantine && gQuarantinedCount < lumeris::test::kMaxQuarantined)
    {
        // The usable size can be larger than the size asked for. The whole of it is filled and
        // recorded, so endFreeQuarantine() compares exactly the bytes that were poisoned.
        const std::size_t size = malloc_usable_size(p);
        std::memset(p, lumeris::test::kFreedPoison, size);
        gQuarantined[gQuarantinedCount++] = {p, size};
        return;
    }
    __libc_free(p);
}

void* allocateOrThrow(std::size_t size)
{
    // Counted once, before the loop, however often the new-handler makes it retry. __libc_malloc
    // is called rather than malloc, which would count the same request again.
    noteAllocation();
    // operator new must return a non-null pointer even for size 0, while malloc(0) may return
    // null, which the loop would take for failure.
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (void* p = __libc_malloc(size))
            return p;
        // The standard's protocol: the handler frees some memory so the retry can succeed, or
        // leaves by throwing or ending the program. With no handler installed, the request fails
        // with bad_alloc.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateAlignedOrThrow(std::size_t size, std::size_t alignment)
{
    noteAllocation();
    if (size == 0)
        size = 1;
    // Raises small alignments to pointer size: with 8-byte pointers, a request for 4 becomes 8.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    for (;;)
    {
        if (void* p = __libc_memalign(alignment, size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
#endif
} // namespace

namespace lumeris::test
{
void setAllocationCounting(bool on) noexcept { tCounting = on; }
bool isAllocationCounting() noexcept { return tCounting; }
std::size_t allocationCount() noexcept { return tCount; }
void resetAllocationCount() noexcept { tCount = 0; }
std::size_t freeCount() noexcept { return tFrees; }
void resetFreeCount() noexcept { tFrees = 0; }
void setHeapCallClassifier(HeapCallClassifier classifier) noexcept { tClassifier = classifier; }

#if LUMERIS_SANITIZER_BUILD
// The sanitizer keeps and checks freed memory itself (use after free).
void beginFreeQuarantine() noexcept {}
std::size_t endFreeQuarantine() noexcept { return 0; }
#else
void beginFreeQuarantine() noexcept
{
    tQuarantine = true;
}

std::size_t endFreeQuarantine() noexcept
{
    // Blocks go back through __libc_free, not free, so returning them neither adds to the release
    // count nor puts them in quarantine again.
    tQuarantine = false;
    std::size_t written = 0;
    for (std::size_t i = 0; i < gQuarantinedCount; ++i)
    {
        const auto* bytes = static_cast<const unsigned char*>(gQuarantined[i].p);
        for (std::size_t k = 0; k < gQuarantined[i].size; ++k)
            if (bytes[k] != kFreedPoison)
            {
                // Counts blocks, not bytes: three changed bytes in one block add 1. A late write
                // that stores the poison value itself goes unnoticed.
                ++written;
                break;
            }
        __libc_free(gQuarantined[i].p);
    }
    gQuarantinedCount = 0;
    return written;
}
#endif

// The previous flag is saved before counting is switched on, so a counter made inside another
// hands back a thread that is still counting. The counts themselves belong to the thread, so the
// inner counter also restarts the outer one's figures.
AllocationCounter::AllocationCounter() noexcept : mWasCounting(tCounting)
{
    tCount = 0;
    tFrees = 0;
    tClaimed = 0;
    tClaimedFrees = 0;
    tCounting = true;
}

AllocationCounter::~AllocationCounter()
{
    stop();
}

std::size_t AllocationCounter::stop() noexcept
{
    // Only the first call restores the flag. The destructor's call after an explicit stop()
    // changes nothing, even if counting was switched on again in between.
    if (mRunning)
    {
        tCounting = mWasCounting;
        mRunning = false;
    }
    return tCount;
}

// These read the calling thread's live figures, so they work before stop() too, but must be called
// on the thread that was counted.
std::size_t AllocationCounter::count() const noexcept { return tCount; }
std::size_t AllocationCounter::freeCount() const noexcept { return tFrees; }
std::size_t AllocationCounter::claimedCount() const noexcept { return tClaimed; }
std::size_t AllocationCounter::claimedFreeCount() const noexcept { return tClaimedFrees; }
} // namespace lumeris::test

#if ! LUMERIS_SANITIZER_BUILD
// ---- C allocation functions -------------------------------------------------
extern "C" {
void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size)
{
    // Counts as one allocation and no release, even when the block moves. The old block bypasses
    // releaseMemory(), so it is not quarantined.
    noteAllocation();
    return __libc_realloc(p, size);
}

void free(void* p)
{
    releaseMemory(p);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    // Refuses, before counting, an alignment that is not a multiple of the pointer size or has
    // more than one bit set. With 8-byte pointers, 24 passes the first test but fails the second,
    // as 24 & 23 is 16; 64 passes both.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
}

// ---- C++ allocation functions -----------------------------------------------
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Goes through the throwing version so the new-handler still gets its turn; whatever it throws
    // must stop here, because the function is noexcept.
    try { return allocateOrThrow(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t al) { return allocateAlignedOrThrow(size, static_cast<std::size_t>(al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return allocateAlignedOrThrow(size, static_cast<std::size_t>(al)); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow(size, static_cast<std::size_t>(al)); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow(size, static_cast<std::size_t>(al)); } catch (...) { return nullptr; }
}

// Size and alignment arguments can be ignored in all these forms: every block came from a __libc_
// function, and __libc_free needs only the pointer.
void operator delete(void* p) noexcept { releaseMemory(p); }
void operator delete[](void* p) noexcept { releaseMemory(p); }
void operator delete(void* p, std::size_t) noexcept { releaseMemory(p); }
void operator delete[](void* p, std::size_t) noexcept { releaseMemory(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { releaseMemory(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { releaseMemory(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseMemory(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseMemory(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseMemory(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseMemory(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseMemory(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseMemory(p); }
#endif
