// Element-wise kernels through vDVN_simd against plain scalar loops.
// Compare BM_Kernel_<op>/<n> with BM_Scalar_<op>/<n> of the same run; the
// scalar loops are kept scalar (no auto-vectorisation) so the ratio shows what
// the kernel's vector steps buy.
#include "vector/DVNArray.h"
#include "vector/DVNDispatch.h"

#include <benchmark/benchmark.h>

namespace
{
// Times five float array operations twice, once through the vDVN_simd kernel and once as a scalar
// loop. Each benchmark hands a small lambda to run(), which builds one Operands of the requested
// length, repeats the lambda on it and reports elements per second. Both sides of a pair read
// identical a and b, filled with repeating values of moderate size, and write the same out, so
// their times can be divided directly.
struct Operands
{
    explicit Operands(unsigned int n) : a(n, false), b(n, false), out(n, true)
    {
        for (unsigned int i = 0; i < n; ++i)
        {
            a[i] = 0.25f + static_cast<float>(i % 97) * 0.01f;
            b[i] = 1.5f - static_cast<float>(i % 31) * 0.02f;
        }
    }
    DVNArray<float> a;
    DVNArray<float> b;
    DVNArray<float> out;
};

// noinline keeps each loop a real function call, and the optimize attribute switches off GCC's
// loop vectoriser for that function alone, whatever flags the rest is built with.
#define DVN_SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))

DVN_SCALAR_LOOP void scalarVsMul(const float* a, float s, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = a[i] * s;
}
DVN_SCALAR_LOOP void scalarVMul(const float* a, const float* b, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}
DVN_SCALAR_LOOP void scalarVAdd(const float* a, const float* b, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}
DVN_SCALAR_LOOP void scalarVsAdd(const float* a, float s, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = a[i] + s;
}
DVN_SCALAR_LOOP void scalarVFill(float* out, float s, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = s;
}

template <typename Body>
void run(benchmark::State& state, Body body)
{
    const auto n = static_cast<unsigned int>(state.range(0));
    // Allocation and filling happen before the timed loop, so they are not part of the figure.
    Operands ops(n);
    for (auto _ : state)
    {
        body(ops, n);
        // Publishing the output pointer and then clobbering memory makes the compiler assume the
        // results are read; without the pair it could drop stores that nothing uses.
        benchmark::DoNotOptimize(ops.out.data());
        benchmark::ClobberMemory();
    }
    // The cast comes before the multiplication so that it is done in 64 bits: at 16 Mi elements,
    // 256 iterations already reach 2^32.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

// The kernel is reached through vDVN_simd inside the timed body, so that cost is included and
// weighs most at 64 elements.
void BM_Kernel_vsMul(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { vDVN_simd->vsMul(o.a, 0.7f, o.out, n); }); }
void BM_Scalar_vsMul(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { scalarVsMul(o.a, 0.7f, o.out, n); }); }
void BM_Kernel_vMul(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { vDVN_simd->vMul(o.a, o.b, o.out, n); }); }
void BM_Scalar_vMul(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { scalarVMul(o.a, o.b, o.out, n); }); }
void BM_Kernel_vAdd(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { vDVN_simd->vAdd(o.a, o.b, o.out, n); }); }
void BM_Scalar_vAdd(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { scalarVAdd(o.a, o.b, o.out, n); }); }
void BM_Kernel_vsAdd(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { vDVN_simd->vsAdd(o.a, 0.7f, o.out, n); }); }
void BM_Scalar_vsAdd(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { scalarVsAdd(o.a, 0.7f, o.out, n); }); }
void BM_Kernel_vFill(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { vDVN_simd->vFill(o.out, 0.7f, n); }); }
void BM_Scalar_vFill(benchmark::State& s) { run(s, [](Operands& o, unsigned n) { scalarVFill(o.out, 0.7f, n); }); }

void sizes(benchmark::internal::Benchmark* b)
{
    // Gives 64, 256, 1024 and 4096, then 16 Mi elements, which is 64 MiB for each of the three
    // arrays.
    b->RangeMultiplier(4)->Range(64, 4096)->Arg(16 << 20);
}
} // namespace

BENCHMARK(BM_Kernel_vsMul)->Apply(sizes);
BENCHMARK(BM_Scalar_vsMul)->Apply(sizes);
BENCHMARK(BM_Kernel_vMul)->Apply(sizes);
BENCHMARK(BM_Scalar_vMul)->Apply(sizes);
BENCHMARK(BM_Kernel_vAdd)->Apply(sizes);
BENCHMARK(BM_Scalar_vAdd)->Apply(sizes);
BENCHMARK(BM_Kernel_vsAdd)->Apply(sizes);
BENCHMARK(BM_Scalar_vsAdd)->Apply(sizes);
BENCHMARK(BM_Kernel_vFill)->Apply(sizes);
BENCHMARK(BM_Scalar_vFill)->Apply(sizes);
