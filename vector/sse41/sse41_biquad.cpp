// Placeholder bodies: replaced by the real kernels of this family.
#include "vector/sse41/DVNSSE41.h"

#include <cstdlib>

void DVNSSE41::vBiquadProcess(double* data, unsigned int numSamples, const double* coefficients, double* delays, unsigned int numSections) const
{
    std::abort();
}

void DVNSSE41::vBiquadProcess(float* data, unsigned int numSamples, const float* coefficients, float* delays, unsigned int numSections) const
{
    std::abort();
}

