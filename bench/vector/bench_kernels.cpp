// Reductions, vTabiExtrp and vPoly of the baseline kernel against plain scalar
// loops. Compare BM_SSE41_<op>/<n> with BM_Loop_<op>/<n> of the same run: the
// ratio of their times is what the kernel's vector steps buy. The loops are
// kept scalar (no auto-vectorisation) and use the plain textbook order.
#include "vector/sse41/DVNSSE41.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

// Calls the DVNSSE41 kernel object directly and times it against hand-written scalar templates,
// for float and double. Each benchmark template passes a lambda to run<T>(), which prepares one
// KernelOperands<T>, repeats the lambda and reports elements per second. Reductions leave their
// result at the start of the out array on both sides, so that both pay for the same store.
// DVN_KERNEL_PAIR at the end registers the two halves of a pair together.
#define DVN_SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))

// Inputs for one run. The table has a fixed 4097 entries, that is 4096 segments, whatever n is;
// the other arrays have n elements.
template <class T>
struct KernelOperands
{
    explicit KernelOperands(unsigned int n) : a(n), b(n), c(n), out(n), table(4097)
    {
        for (unsigned int i = 0; i < n; ++i)
        {
            a[i] = T(0.25) + static_cast<T>(i % 97) * T(0.01);
            b[i] = T(1.5) - static_cast<T>(i % 31) * T(0.02);
            c[i] = T(-0.5) + static_cast<T>(i % 13) * T(0.07);
        }
        // Table inputs from -2.5 to 2.5 across the array: mostly inside, the ends
        // continued linearly.
        xs.resize(n);
        // For n = 64 the inputs run from -2.5 to 2.421875. With scale 1024 and offset 2048 these
        // become table positions -512 to 4528, so both ends pass the valid range 0 to 4096.
        for (unsigned int i = 0; i < n; ++i)
            xs[i] = T(-2.5) + T(5) * static_cast<T>(i) / static_cast<T>(n);
        // A sawtooth from -0.8 to 0.8. The first and last segments both rise by 0.1, which is the
        // slope used beyond the ends.
        for (unsigned int j = 0; j < table.size(); ++j)
            table[j] = static_cast<T>(j % 17) * T(0.1) - T(0.8);
    }
    std::vector<T> a, b, c, out, table, xs;
};

// One const instance shared by all kernel benchmarks here, which bypasses the run-time choice
// behind vDVN_simd.
const DVNSSE41 kKernel;

// Plain scalar loops.
template <class T>
DVN_SCALAR_LOOP T loopSum(const T* a, unsigned int n)
{
    // Adds strictly from left to right, so each addition waits for the previous one. An empty
    // array gives 0.
    T s = T(0);
    for (unsigned int i = 0; i < n; ++i)
        s += a[i];
    return s;
}

template <class T>
DVN_SCALAR_LOOP T loopSumSq(const T* a, unsigned int n)
{
    T s = T(0);
    for (unsigned int i = 0; i < n; ++i)
        s += a[i] * a[i];
    return s;
}

template <class T>
DVN_SCALAR_LOOP T loopDot(const T* a, const T* b, unsigned int n)
{
    T s = T(0);
    for (unsigned int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

template <class T>
DVN_SCALAR_LOOP void loopDot2(const T* a, const T* b, const T* c, T* o1, T* o2, unsigned int n)
{
    // The sums stay in locals until the end: o1 and o2 might alias the inputs, and writing through
    // them in the loop would force a store and reloads at every step.
    T s1 = T(0), s2 = T(0);
    for (unsigned int i = 0; i < n; ++i)
    {
        s1 += a[i] * c[i];
        s2 += b[i] * c[i];
    }
    *o1 = s1;
    *o2 = s2;
}

// Linear interpolation in t at position x * scale + offset, extended past either end along the
// first or last segment. Needs m of at least 2, because the end slopes read t[1] and t[m - 2].
template <class T>
DVN_SCALAR_LOOP void loopTabiExtrp(const T* x, T scale, T offset, const T* t, unsigned int m, T* out,
                                   unsigned int n)
{
    const T mx = static_cast<T>(m - 1);
    const T sLo = t[1] - t[0], sHi = t[m - 1] - t[m - 2];
    for (unsigned int i = 0; i < n; ++i)
    {
        const T p = x[i] * scale + offset;
        // Position -512 in the table above gives -512 * 0.1 - 0.8 = -52.
        if (p < T(0))
            out[i] = p * sLo + t[0];
        else if (p < mx)
        {
            // Truncation equals floor only because p is not negative here, and p < mx keeps j + 1
            // inside the table. For x = 0.1, p is 2150.4, so j is 2150 and f is 0.4; the entries
            // 0.0 and 0.1 give 0.04. A position of exactly mx takes the last branch and returns
            // t[m - 1] without reading past it.
            const int j = static_cast<int>(p);
            const T f = p - static_cast<T>(j);
            out[i] = (T(1) - f) * t[j] + f * t[j + 1];
        }
        else
            out[i] = (p - mx) * sHi + t[m - 1];
    }
}

// Horner's scheme with the highest power first; p must be at least 1, and p = 1 yields the
// constant c[0].
template <class T>
DVN_SCALAR_LOOP void loopPoly(const T* x, const T* c, unsigned int p, T* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        T acc = c[0];
        for (unsigned int m = 1; m < p; ++m)
            acc = acc * x[i] + c[m];
        out[i] = acc;
    }
}

// T appears only in the operands, so callers must name it as run<T>, while Body is deduced from
// the lambda.
template <class T, class Body>
void run(benchmark::State& state, Body body)
{
    const auto n = static_cast<unsigned int>(state.range(0));
    KernelOperands<T> ops(n);
    for (auto _ : state)
    {
        body(ops, n);
        benchmark::DoNotOptimize(ops.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

template <class T>
using Ops = KernelOperands<T>;

// Reductions.
template <class T>
void BM_SSE41_mean(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) { kKernel.mean(o.a.data(), o.out.data(), n); });
}
template <class T>
void BM_Loop_mean(benchmark::State& s)
{
    // Dividing once after the loop keeps the division out of the per-element cost.
    run<T>(s, [](Ops<T>& o, unsigned n) { o.out[0] = loopSum(o.a.data(), n) / static_cast<T>(n); });
}
template <class T>
void BM_SSE41_meanSq(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) { kKernel.meanSq(o.a.data(), o.out.data(), n); });
}
template <class T>
void BM_Loop_meanSq(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) { o.out[0] = loopSumSq(o.a.data(), n) / static_cast<T>(n); });
}
template <class T>
void BM_SSE41_sumSq(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) { kKernel.sumSq(o.a.data(), o.out.data(), n); });
}
template <class T>
void BM_Loop_sumSq(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) { o.out[0] = loopSumSq(o.a.data(), n); });
}
template <class T>
void BM_SSE41_dotProduct(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) { kKernel.dotProduct(o.a.data(), o.b.data(), o.out.data(), n); });
}
template <class T>
void BM_Loop_dotProduct(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) { o.out[0] = loopDot(o.a.data(), o.b.data(), n); });
}
template <class T>
void BM_SSE41_dotProduct2(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) {
        // The second result goes to out[1], so n must be at least 2; the smallest registered size
        // is 64.
        kKernel.dotProduct2(o.a.data(), o.b.data(), o.c.data(), o.out.data(), o.out.data() + 1, n);
    });
}
template <class T>
void BM_Loop_dotProduct2(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) {
        loopDot2(o.a.data(), o.b.data(), o.c.data(), o.out.data(), o.out.data() + 1, n);
    });
}

// Table lookup with linear continuation: the effect's table of 4097 entries,
// inputs from -2 to 2 spanning it.
template <class T>
void BM_SSE41_vTabiExtrp(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) {
        // Scale 1024 and offset 2048 map -2 to entry 0 and 2 to entry 4096, the last of the 4097.
        kKernel.vTabiExtrp(o.xs.data(), T(1024), T(2048), o.table.data(), 4097, o.out.data(), n);
    });
}
template <class T>
void BM_Loop_vTabiExtrp(benchmark::State& s)
{
    run<T>(s, [](Ops<T>& o, unsigned n) {
        loopTabiExtrp(o.xs.data(), T(1024), T(2048), o.table.data(), 4097, o.out.data(), n);
    });
}

// Four-coefficient polynomial, as the smoothed values shape their ramps.
template <class T>
void BM_SSE41_vPoly(benchmark::State& s)
{
    // Highest power first, so this is -2x^3 + 3x^2: x = 0.5 steps through -2, 2, 1 and ends at
    // 0.5. Being static, the array can be named in a lambda that captures nothing.
    static const T coeffs[4] = {T(-2), T(3), T(0), T(0)};
    run<T>(s, [](Ops<T>& o, unsigned n) { kKernel.vPoly(o.a.data(), coeffs, 4, o.out.data(), n); });
}
template <class T>
void BM_Loop_vPoly(benchmark::State& s)
{
    static const T coeffs[4] = {T(-2), T(3), T(0), T(0)};
    run<T>(s, [](Ops<T>& o, unsigned n) { loopPoly(o.a.data(), coeffs, 4, o.out.data(), n); });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(64)->Arg(1024);
}

// Expects both BM_SSE41_ and BM_Loop_ templates to exist for op, and registers them one after the
// other.
#define DVN_KERNEL_PAIR(op, T)                                                                                  \
    BENCHMARK_TEMPLATE(BM_SSE41_##op, T)->Apply(sizes);                                                       \
    BENCHMARK_TEMPLATE(BM_Loop_##op, T)->Apply(sizes);

// Seven operations in two types, each with two functions and two sizes, make 56 benchmarks.
DVN_KERNEL_PAIR(mean, float)
DVN_KERNEL_PAIR(mean, double)
DVN_KERNEL_PAIR(meanSq, float)
DVN_KERNEL_PAIR(meanSq, double)
DVN_KERNEL_PAIR(sumSq, float)
DVN_KERNEL_PAIR(sumSq, double)
DVN_KERNEL_PAIR(dotProduct, float)
DVN_KERNEL_PAIR(dotProduct, double)
DVN_KERNEL_PAIR(dotProduct2, float)
DVN_KERNEL_PAIR(dotProduct2, double)
DVN_KERNEL_PAIR(vTabiExtrp, float)
DVN_KERNEL_PAIR(vTabiExtrp, double)
DVN_KERNEL_PAIR(vPoly, float)
DVN_KERNEL_PAIR(vPoly, double)

} // namespace
