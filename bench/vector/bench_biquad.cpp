// Biquad cascades: the kernel (through a Vectorized cascade and directly)
// against a plain scalar loop with the same arithmetic. The counter
// "s_per_sample_section" is the time per sample per section (multiply by the
// clock rate for cycles).
#include "vector/DVNBiquad.h"
#include "vector/DVNDispatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr unsigned int kBlock = 512;

// Stable sections (poles of radius 0.9), 5 values each.
std::vector<double> sections(unsigned int count)
{
    std::vector<double> c;
    for (unsigned int k = 0; k < count; ++k)
    {
        const double r = 0.9, w = 0.3 + 0.4 * k;
        c.insert(c.end(), {0.2, 0.1 * k, -0.05, -2 * r * std::cos(w), r * r});
    }
    return c;
}

template <typename T>
std::vector<T> signal()
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<T> v(kBlock);
    for (T& x : v)
        x = T(u(rng));
    return v;
}

template <typename T>
void setCounters(benchmark::State& state, unsigned int numSections)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
    state.counters["s_per_sample_section"] =
        benchmark::Counter(double(kBlock) * numSections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The cascade class, block by block (the signal is re-filtered in place each
// iteration; with stable sections it stays bounded).
template <typename T>
void BM_Biquad_Vectorized(benchmark::State& state)
{
    const unsigned int numSections = unsigned(state.range(0));
    vDVN_biquad::Vectorized<T> cascade(numSections);
    cascade.setCoefficients(numSections, sections(numSections).data());
    std::vector<T> data = signal<T>();
    const std::vector<T> source = data;
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), data.begin());
        cascade.process(data.data(), kBlock);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    setCounters<T>(state, numSections);
}

// The plain loop: sample outer, section inner, states and coefficients read
// and written through the arrays, exactly as written in the definition.
template <typename T>
void BM_Biquad_PlainLoop(benchmark::State& state)
{
    const unsigned int numSections = unsigned(state.range(0));
    const std::vector<double> five = sections(numSections);
    std::vector<T> c, s(2 * numSections, T(0));
    for (unsigned int k = 0; k < numSections; ++k)
        c.insert(c.end(), {T(five[5 * k]), T(five[5 * k + 1]), T(five[5 * k + 2]), T(1), T(five[5 * k + 3]), T(five[5 * k + 4])});
    std::vector<T> data = signal<T>();
    const std::vector<T> source = data;
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), data.begin());
        T* d = data.data();
        for (unsigned int i = 0; i < kBlock; ++i)
        {
            T x = d[i];
            for (unsigned int k = 0; k < numSections; ++k)
            {
                const T* ck = &c[6 * k];
                T* sk = &s[2 * k];
                const T y = ck[0] * x + sk[0];
                sk[0] = (ck[1] * x + sk[1]) - ck[4] * y;
                sk[1] = ck[2] * x - ck[5] * y;
                x = y;
            }
            d[i] = x;
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    setCounters<T>(state, numSections);
}

} // namespace

BENCHMARK_TEMPLATE(BM_Biquad_Vectorized, double)->Arg(6)->Arg(1)->Arg(12);
BENCHMARK_TEMPLATE(BM_Biquad_PlainLoop, double)->Arg(6)->Arg(1)->Arg(12);
BENCHMARK_TEMPLATE(BM_Biquad_Vectorized, float)->Arg(6);
BENCHMARK_TEMPLATE(BM_Biquad_PlainLoop, float)->Arg(6);
