// Radix-2 FFT set-ups and transforms on FFTW 3.
//
// A set-up for 2^L points plans, for every length 2^k with k <= L, a
// real-to-complex, complex-to-real, forward and backward complex transform
// from one aligned work buffer into another, both owned by the set-up.
// Executing copies the caller's split data into the work buffer (interleaving
// it, which is the layout FFTW's vector code is fastest on), runs the plan and
// copies the result back out with the platform's scaling. So executing allocates nothing,
// takes no lock, works for any strides and for input equal to output.

#include "platform/accelerate/Accelerate.h"
#include "platform/accelerate/FFTWPlanner.h"

#include <fftw3.h>

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

std::mutex& dvnFFTWPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace
{

// Largest supported set-up: 2^24 points (each work buffer then holds 2^25 + 2 values).
constexpr vDSP_Length kMaxLog2n = 24;

// Deterministic plans: the same set-up always computes with the same
// algorithm, so results are reproducible from run to run.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

template <typename T>
struct FFTWApi;

template <>
struct FFTWApi<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static double* alloc(std::size_t n) { return static_cast<double*>(fftw_malloc(n * sizeof(double))); }
    static void release(double* p) { fftw_free(p); }
    static Plan r2c(int n, double* in, double* out) { return fftw_plan_dft_r2c_1d(n, in, reinterpret_cast<Complex*>(out), kPlannerFlags); }
    static Plan c2r(int n, double* in, double* out) { return fftw_plan_dft_c2r_1d(n, reinterpret_cast<Complex*>(in), out, kPlannerFlags); }
    static Plan c2c(int n, double* in, double* out, int sign)
    {
        return fftw_plan_dft_1d(n, reinterpret_cast<Complex*>(in), reinterpret_cast<Complex*>(out), sign, kPlannerFlags);
    }
    static void execute(Plan p) { fftw_execute(p); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
};

template <>
struct FFTWApi<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static float* alloc(std::size_t n) { return static_cast<float*>(fftwf_malloc(n * sizeof(float))); }
    static void release(float* p) { fftwf_free(p); }
    static Plan r2c(int n, float* in, float* out) { return fftwf_plan_dft_r2c_1d(n, in, reinterpret_cast<Complex*>(out), kPlannerFlags); }
    static Plan c2r(int n, float* in, float* out) { return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<Complex*>(in), out, kPlannerFlags); }
    static Plan c2c(int n, float* in, float* out, int sign)
    {
        return fftwf_plan_dft_1d(n, reinterpret_cast<Complex*>(in), reinterpret_cast<Complex*>(out), sign, kPlannerFlags);
    }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

// Interleaving and de-interleaving copies between the caller's split arrays
// and the set-up's own buffers (never the same memory, hence restrict).
template <typename T>
void interleave(const T* __restrict re, const T* __restrict im, vDSP_Stride s, T* __restrict out, std::ptrdiff_t count)
{
    if (s == 1)
    {
        for (std::ptrdiff_t k = 0; k < count; ++k)
        {
            out[2 * k] = re[k];
            out[2 * k + 1] = im[k];
        }
    }
    else
    {
        for (std::ptrdiff_t k = 0; k < count; ++k)
        {
            out[2 * k] = re[k * s];
            out[2 * k + 1] = im[k * s];
        }
    }
}

template <typename T>
void deinterleave(const T* __restrict in, T scale, T* __restrict re, T* __restrict im, vDSP_Stride s, std::ptrdiff_t count)
{
    if (s == 1)
    {
        for (std::ptrdiff_t k = 0; k < count; ++k)
        {
            re[k] = scale * in[2 * k];
            im[k] = scale * in[2 * k + 1];
        }
    }
    else
    {
        for (std::ptrdiff_t k = 0; k < count; ++k)
        {
            re[k * s] = scale * in[2 * k];
            im[k * s] = scale * in[2 * k + 1];
        }
    }
}

template <typename T>
struct SetupImpl
{
    using Api = FFTWApi<T>;
    using Plan = typename Api::Plan;

    struct Plans
    {
        Plan realForward = nullptr;
        Plan realInverse = nullptr;
        Plan complexForward = nullptr;
        Plan complexInverse = nullptr;
    };

    vDSP_Length maxLog2n = 0;
    T* work = nullptr;   // transform input
    T* result = nullptr; // transform output
    std::vector<Plans> plans; // index k: plans for 2^k points

    ~SetupImpl()
    {
        std::lock_guard<std::mutex> lock(dvnFFTWPlannerMutex());
        for (Plans& p : plans)
        {
            if (p.realForward) Api::destroy(p.realForward);
            if (p.realInverse) Api::destroy(p.realInverse);
            if (p.complexForward) Api::destroy(p.complexForward);
            if (p.complexInverse) Api::destroy(p.complexInverse);
        }
        if (work) Api::release(work);
        if (result) Api::release(result);
    }

    // Allocates the work buffer and plans every length; false on failure.
    bool init(vDSP_Length log2n)
    {
        maxLog2n = log2n;
        const std::size_t n = std::size_t(1) << log2n;
        work = Api::alloc(2 * n + 2);
        result = Api::alloc(2 * n + 2);
        if (!work || !result) return false;
        plans.resize(log2n + 1);

        std::lock_guard<std::mutex> lock(dvnFFTWPlannerMutex());
        for (vDSP_Length k = 0; k <= log2n; ++k)
        {
            const int len = 1 << k;
            Plans& p = plans[k];
            if (k >= 1)
            {
                p.realForward = Api::r2c(len, work, result);
                p.realInverse = Api::c2r(len, work, result);
                if (!p.realForward || !p.realInverse) return false;
            }
            p.complexForward = Api::c2c(len, work, result, FFTW_FORWARD);
            p.complexInverse = Api::c2c(len, work, result, FFTW_BACKWARD);
            if (!p.complexForward || !p.complexInverse) return false;
        }
        return true;
    }

    bool usable(vDSP_Length log2n) const { return log2n <= maxLog2n; }

    // Complex transform: from (ar, ai) with stride sa into (cr, ci) with stride sc.
    void complexTransform(const T* ar, const T* ai, vDSP_Stride sa, T* cr, T* ci, vDSP_Stride sc, vDSP_Length log2n,
                          FFTDirection direction)
    {
        if (!usable(log2n)) return;
        const std::ptrdiff_t n = std::ptrdiff_t(1) << log2n;
        interleave(ar, ai, sa, work, n);
        const Plans& p = plans[log2n];
        Api::execute(direction == kFFTDirection_Inverse ? p.complexInverse : p.complexForward);
        deinterleave(result, T(1), cr, ci, sc, n);
    }

    // Real transform on packed split data (N/2 pairs), see Accelerate.h.
    void realTransform(const T* ar, const T* ai, vDSP_Stride sa, T* cr, T* ci, vDSP_Stride sc, vDSP_Length log2n,
                       FFTDirection direction)
    {
        if (!usable(log2n) || log2n == 0) return;
        const std::ptrdiff_t h = std::ptrdiff_t(1) << (log2n - 1);
        const Plans& p = plans[log2n];
        if (direction != kFFTDirection_Inverse)
        {
            // Pairs to N reals, FFTW's r2c (h + 1 bins), then 2 X packed with
            // the Nyquist bin in place of the (zero) imaginary part of DC.
            interleave(ar, ai, sa, work, h);
            Api::execute(p.realForward);
            deinterleave(result, T(2), cr, ci, sc, h);
            ci[0] = T(2) * result[2 * h];
        }
        else
        {
            // Packed spectrum to h + 1 bins, FFTW's c2r (unnormalised: N times
            // the inverse DFT), then the N reals back as pairs.
            const T nyquist = ai[0];
            interleave(ar, ai, sa, work, h);
            work[1] = T(0);
            work[2 * h] = nyquist;
            work[2 * h + 1] = T(0);
            Api::execute(p.realInverse);
            deinterleave(result, T(1), cr, ci, sc, h);
        }
    }
};

} // namespace

struct OpaqueFFTSetup
{
    SetupImpl<float> impl;
};

struct OpaqueFFTSetupD
{
    SetupImpl<double> impl;
};

static_assert(offsetof(OpaqueFFTSetup, impl) == 0, "set-up wraps its implementation");
static_assert(offsetof(OpaqueFFTSetupD, impl) == 0, "set-up wraps its implementation");

namespace
{
inline SetupImpl<float>* impl(FFTSetup s) { return s ? &s->impl : nullptr; }
inline SetupImpl<double>* impl(FFTSetupD s) { return s ? &s->impl : nullptr; }

template <typename Opaque>
Opaque* createSetup(vDSP_Length log2n, FFTRadix radix)
{
    if (radix != kFFTRadix2 || log2n > kMaxLog2n) return nullptr;
    Opaque* s = new (std::nothrow) Opaque();
    if (!s) return nullptr;
    bool ok = false;
    try
    {
        ok = s->impl.init(log2n);
    }
    catch (...)
    {
        ok = false;
    }
    if (!ok)
    {
        delete s;
        return nullptr;
    }
    return s;
}
} // namespace

extern "C" {

FFTSetup vDSP_create_fftsetup(vDSP_Length log2n, FFTRadix radix) { return createSetup<OpaqueFFTSetup>(log2n, radix); }
FFTSetupD vDSP_create_fftsetupD(vDSP_Length log2n, FFTRadix radix) { return createSetup<OpaqueFFTSetupD>(log2n, radix); }

void vDSP_destroy_fftsetup(FFTSetup setup) { delete setup; }
void vDSP_destroy_fftsetupD(FFTSetupD setup) { delete setup; }

// Complex, in place.
void vDSP_fft_zip(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride sc, vDSP_Length log2n, FFTDirection dir)
{
    if (setup) impl(setup)->complexTransform(c->realp, c->imagp, sc, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zipD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride sc, vDSP_Length log2n, FFTDirection dir)
{
    if (setup) impl(setup)->complexTransform(c->realp, c->imagp, sc, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zipt(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride sc, const DSPSplitComplex*, vDSP_Length log2n, FFTDirection dir)
{
    vDSP_fft_zip(setup, c, sc, log2n, dir);
}
void vDSP_fft_ziptD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride sc, const DSPDoubleSplitComplex*, vDSP_Length log2n,
                    FFTDirection dir)
{
    vDSP_fft_zipD(setup, c, sc, log2n, dir);
}

// Complex, out of place.
void vDSP_fft_zop(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride sa, const DSPSplitComplex* c, vDSP_Stride sc, vDSP_Length log2n,
                  FFTDirection dir)
{
    if (setup) impl(setup)->complexTransform(a->realp, a->imagp, sa, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zopD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride sa, const DSPDoubleSplitComplex* c, vDSP_Stride sc,
                   vDSP_Length log2n, FFTDirection dir)
{
    if (setup) impl(setup)->complexTransform(a->realp, a->imagp, sa, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zopt(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride sa, const DSPSplitComplex* c, vDSP_Stride sc, const DSPSplitComplex*,
                   vDSP_Length log2n, FFTDirection dir)
{
    vDSP_fft_zop(setup, a, sa, c, sc, log2n, dir);
}
void vDSP_fft_zoptD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride sa, const DSPDoubleSplitComplex* c, vDSP_Stride sc,
                    const DSPDoubleSplitComplex*, vDSP_Length log2n, FFTDirection dir)
{
    vDSP_fft_zopD(setup, a, sa, c, sc, log2n, dir);
}

// Real, in place.
void vDSP_fft_zrip(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride sc, vDSP_Length log2n, FFTDirection dir)
{
    if (setup) impl(setup)->realTransform(c->realp, c->imagp, sc, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zripD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride sc, vDSP_Length log2n, FFTDirection dir)
{
    if (setup) impl(setup)->realTransform(c->realp, c->imagp, sc, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zript(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride sc, const DSPSplitComplex*, vDSP_Length log2n, FFTDirection dir)
{
    vDSP_fft_zrip(setup, c, sc, log2n, dir);
}
void vDSP_fft_zriptD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride sc, const DSPDoubleSplitComplex*, vDSP_Length log2n,
                     FFTDirection dir)
{
    vDSP_fft_zripD(setup, c, sc, log2n, dir);
}

// Real, out of place.
void vDSP_fft_zrop(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride sa, const DSPSplitComplex* c, vDSP_Stride sc, vDSP_Length log2n,
                   FFTDirection dir)
{
    if (setup) impl(setup)->realTransform(a->realp, a->imagp, sa, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zropD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride sa, const DSPDoubleSplitComplex* c, vDSP_Stride sc,
                    vDSP_Length log2n, FFTDirection dir)
{
    if (setup) impl(setup)->realTransform(a->realp, a->imagp, sa, c->realp, c->imagp, sc, log2n, dir);
}
void vDSP_fft_zropt(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride sa, const DSPSplitComplex* c, vDSP_Stride sc,
                    const DSPSplitComplex*, vDSP_Length log2n, FFTDirection dir)
{
    vDSP_fft_zrop(setup, a, sa, c, sc, log2n, dir);
}
void vDSP_fft_zroptD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride sa, const DSPDoubleSplitComplex* c, vDSP_Stride sc,
                     const DSPDoubleSplitComplex*, vDSP_Length log2n, FFTDirection dir)
{
    vDSP_fft_zropD(setup, a, sa, c, sc, log2n, dir);
}

} // extern "C"
