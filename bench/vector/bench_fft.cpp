// FFT transforms against FFTW called directly (out of place, FFTW_MEASURE
// plans, FFTW's own interleaved layout), float and double, 256 to 32768 points.
// Compare BM_FFT_<kind>_Ours<T>/N with BM_FFT_<kind>_FFTW<T>/N of the same run.
#include "vector/DVNFFT.h"

#include "fftw_direct.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Times an FFTW plan from in to out, then frees the plan and both buffers.
template <typename T, typename In, typename Out>
void timeFFTWPlan(benchmark::State& state, int n, typename FFTW<T>::Plan plan, In* in, Out* out)
{
    using F = FFTW<T>;
    timeTransform(state, unsigned(n), out, [&] { F::execute(plan); });
    F::destroy(plan);
    F::release(in);
    F::release(out);
}

// ---------------------------------------------------------------- real forward

template <typename T>
void BM_FFT_RtoC_Ours(benchmark::State& state)
{
    const unsigned int n = unsigned(state.range(0));
    vDVN_FFT::Fwd_RtoC<T> fft(n);
    const std::vector<T> x = signal<T>(n);
    std::vector<T> re(n / 2), im(n / 2);
    timeTransform(state, n, re.data(), [&] { fft.execute(x.data(), re.data(), im.data()); });
}

template <typename T>
void BM_FFT_RtoC_FFTW(benchmark::State& state)
{
    using F = FFTW<T>;
    const int n = int(state.range(0));
    T* in = static_cast<T*>(F::alloc(sizeof(T) * n));
    auto* out = static_cast<typename F::Complex*>(F::alloc(sizeof(typename F::Complex) * (n / 2 + 1)));
    auto plan = F::r2c(n, in, out, FFTW_MEASURE);
    const std::vector<T> x = signal<T>(n);
    std::copy(x.begin(), x.end(), in);
    timeFFTWPlan<T>(state, n, plan, in, out);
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

// ---------------------------------------------------------------- real inverse

template <typename T>
void BM_FFT_CtoR_Ours(benchmark::State& state)
{
    const unsigned int n = unsigned(state.range(0));
    vDVN_FFT::Inv_CtoR<T> fft(n);
    const std::vector<T> re = signal<T>(n / 2), im = signal<T>(n / 2);
    std::vector<T> y(n);
    timeTransform(state, n, y.data(), [&] { fft.execute(re.data(), im.data(), y.data()); });
}

template <typename T>
void BM_FFT_CtoR_FFTW(benchmark::State& state)
{
    using F = FFTW<T>;
    const int n = int(state.range(0));
    auto* in = static_cast<typename F::Complex*>(F::alloc(sizeof(typename F::Complex) * (n / 2 + 1)));
    T* out = static_cast<T*>(F::alloc(sizeof(T) * n));
    auto plan = F::c2r(n, in, out, FFTW_MEASURE | FFTW_PRESERVE_INPUT);
    const std::vector<T> x = signal<T>(n + 2);
    std::copy(x.begin(), x.end(), reinterpret_cast<T*>(in));
    in[0][1] = 0;
    in[n / 2][1] = 0;
    timeFFTWPlan<T>(state, n, plan, in, out);
}

// ---------------------------------------------------------------- complex forward

template <typename T>
void BM_FFT_CtoC_Ours(benchmark::State& state)
{
    const unsigned int n = unsigned(state.range(0));
    vDVN_FFT::Fwd_CtoC<T> fft(n);
    const std::vector<T> xr = signal<T>(n), xi = signal<T>(n);
    std::vector<T> yr(n), yi(n);
    timeTransform(state, n, yr.data(), [&] { fft.execute(xr.data(), xi.data(), yr.data(), yi.data()); });
}

template <typename T>
void BM_FFT_CtoC_FFTW(benchmark::State& state)
{
    using F = FFTW<T>;
    const int n = int(state.range(0));
    auto* in = static_cast<typename F::Complex*>(F::alloc(sizeof(typename F::Complex) * n));
    auto* out = static_cast<typename F::Complex*>(F::alloc(sizeof(typename F::Complex) * n));
    auto plan = F::c2c(n, in, out, FFTW_MEASURE);
    const std::vector<T> x = signal<T>(2 * size_t(n));
    std::copy(x.begin(), x.end(), reinterpret_cast<T*>(in));
    timeFFTWPlan<T>(state, n, plan, in, out);
}

void fftSizes(benchmark::internal::Benchmark* b)
{
    for (int n = 256; n <= 32768; n *= 2)
        b->Arg(n);
}

} // namespace

BENCHMARK_TEMPLATE(BM_FFT_RtoC_Ours, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_RtoC_PlatformOnly, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_RtoC_FFTW, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_RtoC_Ours, double)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_RtoC_PlatformOnly, double)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_RtoC_FFTW, double)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoR_Ours, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoR_FFTW, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoR_Ours, double)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoR_FFTW, double)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoC_Ours, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoC_FFTW, float)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoC_Ours, double)->Apply(fftSizes);
BENCHMARK_TEMPLATE(BM_FFT_CtoC_FFTW, double)->Apply(fftSizes);
