// Differential tests of convolution, decimation and the biquad block of every
// kernel class beyond the baseline: block outputs against the scalar model of
// lane sums, fold and tap tail, remaining outputs against sequential fused
// sums, the two-channel form against two one-channel calls, and the biquad
// against the fused transposed direct form II, all close to the baseline.
#include "tests/vector/wide_test_support.h"

namespace
{

// Reduces the lanes to one value in a fixed order, because each grouping rounds differently. With
// halve, the upper half is first added onto the lower, so eight lanes give
// ((h0+h4)+(h1+h5))+((h2+h6)+(h3+h7)). A remaining count other than 8 takes the four-lane form, so
// callers must end up with 8 or 4.
template <class T>
T fold(const std::vector<T>& lanes, bool halve)
{
    std::vector<T> h(lanes);
    std::size_t L = h.size();
    if (halve)
    {
        L /= 2;
        for (std::size_t l = 0; l < L; ++l)
            h[l] = h[l] + h[l + L];
    }
    if (L == 8)
        return ((h[0] + h[1]) + (h[2] + h[3])) + ((h[4] + h[5]) + (h[6] + h[7]));
    return (h[0] + h[1]) + (h[2] + h[3]);
}

// Output k of a filter with window w(k) and taps h(j), blocks of B outputs of
// L lanes (B = L).
template <class T, class W, class H>
std::vector<T> filterModel(W w, H h, unsigned int N, unsigned int P, unsigned int L, bool halve)
{
    std::vector<T> y(N);
    // The masks round down to a multiple of L, which works only where L is a power of two. N=33,
    // P=23 and L=8 give nb=32 and pb=16: outputs 0 to 31 use lanes for taps 0 to 15 and add taps
    // 16 to 22 one by one, and output 32 is sequential throughout.
    const unsigned int nb = N & ~(L - 1), pb = P & ~(L - 1);
    for (unsigned int k = 0; k < N; ++k)
    {
        T sum = 0;
        if (k < nb)
        {
            std::vector<T> lanes(L, T(0));
            for (unsigned int j = 0; j < pb; ++j)
                lanes[j % L] = mac(w(k)[j], h(j), lanes[j % L]);
            sum = fold(lanes, halve);
            // The tail taps continue from the folded sum instead of starting a sum of their own.
            // With P below L, pb is 0, the fold yields zero and the tail does all the work.
            for (unsigned int j = pb; j < P; ++j)
                sum = mac(w(k)[j], h(j), sum);
        }
        else
            for (unsigned int j = 0; j < P; ++j)
                sum = mac(w(k)[j], h(j), sum);
        y[k] = sum;
    }
    return y;
}

class WideFilters : public WideKernelTest
{
protected:
    template <class T>
    void runAll()
    {
        const bool isD = sizeof(T) == 8;
        const unsigned int lConv = static_cast<unsigned int>(row().step("vConv", isD));
        const unsigned int lDown = static_cast<unsigned int>(row().step("vDownsample", isD));
        // vConv's 256-bit registers are never halved; vDownsample's are on 512 bits.
        for (unsigned int N : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 31u, 33u, 100u})
            for (unsigned int P : {0u, 1u, 3u, 8u, 9u, 16u, 23u, 40u})
            {
                const unsigned int D = 3;
                // The inputs must cover the last window: decimation reads up to index (N-1)*D+P-1,
                // which for N=100 and P=40 is 336 of 351 samples.
                const auto x = specialMix<T>((N + 1) * D + P + 8, N * 100 + P, false);
                const auto x2 = specialMix<T>((N + 1) * D + P + 8, N * 100 + P + 1, false);
                const auto h = specialMix<T>(P + 1, P + 7, false);
                // One element beyond the N outputs holds 9, which check() reads back to catch a
                // write past the end. It also gives N=0 something to check.
                std::vector<T> y(N + 1, T(9)), y2(N + 1, T(9)), e(N + 1), e2(N + 1);
                T mx = 0, mh = 0;
                for (T v : x)
                    mx = std::max(mx, std::fabs(v));
                for (T v : x2)
                    mx = std::max(mx, std::fabs(v));
                for (T v : h)
                    mh = std::max(mh, std::fabs(v));
                // The sum of P products cannot exceed P*mx*mh in size, so the tolerance is scaled
                // by that rather than by the result, which may cancel to almost nothing. P+1 keeps
                // the factor nonzero without taps.
                const T bound = mx * mh * T(P + 1) * T(4);
                const std::string where = " N=" + std::to_string(N) + " P=" + std::to_string(P);
                auto check = [&](const std::vector<T>& model, const std::vector<T>& got, const std::vector<T>& baseline,
                                 const char* what) {
                    for (unsigned int k = 0; k < N; ++k)
                    {
                        ASSERT_TRUE(sameOrBothNaN(model[k], got[k])) << what << where << " k=" << k;
                        ASSERT_TRUE(closeTo(baseline[k], got[k], bound)) << what << where << " k=" << k;
                    }
                    ASSERT_EQ(got[N], T(9)) << what << " wrote past the output";
                };
                // Correlation (stride +1) and convolution (stride -1, h at the last tap).
                k().vConv(x.data(), 1, h.data(), 1, y.data(), 1, N, P);
                base().vConv(x.data(), 1, h.data(), 1, e.data(), 1, N, P);
                check(filterModel<T>([&](unsigned int k) { return x.data() + k; }, [&](unsigned int j) { return h[j]; },
                                     N, P, lConv, false),
                      y, e, "vConv");
                if (P > 0)
                {
                    // Stride -1 walks back from the last tap, so P=3 uses h[2], h[1], h[0]. With
                    // P=0 there is no last tap to point at, hence the condition.
                    const T* last = h.data() + (P - 1);
                    k().vConv(x.data(), 1, last, -1, y.data(), 1, N, P);
                    base().vConv(x.data(), 1, last, -1, e.data(), 1, N, P);
                    check(filterModel<T>([&](unsigned int k) { return x.data() + k; },
                                         [&](unsigned int j) { return last[-static_cast<std::ptrdiff_t>(j)]; }, N, P,
                                         lConv, false),
                          y, e, "vConv reversed");
                }
                // Decimation, one and two channels.
                const auto model = filterModel<T>([&](unsigned int k) { return x.data() + k * D; },
                                                  [&](unsigned int j) { return h[j]; }, N, P, lDown, row().halvesDownsample);
                const auto model2 = filterModel<T>([&](unsigned int k) { return x2.data() + k * D; },
                                                   [&](unsigned int j) { return h[j]; }, N, P, lDown,
                                                   row().halvesDownsample);
                k().vDownsample(x.data(), static_cast<int>(D), h.data(), P, y.data(), N);
                base().vDownsample(x.data(), static_cast<int>(D), h.data(), P, e.data(), N);
                check(model, y, e, "vDownsample");
                k().vDownsample2(x.data(), x2.data(), static_cast<int>(D), h.data(), P, y.data(), y2.data(), N);
                base().vDownsample2(x.data(), x2.data(), static_cast<int>(D), h.data(), P, e.data(), e2.data(), N);
                check(model, y, e, "vDownsample2 first");
                check(model2, y2, e2, "vDownsample2 second");
            }
    }

    template <class T>
    void biquads()
    {
        // Three sections: a resonant low-pass, a high shelf and a delay.
        const T c[18] = {T(0.02), T(0.04), T(0.02), T(1), T(-1.6), T(0.68), T(1.2), T(-1.7), T(0.75), T(5), T(-1.5),
                         T(0.56), T(0), T(1), T(0), T(1), T(0), T(0)};
        for (unsigned int n : {0u, 1u, 31u, 257u})
            for (unsigned int sections : {0u, 1u, 3u})
                underBothDenormalModes([&](bool) {
                    auto x = specialMix<T>(n, n + sections, false);
                    std::vector<T> y(x), e(x), model(x);
                    // The kernels update the state in place, so the class, the baseline and the
                    // model each get a copy. Nonzero starting values show that state from an
                    // earlier block is carried in.
                    T st[6] = {T(0.1), T(-0.2), T(0.3), T(0), T(-0.5), T(0.25)}, sb[6], sm[6];
                    std::copy(st, st + 6, sb);
                    std::copy(st, st + 6, sm);
                    k().vBiquadProcess(y.data(), n, c, st, sections);
                    base().vBiquadProcess(e.data(), n, c, sb, sections);
                    for (unsigned int i = 0; i < n; ++i)
                    {
                        T v = model[i];
                        for (unsigned int m = 0; m < sections; ++m)
                        {
                            // Each section owns six coefficients and two state values. q[3] takes
                            // no part in the recurrence; the second section sets it to 5, so a
                            // kernel that scaled by it would disagree with the model.
                            const T* q = c + 6 * m;
                            T* s = sm + 2 * m;
                            const T out = mac(q[0], v, s[0]);
                            // s[0] must be computed before s[1] is overwritten, and v stays the
                            // section's input until both are done. The nesting fixes where
                            // rounding occurs: q[5]*out is rounded by itself before its fused
                            // step, while -q[4]*out is fused last. For the delay section this
                            // reduces to out = s[0] and s[0] = v + s[1].
                            s[0] = mac(-q[4], out, mac(q[1], v, s[1]));
                            s[1] = mac(q[2], v, -(q[5] * out));
                            v = out;
                        }
                        model[i] = v;
                    }
                    for (unsigned int i = 0; i < n; ++i)
                    {
                        ASSERT_TRUE(sameOrBothNaN(model[i], y[i])) << "biquad n=" << n << " i=" << i;
                        ASSERT_TRUE(closeTo(e[i], y[i], T(1e4) * (std::fabs(e[i]) + T(1))));
                    }
                    // All six values are compared even when fewer sections run: with sections=1
                    // the last four must still hold their starting values.
                    for (int j = 0; j < 6; ++j)
                        ASSERT_TRUE(sameOrBothNaN(sm[j], st[j])) << "state " << j;
                });
    }
};

TEST_P(WideFilters, FloatFiltersFollowBlockFoldAndTail) { runAll<float>(); }
TEST_P(WideFilters, DoubleFiltersFollowBlockFoldAndTail) { runAll<double>(); }
TEST_P(WideFilters, BiquadBlocksFuseEachSectionStep)
{
    biquads<float>();
    biquads<double>();
}

DVN_INSTANTIATE_WIDE(WideFilters);

} // namespace
