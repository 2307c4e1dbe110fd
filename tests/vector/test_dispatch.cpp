// Processor detection, kernel selection, the process-wide kernel, alignment
// queries and the denormal sentry.
#include "vector/DVNDispatch.h"
#include "vector/sse41/DVNSSE41.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>
#include <xmmintrin.h>

namespace
{
// Follows the path from CPUID registers to an installed kernel: registers give an instruction-set
// level, the level and an FMA flag give a kernel class, and the class gives an object. Simulated
// register sets make the detection and selection results independent of the machine. Tests of the
// process-wide kernel use the real processor and put the best kernel back afterwards. The last
// tests cover the alignment queries of the SSE4.1 class and the denormal bits of MXCSR, which
// belongs to the thread and is restored after each of them.
constexpr std::uint32_t bit(int n) { return std::uint32_t{1} << n; }

// A processor with everything up to AVX-512, FMA3, FMA4 and XOP, with the OS
// enabling every state component.
DVNCPUIDRegisters fullProcessor()
{
    DVNCPUIDRegisters r;
    // High enough to expose leaves 7 and 13; LevelTable lowers it to 6 and 12 to hide them again.
    r.maxLeaf = 0x16;
    r.leaf1EDX = bit(0) | bit(15) | bit(23) | bit(24) | bit(25) | bit(26);
    r.leaf1ECX = bit(0) | bit(9) | bit(12) | bit(19) | bit(20) | bit(23) | bit(27) | bit(28);
    r.leaf7EBX = bit(5) | bit(16);
    // 0xE7 sets bits 0, 1, 2, 5, 6 and 7: x87, SSE, AVX, opmask, ZMM_Hi256 and Hi16_ZMM state.
    // This field is what the processor supports, while xcr0 is what the OS has enabled; level 9
    // needs both.
    r.leaf13EAX = 0xE7;
    r.xcr0 = 0xE7;
    r.maxExtendedLeaf = 0x80000008u;
    // Bit 11 is XOP and bit 16 is FMA4. They count only if maxExtendedLeaf reaches past
    // 0x80000000.
    r.ext1ECX = bit(11) | bit(16);
    return r;
}

// One edit to a full processor and the level that must remain; the text is printed when the row
// fails.
struct LevelRow
{
    const char* what;
    std::function<void(DVNCPUIDRegisters&)> change;
    int level;
};

// Levels build on each other: 1 SSE, 2 SSE2, 3 SSE3, 4 SSSE3, 5 SSE4.1, 6 SSE4.2 with POPCNT, 7
// AVX with OS support, 8 AVX2, 9 AVX-512 foundation with its state. Taking one feature away caps
// the level just below it, so clearing SSE4.1 gives 4 although AVX2 is still reported.
TEST(CPUDetect, LevelTable)
{
    const std::vector<LevelRow> rows = {
        {"everything", [](DVNCPUIDRegisters&) {}, 9},
        {"no leaves beyond 0", [](DVNCPUIDRegisters& r) { r.maxLeaf = 0; }, 0},
        {"no FPU", [](DVNCPUIDRegisters& r) { r.leaf1EDX &= ~bit(0); }, 0},
        {"no CMOV", [](DVNCPUIDRegisters& r) { r.leaf1EDX &= ~bit(15); }, 0},
        {"no MMX", [](DVNCPUIDRegisters& r) { r.leaf1EDX &= ~bit(23); }, 0},
        {"no FXSR", [](DVNCPUIDRegisters& r) { r.leaf1EDX &= ~bit(24); }, 0},
        {"no SSE", [](DVNCPUIDRegisters& r) { r.leaf1EDX &= ~bit(25); }, 0},
        {"no SSE2", [](DVNCPUIDRegisters& r) { r.leaf1EDX &= ~bit(26); }, 1},
        {"no SSE3", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(0); }, 2},
        {"no SSSE3", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(9); }, 3},
        {"no SSE4.1", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(19); }, 4},
        {"no SSE4.2", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(20); }, 5},
        {"no POPCNT", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(23); }, 5},
        {"no OSXSAVE", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(27); }, 6},
        {"OS without SSE state", [](DVNCPUIDRegisters& r) { r.xcr0 &= ~std::uint64_t{2}; }, 6},
        {"OS without AVX state", [](DVNCPUIDRegisters& r) { r.xcr0 &= ~std::uint64_t{4}; }, 6},
        {"no AVX", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(28); }, 6},
        {"no AVX2", [](DVNCPUIDRegisters& r) { r.leaf7EBX &= ~bit(5); }, 7},
        {"leaf 7 not reported", [](DVNCPUIDRegisters& r) { r.maxLeaf = 6; }, 7},
        {"no opmask state", [](DVNCPUIDRegisters& r) { r.leaf13EAX &= ~bit(5); }, 8},
        {"no upper-ZMM state", [](DVNCPUIDRegisters& r) { r.leaf13EAX &= ~bit(6); }, 8},
        {"leaf 13 not reported", [](DVNCPUIDRegisters& r) { r.maxLeaf = 12; }, 8},
        {"no AVX-512 foundation", [](DVNCPUIDRegisters& r) { r.leaf7EBX &= ~bit(16); }, 8},
        {"OS without opmask state", [](DVNCPUIDRegisters& r) { r.xcr0 &= ~std::uint64_t{0x20}; }, 8},
        {"OS without ZMM_Hi256 state", [](DVNCPUIDRegisters& r) { r.xcr0 &= ~std::uint64_t{0x40}; }, 8},
        {"OS without Hi16_ZMM state", [](DVNCPUIDRegisters& r) { r.xcr0 &= ~std::uint64_t{0x80}; }, 8},
        // The walk stops at the first condition that fails.
        {"no SSE3, all above", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(0); }, 2},
        {"no SSE2, all above", [](DVNCPUIDRegisters& r) { r.leaf1EDX &= ~bit(26); }, 1},
        {"no AVX, AVX2 and AVX-512 reported", [](DVNCPUIDRegisters& r) { r.leaf1ECX &= ~bit(28); }, 6},
    };
    for (const auto& row : rows)
    {
        // Each row starts from a fresh copy, so the edits do not add up.
        DVNCPUIDRegisters r = fullProcessor();
        row.change(r);
        EXPECT_EQ(DVNCPUDetect::levelFor(r), row.level) << row.what;
    }
}

// FMA3, FMA4 and XOP instructions need the AVX register state, so their feature bits mean nothing
// until the level shows that the OS saves it.
TEST(CPUDetect, FeatureTestsNeedLevelSeven)
{
    DVNCPUIDRegisters r = fullProcessor();
    EXPECT_TRUE(DVNCPUDetect::hasFMA3For(r));
    EXPECT_TRUE(DVNCPUDetect::hasFMA4For(r));
    EXPECT_TRUE(DVNCPUDetect::hasXOPFor(r));

    DVNCPUIDRegisters noAVXState = r;
    noAVXState.xcr0 = 0x3; // level 6: the feature bits count for nothing
    EXPECT_FALSE(DVNCPUDetect::hasFMA3For(noAVXState));
    EXPECT_FALSE(DVNCPUDetect::hasFMA4For(noAVXState));
    EXPECT_FALSE(DVNCPUDetect::hasXOPFor(noAVXState));

    DVNCPUIDRegisters noFMA = r;
    // FMA3 has its bit in leaf 1, FMA4 and XOP theirs in the extended leaf. None of them affects
    // the level, which stays at 9, so these failures come from the feature bits alone.
    noFMA.leaf1ECX &= ~bit(12);
    noFMA.ext1ECX = 0;
    EXPECT_FALSE(DVNCPUDetect::hasFMA3For(noFMA));
    EXPECT_FALSE(DVNCPUDetect::hasFMA4For(noFMA));
    EXPECT_FALSE(DVNCPUDetect::hasXOPFor(noFMA));

    DVNCPUIDRegisters noExtendedLeaf = r;
    // The bits in ext1ECX are still set but must be ignored, because the processor reports no leaf
    // 0x80000001.
    noExtendedLeaf.maxExtendedLeaf = 0x80000000u;
    EXPECT_FALSE(DVNCPUDetect::hasFMA4For(noExtendedLeaf));
    EXPECT_FALSE(DVNCPUDetect::hasXOPFor(noExtendedLeaf));
}

// The exact level depends on the machine, so the test asks for agreement between the detection
// functions and the rules applied to freshly read registers. Only the lower bound of 5 is fixed.
TEST(CPUDetect, ThisProcessorIsDetectedOnceAndConsistently)
{
    const DVNCPUIDRegisters r = DVNCPUDetect::readRegisters();
    const int level = DVNCPUDetect::instrset_detect();
    EXPECT_EQ(level, DVNCPUDetect::levelFor(r));
    EXPECT_EQ(DVNCPUDetect::instrset_detect(), level);
    EXPECT_GE(level, 5) << "the library needs SSE4.1";
    EXPECT_EQ(DVNCPUDetect::hasFMA3(), DVNCPUDetect::hasFMA3For(r));
    EXPECT_EQ(DVNCPUDetect::hasFMA4(), DVNCPUDetect::hasFMA4For(r));
    EXPECT_EQ(DVNCPUDetect::hasXOP(), DVNCPUDetect::hasXOPFor(r));
}

// ---------------------------------------------------------------------------
// Selection

TEST(KernelSelection, SelectionTable)
{
    struct Row
    {
        int level;
        bool useFMA;
        DVNKernelClass expected;
    };
    // Without FMA, every level from 7 up falls back to plain avx, even 9 and 10. Levels 5 and 6
    // ignore the flag, and below 5 there is no kernel.
    const Row rows[] = {
        {10, true, DVNKernelClass::avx512F},  {9, true, DVNKernelClass::avx512F},  {8, true, DVNKernelClass::avx2FMA},
        {7, true, DVNKernelClass::avxFMA},    {10, false, DVNKernelClass::avx},    {9, false, DVNKernelClass::avx},
        {8, false, DVNKernelClass::avx},      {7, false, DVNKernelClass::avx},     {6, true, DVNKernelClass::sse41},
        {6, false, DVNKernelClass::sse41},    {5, true, DVNKernelClass::sse41},    {5, false, DVNKernelClass::sse41},
        {4, true, DVNKernelClass::none},      {4, false, DVNKernelClass::none},    {0, false, DVNKernelClass::none},
        {-1, false, DVNKernelClass::none},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DVNKernelClassFor(row.level, row.useFMA), row.expected)
            << row.level << (row.useFMA ? " with" : " without") << " FMA gave " << DVNKernelClassName(DVNKernelClassFor(row.level, row.useFMA));
}

// From simulated processors to the class, through the detection rules.
TEST(KernelSelection, SimulatedProcessors)
{
    // Only the level and FMA3 enter the choice; FMA4 and XOP play no part.
    auto classFor = [](const DVNCPUIDRegisters& r) {
        return DVNKernelClassFor(DVNCPUDetect::levelFor(r), DVNCPUDetect::hasFMA3For(r));
    };
    DVNCPUIDRegisters r = fullProcessor();
    EXPECT_EQ(classFor(r), DVNKernelClass::avx512F);

    DVNCPUIDRegisters noZMMState = r;
    // Only the opmask bit is cleared here, and that alone lowers the level from 9 to 8.
    noZMMState.leaf13EAX &= ~bit(5);
    EXPECT_EQ(classFor(noZMMState), DVNKernelClass::avx2FMA);

    DVNCPUIDRegisters osWithoutZMM = r;
    // 0x7 keeps x87, SSE and AVX state, enough for level 8 but not for the 512-bit registers.
    osWithoutZMM.xcr0 = 0x7;
    EXPECT_EQ(classFor(osWithoutZMM), DVNKernelClass::avx2FMA);

    // Strips the processor step by step: level 9 loses only FMA3, level 8 also the leaf 13 state
    // bits, level 7 also AVX2. The ASSERT confirms that the edits reach the intended level before
    // the class is judged.
    for (int level : {7, 8, 9})
    {
        DVNCPUIDRegisters noFMA = r;
        noFMA.leaf1ECX &= ~bit(12);
        if (level < 9)
            noFMA.leaf13EAX = 0;
        if (level < 8)
            noFMA.leaf7EBX = 0;
        ASSERT_EQ(DVNCPUDetect::levelFor(noFMA), level);
        EXPECT_EQ(classFor(noFMA), DVNKernelClass::avx) << level;
    }

    DVNCPUIDRegisters avxFMA = r;
    // Clearing leaf 7 removes AVX2 and AVX-512 together, leaving level 7 with FMA3.
    avxFMA.leaf7EBX = 0;
    EXPECT_EQ(classFor(avxFMA), DVNKernelClass::avxFMA);

    DVNCPUIDRegisters osWithoutAVX = r;
    osWithoutAVX.xcr0 = 0x3;
    EXPECT_EQ(DVNCPUDetect::levelFor(osWithoutAVX), 6);
    EXPECT_EQ(classFor(osWithoutAVX), DVNKernelClass::sse41);

    DVNCPUIDRegisters ssse3Only = r;
    // Without SSE4.1 the level is 4, one short of the lowest kernel.
    ssse3Only.leaf1ECX &= ~bit(19);
    EXPECT_EQ(classFor(ssse3Only), DVNKernelClass::none);
}

// The caller owns the returned object and must delete it; null means that no kernel exists for the
// level. For levels 7 to 9 no kernel operation is called, since the level is passed in and may
// exceed what the running machine supports.
TEST(KernelSelection, GetSIMDForCreatesOwnedObjectsOrNull)
{
    for (int level : {-1, 0, 1, 2, 3, 4})
    {
        EXPECT_EQ(GetSIMDFor(level, false), nullptr);
        EXPECT_EQ(GetSIMDFor(level, true), nullptr);
    }
    for (int level : {5, 6})
    {
        for (bool fma : {false, true})
        {
            DVNSIMD* k = GetSIMDFor(level, fma);
            ASSERT_NE(k, nullptr);
            EXPECT_NE(dynamic_cast<DVNSSE41*>(k), nullptr);
            delete k;
        }
    }
    for (int level : {7, 8, 9})
    {
        DVNSIMD* a = GetSIMDFor(level, true);
        // Both objects are alive when compared, so equal addresses could only mean a shared one.
        DVNSIMD* b = GetSIMDFor(level, true);
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, b) << "each call creates a new object";
        delete a;
        delete b;
    }
}

// ---------------------------------------------------------------------------
// The process-wide kernel

// Puts back the best kernel after every test.
class GlobalKernel : public ::testing::Test
{
protected:
    // GoogleTest also runs this after a failed ASSERT, so a test that stops halfway does not leave
    // the baseline kernel installed for later ones.
    void TearDown() override { EXPECT_TRUE(vDVN_wrapperReset()); }
};

TEST_F(GlobalKernel, InstalledAtLoad)
{
    ASSERT_TRUE(vDVN_simd);
    EXPECT_EQ(vDVN_simd.get(), &*vDVN_simd);
    vDVN_vInit();
    const unsigned int a = vDVN_alignment();
    // 16, 32 and 64 bytes are the register widths of SSE, AVX and AVX-512; which one applies
    // depends on the machine.
    EXPECT_TRUE(a == 16 || a == 32 || a == 64) << a;
    EXPECT_EQ(a, vDVN_simd->getAlignment());
}

TEST_F(GlobalKernel, TestInitInstallsBaseline)
{
    // Level 5 is the lowest with a kernel, so the answers are fixed on any supported machine: 16
    // bytes, four floats or two doubles.
    ASSERT_TRUE(vDVN_vSSETestInit(5, false));
    EXPECT_NE(dynamic_cast<DVNSSE41*>(vDVN_simd.get()), nullptr);
    EXPECT_EQ(vDVN_alignment(), 16u);
    // The pointers only select the float or double overload by their type.
    const float* f = nullptr;
    const double* d = nullptr;
    EXPECT_EQ(vDVN_simd->getNumParallel(f), 4u);
    EXPECT_EQ(vDVN_simd->getNumParallel(d), 2u);
}

TEST_F(GlobalKernel, TestInitRefusalsChangeNothing)
{
    ASSERT_TRUE(vDVN_vSSETestInit(5, false));
    // A refused request must leave the installed object in place, so its address is compared after
    // the refusals.
    DVNSIMD* const before = vDVN_simd.get();
    const int detected = DVNCPUDetect::instrset_detect();

    EXPECT_FALSE(vDVN_vSSETestInit(detected + 1, false)) << "level above the processor's";
    EXPECT_EQ(vDVN_simd.get(), before);
    for (int level : {4, 0, -3})
    {
        EXPECT_FALSE(vDVN_vSSETestInit(level, false)) << "no kernel exists for level " << level;
        EXPECT_EQ(vDVN_simd.get(), before);
    }
    if (!DVNCPUDetect::hasFMA3())
    {
        EXPECT_FALSE(vDVN_vSSETestInit(7, true));
        // Level 5 would select the same class with or without FMA, yet asking for FMA on a
        // processor that lacks it is still refused.
        EXPECT_FALSE(vDVN_vSSETestInit(5, true));
        EXPECT_EQ(vDVN_simd.get(), before);
    }
    EXPECT_EQ(vDVN_alignment(), 16u);
}

TEST_F(GlobalKernel, TestInitAtEveryLevelOfThisProcessor)
{
    const int detected = DVNCPUDetect::instrset_detect();
    for (int level = 5; level <= detected; ++level)
    {
        for (bool fma : {false, true})
        {
            const bool ok = vDVN_vSSETestInit(level, fma);
            // The level stays within the detected one, so only a request for missing FMA3 can
            // fail. In that case the previous kernel remains, and the checks below still hold.
            EXPECT_EQ(ok, !fma || DVNCPUDetect::hasFMA3()) << level << " " << fma;
            ASSERT_TRUE(vDVN_simd);
            const unsigned int a = vDVN_alignment();
            EXPECT_TRUE(a == 16 || a == 32 || a == 64);
        }
    }
}

TEST_F(GlobalKernel, WrapperResetInstallsNewObjectOfTheLoadTimeClass)
{
    // The reference stays valid after the kernel is replaced, because type_info objects live until
    // the program ends. A pointer to the old kernel would not serve here.
    const std::type_info& loadTimeClass = typeid(*vDVN_simd);
    const unsigned int loadTimeAlignment = vDVN_alignment();
    ASSERT_TRUE(vDVN_vSSETestInit(5, false));
    ASSERT_TRUE(vDVN_wrapperReset());
    EXPECT_EQ(typeid(*vDVN_simd), loadTimeClass);
    EXPECT_EQ(vDVN_alignment(), loadTimeAlignment);
}

// A slot on a simulated processor installs its kernel on first use, and on a
// processor without SSE4.1 every use that needs a kernel fails clearly.
DVNCPUIDRegisters ssse3Processor()
{
    // Bit 19 is SSE4.1, so this processor stops at level 4.
    DVNCPUIDRegisters r = fullProcessor();
    r.leaf1ECX &= ~bit(19);
    return r;
}
DVNCPUIDRegisters sse42Processor()
{
    DVNCPUIDRegisters r = fullProcessor();
    // Without OSXSAVE the level stops at 6, which selects the SSE4.1 kernel whatever AVX bits are
    // still set.
    r.leaf1ECX &= ~bit(27);
    return r;
}

TEST(KernelSlot, WithoutSSE41NothingIsInstalledAndUseFailsClearly)
{
    // The slot takes the function that supplies the registers, so it never asks the real processor
    // here. Failure shows in two ways: tryInstall() and get() return false and null, while
    // operator-> throws, so code that uses the arrow gets an exception instead of a null pointer.
    DVNKernelSlot slot(&ssse3Processor);
    EXPECT_FALSE(slot.tryInstall());
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_FALSE(slot);
    try
    {
        (void)slot->getAlignment();
        FAIL() << "expected std::runtime_error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "vDVN: CPU does not support SSE4.1");
    }
}

TEST(KernelSlot, InstallsOnFirstUse)
{
    DVNKernelSlot slot(&sse42Processor);
    // No tryInstall() comes first; the arrow itself triggers the installation.
    EXPECT_EQ(slot->getAlignment(), 16u);
    DVNSIMD* k = slot.get();
    EXPECT_NE(dynamic_cast<DVNSSE41*>(k), nullptr);
    EXPECT_EQ(slot.get(), k) << "installed once";
    // reset() only empties the slot, unlike vDVN_wrapperReset, which installs a kernel again by
    // itself.
    slot.reset();
    EXPECT_NE(slot.get(), nullptr) << "a cleared slot installs again on use";
    slot.reset();
}

// ---------------------------------------------------------------------------
// Alignment and lane queries of the baseline class

TEST(BaselineQueries, AlignmentAndLanes)
{
    const DVNSSE41 k;
    // With the base at a multiple of 64, base + 16 and base + 48 are multiples of 16 but not of
    // 32. base + 4 and base + 8 suit a single float or double, yet must be refused.
    alignas(64) double storage[16] = {};
    const char* base = reinterpret_cast<const char*>(storage);
    EXPECT_TRUE(k.getIsAligned(reinterpret_cast<const float*>(base)));
    EXPECT_TRUE(k.getIsAligned(reinterpret_cast<const float*>(base + 16))) << "multiple of 16, not of 32";
    EXPECT_TRUE(k.getIsAligned(reinterpret_cast<const double*>(base + 48)));
    EXPECT_FALSE(k.getIsAligned(reinterpret_cast<const float*>(base + 4)));
    EXPECT_FALSE(k.getIsAligned(reinterpret_cast<const double*>(base + 8)));
    EXPECT_EQ(k.getAlignment(), 16u);
    EXPECT_EQ(k.getNumParallel(static_cast<const float*>(nullptr)), 4u);
    EXPECT_EQ(k.getNumParallel(static_cast<const double*>(nullptr)), 2u);
}

// ---------------------------------------------------------------------------
// Denormal control

constexpr unsigned int kDAZ = 0x40;
// Flush-to-zero, bit 15: denormal results become zero. With kDAZ it forms the mask 0x8040.
constexpr unsigned int kFTZ = 0x8000;

// Runs each test on a known MXCSR and restores the thread's own afterwards.
class DenormalControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = _mm_getcsr();
        // A known start value lets the tests compare the whole register rather than single bits.
        _mm_setcsr(0x1F80); // default: all exceptions masked, round to nearest, DAZ/FTZ off
    }
    void TearDown() override { _mm_setcsr(mSaved); }
    unsigned int mSaved = 0;
};

TEST_F(DenormalControl, ControlOperations)
{
    const DVNSSE41 k;
    EXPECT_EQ(k.getDAZFTZMask(), 0x8040);
    EXPECT_EQ(k.getCSR(), 0x1F80);
    // setCSR replaces the whole register, here with 0xBF80, rounding bits included.
    k.setCSR(0x1F80 | kFTZ | 0x2000 /* round down */);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u | kFTZ | 0x2000u);
    k.setCSR(0x1F80);
    // setDAZFTZ touches only its two bits: 0x1F80 becomes 0x9FC0 and then 0x1F80 again.
    k.setDAZFTZ(true);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u | kDAZ | kFTZ);
    k.setDAZFTZ(false);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
}

TEST_F(DenormalControl, SentrySetsBothAndRestoresWholeRegister)
{
    _mm_setcsr(0x1F80 | 0x6000 /* round toward zero */);
    {
        vDVN_dazftzSentry sentry;
        EXPECT_EQ(_mm_getcsr(), 0x1F80u | 0x6000u | kDAZ | kFTZ);
        // Sticky flags and a changed rounding mode inside the scope are undone.
        _mm_setcsr(_mm_getcsr() | 0x3F);
        _MM_SET_ROUNDING_MODE(_MM_ROUND_UP);
    }
    // The register is back at 0x7F80 as a whole, not just without the two denormal bits.
    EXPECT_EQ(_mm_getcsr(), 0x1F80u | 0x6000u);
}

TEST_F(DenormalControl, SentryWithOnlyFTZRestoresFTZOnly)
{
    // One bit already on is not enough for the sentry to stand aside: it adds DAZ, and on exit
    // returns to 0x9F80 with FTZ still set.
    _mm_setcsr(0x1F80 | kFTZ);
    {
        vDVN_dazftzSentry sentry;
        EXPECT_EQ(_mm_getcsr(), 0x1F80u | kFTZ | kDAZ);
    }
    EXPECT_EQ(_mm_getcsr(), 0x1F80u | kFTZ);
}

// With both bits already on, the sentry leaves the register alone at both ends. Code inside such a
// scope cannot count on it to undo a changed rounding mode.
TEST_F(DenormalControl, SentryWithBothOnWritesNothing)
{
    _mm_setcsr(0x1F80 | kFTZ | kDAZ);
    {
        vDVN_dazftzSentry sentry;
        _MM_SET_ROUNDING_MODE(_MM_ROUND_DOWN);
    }
    // Nothing was restored: the change made inside the scope stays.
    EXPECT_EQ(_mm_getcsr(), 0x1F80u | kFTZ | kDAZ | 0x2000u);
}

TEST_F(DenormalControl, NestedSentries)
{
    {
        vDVN_dazftzSentry outer;
        {
            // The outer sentry has set both bits, so the inner one finds nothing to do and its end
            // leaves them on for the rest of the outer scope. Only the outer one restores 0x1F80.
            vDVN_dazftzSentry inner;
            EXPECT_EQ(_mm_getcsr() & (kDAZ | kFTZ), kDAZ | kFTZ);
        }
        EXPECT_EQ(_mm_getcsr() & (kDAZ | kFTZ), kDAZ | kFTZ);
    }
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
}
} // namespace
