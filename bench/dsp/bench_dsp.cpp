// Benchmarks of the DSP building blocks. Ratios are read within one run:
// SRC round trip per host sample, the convolver's direct and FFT paths on both
// sides of the threshold, and a 6-section biquad block against a scalar loop.
#include "dsp/DVNBiquad.h"
#include "dsp/DVNConvolver.h"
#include "dsp/DVNSRC.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Both converters are set up once before the timed loop, so an iteration holds only the two
// process() calls, 48 to 96 kHz and back.
void BM_SRCRoundTrip48_96_48(benchmark::State& state)
{
    const unsigned int block = 512;
    DVNSRC<double> up, down;
    up.setup(&block, nullptr, 2, 0, 0, 48000, 96000);
    const unsigned int upBlock = up.getMaxDestLength();
    // Needs upBlock, which is read only after up.setup(): the second converter's input block is
    // sized for the longest output the first can deliver.
    down.setup(&upBlock, nullptr, 2, 0, 0, 96000, 48000);
    DVNAudioBuffer<float> in(2, block), mid(2, upBlock + 8), out(2, block + 8);
    for (unsigned int i = 0; i < block; ++i)
        in.getChannel(0)[i] = in.getChannel(1)[i] = static_cast<float>(std::sin(0.01 * i));
    for (auto _ : state)
    {
        unsigned int n1 = 0, n2 = 0;
        up.process(in, block, mid, n1);
        // Reads n1, the count the first conversion reported, and not the maximum upBlock, so
        // samples of mid that were not written stay out.
        down.process(mid, n1, out, n2);
        benchmark::DoNotOptimize(out.getChannel(0));
    }
    state.SetItemsProcessed(state.iterations() * block); // host samples (per channel)
}
BENCHMARK(BM_SRCRoundTrip48_96_48);

// Arguments: block length n; path 0 = direct, 1 = FFT, 2 = automatic choice.
template <typename T>
void BM_Convolver169(benchmark::State& state)
{
    const unsigned int p = 169;
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    DVNConvolver<T> conv(p);
    // A filter of p taps needs p - 1 samples of history besides the n new ones: for n = 256 the
    // input holds 256 + 169 - 1 = 424 samples.
    std::vector<T> kernel(p), in(n + p - 1), out(n);
    for (unsigned int i = 0; i < p; ++i)
        kernel[i] = static_cast<T>(std::sin(0.1 * i) / (1.0 + i));
    for (unsigned int i = 0; i < in.size(); ++i)
        in[i] = static_cast<T>(std::sin(0.013 * i));
    conv.setKernel(kernel.data(), p, true);
    for (auto _ : state)
    {
        if (path == 0)
            conv.processDirect(in.data(), out.data(), n);
        else if (path == 1)
            conv.processFFT(in.data(), out.data(), n);
        else
            conv.process(in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Threshold for P = 169: 623 (double), 414 (float).
BENCHMARK_TEMPLATE(BM_Convolver169, double)->ArgsProduct({{256, 600, 650, 1024}, {0, 1}});
// 400 and 430 lie just either side of the float threshold of 414, and each length runs on both
// paths, giving eight runs whose timings show where the faster path changes.
BENCHMARK_TEMPLATE(BM_Convolver169, float)->ArgsProduct({{256, 400, 430, 1024}, {0, 1}});

void BM_BiquadBlock6Sections(benchmark::State& state)
{
    const unsigned int block = 512;
    auto registry = std::make_shared<DVNResetter>();
    DVNBiquad<double> biquad(DVNAudioConfig{block, 48000.0, registry, 1}, 6, false);
    biquad.clear();
    biquad.addFilter(kDVNIIRButterworthLowPass, 8000.0, 0.0, 0.7, 8.0);
    biquad.addFilter(kDVNIIRPeaking, 1000.0, 3.0, 1.0, 0.0);
    biquad.addFilter(kDVNIIRHighShelf, 5000.0, -3.0, 0.7, 0.0);
    std::vector<double> x(block);
    for (unsigned int i = 0; i < block; ++i)
        x[i] = std::sin(0.01 * i);
    for (auto _ : state)
    {
        biquad.process(x.data(), block);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_BiquadBlock6Sections);

// The plain scalar loop of the same cascade, for the ratio.
void BM_BiquadScalar6Sections(benchmark::State& state)
{
    const unsigned int block = 512;
    // Five coefficients and two state values per section. The state starts at zero and carries
    // over from one iteration to the next.
    std::vector<double> c(6 * 5), s(12, 0.0), x(block);
    for (unsigned int k = 0; k < 6; ++k)
    {
        c[5 * k] = 0.2;
        c[5 * k + 1] = 0.1;
        c[5 * k + 2] = 0.05;
        // The feedback coefficients are subtracted in the loop, so -0.5 adds half of y to the
        // state.
        c[5 * k + 3] = -0.5;
        c[5 * k + 4] = 0.1;
    }
    for (unsigned int i = 0; i < block; ++i)
        x[i] = std::sin(0.01 * i);
    for (auto _ : state)
    {
        for (unsigned int i = 0; i < block; ++i)
        {
            double v = x[i];
            for (unsigned int k = 0; k < 6; ++k)
            {
                const double* q = &c[5 * k];
                // Transposed direct form II: y comes first because both state updates use it. From
                // zero state, v = 1 gives y = 0.2, then states 0.1 + 0.5 * 0.2 = 0.2 and 0.05 -
                // 0.1 * 0.2 = 0.03.
                const double y = q[0] * v + s[2 * k];
                // Must run before the next line, which overwrites the second state value read
                // here.
                s[2 * k] = (q[1] * v + s[2 * k + 1]) - q[3] * y;
                s[2 * k + 1] = q[2] * v - q[4] * y;
                // The output of this section is the input of the next.
                v = y;
            }
            x[i] = v;
        }
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_BiquadScalar6Sections);
} // namespace
