// Processor detection, kernel selection, the process-wide kernel object and
// the denormal sentry.
#include "vector/DVNDispatch.h"

#include "vector/avx/DVNAVX.h"
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/avxfma/DVNAVXFMA.h"
#include "vector/avx512f/DVNAVX512F.h"
#include "vector/sse41/DVNSSE41.h"

#include <cpuid.h>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <xmmintrin.h>

namespace
{
constexpr std::uint32_t bit(int n) { return std::uint32_t{1} << n; }

// XGETBV returns the register in two halves, EDX high and EAX low. It raises an invalid-opcode
// fault when the OS has not enabled XSAVE, so callers must test OSXSAVE (leaf 1, ECX bit 27)
// first.
std::uint64_t readXCR0()
{
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    // XGETBV with ECX = 0; only executed when the OS has enabled XSAVE.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// Returns 0 when leaf 1 is not reported, which callers read as no feature present.
std::uint32_t leaf1ECX()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 1)
        return 0;
    __cpuid(1, a, b, c, d);
    return c;
}

std::uint32_t extendedLeaf1ECX()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000001u)
        return 0;
    __cpuid(0x80000001u, a, b, c, d);
    return c;
}

// -1 means not yet detected; real levels run from 0 to 9. Threads that race on the first call
// compute the same level, so a double store does no harm.
std::atomic<int> gLevelCache{-1};

// Serialises installation of the process-wide kernel (never on the fast path).
std::mutex gInstallMutex;

void releaseKernelAtExit() { vDVN_simd.reset(nullptr); }

// exchange returns the previous flag, so one caller alone registers the handler. Other slots, such
// as those a test creates, are not released at exit.
void registerExitReleaseOnce(const DVNKernelSlot* slot)
{
    static std::atomic<bool> registered{false};
    if (slot == &vDVN_simd && !registered.exchange(true))
        std::atexit(releaseKernelAtExit);
}

const char* const kNoKernelMessage = "vDVN: CPU does not support SSE4.1";
} // namespace

// ---------------------------------------------------------------------------
// DVNCPUDetect

DVNCPUIDRegisters DVNCPUDetect::readRegisters()
{
    DVNCPUIDRegisters r;
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    r.maxLeaf = a;
    if (r.maxLeaf >= 1)
    {
        __cpuid(1, a, b, c, d);
        r.leaf1ECX = c;
        r.leaf1EDX = d;
    }
    if (r.maxLeaf >= 7)
    {
        // Leaves 7 and 13 take a sub-leaf number in ECX, hence the counting form of the macro.
        __cpuid_count(7, 0, a, b, c, d);
        r.leaf7EBX = b;
    }
    if (r.maxLeaf >= 13)
    {
        __cpuid_count(13, 0, a, b, c, d);
        r.leaf13EAX = a;
    }
    if (r.leaf1ECX & bit(27))
        r.xcr0 = readXCR0();
    __cpuid(0x80000000u, a, b, c, d);
    r.maxExtendedLeaf = a;
    if (r.maxExtendedLeaf >= 0x80000001u)
    {
        __cpuid(0x80000001u, a, b, c, d);
        r.ext1ECX = c;
    }
    return r;
}

// Walks up a ladder and stops at the first missing feature, so a level implies all the ones below
// it. A processor that reports AVX2 under an OS that saves only SSE state (XCR0 & 6 = 2) therefore
// gets level 6, not 8.
int DVNCPUDetect::levelFor(const DVNCPUIDRegisters& r)
{
    if (r.maxLeaf == 0)
        return 0;
    const std::uint32_t ecx = r.leaf1ECX;
    const std::uint32_t edx = r.leaf1EDX;

    const std::uint32_t sse = bit(0) | bit(15) | bit(23) | bit(24) | bit(25); // FPU CMOV MMX FXSR SSE
    if ((edx & sse) != sse)
        return 0;
    if (!(edx & bit(26)))                       // SSE2
        return 1;
    if (!(ecx & bit(0)))                        // SSE3
        return 2;
    if (!(ecx & bit(9)))                        // SSSE3
        return 3;
    if (!(ecx & bit(19)))                       // SSE4.1
        return 4;
    if (!(ecx & bit(20)) || !(ecx & bit(23)))   // SSE4.2, POPCNT
        return 5;
    // AVX: OSXSAVE first, so that XCR0 is only consulted when the OS has
    // enabled XSAVE; then SSE and AVX state enabled by the OS; then AVX.
    if (!(ecx & bit(27)))
        return 6;
    if ((r.xcr0 & 0x6) != 0x6)
        return 6;
    if (!(ecx & bit(28)))
        return 6;
    // Leaves above the highest reported one return unrelated data.
    const std::uint32_t leaf7 = r.maxLeaf >= 7 ? r.leaf7EBX : 0;
    if (!(leaf7 & bit(5)))                      // AVX2
        return 7;
    const std::uint32_t leaf13 = r.maxLeaf >= 13 ? r.leaf13EAX : 0;
    if ((leaf13 & 0x60) != 0x60)                // opmask and upper-ZMM state supported
        return 8;
    if (!(leaf7 & bit(16)))                     // AVX-512 foundation
        return 8;
    // The processor's support was tested above; this tests that the OS really saves those
    // registers. Without it the level stays at 8 even if the foundation bit is set.
    if ((r.xcr0 & 0xE0) != 0xE0)                // opmask, ZMM_Hi256, Hi16_ZMM enabled by the OS
        return 8;
    return 9;
}

bool DVNCPUDetect::hasFMA3For(const DVNCPUIDRegisters& r)
{
    // FMA instructions work on AVX registers, so the feature bit counts only once level 7 has
    // shown that the OS saves that state.
    return levelFor(r) >= 7 && (r.leaf1ECX & bit(12)) != 0;
}

bool DVNCPUDetect::hasFMA4For(const DVNCPUIDRegisters& r)
{
    return levelFor(r) >= 7 && r.maxExtendedLeaf >= 0x80000001u && (r.ext1ECX & bit(16)) != 0;
}

bool DVNCPUDetect::hasXOPFor(const DVNCPUIDRegisters& r)
{
    return levelFor(r) >= 7 && r.maxExtendedLeaf >= 0x80000001u && (r.ext1ECX & bit(11)) != 0;
}

int DVNCPUDetect::instrset_detect()
{
    // The acquire load pairs with the release store below.
    int level = gLevelCache.load(std::memory_order_acquire);
    if (level < 0)
    {
        level = levelFor(readRegisters());
        gLevelCache.store(level, std::memory_order_release);
    }
    return level;
}

// The cached level is tested first, so CPUID runs here only on processors at level 7 or above.
bool DVNCPUDetect::hasFMA3() { return instrset_detect() >= 7 && (leaf1ECX() & bit(12)) != 0; }
bool DVNCPUDetect::hasFMA4() { return instrset_detect() >= 7 && (extendedLeaf1ECX() & bit(16)) != 0; }
bool DVNCPUDetect::hasXOP() { return instrset_detect() >= 7 && (extendedLeaf1ECX() & bit(11)) != 0; }

// ---------------------------------------------------------------------------
// Selection

DVNKernelClass DVNKernelClassFor(int level, bool useFMA) noexcept
{
    // Levels 5 and 6 give sse41 whatever useFMA says. From 7 up, a missing FMA always means plain
    // avx, so (9, false) gives avx, while (7, true), (8, true) and (9, true) give avxFMA, avx2FMA
    // and avx512F.
    if (level < 5)
        return DVNKernelClass::none;
    if (level < 7)
        return DVNKernelClass::sse41;
    if (!useFMA)
        return DVNKernelClass::avx;
    if (level >= 9)
        return DVNKernelClass::avx512F;
    if (level == 8)
        return DVNKernelClass::avx2FMA;
    return DVNKernelClass::avxFMA;
}

const char* DVNKernelClassName(DVNKernelClass c) noexcept
{
    switch (c)
    {
    case DVNKernelClass::none: return "none";
    case DVNKernelClass::sse41: return "DVNSSE41";
    case DVNKernelClass::avx: return "DVNAVX";
    case DVNKernelClass::avxFMA: return "DVNAVXFMA";
    case DVNKernelClass::avx2FMA: return "DVNAVX2FMA";
    case DVNKernelClass::avx512F: return "DVNAVX512F";
    }
    // Reached only by a value that is not one of the enumerators.
    return "none";
}

DVNSIMD* GetSIMDFor(int level, bool useFMA)
{
    switch (DVNKernelClassFor(level, useFMA))
    {
    case DVNKernelClass::none:
        return nullptr;
    case DVNKernelClass::sse41:
        return new DVNSSE41();
    case DVNKernelClass::avx2FMA:
        return new DVNAVX2FMA();
    case DVNKernelClass::avx512F:
        return new DVNAVX512F();
    case DVNKernelClass::avx:
        return new DVNAVX();
    case DVNKernelClass::avxFMA:
        return new DVNAVXFMA();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The process-wide kernel

namespace
{
DVNCPUIDRegisters processorRegisters() { return DVNCPUDetect::readRegisters(); }
} // namespace

// The constexpr constructor with a constant argument makes this constant initialisation, so the
// slot is usable before any load-time code runs.
DVNKernelSlot vDVN_simd{&processorRegisters};

DVNSIMD* DVNKernelSlot::installOrThrow() const
{
    std::lock_guard<std::mutex> lock(gInstallMutex);
    // Another thread may have installed a kernel while this one waited for the lock; the second
    // look prevents building a duplicate that would leak.
    DVNSIMD* k = mKernel.load(std::memory_order_acquire);
    if (k != nullptr)
        return k;
    // Both answers come from one snapshot of the slot's own source, not from the cached level, so
    // a simulated processor is honoured.
    const DVNCPUIDRegisters regs = mSource.load()();
    k = GetSIMDFor(DVNCPUDetect::levelFor(regs), DVNCPUDetect::hasFMA3For(regs));
    // Nothing has been stored at this point, so the next use detects again and throws again.
    if (k == nullptr)
        throw std::runtime_error(kNoKernelMessage);
    // The release store makes the finished object visible to readers, which load the pointer
    // without taking the mutex.
    mKernel.store(k, std::memory_order_release);
    registerExitReleaseOnce(this);
    return k;
}

DVNSIMD* DVNKernelSlot::get() const noexcept
{
    DVNSIMD* k = mKernel.load(std::memory_order_acquire);
    if (k != nullptr)
        return k;
    try
    {
        return installOrThrow();
    }
    catch (...)
    {
        return nullptr;
    }
}

bool DVNKernelSlot::tryInstall() noexcept { return get() != nullptr; }

void DVNKernelSlot::reset(DVNSIMD* k) noexcept
{
    // The pointer is swapped before the old object is deleted, so the slot does not point to a
    // dead kernel. A thread that fetched the old pointer earlier would still hold it, which is why
    // no other thread may be using the library.
    DVNSIMD* old = mKernel.exchange(k, std::memory_order_acq_rel);
    if (k != nullptr)
        registerExitReleaseOnce(this);
    delete old;
}

namespace
{
// Installs the kernel while the module loads. Never throws: on a processor
// without SSE4.1 it leaves no kernel, and the first use reports the error.
struct LoadTimeInstall
{
    LoadTimeInstall() noexcept { vDVN_simd.tryInstall(); }
} gLoadTimeInstall;
} // namespace

bool vDVN_vSSETestInit(int level, bool useFMA)
{
    // Checks the real processor, not the slot's register source. Levels above 9 fail here too,
    // since detection returns at most 9.
    const int detected = DVNCPUDetect::instrset_detect();
    if (detected < level)
        return false;
    if (useFMA && !DVNCPUDetect::hasFMA3())
        return false;
    if (level < 5)
        return false; // no kernel exists for it: keep the installed one
    DVNSIMD* k = GetSIMDFor(level, useFMA); // may throw std::bad_alloc; nothing changed then
    vDVN_simd.reset(k);
    return true;
}

bool vDVN_wrapperReset()
{
    // Below level 5 this returns false and leaves the slot as it was.
    return vDVN_vSSETestInit(DVNCPUDetect::instrset_detect(), DVNCPUDetect::hasFMA3());
}

void vDVN_vInit() {}

unsigned int vDVN_alignment() { return vDVN_simd->getAlignment(); }

// ---------------------------------------------------------------------------
// Denormal sentry

vDVN_dazftzSentry::vDVN_dazftzSentry()
{
    // Throws when the processor has no kernel, before any mode is changed.
    const DVNSIMD& k = *vDVN_simd;
    mSavedCSR = k.getCSR();
    // OR keeps the thread's rounding and exception bits. With a mask of 0x8040, the usual default
    // 0x1F80 becomes 0x9FC0. In a nested guard the bits are already set, so both values are equal
    // and the register is not written.
    mNewCSR = mSavedCSR | k.getDAZFTZMask();
    if (mNewCSR != mSavedCSR)
        k.setCSR(mNewCSR);
}

vDVN_dazftzSentry::~vDVN_dazftzSentry() noexcept
{
    if (mNewCSR == mSavedCSR)
        return;
    // get() is used because a throw from this noexcept destructor would end the program. If no
    // kernel can be had, the register is written directly, so the caller's modes still come back.
    if (const DVNSIMD* k = vDVN_simd.get())
        k->setCSR(mSavedCSR);
    else
        _mm_setcsr(static_cast<unsigned int>(mSavedCSR & 0xffffffff));
}
