// Alignment, lane counts and the denormal controls of the baseline kernel.
#include "vector/sse41/DVNSSE41.h"
#include "vector/sse41/SSE41Common.h"

#include <cstdint>
#include <xmmintrin.h>

namespace
{
// Reports the 16-byte alignment and the lane counts (4 floats, 2 doubles) of the kernel and
// switches denormal handling in MXCSR. That register belongs to the calling thread, so a change
// made through the shared instance affects only the thread that made it.
constexpr long kDAZ = 0x40;
constexpr long kFTZ = 0x8000;
} // namespace

const DVNSSE41& DVNSSE41::shared()
{
    static const DVNSSE41 instance;
    return instance;
}

unsigned int DVNSSE41::getAlignment() const { return 16; }

bool DVNSSE41::getIsAligned(const float* a) const { return dvn_sse41_detail::aligned16(a); }

bool DVNSSE41::getIsAligned(const double* a) const { return dvn_sse41_detail::aligned16(a); }

unsigned int DVNSSE41::getNumParallel(const float*) const { return 4; }
unsigned int DVNSSE41::getNumParallel(const double*) const { return 2; }

long DVNSSE41::getDAZFTZMask() const { return kDAZ | kFTZ; }

long DVNSSE41::getCSR() const { return static_cast<long>(static_cast<std::uint32_t>(_mm_getcsr())); }

// Replaces the whole register, rounding mode and exception masks included, and faults if a
// reserved bit is set, so pass a value derived from getCSR().
void DVNSSE41::setCSR(long value) const { _mm_setcsr(static_cast<unsigned int>(value & 0xffffffff)); }

void DVNSSE41::setDAZFTZ(bool on) const
{
    // Two separate read-modify-write steps: DAZ first, then FTZ.
    if (on)
    {
        _mm_setcsr(_mm_getcsr() | static_cast<unsigned int>(kDAZ));
        _mm_setcsr(_mm_getcsr() | static_cast<unsigned int>(kFTZ));
    }
    else
    {
        _mm_setcsr(_mm_getcsr() & ~static_cast<unsigned int>(kDAZ));
        _mm_setcsr(_mm_getcsr() & ~static_cast<unsigned int>(kFTZ));
    }
}
