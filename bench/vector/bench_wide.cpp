// The kernel classes side by side in one run: BM_Wide_<op>/<class>/<n>
// (class 0 DVNSSE41, 1 DVNAVX2FMA, 2 DVNAVX512F, 3 DVNAVX, 4 DVNAVXFMA;
// classes the processor lacks are not registered) and BM_WideLoop_<op>/<n>, a
// plain scalar loop (no auto-vectorisation), at 64 to 4096 elements (L1-resident) and 16 Mi
// (memory-bound; compare with BM_Copy/16Mi, a memcpy of one array). Figures
// are ratios of times within one run.
#include <cstdlib>
#include "vector/DVNDispatch.h"
#include "vector/avx/DVNAVX.h"
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/avx512f/DVNAVX512F.h"
#include "vector/avxfma/DVNAVXFMA.h"
#include "vector/sse41/DVNSSE41.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Runs the same operations on up to five kernel classes and on a scalar loop, over arrays shared
// by every benchmark of one element type and length. DVN_WIDE_BENCH turns a kernel expression and
// a loop expression into two functions, which kernelBench() and scalarBench() time. The class
// number travels as the first benchmark argument: runs() decides at registration whether it is
// offered, and kernelOf() maps it to an object when it runs. Operands come from arrays<T>(n), are
// created on first use and keep whatever earlier benchmarks wrote to them.
#define DVN_SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))

// Arrays far beyond the caches (memory bandwidth). The CTest smoke run only
// checks that every benchmark runs, so it takes a smaller size there.
long bigLength()
{
    // The environment is read once, so registration and all later uses agree on the length. 16 Mi
    // doubles are 128 MiB per array; the smoke size is 65536 elements.
    static const long n = std::getenv("LUMERIS_BENCH_SMOKE") != nullptr ? 1l << 16 : 16l << 20;
    return n;
}

// Maps the class number to its kernel; 0 and any unknown number give the SSE4.1 one. The numbering
// must match runs(). All five objects are constructed on the first call, whichever is asked for.
const DVNSIMD& kernelOf(long c)
{
    static const DVNSSE41 sse;
    static const DVNAVX2FMA avx2;
    static const DVNAVX512F avx512;
    static const DVNAVX avx;
    static const DVNAVXFMA avxFMA;
    if (c == 1)
        return avx2;
    if (c == 2)
        return avx512;
    if (c == 3)
        return avx;
    if (c == 4)
        return avxFMA;
    return sse;
}

// Tells whether the processor can execute class c. Calling a kernel whose instructions are absent
// would stop the program with an illegal instruction, so registration filters on this.
bool runs(long c)
{
    // FMA is tested separately because the instruction-set level alone does not establish it;
    // classes 3 and 4 need the same level and differ only in this test.
    if (c == 1)
        return DVNCPUDetect::instrset_detect() >= 8 && DVNCPUDetect::hasFMA3();
    if (c == 2)
        return DVNCPUDetect::instrset_detect() >= 9 && DVNCPUDetect::hasFMA3();
    if (c == 3)
        return DVNCPUDetect::instrset_detect() >= 7;
    if (c == 4)
        return DVNCPUDetect::instrset_detect() >= 7 && DVNCPUDetect::hasFMA3();
    return true;
}

// Operands shared by all benchmarks of one size, 64-byte aligned; each array
// is allocated and filled when first used.
template <class T>
struct Arrays
{
    // Only records the length; at() does the allocation, so arrays no benchmark touches cost no
    // memory.
    explicit Arrays(std::size_t count) : n(count) {}
    // Memory from the aligned operator new[] must go back through the aligned operator delete[]
    // with the same alignment, which the default deleter would not do.
    struct Del
    {
        void operator()(char* p) const { ::operator delete[](p, std::align_val_t(64)); }
    };
    T* a() { return at(0); }
    T* b() { return at(1); }
    T* c() { return at(2); }
    T* d() { return at(3); }
    // Returns array k, which must be 0 to 9. The fill happens only on the first request, so later
    // callers see the array as the last benchmark left it.
    T* at(int k)
    {
        auto& p = v[static_cast<std::size_t>(k)];
        if (!p)
        {
            // Arrays start 64-byte aligned at different offsets modulo 4 KiB, so
            // loads and stores of neighbouring arrays do not alias.
            storage[static_cast<std::size_t>(k)].reset(
                static_cast<char*>(::operator new[](n * sizeof(T) + 64 * 64, std::align_val_t(64))));
            // Array k starts 320 * k bytes into its block. That is a multiple of 64, so alignment
            // holds, and the largest shift, 2880 bytes for k = 9, fits in the 4096 spare bytes
            // allocated.
            p = reinterpret_cast<T*>(storage[static_cast<std::size_t>(k)].get() + 64 * 5 * k);
            for (std::size_t i = 0; i < n; ++i)
            {
                T x;
                switch (k)
                {
                case 0: x = T(0.25) + static_cast<T>(i % 97) * T(0.01); break;
                case 1: x = T(1.5) - static_cast<T>(i % 31) * T(0.02); break;
                // Weights from 0 to 1 inclusive, for the crossfade and the polynomial.
                case 2: x = static_cast<T>(i % 17) / T(16); break;
                // One sweep from -2.5 to just under 2.5 takes 1024 elements, so shorter arrays see
                // only its start: 64 elements reach about -2.19, still left of the table's first
                // point at -2. The mix of table cases therefore depends on n.
                case 3: x = T(-2.5) + T(5) * static_cast<T>(i % 1024) / T(1024); break;
                default: x = T(0.5) - static_cast<T>((i * static_cast<std::size_t>(k)) % 23) * T(0.03); break;
                }
                p[i] = x;
            }
        }
        return p;
    }
    std::size_t n;
    // Owns the unshifted block, which is the address that must be freed; v holds the shifted start
    // handed to callers.
    std::unique_ptr<char, Del> storage[10];
    // Must start out null, since at() takes a null entry to mean not yet allocated.
    T* v[10] = {};
};

template <class T>
Arrays<T>& arrays(std::size_t n)
{
    // One entry per length for each T, kept until the program exits. Holding the entries by
    // unique_ptr keeps returned references valid when the vector grows.
    static std::vector<std::unique_ptr<Arrays<T>>> all;
    for (auto& p : all)
        if (p->n == n)
            return *p;
    all.push_back(std::make_unique<Arrays<T>>(n));
    return *all.back();
}

const std::vector<double>& curve()
{
    static const std::vector<double> t = [] {
        std::vector<double> v(4097);
        for (std::size_t j = 0; j < v.size(); ++j)
            v[j] = std::tanh((static_cast<double>(j) - 2048.0) / 1024.0);
        return v;
    }();
    return t;
}
const double kPoly[4] = {-2.0, 3.0, 0.0, 0.0};
// Two sections of six values: three feed-forward, a 1, then two feedback. The scalar loop skips
// the 1 but relies on the stride of six.
const double kBiquad[12] = {0.02, 0.04, 0.02, 1, -1.6, 0.68, 1.2, -1.7, 0.75, 1, -1.5, 0.56};
// The 32 taps read the same in both directions, so applying them forwards or reversed gives the
// same sum.
const double kTaps[32] = {0.01, 0.02, -0.03, 0.05, 0.08, -0.1, 0.2, 0.3, 0.3, 0.2, -0.1, 0.08, 0.05, -0.03, 0.02, 0.01,
                          0.01, 0.02, -0.03, 0.05, 0.08, -0.1, 0.2, 0.3, 0.3, 0.2, -0.1, 0.08, 0.05, -0.03, 0.02, 0.01};

// One operation on one class: run(kernel, arrays, n).
template <class T, class Run>
void kernelBench(benchmark::State& state, Run run)
{
    // Argument 0 is the class and argument 1 the length, in the order kernelArgs() supplies them.
    const DVNSIMD& k = kernelOf(state.range(0));
    const auto n = static_cast<std::size_t>(state.range(1));
    Arrays<T>& x = arrays<T>(n);
    // Without this untimed pass, the first measured iteration would also pay for allocation,
    // filling and page faults.
    run(k, x, static_cast<unsigned int>(n)); // allocates and fills the operands it uses
    for (auto _ : state)
    {
        run(k, x, static_cast<unsigned int>(n));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}

// Scalar counterpart of kernelBench(); with no class to choose, the length is argument 0.
template <class T, class Run>
void scalarBench(benchmark::State& state, Run run)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    Arrays<T>& x = arrays<T>(n);
    run(x, n);
    for (auto _ : state)
    {
        run(x, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}

// Plain loops in the textbook order.
DVN_SCALAR_LOOP void loopScale(const double* a, double s, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = s * a[i];
}
DVN_SCALAR_LOOP void loopMul(const double* a, const double* b, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = a[i] * b[i];
}
DVN_SCALAR_LOOP void loopAdd(const double* a, const double* b, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = a[i] + b[i];
}
DVN_SCALAR_LOOP void loopOffset(const double* a, double s, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = s + a[i];
}
DVN_SCALAR_LOOP void loopFill(double* o, double s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = s;
}
// Filters x in place, passing each sample through all sections before the next. s holds two values
// per section and is updated, so a signal can continue across calls.
DVN_SCALAR_LOOP void loopBiquad(double* x, std::size_t n, const double* c, double* s, int sections)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        double v = x[i];
        for (int m = 0; m < sections; ++m)
        {
            const double* q = c + 6 * m;
            const double y = q[0] * v + s[2 * m];
            // The first state must be updated before the second, because it needs the old value of
            // s[2 * m + 1]. With zero states and input 1, the first section of kBiquad gives y =
            // 0.02, then states 0.072 and 0.0064.
            s[2 * m] = q[1] * v + s[2 * m + 1] - q[4] * y;
            s[2 * m + 1] = q[2] * v - q[5] * y;
            v = y;
        }
        x[i] = v;
    }
}
// L must be at least 2 for the end slopes. The position formula has scale and offset built in, so
// they must equal those passed to the kernel.
DVN_SCALAR_LOOP void loopTable(const double* x, const double* t, unsigned int L, double* o, std::size_t n)
{
    const double mx = L - 1, d0 = t[1] - t[0], d1 = t[L - 1] - t[L - 2];
    for (std::size_t i = 0; i < n; ++i)
    {
        const double p = x[i] * 1024.0 + 2048.0;
        if (p < 0)
            o[i] = t[0] + d0 * p;
        else if (p >= mx)
            o[i] = t[L - 1] + d1 * (p - mx);
        else
        {
            // Here p lies in 0 to just below L - 1, so truncation is floor and t[j + 1] exists.
            const unsigned int j = static_cast<unsigned int>(p);
            const double f = p - j;
            o[i] = t[j] + f * (t[j + 1] - t[j]);
        }
    }
}
DVN_SCALAR_LOOP void loopTri(const double* x, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = 0.5 * 2.0 * std::fabs(std::round(x[i]) - x[i]);
}
// The same triangle scaled to peak at 1, so x = 0.3 gives 0.6.
DVN_SCALAR_LOOP void loopTriNorm(const double* x, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = 2.0 * std::fabs(x[i] - std::round(x[i]));
}
// Weight 1 selects a and weight 0 selects b; 0.25 gives a quarter of a plus three quarters of b.
DVN_SCALAR_LOOP void loopCrossfade(const double* a, const double* b, const double* w, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = a[i] * w[i] + b[i] * (1.0 - w[i]);
}
DVN_SCALAR_LOOP void loopPoly(const double* x, double* o, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        o[i] = ((kPoly[0] * x[i] + kPoly[1]) * x[i] + kPoly[2]) * x[i] + kPoly[3];
}
// Two complex multiply-accumulates that share the factor v[4] + i v[5]: the pairs v[0], v[1] and
// v[2], v[3] are multiplied by it and added to v[6], v[7] and v[8], v[9]. For example, (1 + 2i)(3
// + 4i) adds -5 and 10. The targets are never reset, so sums build up over iterations.
DVN_SCALAR_LOOP void loopMulAdd2(float* const* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        v[6][i] += v[0][i] * v[4][i] - v[1][i] * v[5][i];
        v[7][i] += v[0][i] * v[5][i] + v[1][i] * v[4][i];
        v[8][i] += v[2][i] * v[4][i] - v[3][i] * v[5][i];
        v[9][i] += v[2][i] * v[5][i] + v[3][i] * v[4][i];
    }
}
// Filters two signals with the same taps and keeps every second result. Output k reads inputs 2k
// to 2k + 31; for n = 64 there are 16 outputs and the last one reads up to index 61.
DVN_SCALAR_LOOP void loopDownsample2(const double* x1, const double* x2, double* y1, double* y2, std::size_t outputs)
{
    for (std::size_t k = 0; k < outputs; ++k)
    {
        double s1 = 0, s2 = 0;
        for (std::size_t j = 0; j < 32; ++j)
        {
            s1 += x1[2 * k + j] * kTaps[j];
            s2 += x2[2 * k + j] * kTaps[j];
        }
        y1[k] = s1;
        y2[k] = s2;
    }
}
// Also serves as the sum of squares when both arguments are the same array.
DVN_SCALAR_LOOP double loopDot(const double* a, const double* b, std::size_t n)
{
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

// Output counts of the decimation benchmarks: the input holds 2 * outputs + 32.
unsigned int outputsFor(unsigned int n) { return n > 40 ? (n - 32) / 2 : 1; }

using K = const DVNSIMD&;
using AD = Arrays<double>;

// The bodies are pasted into lambdas, so they may use the names k, x and n. Braces do not shield
// commas from the preprocessor, which is why bodies with brace lists are wrapped in parentheses as
// lambdas called on the spot.
#define DVN_WIDE_BENCH(op, T, kernelBody, scalarBody)                                                                \
    void BM_Wide_##op(benchmark::State& state)                                                                    \
    {                                                                                                                \
        kernelBench<T>(state, [](K k, Arrays<T>& x, unsigned int n) { kernelBody; });                               \
    }                                                                                                                \
    void BM_WideLoop_##op(benchmark::State& state)                                                                    \
    {                                                                                                                \
        scalarBench<T>(state, [](Arrays<T>& x, std::size_t n) { scalarBody; });                                    \
    }

DVN_WIDE_BENCH(vsMul, double, k.vsMul(x.a(), 0.7, x.at(9), n), loopScale(x.a(), 0.7, x.at(9), n))
DVN_WIDE_BENCH(vMul, double, k.vMul(x.a(), x.b(), x.at(9), n), loopMul(x.a(), x.b(), x.at(9), n))
DVN_WIDE_BENCH(vAdd, double, k.vAdd(x.a(), x.b(), x.at(9), n), loopAdd(x.a(), x.b(), x.at(9), n))
DVN_WIDE_BENCH(vsAdd, double, k.vsAdd(x.a(), 0.7, x.at(9), n), loopOffset(x.a(), 0.7, x.at(9), n))
DVN_WIDE_BENCH(vFill, double, k.vFill(x.at(9), 0.7, n), loopFill(x.at(9), 0.7, n))
DVN_WIDE_BENCH(vBiquadProcess, double,
               ([&] {
                   // Fresh zero states for each pass, declared the same way in the loop version so
                   // both sides pay for them.
                   double s[4] = {0, 0, 0, 0};
                   k.vBiquadProcess(x.at(9), n, kBiquad, s, 2);
               }()),
               ([&] {
                   double s[4] = {0, 0, 0, 0};
                   loopBiquad(x.at(9), n, kBiquad, s, 2);
               }()))
DVN_WIDE_BENCH(vTabiExtrp, double, k.vTabiExtrp(x.d(), 1024.0, 2048.0, curve().data(), 4097, x.at(9), n),
               loopTable(x.d(), curve().data(), 4097, x.at(9), n))
DVN_WIDE_BENCH(vTri, double, k.vTri(x.d(), 0.5, 1.0, x.at(9), n), loopTri(x.d(), x.at(9), n))
DVN_WIDE_BENCH(vTriNorm, double, k.vTriNorm(x.d(), x.at(9), n), loopTriNorm(x.d(), x.at(9), n))
DVN_WIDE_BENCH(vCrossfade, double, k.vCrossfade(x.a(), x.b(), x.c(), x.at(9), n),
               loopCrossfade(x.a(), x.b(), x.c(), x.at(9), n))
DVN_WIDE_BENCH(vPoly, double, k.vPoly(x.c(), kPoly, 4, x.at(9), n), loopPoly(x.c(), x.at(9), n))
DVN_WIDE_BENCH(zvMulAdd2, float,
               k.zvMulAdd2(x.at(0), x.at(1), x.at(2), x.at(3), x.at(4), x.at(5), x.at(6), x.at(7), x.at(8), x.at(9), n),
               ([&] {
                   float* v[10];
                   for (int j = 0; j < 10; ++j)
                       v[j] = x.at(j);
                   loopMulAdd2(v, n);
               }()))
DVN_WIDE_BENCH(vDownsample2, double,
               k.vDownsample2(x.a(), x.b(), 2, kTaps, 32, x.at(8), x.at(9), outputsFor(n)),
               loopDownsample2(x.a(), x.b(), x.at(8), x.at(9), outputsFor(static_cast<unsigned int>(n))))
DVN_WIDE_BENCH(dotProduct, double,
               ([&] {
                   double r;
                   k.dotProduct(x.a(), x.b(), &r, n);
                   // The result lives only in a local, so it has to be marked as used or the
                   // reduction could be discarded.
                   benchmark::DoNotOptimize(r);
               }()),
               benchmark::DoNotOptimize(loopDot(x.a(), x.b(), n)))
DVN_WIDE_BENCH(sumSq, double,
               ([&] {
                   double r;
                   k.sumSq(x.a(), &r, n);
                   benchmark::DoNotOptimize(r);
               }()),
               benchmark::DoNotOptimize(loopDot(x.a(), x.a(), n)))

void BM_Copy(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    AD& x = arrays<double>(n);
    // Allocates both arrays and touches their pages before timing starts.
    std::memcpy(x.at(9), x.a(), n * sizeof(double));
    for (auto _ : state)
    {
        std::memcpy(x.at(9), x.a(), n * sizeof(double));
        benchmark::ClobberMemory();
    }
    // Counts elements rather than bytes, so the rate compares directly with the operations above.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}

void kernelArgs(benchmark::internal::Benchmark* b)
{
    // Runs at registration, so an unsupported class never reaches kernelOf(). A new class needs
    // this bound, runs() and kernelOf() extended together.
    for (long c = 0; c < 5; ++c)
        if (runs(c))
            for (long n : {64l, 256l, 1024l, 4096l, bigLength()})
                b->Args({c, n});
}
void scalarArgs(benchmark::internal::Benchmark* b)
{
    for (long n : {64l, 256l, 1024l, 4096l, bigLength()})
        b->Arg(n);
}

// op must already be defined with DVN_WIDE_BENCH; an operation defined there but not listed below
// is never run.
#define DVN_REGISTER(op)                                                                                             \
    BENCHMARK(BM_Wide_##op)->Apply(kernelArgs);                                                                   \
    BENCHMARK(BM_WideLoop_##op)->Apply(scalarArgs);

DVN_REGISTER(vsMul)
DVN_REGISTER(vMul)
DVN_REGISTER(vAdd)
DVN_REGISTER(vsAdd)
DVN_REGISTER(vFill)
DVN_REGISTER(vBiquadProcess)
DVN_REGISTER(vTabiExtrp)
DVN_REGISTER(vTri)
DVN_REGISTER(vTriNorm)
DVN_REGISTER(vCrossfade)
DVN_REGISTER(vPoly)
DVN_REGISTER(zvMulAdd2)
DVN_REGISTER(vDownsample2)
DVN_REGISTER(dotProduct)
DVN_REGISTER(sumSq)
BENCHMARK(BM_Copy)->Arg(bigLength());

} // namespace
