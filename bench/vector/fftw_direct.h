/*
 * Maps a sample type to the matching FFTW precision, so benchmark templates can name one type and
 * have the float or double library calls chosen at compile time. The primary template has no
 * definition, so other sample types fail to compile. A plan is bound to the buffers given when it
 * was made: allocate, plan, fill the input, execute, destroy the plan, then release.
 */
#pragma once
// FFTW called directly, for one sample type: the reference the FFT benchmarks
// compare against. The caller chooses the planner flags.

#include <fftw3.h>

#include <cstddef>

template <typename T>
struct FFTW;

template <>
struct FFTW<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static void* alloc(std::size_t bytes) { return fftwf_malloc(bytes); }
    static void release(void* p) { fftwf_free(p); }
    // A real transform of n samples yields n/2 + 1 complex bins, so n = 8 needs room for 5 in out.
    static Plan r2c(int n, float* in, Complex* out, unsigned flags) { return fftwf_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan c2r(int n, Complex* in, float* out, unsigned flags) { return fftwf_plan_dft_c2r_1d(n, in, out, flags); }
    static Plan c2c(int n, Complex* in, Complex* out, unsigned flags)
    {
        return fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, flags);
    }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

template <>
struct FFTW<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void* alloc(std::size_t bytes) { return fftw_malloc(bytes); }
    static void release(void* p) { fftw_free(p); }
    static Plan r2c(int n, double* in, Complex* out, unsigned flags) { return fftw_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan c2r(int n, Complex* in, double* out, unsigned flags) { return fftw_plan_dft_c2r_1d(n, in, out, flags); }
    static Plan c2c(int n, Complex* in, Complex* out, unsigned flags)
    {
        return fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, flags);
    }
    static void execute(Plan p) { fftw_execute(p); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
};
