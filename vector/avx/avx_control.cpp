// Alignment, lane counts, the status-register controls of DVNAVX, and the
// operations whose element loop is the same in every class (index sort,
// complex de-interleaving), which use the baseline's loops.
#include "vector/avx/DVNAVX.h"
#include "vector/sse41/DVNSSE41.h"

#include <cstdint>
#include <xmmintrin.h>

namespace
{
constexpr unsigned int kDAZ = 0x40;
constexpr unsigned int kFTZ = 0x8000;
bool aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31u) == 0; }
} // namespace

unsigned int DVNAVX::getAlignment() const { return 32; }
bool DVNAVX::getIsAligned(const float* a) const { return aligned32(a); }
bool DVNAVX::getIsAligned(const double* a) const { return aligned32(a); }
unsigned int DVNAVX::getNumParallel(const float*) const { return 8; }
unsigned int DVNAVX::getNumParallel(const double*) const { return 4; }

long DVNAVX::getDAZFTZMask() const { return static_cast<long>(kDAZ | kFTZ); }
long DVNAVX::getCSR() const { return static_cast<long>(static_cast<std::uint32_t>(_mm_getcsr())); }
void DVNAVX::setCSR(long value) const { _mm_setcsr(static_cast<unsigned int>(value & 0xffffffff)); }
void DVNAVX::setDAZFTZ(bool on) const
{
    // Two separate read-modify-write steps: DAZ first, then FTZ.
    if (on)
    {
        _mm_setcsr(_mm_getcsr() | kDAZ);
        _mm_setcsr(_mm_getcsr() | kFTZ);
    }
    else
    {
        _mm_setcsr(_mm_getcsr() & ~kDAZ);
        _mm_setcsr(_mm_getcsr() & ~kFTZ);
    }
}

// Indices 0 .. n-1 sorted by the values they select with the standard
// library's unstable sort; no vector arithmetic takes part.
void DVNAVX::vSortIndex(const float* a, int* out, unsigned int n, bool ascending) const
{
    DVNSSE41::shared().DVNSSE41::vSortIndex(a, out, n, ascending);
}
void DVNAVX::vSortIndex(const double* a, int* out, unsigned int n, bool ascending) const
{
    DVNSSE41::shared().DVNSSE41::vSortIndex(a, out, n, ascending);
}

// One complex element at a time in ascending order: a copy, the same in every
// class.
void DVNAVX::vComplexToReal(const float* a, float* out, float* out2, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vComplexToReal(a, out, out2, n);
}
void DVNAVX::vComplexToReal(const double* a, double* out, double* out2, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vComplexToReal(a, out, out2, n);
}
void DVNAVX::vComplexToReal(const DVNComplex<float>* a, float* out, float* out2, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vComplexToReal(a, out, out2, n);
}
void DVNAVX::vComplexToReal(const DVNComplex<double>* a, double* out, double* out2, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vComplexToReal(a, out, out2, n);
}
