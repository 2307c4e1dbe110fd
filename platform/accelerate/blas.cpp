// The two BLAS copies.

#include "platform/accelerate/Accelerate.h"

#include <cstddef>

namespace
{

// BLAS increments: a negative increment walks the vector from its far end.
template <typename T>
void copy(int n, const T* x, int incX, T* y, int incY)
{
    if (n <= 0) return;
    const std::ptrdiff_t count = n;
    const std::ptrdiff_t ix0 = incX < 0 ? (count - 1) * -std::ptrdiff_t(incX) : 0;
    const std::ptrdiff_t iy0 = incY < 0 ? (count - 1) * -std::ptrdiff_t(incY) : 0;
    if (incX == 1 && incY == 1)
    {
        for (std::ptrdiff_t i = 0; i < count; ++i) y[i] = x[i];
        return;
    }
    for (std::ptrdiff_t i = 0; i < count; ++i) y[iy0 + i * incY] = x[ix0 + i * incX];
}

} // namespace

extern "C" {

void cblas_scopy(const int n, const float* x, const int incX, float* y, const int incY) { copy(n, x, incX, y, incY); }
void cblas_dcopy(const int n, const double* x, const int incX, double* y, const int incY) { copy(n, x, incX, y, incY); }

} // extern "C"
