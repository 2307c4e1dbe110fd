#pragma once
// Shared fixture and helpers of the vDVN_ free-function tests.

#include "vector/DVNVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Runs every test on the baseline SSE4.1 kernel and puts back the processor's
// best kernel afterwards.
class BaselineKernel : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(vDVN_vSSETestInit(5, false)); }
    void TearDown() override { vDVN_wrapperReset(); }
};

template <typename T>
class BaselineKernelTyped : public BaselineKernel
{
};

using RealTypes = ::testing::Types<float, double>;

template <typename T>
inline T qnan()
{
    return std::numeric_limits<T>::quiet_NaN();
}

template <typename T>
inline T inf()
{
    return std::numeric_limits<T>::infinity();
}

// Relative tolerance for results of the platform's elementary functions.
template <typename T>
inline T relTol()
{
    return sizeof(T) == 4 ? T(4e-6) : T(1e-13);
}

// Compares element by element; NaN matches NaN. tol 0 demands exact equality.
template <typename T>
inline ::testing::AssertionResult arraysNear(const std::vector<T>& expected, const T* actual, T tol = T(0))
{
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const T e = expected[i], a = actual[i];
        if (std::isnan(e) && std::isnan(a))
            continue;
        const bool ok = tol == T(0) ? (e == a) : (std::fabs(e - a) <= tol * std::fmax(T(1), std::fabs(e)));
        if (!ok)
            return ::testing::AssertionFailure() << "element " << i << ": expected " << e << ", got " << a;
    }
    return ::testing::AssertionSuccess();
}

template <typename T>
inline bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
