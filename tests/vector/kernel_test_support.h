#pragma once
// Shared helpers of the DVNSSE41 kernel tests: bit patterns, aligned and
// misaligned buffers, bit-exact comparison and reproducible random inputs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

inline std::uint32_t bits(float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline std::uint64_t bits(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Same bits, or both NaN.
template <class T>
::testing::AssertionResult sameValue(T expected, T actual)
{
    if ((std::isnan(expected) && std::isnan(actual)) || bits(expected) == bits(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " got " << actual;
}

// n values of T at a 16-byte boundary, or one T past it.
template <class T>
class Buffer
{
public:
    Buffer(std::size_t n, bool aligned) : mStorage(n + 16 / sizeof(T) + 1)
    {
        auto p = reinterpret_cast<std::uintptr_t>(mStorage.data());
        p = (p + 15) & ~std::uintptr_t(15);
        mData = reinterpret_cast<T*>(p) + (aligned ? 0 : 1);
    }
    T* data() { return mData; }
    T& operator[](std::size_t i) { return mData[i]; }

private:
    std::vector<T> mStorage;
    T* mData;
};

// Values u * 2^e, u uniform in [-1, 1), e uniform in [-maxExp, maxExp]: widely
// different magnitudes, so that any change of a rounding order shows.
template <class T>
void fillRandom(T* x, std::size_t n, unsigned int seed, int maxExp)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> e(-maxExp, maxExp);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<T>(std::ldexp(u(rng), e(rng)));
}
