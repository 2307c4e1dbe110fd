#pragma once
// Processor detection, kernel selection, the process-wide kernel object and
// the denormal controls of the vector library.
//
// Every vector operation runs through one kernel object:
//
//     vDVN_simd->vAdd(a, b, out, n);
//
// The kernel is installed while the module loads; a user that reaches it
// earlier (another unit's load-time code) installs it on that first use, so
// the order of load-time initialisers does not matter. When the processor
// lacks SSE4.1 nothing is installed and nothing is thrown at load; the first
// use that needs a kernel throws std::runtime_error
// "vDVN: CPU does not support SSE4.1".
//
// Threads: the kernel objects are stateless and shared by every thread;
// vDVN_vSSETestInit and vDVN_wrapperReset replace the object and may only be
// called while no other thread uses the library. The denormal modes (MXCSR)
// belong to the calling thread.

#include "vector/DVNSIMD.h"

#include <atomic>
#include <cstdint>

// ---------------------------------------------------------------------------
// Processor detection

// The CPUID / XGETBV results that decide the instruction-set level. Fields of
// leaves the processor does not report are zero. Tests build these by hand to
// simulate any processor.
struct DVNCPUIDRegisters
{
    std::uint32_t maxLeaf = 0;          // CPUID leaf 0: EAX (highest basic leaf)
    std::uint32_t leaf1ECX = 0;         // CPUID leaf 1: ECX
    std::uint32_t leaf1EDX = 0;         // CPUID leaf 1: EDX
    std::uint32_t leaf7EBX = 0;         // CPUID leaf 7, sub-leaf 0: EBX
    std::uint32_t leaf13EAX = 0;        // CPUID leaf 0xD, sub-leaf 0: EAX
    std::uint64_t xcr0 = 0;             // XGETBV(0); read only when OSXSAVE is set
    std::uint32_t maxExtendedLeaf = 0;  // CPUID leaf 0x80000000: EAX
    std::uint32_t ext1ECX = 0;          // CPUID leaf 0x80000001: ECX
};

// Instruction-set levels: 0 none usable, 1 SSE, 2 SSE2, 3 SSE3, 4 SSSE3,
// 5 SSE4.1, 6 SSE4.2 + POPCNT, 7 AVX (OS-enabled), 8 AVX2,
// 9 AVX-512 (foundation, and opmask/ZMM state supported and OS-enabled).
struct DVNCPUDetect
{
    // Level of this processor. Computed once, then served from a cache.
    static int instrset_detect();
    // FMA3 / FMA4 / XOP of this processor; false below level 7. Each call
    // executes CPUID.
    static bool hasFMA3();
    static bool hasFMA4();
    static bool hasXOP();

    // Executes CPUID (and XGETBV when the OS has enabled XSAVE).
    static DVNCPUIDRegisters readRegisters();

    // Pure functions of a register snapshot: the detection rules themselves.
    static int levelFor(const DVNCPUIDRegisters& r);
    static bool hasFMA3For(const DVNCPUIDRegisters& r);
    static bool hasFMA4For(const DVNCPUIDRegisters& r);
    static bool hasXOPFor(const DVNCPUIDRegisters& r);
};

// ---------------------------------------------------------------------------
// Kernel selection

// The kernel classes, in the order of the selection table.
enum class DVNKernelClass
{
    none,       // below SSE4.1
    sse41,      // DVNSSE41
    avx,        // DVNAVX
    avxFMA,     // DVNAVXFMA
    avx2FMA,    // DVNAVX2FMA
    avx512F     // DVNAVX512F
};

// The class that the selection table gives for (level, useFMA).
DVNKernelClass DVNKernelClassFor(int level, bool useFMA) noexcept;
const char* DVNKernelClassName(DVNKernelClass c) noexcept;

// A newly allocated kernel object for (level, useFMA), owned by the caller;
// null (nothing allocated) below level 5.
DVNSIMD* GetSIMDFor(int level, bool useFMA);

// ---------------------------------------------------------------------------
// The process-wide kernel

// Owning holder of the process-wide kernel object. Reading it costs one
// atomic load (a plain load on x86-64) and a test for null.
class DVNKernelSlot
{
public:
    using RegisterSource = DVNCPUIDRegisters (*)();

    // source: where the processor's registers come from when the slot
    // installs its kernel by itself (the real CPUID for vDVN_simd).
    constexpr explicit DVNKernelSlot(RegisterSource source) noexcept : mKernel(nullptr), mSource(source) {}
    DVNKernelSlot(const DVNKernelSlot&) = delete;
    DVNKernelSlot& operator=(const DVNKernelSlot&) = delete;

    // The installed kernel; installs the processor's best one if none is
    // installed yet. Throws std::runtime_error
    // "vDVN: CPU does not support SSE4.1" when the processor has no kernel.
    DVNSIMD* operator->() const { return require(); }
    DVNSIMD& operator*() const { return *require(); }
    DVNSIMD* require() const
    {
        DVNSIMD* k = mKernel.load(std::memory_order_acquire);
        return k != nullptr ? k : installOrThrow();
    }

    // Like require(), but returns null instead of throwing.
    DVNSIMD* get() const noexcept;
    explicit operator bool() const noexcept { return get() != nullptr; }

    // Installs the processor's best kernel when none is installed. Returns
    // whether a kernel is installed afterwards. Never throws.
    bool tryInstall() noexcept;

    // Replaces the installed kernel with k (may be null), deleting the old one.
    void reset(DVNSIMD* k = nullptr) noexcept;

    // Where the registers come from for later installs (tests simulate
    // another processor: setRegisterSource, then reset() to drop the kernel).
    void setRegisterSource(RegisterSource source) noexcept { mSource.store(source); }

private:
    DVNSIMD* installOrThrow() const;
    DVNSIMD* installDetected() const noexcept;

    mutable std::atomic<DVNSIMD*> mKernel;
    std::atomic<RegisterSource> mSource;
};

extern DVNKernelSlot vDVN_simd;

// Replaces the kernel with the one for (level, useFMA), so that a lower
// instruction set can run on a stronger processor. Returns false and changes
// nothing when the processor lacks the level, when useFMA is asked for on a
// processor without FMA, or when the level is below 5 (no kernel for it).
bool vDVN_vSSETestInit(int level, bool useFMA);

// Installs again, as a new object, the best kernel for this processor.
bool vDVN_wrapperReset();

// Does nothing: the kernel is installed at load (or on first use).
void vDVN_vInit();

// Alignment in bytes of the installed kernel (16, 32 or 64). Every aligned
// buffer of the library is allocated with it.
unsigned int vDVN_alignment();

// ---------------------------------------------------------------------------
// Denormal control

// Scoped guard: turns on flush-to-zero and denormals-are-zero in the calling
// thread and, only when it had to change them, restores the thread's whole
// previous MXCSR value when the scope ends. Construct and destroy it on the
// same thread; nesting is allowed.
class vDVN_dazftzSentry
{
public:
    vDVN_dazftzSentry();
    ~vDVN_dazftzSentry() noexcept;
    vDVN_dazftzSentry(const vDVN_dazftzSentry&) = delete;
    vDVN_dazftzSentry& operator=(const vDVN_dazftzSentry&) = delete;

private:
    std::int64_t mSavedCSR;
    std::int64_t mNewCSR;
};
