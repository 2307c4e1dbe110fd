// Radix-2 FFT set-ups and transforms on FFTW 3.
//
// A set-up for 2^L points plans, for every length 2^k with k <= L, an
// in-place real-to-complex, complex-to-real, forward and backward complex
// transform on one aligned work buffer that the set-up owns. Executing copies
// the caller's split data into the work buffer (interleaving it, which is the
// layout FFTW's vector code is fastest on), runs the plan and copies the
// result back out with the platform's scaling. So executing allocates nothing,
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

// Largest supported set-up: 2^24 points (the work buffer then holds 2^25 + 2 values).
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
    static Plan r2c(int n, double* buf) { return fftw_plan_dft_r2c_1d(n, buf, reinterpret_cast<Complex*>(buf), kPlannerFlags); }
    static Plan c2r(int n, double* buf) { return fftw_plan_dft_c2r_1d(n, reinterpret_cast<Complex*>(buf), buf, kPlannerFlags); }
    static Plan c2c(int n, double* buf, int sign)
    {
        return fftw_plan_dft_1d(n, reinterpret_cast<Complex*>(buf), reinterpret_cast<Complex*>(buf), sign, kPlannerFlags);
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
    static Plan r2c(int n, float* buf) { return fftwf_plan_dft_r2c_1d(n, buf, reinterpret_cast<Complex*>(buf), kPlannerFlags); }
    static Plan c2r(int n, float* buf) { return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<Complex*>(buf), buf, kPlannerFlags); }
    static Plan c2c(int n, float* buf, int sign)
    {
        return fftwf_plan_dft_1d(n, reinterpret_cast<Complex*>(buf), reinterpret_cast<Complex*>(buf), sign, kPlannerFlags);
    }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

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
    T* work = nullptr;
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
    }

    // Allocates the work buffer and plans every length; false on failure.
    bool init(vDSP_Length log2n)
    {
        maxLog2n = log2n;
        const std::size_t n = std::size_t(1) << log2n;
        work = Api::alloc(2 * n + 2);
        if (!work) return false;
        plans.resize(log2n + 1);

        std::lock_guard<std::mutex> lock(dvnFFTWPlannerMutex());
        for (vDSP_Length k = 0; k <= log2n; ++k)
        {
            const int len = 1 << k;
            Plans& p = plans[k];
            if (k >= 1)
            {
                p.realForward = Api::r2c(len, work);
                p.realInverse = Api::c2r(len, work);
                if (!p.realForward || !p.realInverse) return false;
            }
            p.complexForward = Api::c2c(len, work, FFTW_FORWARD);
            p.complexInverse = Api::c2c(len, work, FFTW_BACKWARD);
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
        T* const w = work;
        if (sa == 1)
        {
            for (std::ptrdiff_t k = 0; k < n; ++k)
            {
                w[2 * k] = ar[k];
                w[2 * k + 1] = ai[k];
            }
        }
        else
        {
            for (std::ptrdiff_t k = 0; k < n; ++k)
            {
                w[2 * k] = ar[k * sa];
                w[2 * k + 1] = ai[k * sa];
            }
        }
        const Plans& p = plans[log2n];
        Api::execute(direction == kFFTDirection_Inverse ? p.complexInverse : p.complexForward);
        if (sc == 1)
        {
            for (std::ptrdiff_t k = 0; k < n; ++k)
            {
                cr[k] = w[2 * k];
                ci[k] = w[2 * k + 1];
            }
        }
        else
        {
            for (std::ptrdiff_t k = 0; k < n; ++k)
            {
                cr[k * sc] = w[2 * k];
                ci[k * sc] = w[2 * k + 1];
            }
        }
    }

    // Real transform on packed split data (N/2 pairs), see Accelerate.h.
    void realTransform(const T* ar, const T* ai, vDSP_Stride sa, T* cr, T* ci, vDSP_Stride sc, vDSP_Length log2n,
                       FFTDirection direction)
    {
        if (!usable(log2n) || log2n == 0) return;
        const std::ptrdiff_t h = std::ptrdiff_t(1) << (log2n - 1);
        T* const w = work;
        const Plans& p = plans[log2n];
        if (direction != kFFTDirection_Inverse)
        {
            // Pairs to N reals, FFTW's r2c in place (h + 1 bins), then 2 X packed.
            if (sa == 1)
            {
                for (std::ptrdiff_t k = 0; k < h; ++k)
                {
                    w[2 * k] = ar[k];
                    w[2 * k + 1] = ai[k];
                }
            }
            else
            {
                for (std::ptrdiff_t k = 0; k < h; ++k)
                {
                    w[2 * k] = ar[k * sa];
                    w[2 * k + 1] = ai[k * sa];
                }
            }
            Api::execute(p.realForward);
            const T nyquist = w[2 * h];
            if (sc == 1)
            {
                for (std::ptrdiff_t k = 0; k < h; ++k)
                {
                    cr[k] = T(2) * w[2 * k];
                    ci[k] = T(2) * w[2 * k + 1];
                }
            }
            else
            {
                for (std::ptrdiff_t k = 0; k < h; ++k)
                {
                    cr[k * sc] = T(2) * w[2 * k];
                    ci[k * sc] = T(2) * w[2 * k + 1];
                }
            }
            ci[0] = T(2) * nyquist;
        }
        else
        {
            // Packed spectrum to h + 1 bins, FFTW's c2r in place (unnormalised:
            // N times the inverse DFT), then the N reals back as pairs.
            const T dc = ar[0];
            const T nyquist = ai[0];
            if (sa == 1)
            {
                for (std::ptrdiff_t k = 1; k < h; ++k)
                {
                    w[2 * k] = ar[k];
                    w[2 * k + 1] = ai[k];
                }
            }
            else
            {
                for (std::ptrdiff_t k = 1; k < h; ++k)
                {
                    w[2 * k] = ar[k * sa];
                    w[2 * k + 1] = ai[k * sa];
                }
            }
            w[0] = dc;
            w[1] = T(0);
            w[2 * h] = nyquist;
            w[2 * h + 1] = T(0);
            Api::execute(p.realInverse);
            if (sc == 1)
            {
                for (std::ptrdiff_t k = 0; k < h; ++k)
                {
                    cr[k] = w[2 * k];
                    ci[k] = w[2 * k + 1];
                }
            }
            else
            {
                for (std::ptrdiff_t k = 0; k < h; ++k)
                {
                    cr[k * sc] = w[2 * k];
                    ci[k * sc] = w[2 * k + 1];
                }
            }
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
