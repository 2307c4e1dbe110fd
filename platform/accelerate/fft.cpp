// Radix-2 FFT set-ups and transforms on FFTW 3.
//
// A set-up for 2^L points owns two aligned work buffers and, for every
// length 2^k with k <= L, FFTW plans made on them. Executing picks one of
// these paths (the choice depends only on the length, the strides, the
// alignment of the caller's arrays and whether input and output are the same
// memory, so equal calls always compute alike):
//
// - Split path (unit strides, arrays aligned as FFTW's own allocations,
//   lengths up to 2^kSplitMaxLog2): FFTW's split-array complex plan runs on
//   the caller's arrays directly. A real forward transform of N points is a
//   complex transform of N/2 points on the packed pairs (they are exactly the
//   even and odd samples) followed by one pass that separates the two halves
//   and applies the platform's factor 2.
// - Two-half path (real forward, unit strides, aligned, longer lengths): the
//   real FFTs of the even and of the odd samples (FFTW's r2c of N/2 points,
//   straight from the caller's arrays), combined in one pass.
// - Copy path (everything else): the caller's split data is interleaved into
//   a work buffer, FFTW's interleaved plan runs, and the result is copied
//   back out with the platform's scaling.
//
// Executing allocates nothing (only out-of-place plans are used, and their
// execution needs no buffers of FFTW's own), takes no lock, and works for any
// strides and for input equal to output.

#include "platform/accelerate/Accelerate.h"
#include "platform/accelerate/AccelerateDetail.h"
#include "platform/accelerate/FFTWPlanner.h"

#include <dlfcn.h>
#include <fftw3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// FFTW keeps its planner's memory (remembered solutions, twiddle tables)
// until fftw_cleanup, which a plug-in must not call: other code in the host
// may hold plans of the same shared library. Were the library unloaded with
// a plug-in module that alone had loaded it, that memory would be lost on
// every load and unload of the plug-in. So the shared library stays loaded
// for the life of the process once a set-up has used it (a later load finds
// its planner as it was). Nothing is pinned when FFTW is linked into this
// module itself.
void keepFFTWLoaded()
{
    static const bool done = [] {
        Dl_info own{};
        dladdr(reinterpret_cast<void*>(&keepFFTWLoaded), &own);
        for (void* symbol : {reinterpret_cast<void*>(&fftwf_execute), reinterpret_cast<void*>(&fftw_execute)})
        {
            Dl_info info{};
            if (dladdr(symbol, &info) != 0 && info.dli_fname != nullptr && info.dli_fbase != own.dli_fbase)
                dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return true;
    }();
    (void)done;
}

// Largest supported set-up: 2^24 points (each work buffer then holds 2^25 + 2 values).
constexpr vDSP_Length kMaxLog2n = 24;

// Deterministic plans: the same set-up always computes with the same
// algorithm, so results are reproducible from run to run.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

// Lengths served by the fast paths. FFTW's split-array plans keep up with
// its interleaved ones up to about 2^11 points (measured in float and double);
// beyond that the complex transforms take the copy path. The real forward
// uses the split path up to 2^12 points and the two-half path above. The
// smallest lengths stay on the copy path (the work buffers' halves must be
// aligned for the plans made on them).
constexpr vDSP_Length kFastMinLog2 = 3;
constexpr vDSP_Length kRealSplitMaxLog2 = 12; // split plans of up to 2^11 points
template <typename T>
constexpr vDSP_Length kSplitMaxLog2 = 11; // complex transforms
constexpr vDSP_Length kRealFastMaxLog2 = 16;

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
    // Split-array forward complex transform of n points, unit strides.
    static Plan split(int n, double* ri, double* ii, double* ro, double* io)
    {
        fftw_iodim dim{n, 1, 1};
        return fftw_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, kPlannerFlags);
    }
    static void executeSplit(Plan p, const double* ri, const double* ii, double* ro, double* io)
    {
        // Out-of-place complex plans leave their input untouched.
        fftw_execute_split_dft(p, const_cast<double*>(ri), const_cast<double*>(ii), ro, io);
    }
    static void executeR2C(Plan p, const double* in, double* out)
    {
        fftw_execute_dft_r2c(p, const_cast<double*>(in), reinterpret_cast<Complex*>(out));
    }
    static bool aligned(const double* p) { return fftw_alignment_of(const_cast<double*>(p)) == 0; }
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
    // Split-array forward complex transform of n points, unit strides.
    static Plan split(int n, float* ri, float* ii, float* ro, float* io)
    {
        fftwf_iodim dim{n, 1, 1};
        return fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, kPlannerFlags);
    }
    static void executeSplit(Plan p, const float* ri, const float* ii, float* ro, float* io)
    {
        // Out-of-place complex plans leave their input untouched.
        fftwf_execute_split_dft(p, const_cast<float*>(ri), const_cast<float*>(ii), ro, io);
    }
    static void executeR2C(Plan p, const float* in, float* out)
    {
        fftwf_execute_dft_r2c(p, const_cast<float*>(in), reinterpret_cast<Complex*>(out));
    }
    static bool aligned(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)) == 0; }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

// The passes over the caller's data. Each is built twice, for AVX2 and for
// the baseline, and the loader picks the variant for the processor (FFTW
// does the same with its own kernels). No fused multiply-add either way, so
// both variants compute the same values.
#define DVN_FFT_PASS DVN_TARGET_CLONES("avx2", "default")
#define DVN_FFT_INLINE inline __attribute__((always_inline))

// Interleaving and de-interleaving copies between the caller's split arrays
// and the set-up's own buffers (never the same memory, hence restrict).
template <typename T>
DVN_FFT_INLINE void interleaveBody(const T* __restrict re, const T* __restrict im, T* __restrict out, std::ptrdiff_t count)
{
    for (std::ptrdiff_t k = 0; k < count; ++k)
    {
        out[2 * k] = re[k];
        out[2 * k + 1] = im[k];
    }
}

template <typename T>
DVN_FFT_INLINE void deinterleaveBody(const T* __restrict in, T scale, T* __restrict re, T* __restrict im, std::ptrdiff_t count)
{
    for (std::ptrdiff_t k = 0; k < count; ++k)
    {
        re[k] = scale * in[2 * k];
        im[k] = scale * in[2 * k + 1];
    }
}

// 2 X of N reals from Z, the N/2-point DFT of the packed pairs z[n] =
// x[2n] + i x[2n+1]: with E and O the DFTs of the even and odd samples,
// 2 E[k] = Z[k] + conj Z[h-k] and 2 i O[k] = Z[k] - conj Z[h-k], so
// 2 X[k] = 2 E[k] + 2 W^k O[k], W = e^(-2 pi i / N), c[k] - i s[k] = W^k.
template <typename T>
DVN_FFT_INLINE void realFromHalfBody(const T* __restrict zr, const T* __restrict zi, const T* __restrict c, const T* __restrict s,
                                     T* __restrict cr, T* __restrict ci, std::ptrdiff_t h)
{
    const T zr0 = zr[0], zi0 = zi[0];
    for (std::ptrdiff_t k = 1; k < h; ++k)
    {
        const T sr = zr[k] + zr[h - k];
        const T si = zi[k] - zi[h - k];
        const T dr = zr[k] - zr[h - k];
        const T di = zi[k] + zi[h - k];
        cr[k] = sr + (c[k] * di - s[k] * dr);
        ci[k] = si - (c[k] * dr + s[k] * di);
    }
    cr[0] = T(2) * (zr0 + zi0); // DC: 2 (E[0] + O[0])
    ci[0] = T(2) * (zr0 - zi0); // Nyquist: 2 (E[0] - O[0])
}

// 2 X of N reals from the half spectra (q + 1 interleaved bins, q = h/2) of
// the even samples E and the odd samples O: X[k] = E[k] + W^k O[k] and
// X[h-k] = conj(E[k] - W^k O[k]).
template <typename T>
DVN_FFT_INLINE void realFromHalvesBody(const T* __restrict e, const T* __restrict o, const T* __restrict c, const T* __restrict s,
                                       T* __restrict cr, T* __restrict ci, std::ptrdiff_t h)
{
    const std::ptrdiff_t q = h / 2;
    for (std::ptrdiff_t k = 1; k < q; ++k)
    {
        const T er = e[2 * k], ei = e[2 * k + 1];
        const T orr = o[2 * k], oi = o[2 * k + 1];
        const T tr = c[k] * orr + s[k] * oi;
        const T ti = c[k] * oi - s[k] * orr;
        cr[k] = T(2) * (er + tr);
        ci[k] = T(2) * (ei + ti);
        cr[h - k] = T(2) * (er - tr);
        ci[h - k] = T(2) * (ti - ei);
    }
    // W^q = -i; the middle bins of E and O are real.
    cr[q] = T(2) * e[2 * q];
    ci[q] = T(-2) * o[2 * q];
    cr[0] = T(2) * (e[0] + o[0]);
    ci[0] = T(2) * (e[0] - o[0]);
}

#define DVN_FFT_PASSES(T)                                                                                                   \
    DVN_FFT_PASS void interleaveUnit(const T* re, const T* im, T* out, std::ptrdiff_t count)                                \
    {                                                                                                                       \
        interleaveBody(re, im, out, count);                                                                                 \
    }                                                                                                                       \
    DVN_FFT_PASS void deinterleaveUnit(const T* in, T scale, T* re, T* im, std::ptrdiff_t count)                            \
    {                                                                                                                       \
        deinterleaveBody(in, scale, re, im, count);                                                                         \
    }                                                                                                                       \
    DVN_FFT_PASS void realFromHalf(const T* zr, const T* zi, const T* c, const T* s, T* cr, T* ci, std::ptrdiff_t h)        \
    {                                                                                                                       \
        realFromHalfBody(zr, zi, c, s, cr, ci, h);                                                                          \
    }                                                                                                                       \
    DVN_FFT_PASS void realFromHalves(const T* e, const T* o, const T* c, const T* s, T* cr, T* ci, std::ptrdiff_t h)        \
    {                                                                                                                       \
        realFromHalvesBody(e, o, c, s, cr, ci, h);                                                                          \
    }

DVN_FFT_PASSES(float)
DVN_FFT_PASSES(double)

template <typename T>
void interleave(const T* re, const T* im, vDSP_Stride s, T* __restrict out, std::ptrdiff_t count)
{
    if (s == 1)
    {
        interleaveUnit(re, im, out, count);
        return;
    }
    for (std::ptrdiff_t k = 0; k < count; ++k)
    {
        out[2 * k] = re[k * s];
        out[2 * k + 1] = im[k * s];
    }
}

template <typename T>
void deinterleave(const T* __restrict in, T scale, T* re, T* im, vDSP_Stride s, std::ptrdiff_t count)
{
    if (s == 1)
    {
        deinterleaveUnit(in, scale, re, im, count);
        return;
    }
    for (std::ptrdiff_t k = 0; k < count; ++k)
    {
        re[k * s] = scale * in[2 * k];
        im[k * s] = scale * in[2 * k + 1];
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
        Plan split = nullptr;    // split-array forward complex, 2^k points
        Plan halfReal = nullptr; // r2c of 2^(k-1) points (two-half path)
        std::vector<T> cosines;  // cos(2 pi j / 2^k), j < 2^(k-1), for the fast real paths
        std::vector<T> sines;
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
            for (Plan q : {p.realForward, p.realInverse, p.complexForward, p.complexInverse, p.split, p.halfReal})
                if (q) Api::destroy(q);
        }
        if (work) Api::release(work);
        if (result) Api::release(result);
    }

    static bool splitLength(vDSP_Length k)
    {
        return k + 1 >= kFastMinLog2 && (k + 1 <= kRealSplitMaxLog2 || k <= kSplitMaxLog2<T>);
    }
    static bool realFastLength(vDSP_Length k) { return k >= kFastMinLog2 && k <= kRealFastMaxLog2; }

    // Allocates the work buffer and plans every length; false on failure.
    bool init(vDSP_Length log2n)
    {
        maxLog2n = log2n;
        const std::size_t n = std::size_t(1) << log2n;
        work = Api::alloc(2 * n + 2);
        result = Api::alloc(2 * n + 2);
        if (!work || !result) return false;
        // Written once here, so that the first transform (on the audio
        // thread) does not fault their pages in.
        std::memset(work, 0, (2 * n + 2) * sizeof(T));
        std::memset(result, 0, (2 * n + 2) * sizeof(T));
        plans.resize(log2n + 1);

        for (vDSP_Length k = kFastMinLog2; k <= log2n && realFastLength(k); ++k)
        {
            const std::size_t len = std::size_t(1) << k;
            Plans& p = plans[k];
            p.cosines.resize(len / 2);
            p.sines.resize(len / 2);
            const double step = 2.0 * 3.14159265358979323846 / double(len);
            for (std::size_t j = 0; j < len / 2; ++j)
            {
                p.cosines[j] = T(std::cos(step * double(j)));
                p.sines[j] = T(std::sin(step * double(j)));
            }
        }

        std::lock_guard<std::mutex> lock(dvnFFTWPlannerMutex());
        keepFFTWLoaded();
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
            // The fast paths' plans, made on aligned halves of the buffers.
            if (splitLength(k))
            {
                p.split = Api::split(len, result, result + len, work, work + len);
                if (!p.split) return false;
            }
            if (realFastLength(k) && k > kRealSplitMaxLog2)
            {
                p.halfReal = Api::r2c(len / 2, result, work);
                if (!p.halfReal) return false;
            }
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
        const Plans& p = plans[log2n];
        const bool inverse = direction == kFFTDirection_Inverse;
        if (sa == 1 && sc == 1 && log2n >= kFastMinLog2 && log2n <= kSplitMaxLog2<T> && Api::aligned(ar) && Api::aligned(ai) && Api::aligned(cr) &&
            Api::aligned(ci))
        {
            // The inverse is the forward transform with real and imaginary
            // parts exchanged on both sides. Input and output the same
            // memory: through the work buffer.
            const bool distinct = ar != cr && ar != ci && ai != cr && ai != ci;
            T* outR = distinct ? cr : work;
            T* outI = distinct ? ci : work + n;
            if (inverse)
                Api::executeSplit(p.split, ai, ar, outI, outR);
            else
                Api::executeSplit(p.split, ar, ai, outR, outI);
            if (!distinct)
            {
                std::memcpy(cr, outR, std::size_t(n) * sizeof(T));
                std::memcpy(ci, outI, std::size_t(n) * sizeof(T));
            }
            return;
        }
        interleave(ar, ai, sa, work, n);
        Api::execute(inverse ? p.complexInverse : p.complexForward);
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
            // The inputs are read completely before the output is written,
            // so input equal to output needs no care.
            if (sa == 1 && sc == 1 && realFastLength(log2n) && Api::aligned(ar) && Api::aligned(ai))
            {
                if (log2n <= kRealSplitMaxLog2)
                {
                    Api::executeSplit(plans[log2n - 1].split, ar, ai, work, work + h);
                    realFromHalf(work, work + h, p.cosines.data(), p.sines.data(), cr, ci, h);
                }
                else
                {
                    Api::executeR2C(p.halfReal, ar, work);
                    Api::executeR2C(p.halfReal, ai, result);
                    realFromHalves(work, result, p.cosines.data(), p.sines.data(), cr, ci, h);
                }
                return;
            }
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
