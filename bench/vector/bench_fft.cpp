// The vDVN_FFT transforms against FFTW called directly (out of place, FFTW's
// own interleaved layout), float and double, 256 to 32768 points. Each
// benchmark times both in the same run, in alternating batches, and reports
// ours_ns, fftw_ns and ratio = ours / fftw per transform; the second argument
// picks FFTW's planning: 0 FFTW_ESTIMATE (how our platform layer plans),
// 1 FFTW_MEASURE (FFTW's best plan for the machine).
#include "vector/DVNFFT.h"

#include "fftw_direct.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{

template <typename T>
std::vector<T> signal(size_t n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<T> v(n);
    for (T& x : v)
        x = T(u(rng));
    return v;
}

void platformForward(FFTSetup s, const DSPSplitComplex* c, const DSPSplitComplex* t, unsigned int log2n)
{
    vDSP_fft_zript(s, c, 1, t, log2n, kFFTDirection_Forward);
}

void platformForward(FFTSetupD s, const DSPDoubleSplitComplex* c, const DSPDoubleSplitComplex* t, unsigned int log2n)
{
    vDSP_fft_zriptD(s, c, 1, t, log2n, kFFTDirection_Forward);
}

// Times run() (which writes result), n points per iteration.
template <typename Result, typename Run>
void timeTransform(benchmark::State& state, unsigned int n, Result* result, Run&& run)
{
    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 8;

template <typename F>
double timeBatch(F&& f)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
        f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

enum Kind
{
    kRealForward,
    kRealInverse,
    kComplexForward
};

// One transform of ours and FFTW's plan for the same transform, timed in
// alternating batches.
template <typename T>
void BM_FFTTransformVsFFTW(benchmark::State& state, Kind kind)
{
    using F = FFTW<T>;
    using C = typename F::Complex;
    const unsigned int n = unsigned(state.range(0));
    const unsigned flags = state.range(1) == 0 ? FFTW_ESTIMATE : FFTW_MEASURE;

    const std::vector<T> x = signal<T>(2 * size_t(n) + 2), y = signal<T>(n);
    std::vector<T> outRe(n), outIm(n), inIm(n);
    T* real = static_cast<T*>(F::alloc(sizeof(T) * n));
    C* cin = static_cast<C*>(F::alloc(sizeof(C) * n));
    C* cout = static_cast<C*>(F::alloc(sizeof(C) * n));
    typename F::Plan plan = kind == kRealForward  ? F::r2c(int(n), real, cout, flags)
                            : kind == kRealInverse ? F::c2r(int(n), cin, real, flags | FFTW_PRESERVE_INPUT)
                                                   : F::c2c(int(n), cin, cout, flags);
    // Inputs after planning (measuring overwrites the arrays).
    std::copy(x.begin(), x.begin() + n, real);
    std::copy(x.begin(), x.begin() + 2 * n, reinterpret_cast<T*>(cin));
    cin[0][1] = 0;
    cin[n / 2][1] = 0;
    std::copy(y.begin(), y.end(), inIm.begin());

    vDVN_FFT::Fwd_RtoC<T> realForward(n);
    vDVN_FFT::Inv_CtoR<T> realInverse(n);
    vDVN_FFT::Fwd_CtoC<T> complexForward(n);

    double oursNs = 0, fftwNs = 0;
    size_t transforms = 0;
    for (auto _ : state)
    {
        oursNs += timeBatch([&] {
            if (kind == kRealForward)
                realForward.execute(x.data(), outRe.data(), outIm.data());
            else if (kind == kRealInverse)
                realInverse.execute(x.data(), inIm.data(), outRe.data());
            else
                complexForward.execute(x.data(), inIm.data(), outRe.data(), outIm.data());
            benchmark::DoNotOptimize(outRe.data());
            benchmark::ClobberMemory();
        });
        fftwNs += timeBatch([&] {
            F::execute(plan);
            benchmark::DoNotOptimize(real);
            benchmark::DoNotOptimize(cout);
            benchmark::ClobberMemory();
        });
        transforms += kBatch;
    }
    state.counters["ours_ns"] = oursNs / double(transforms);
    state.counters["fftw_ns"] = fftwNs / double(transforms);
    state.counters["ratio"] = oursNs / fftwNs;

    F::destroy(plan);
    F::release(real);
    F::release(cin);
    F::release(cout);
}

// The platform routine alone (already packed split input), to tell the
// transform's own passes (pack, scaling) from the platform layer's cost.
template <typename T>
void BM_FFT_RtoC_PlatformOnly(benchmark::State& state)
{
    const unsigned int n = unsigned(state.range(0));
    vDVN_FFT::FFTData<vDVN_FFT::RealData, T> data(n);
    const std::vector<T> x = signal<T>(n);
    const auto split = data.split();
    const auto temp = data.temp();
    timeTransform(state, n, split.realp, [&] {
        std::copy(x.begin(), x.begin() + n / 2, split.realp); // keep the data bounded
        platformForward(data.mSetup, &split, &temp, data.mLog2Length);
    });
}

void fftSizes(benchmark::internal::Benchmark* b)
{
    for (int n = 256; n <= 32768; n *= 2)
        b->Arg(n);
}

void fftSizesAndPlanning(benchmark::internal::Benchmark* b)
{
    for (int measure = 0; measure <= 1; ++measure)
        for (int n = 256; n <= 32768; n *= 2)
            b->Args({ n, measure });
}

void BM_vDVNFFT_RealForwardFloat(benchmark::State& s) { BM_FFTTransformVsFFTW<float>(s, kRealForward); }
void BM_vDVNFFT_RealForwardDouble(benchmark::State& s) { BM_FFTTransformVsFFTW<double>(s, kRealForward); }
void BM_vDVNFFT_RealInverseFloat(benchmark::State& s) { BM_FFTTransformVsFFTW<float>(s, kRealInverse); }
void BM_vDVNFFT_RealInverseDouble(benchmark::State& s) { BM_FFTTransformVsFFTW<double>(s, kRealInverse); }
void BM_vDVNFFT_ComplexForwardFloat(benchmark::State& s) { BM_FFTTransformVsFFTW<float>(s, kComplexForward); }
void BM_vDVNFFT_ComplexForwardDouble(benchmark::State& s) { BM_FFTTransformVsFFTW<double>(s, kComplexForward); }

} // namespace

BENCHMARK(BM_vDVNFFT_RealForwardFloat)->Apply(fftSizesAndPlanning);
BENCHMARK(BM_vDVNFFT_RealForwardDouble)->Apply(fftSizesAndPlanning);
BENCHMARK(BM_vDVNFFT_RealInverseFloat)->Apply(fftSizesAndPlanning);
BENCHMARK(BM_vDVNFFT_RealInverseDouble)->Apply(fftSizesAndPlanning);
BENCHMARK(BM_vDVNFFT_ComplexForwardFloat)->Apply(fftSizesAndPlanning);
BENCHMARK(BM_vDVNFFT_ComplexForwardDouble)->Apply(fftSizesAndPlanning);
BENCHMARK_TEMPLATE(BM_FFT_RtoC_PlatformOnly, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_RtoC_PlatformOnly, double)->Apply(fftSizes);
