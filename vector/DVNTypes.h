#pragma once
// Plain value records passed between the kernels and the free functions.

template <typename T>
struct DVNComplex
{
    T real;
    T imag;
};

template <typename T>
struct DVNSplitComplex
{
    T* realp;
    T* imagp;
};

template <typename T>
struct DVNRange
{
    T start;
    T end;
};

static_assert(sizeof(DVNComplex<float>) == 2 * sizeof(float), "interleaved complex must be two packed values");
static_assert(sizeof(DVNComplex<double>) == 2 * sizeof(double), "interleaved complex must be two packed values");
