// The FFT through the Accelerate stand-in against FFTW called directly, with
// the same planner flags, 256 to 32768 points, float and double. Each
// benchmark times both in the same run (alternating batches) and reports
// layer_ns, fftw_ns and ratio = layer / fftw per transform.

#include "platform/accelerate/Accelerate.h"
#include "platform/accelerate/FFTWPlanner.h"

#include "fftw_direct.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{

// Calls in one timed batch. Each benchmark iteration runs one batch per side, so both sides always
// do the same number of transforms.
constexpr int kBatch = 8;

// Left undefined on purpose of the lookup: a type other than float or double fails to compile
// instead of falling back to some default.
template <typename T>
struct Layer;

template <>
struct Layer<float>
{
    using Setup = FFTSetup;
    using Split = DSPSplitComplex;
    static Setup create(vDSP_Length l) { return vDSP_create_fftsetup(l, kFFTRadix2); }
    static void destroy(Setup s) { vDSP_destroy_fftsetup(s); }
    // Both strides are 1, and the split structs are passed by pointer, so the caller keeps the
    // arrays behind them alive during the call.
    static void zrop(Setup s, const Split* a, const Split* c, const Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zropt(s, a, 1, c, 1, t, l, d); }
    static void zop(Setup s, const Split* a, const Split* c, const Split* t, vDSP_Length l) { vDSP_fft_zopt(s, a, 1, c, 1, t, l, kFFTDirection_Forward); }
};

template <>
struct Layer<double>
{
    using Setup = FFTSetupD;
    using Split = DSPDoubleSplitComplex;
    static Setup create(vDSP_Length l) { return vDSP_create_fftsetupD(l, kFFTRadix2); }
    static void destroy(Setup s) { vDSP_destroy_fftsetupD(s); }
    static void zrop(Setup s, const Split* a, const Split* c, const Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zroptD(s, a, 1, c, 1, t, l, d); }
    static void zop(Setup s, const Split* a, const Split* c, const Split* t, vDSP_Length l) { vDSP_fft_zoptD(s, a, 1, c, 1, t, l, kFFTDirection_Forward); }
};

using Clock = std::chrono::steady_clock;

// Returns nanoseconds for the whole batch, not per call, so the two clock reads are spread over
// kBatch runs of f.
template <typename F>
double timeBatch(F&& f)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// The totals cover all iterations, and transforms counts one side only. With 10 iterations it is
// 80, so a layer total of 160000 ns gives layer_ns 2000. The ratio needs no division because the
// count is the same on both sides.
void report(benchmark::State& state, double layerNs, double fftwNs, std::size_t transforms)
{
    state.counters["layer_ns"] = layerNs / double(transforms);
    state.counters["fftw_ns"] = fftwNs / double(transforms);
    state.counters["ratio"] = layerNs / fftwNs;
}

// kind 0: real forward, 1: real inverse, 2: complex forward.
template <typename T>
void BM_FFTLayerVsFFTW(benchmark::State& state, int kind)
{
    using D = FFTW<T>;
    using L = Layer<T>;
    const std::size_t n = std::size_t(state.range(0));
    // Ends at the smallest power that reaches n, for example 8 for n = 256. The sizes registered
    // below are powers of two, so the match is exact.
    vDSP_Length log2n = 0;
    while ((std::size_t(1) << log2n) < n) ++log2n;
    const std::size_t h = n / 2;

    // Layer data: split input, split output, scratch.
    const std::size_t splitLen = kind == 2 ? n : h;
    // A real transform of n points is packed into n / 2 split elements, so n = 256 uses 128 per
    // array, while the complex one uses all 256.
    std::vector<T> inRe(splitLen), inIm(splitLen), outRe(splitLen), outIm(splitLen), tRe(4 * n), tIm(4 * n);
    for (std::size_t i = 0; i < splitLen; ++i)
    {
        inRe[i] = T(std::sin(0.1 * double(i)));
        inIm[i] = T(std::cos(0.37 * double(i)));
    }
    // These hold raw pointers into the vectors, which therefore must not be resized from here on.
    const typename L::Split a{inRe.data(), inIm.data()}, c{outRe.data(), outIm.data()}, t{tRe.data(), tIm.data()};
    auto setup = L::create(log2n);

    // Direct FFTW data in its native layout (interleaved complex), aligned.
    T* real = static_cast<T*>(D::alloc(sizeof(T) * (n + 2)));
    // One element more than n covers both uses: a complex transform fills n, a real one only n / 2
    // + 1.
    auto* cplx = static_cast<typename D::Complex*>(D::alloc(sizeof(typename D::Complex) * (n + 1)));
    auto* cplx2 = static_cast<typename D::Complex*>(D::alloc(sizeof(typename D::Complex) * (n + 1)));
    for (std::size_t i = 0; i < n; ++i)
    {
        real[i] = T(std::sin(0.1 * double(i)));
        cplx[i][0] = T(std::sin(0.1 * double(i)));
        cplx[i][1] = T(std::cos(0.37 * double(i)));
    }
    typename D::Plan plan;
    {
        // FFTW's planner is not thread-safe, unlike executing a plan, so creation and destruction
        // both take this mutex.
        std::lock_guard<std::mutex> lock(dvnFFTWPlannerMutex());
        // With this flag planning leaves the arrays untouched, so the input filled above survives
        // it.
        const unsigned flags = FFTW_ESTIMATE; // as the layer plans
        plan = kind == 0   ? D::r2c(int(n), real, cplx2, flags)
               : kind == 1 ? D::c2r(int(n), cplx2, real, flags)
                           : D::c2c(int(n), cplx, cplx2, flags);
    }

    double layerNs = 0, fftwNs = 0;
    std::size_t transforms = 0;
    for (auto _ : state)
    {
        // Both sides run inside every iteration, so a slow drift in machine speed falls on both
        // and largely cancels in the ratio.
        layerNs += timeBatch([&] {
            if (kind == 2)
                L::zop(setup, &a, &c, &t, log2n);
            else
                L::zrop(setup, &a, &c, &t, log2n, kind == 0 ? kFFTDirection_Forward : kFFTDirection_Inverse);
            benchmark::DoNotOptimize(outRe.data());
        });
        fftwNs += timeBatch([&] {
            if (kind == 1)
            {
                // c2r destroys its input: refresh it, as the layer does with its copy.
                for (std::size_t i = 0; i <= h; ++i)
                {
                    // Copies bins 0 to n / 2 inclusive, 129 for n = 256. The copy is inside the
                    // timed batch and counts towards fftw_ns; it also gives cplx2 its first
                    // contents for this kind.
                    cplx2[i][0] = cplx[i][0];
                    cplx2[i][1] = cplx[i][1];
                }
            }
            // The plan is bound to the arrays it was made with, so they stay allocated until it is
            // destroyed.
            D::execute(plan);
            benchmark::DoNotOptimize(cplx2);
            benchmark::DoNotOptimize(real);
        });
        // Added once although two batches ran, since each side's time is divided by its own count.
        transforms += kBatch;
    }
    report(state, layerNs, fftwNs, transforms);

    {
        std::lock_guard<std::mutex> lock(dvnFFTWPlannerMutex());
        D::destroy(plan);
    }
    D::release(real);
    D::release(cplx);
    D::release(cplx2);
    L::destroy(setup);
}

void sizes(benchmark::internal::Benchmark* b)
{
    // Doubles from 256 up to and including 32768, which makes eight sizes with log2n from 8 to 15.
    for (long n = 256; n <= 32768; n *= 2) b->Arg(n);
}

// BENCHMARK registers a function that takes only the state, so each wrapper fixes the precision
// and the kind.
void BM_FFTRealForwardFloat(benchmark::State& s) { BM_FFTLayerVsFFTW<float>(s, 0); }
void BM_FFTRealForwardDouble(benchmark::State& s) { BM_FFTLayerVsFFTW<double>(s, 0); }
void BM_FFTRealInverseFloat(benchmark::State& s) { BM_FFTLayerVsFFTW<float>(s, 1); }
void BM_FFTRealInverseDouble(benchmark::State& s) { BM_FFTLayerVsFFTW<double>(s, 1); }
void BM_FFTComplexForwardFloat(benchmark::State& s) { BM_FFTLayerVsFFTW<float>(s, 2); }
void BM_FFTComplexForwardDouble(benchmark::State& s) { BM_FFTLayerVsFFTW<double>(s, 2); }

// The library's own time column covers both batches of an iteration together, 16 transforms plus
// overhead; the counters separate the two sides.
BENCHMARK(BM_FFTRealForwardFloat)->Apply(sizes);
BENCHMARK(BM_FFTRealForwardDouble)->Apply(sizes);
BENCHMARK(BM_FFTRealInverseFloat)->Apply(sizes);
BENCHMARK(BM_FFTRealInverseDouble)->Apply(sizes);
BENCHMARK(BM_FFTComplexForwardFloat)->Apply(sizes);
BENCHMARK(BM_FFTComplexForwardDouble)->Apply(sizes);

} // namespace
