// vDVN_ free functions against the routine they reach called directly
// (BM_Free_<op> vs BM_Direct_<op>: the entry point should cost nothing), and
// the composite own-code functions against a plain scalar loop of the same
// formula (BM_Free_<op> vs BM_Scalar_<op>). Compare pairs of the same run.
#include "platform/accelerate/Accelerate.h"
#include "vector/DVNVector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Measures vDVN_ entry points and a second implementation of the same work on shared float inputs.
// Every benchmark passes a lambda to runFree(), which builds one FreeOperands, runs the lambda
// repeatedly and reports elements per second. The two lambdas of a pair take the same arrays, so a
// change to the operands or constants of one must be made in the other too.
struct FreeOperands
{
    explicit FreeOperands(unsigned int n) : a(n), b(n), c(n), d(n), out(n), out2(n)
    {
        for (unsigned int i = 0; i < n; ++i)
        {
            a[i] = 0.25f + static_cast<float>(i % 97) * 0.01f;
            b[i] = 1.5f - static_cast<float>(i % 31) * 0.02f;
            c[i] = 0.125f * static_cast<float>(i % 13) - 0.5f;
            // Rises by 10 per element and serves as the frequency axis: 64 elements end at 650,
            // below the 1000 cut-off used later, while 1024 elements end at 10250 and cross it at
            // index 98.
            d[i] = 20.0f + 10.0f * static_cast<float>(i);
            out[i] = 0.0f;
            out2[i] = 0.0f;
        }
    }
    std::vector<float> a, b, c, d, out, out2;
};

#define DVN_FREE_SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))

// Magnitude of a Butterworth low-pass, 1 / sqrt(1 + (f/fc)^(2 * order)). At f = fc it gives about
// 0.707; with order 2 and f twice fc it is 1 / sqrt(17), about 0.243.
DVN_FREE_SCALAR_LOOP void scalarButterworth(float fc, float order, const float* f, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = 1.0f / std::sqrt(1.0f + std::pow(f[i] / fc, 2.0f * order));
}

DVN_FREE_SCALAR_LOOP void scalarCartToPolar(const float* x, const float* y, float* mag, float* phase, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        mag[i] = std::sqrt(x[i] * x[i] + y[i] * y[i]);
        // atan2 takes y first and picks the quadrant from both signs, so x may be zero or negative
        // without a special case.
        phase[i] = std::atan2(y[i], x[i]);
    }
}

// Subtracting the nearest multiple of 2 folds the value into -1 to 1, and the sign of the input is
// then put back. For 1.3, nearbyint(0.65) is 1, 1.3 - 2 is -0.7, and the result is 0.7; -1.3 gives
// -0.7. Odd integers are rounding ties, but either choice gives magnitude 1.
DVN_FREE_SCALAR_LOOP void scalarClipMirror(const float* a, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = std::copysign(std::fabs(a[i] - 2.0f * std::nearbyint(a[i] * 0.5f)), a[i]);
}

template <typename Body>
void runFree(benchmark::State& state, Body body)
{
    const auto n = static_cast<unsigned int>(state.range(0));
    // Built once per run, so anything a body accumulates in out or out2 carries over into the next
    // iteration.
    FreeOperands ops(n);
    for (auto _ : state)
    {
        body(ops, n);
        benchmark::DoNotOptimize(ops.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// Kernel route: the entry point against the kernel called through vDVN_simd.
void BM_Free_vAdd(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { vDVN_vAdd(o.a.data(), o.b.data(), o.out.data(), n); });
}
void BM_Direct_vAdd(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { vDVN_simd->vAdd(o.a.data(), o.b.data(), o.out.data(), n); });
}

// Platform route: the entry point against the platform routine.
void BM_Free_vDiv(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { vDVN_vDiv(o.a.data(), o.b.data(), o.out.data(), n); });
}
void BM_Direct_vDiv(benchmark::State& s)
{
    // vDSP_vdiv takes the divisor first, hence b before a: this computes a / b like the entry
    // point above. b stays between 0.9 and 1.5, so no division by zero occurs.
    runFree(s, [](FreeOperands& o, unsigned int n) { vDSP_vdiv(o.b.data(), 1, o.a.data(), 1, o.out.data(), 1, n); });
}

// Packed multiply-accumulate: the element-0 correction around one kernel pass.
void BM_Free_zvMulAddPacked(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) {
        vDVN_zvMulAdd(o.a.data(), o.b.data(), o.c.data(), o.d.data(), o.out.data(), o.out2.data(), n, true);
    });
}
void BM_Direct_zvMulAddPacked(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) {
        // Same operand list without the packed flag, so the time difference between the two is the
        // price of the element-0 handling.
        vDVN_simd->zvMulAdd(o.a.data(), o.b.data(), o.c.data(), o.d.data(), o.out.data(), o.out2.data(), n);
    });
}

// Own code: a few whole-array passes against one scalar loop.
void BM_Free_vButterworthResp(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { vDVN_vButterworthResp(1000.0f, 2.0f, false, o.d.data(), o.out.data(), n); });
}
void BM_Scalar_vButterworthResp(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { scalarButterworth(1000.0f, 2.0f, o.d.data(), o.out.data(), n); });
}
void BM_Free_vCartToPolar(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { vDVN_vCartToPolar(o.a.data(), o.c.data(), o.out.data(), o.out2.data(), n); });
}
void BM_Scalar_vCartToPolar(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { scalarCartToPolar(o.a.data(), o.c.data(), o.out.data(), o.out2.data(), n); });
}
void BM_Free_vClipMirror(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { vDVN_vClipMirror(o.d.data(), o.out.data(), n); });
}
void BM_Scalar_vClipMirror(benchmark::State& s)
{
    runFree(s, [](FreeOperands& o, unsigned int n) { scalarClipMirror(o.d.data(), o.out.data(), n); });
}
} // namespace

// The short length shows fixed call overhead, the long one the cost per element; at 1024 floats an
// array is 4 KiB.
BENCHMARK(BM_Free_vAdd)->Arg(64)->Arg(1024);
BENCHMARK(BM_Direct_vAdd)->Arg(64)->Arg(1024);
BENCHMARK(BM_Free_vDiv)->Arg(64)->Arg(1024);
BENCHMARK(BM_Direct_vDiv)->Arg(64)->Arg(1024);
BENCHMARK(BM_Free_zvMulAddPacked)->Arg(64)->Arg(1024);
BENCHMARK(BM_Direct_zvMulAddPacked)->Arg(64)->Arg(1024);
BENCHMARK(BM_Free_vButterworthResp)->Arg(64)->Arg(1024);
BENCHMARK(BM_Scalar_vButterworthResp)->Arg(64)->Arg(1024);
BENCHMARK(BM_Free_vCartToPolar)->Arg(64)->Arg(1024);
BENCHMARK(BM_Scalar_vCartToPolar)->Arg(64)->Arg(1024);
BENCHMARK(BM_Free_vClipMirror)->Arg(64)->Arg(1024);
BENCHMARK(BM_Scalar_vClipMirror)->Arg(64)->Arg(1024);
