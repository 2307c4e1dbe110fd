#include "dsp/effect/DVNFAMEQConvolution.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using EQ = DVNFAMEQ<float, double>;
using Partitioned = EQ::PartitionedConvolver;
using Direct = EQ::DirectConvolver;

std::vector<float> randomSignal(std::size_t n, unsigned int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = d(rng);
    return x;
}

// A decaying random kernel, like a minimum-phase equaliser kernel.
std::vector<float> decayingKernel(unsigned int length, unsigned int seed)
{
    auto k = randomSignal(length, seed);
    for (unsigned int i = 0; i < length; ++i)
        k[i] *= std::exp(-static_cast<float>(i) / (length / 6.0f));
    return k;
}

// Full linear convolution in double precision, truncated to the input length.
std::vector<double> directReference(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t)
    {
        double acc = 0.0;
        const std::size_t qmax = std::min(h.size(), t + 1);
        for (std::size_t q = 0; q < qmax; ++q)
            acc += static_cast<double>(h[q]) * x[t - q];
        y[t] = acc;
    }
    return y;
}

// Feeds the equaliser's way: calls above 128 samples are cut at partition
// boundaries.
void runPartitioned(Partitioned& conv, DVNAudioBuffer<float>& buffer, unsigned int n)
{
    if (n <= 128)
    {
        conv.process(buffer, buffer, n, 0);
        return;
    }
    unsigned int offset = 0;
    while (offset < n)
    {
        const unsigned int fill = conv.getInputFill();
        const unsigned int remaining = n - offset;
        const unsigned int piece = fill + remaining < 128 ? remaining : 128 - fill;
        conv.process(buffer, buffer, piece, offset);
        offset += piece;
    }
}

// Streams every channel's signal through conv with the given call-length
// pattern (repeated) and returns the output per channel.
std::vector<std::vector<float>> stream(Partitioned& conv, const std::vector<std::vector<float>>& input,
                                       const std::vector<unsigned int>& pattern)
{
    const unsigned int channels = static_cast<unsigned int>(input.size());
    const std::size_t total = input[0].size();
    DVNAudioBuffer<float> buffer(channels, 512);
    std::vector<std::vector<float>> out(channels, std::vector<float>(total));
    std::size_t pos = 0;
    std::size_t call = 0;
    while (pos < total)
    {
        const unsigned int n = static_cast<unsigned int>(std::min<std::size_t>(pattern[call++ % pattern.size()], total - pos));
        for (unsigned int c = 0; c < channels; ++c)
            std::copy(input[c].begin() + pos, input[c].begin() + pos + n, buffer[c]);
        runPartitioned(conv, buffer, n);
        for (unsigned int c = 0; c < channels; ++c)
            std::copy(buffer[c], buffer[c] + n, out[c].begin() + pos);
        pos += n;
    }
    return out;
}

double maxError(const std::vector<float>& y, const std::vector<double>& ref)
{
    double e = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
        e = std::max(e, std::fabs(y[i] - ref[i]));
    return e;
}

struct PatternCase
{
    const char* name;
    std::vector<unsigned int> pattern;
};

const std::vector<PatternCase> kPatterns = {
    {"1", {1}},
    {"64", {64}},
    {"100", {100}},
    {"128", {128}},
    {"300", {300}},
    // 64-sample calls that turn into aligned 128-sample calls and back, odd
    // lengths that leave a block half full, and long calls.
    {"mixed", {64, 64, 128, 128, 1, 127, 128, 100, 28, 128, 300, 17, 111, 128, 64, 3, 61, 128, 256, 5}},
};
} // namespace

TEST(PartitionedConvolver, EqualsDirectConvolutionForEveryCallPattern)
{
    for (unsigned int length : {512u, 1152u})
        for (unsigned int channels : {1u, 2u, 3u})
        {
            const auto kernel = decayingKernel(length, 7 + length);
            std::vector<std::vector<float>> input;
            std::vector<std::vector<double>> reference;
            for (unsigned int c = 0; c < channels; ++c)
            {
                input.push_back(randomSignal(4000, 100 + c));
                reference.push_back(directReference(input.back(), kernel));
            }
            for (const auto& pc : kPatterns)
            {
                Partitioned conv(channels, length);
                conv.loadKernel(kernel.data(), length, -144.4944f);
                const auto out = stream(conv, input, pc.pattern);
                for (unsigned int c = 0; c < channels; ++c)
                    EXPECT_LT(maxError(out[c], reference[c]), 2e-5)
                        << "pattern " << pc.name << " L " << length << " channels " << channels << " ch " << c;
            }
        }
}

// Kernels of at most one partition (128 taps) still get the two head
// partitions the FFT path works with, and convolve exactly.
TEST(PartitionedConvolver, ShortKernelsGetTwoPartitionsAndConvolveExactly)
{
    for (unsigned int length : {1u, 5u, 64u, 128u})
    {
        Partitioned conv(2, length);
        EXPECT_EQ(conv.mNumPartitions, 2u) << length;
        EXPECT_EQ(conv.mPartitions.size(), 2u) << length;
        const auto kernel = decayingKernel(length, 3 + length);
        conv.loadKernel(kernel.data(), length, -144.4944f);
        std::vector<std::vector<float>> input = {randomSignal(1500, 40), randomSignal(1500, 41)};
        const auto out = stream(conv, input, kPatterns.back().pattern);
        for (unsigned int c = 0; c < 2; ++c)
            EXPECT_LT(maxError(out[c], directReference(input[c], kernel)), 2e-5) << length << " ch " << c;
    }
    Partitioned longer(1, 129);
    EXPECT_EQ(longer.mNumPartitions, 2u);
    Partitioned three(1, 257);
    EXPECT_EQ(three.mNumPartitions, 3u);
}

TEST(PartitionedConvolver, UnitImpulseReproducesInput)
{
    std::vector<float> kernel(512, 0.0f);
    kernel[0] = 1.0f;
    const std::vector<std::vector<float>> input = {randomSignal(3000, 3), randomSignal(3000, 4)};
    for (const auto& pc : kPatterns)
    {
        Partitioned conv(2, 512);
        conv.loadKernel(kernel.data(), 512, -144.4944f);
        EXPECT_TRUE(conv.mPartitions[3].mActive);
        for (unsigned int e = 0; e < 3; ++e)
            EXPECT_FALSE(conv.mPartitions[e].mActive);
        const auto out = stream(conv, input, pc.pattern);
        for (unsigned int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < input[c].size(); ++i)
                ASSERT_NEAR(out[c][i], input[c][i], 1e-6) << pc.name << " sample " << i;
    }
}

TEST(PartitionedConvolver, DelayKernelUsesOnlyItsPartitionAndDelaysFromTheFirstCall)
{
    std::vector<float> kernel(512, 0.0f);
    kernel[300] = 1.0f;
    const std::vector<std::vector<float>> input = {randomSignal(2000, 11)};
    for (const auto& pc : kPatterns)
    {
        Partitioned conv(1, 512);
        conv.loadKernel(kernel.data(), 512, -144.4944f);
        // Partition 2 (taps 256 ... 383) is entry P - 1 - 2 = 1.
        for (unsigned int e = 0; e < 4; ++e)
            EXPECT_EQ(conv.mPartitions[e].mActive, e == 1) << e;
        const auto out = stream(conv, input, pc.pattern);
        for (std::size_t i = 0; i < input[0].size(); ++i)
            ASSERT_NEAR(out[0][i], i >= 300 ? input[0][i - 300] : 0.0f, 1e-6) << pc.name << " sample " << i;
    }
}

TEST(PartitionedConvolver, PartitionsBelowTheThresholdAreInactive)
{
    std::vector<float> kernel(1024, 0.0f);
    kernel[0] = 1.0f;
    // 128 taps of 2^-32 sum to 2^-25, below 2^-24 of the largest tap.
    for (unsigned int i = 1; i < 1024; ++i)
        kernel[i] = std::ldexp(1.0f, -32);
    Partitioned conv(1, 1024);
    conv.loadKernel(kernel.data(), 1024, -144.4944f);
    EXPECT_FALSE(conv.mBypass);
    for (unsigned int e = 0; e < 8; ++e)
        EXPECT_EQ(conv.mPartitions[e].mActive, e == 7) << e;

    // One tap of 2^-23 makes its partition count.
    kernel[700] = std::ldexp(1.0f, -23);
    conv.loadKernel(kernel.data(), 1024, -144.4944f);
    EXPECT_TRUE(conv.mPartitions[8 - 1 - 5].mActive);
}

TEST(PartitionedConvolver, ResetSilencesEverything)
{
    for (unsigned int length : {1024u, 16384u})
    {
        const auto kernel = decayingKernel(length, 5);
        Partitioned conv(2, length);
        conv.loadKernel(kernel.data(), length, -144.4944f);
        // Stops in the middle of a long block, with far-tail sums still queued.
        const std::vector<std::vector<float>> noise = {randomSignal(3000, 1), randomSignal(3000, 2)};
        stream(conv, noise, {100});
        conv.reset();
        EXPECT_EQ(conv.getInputFill(), 0u);
        ASSERT_EQ(conv.mOutputFIFO.getFillCount(), 256u);
        for (unsigned int c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < 256; ++i)
                ASSERT_EQ(conv.mOutputFIFO.getReadPointer(c)[i], 0.0f);
        EXPECT_FALSE(conv.mBypass);

        const std::vector<std::vector<float>> zeros(2, std::vector<float>(2000, 0.0f));
        for (const auto& pc : kPatterns)
        {
            const auto out = stream(conv, zeros, pc.pattern);
            for (unsigned int c = 0; c < 2; ++c)
                for (float v : out[c])
                    ASSERT_EQ(v, 0.0f) << pc.name << " length " << length;
        }
    }
}

TEST(PartitionedConvolver, ProcessingDoesNotAllocate)
{
    // 2048 taps: 128-sample partitions only; 16384: with the far tail.
    for (unsigned int length : {2048u, 16384u})
    {
        const auto kernel = decayingKernel(length, 9);
        Partitioned conv(2, length);
        conv.loadKernel(kernel.data(), length, -144.4944f);
        DVNAudioBuffer<float> buffer(2, 512);
        const auto x = randomSignal(512, 2);
        std::copy(x.begin(), x.end(), buffer[0]);
        std::copy(x.begin(), x.end(), buffer[1]);
        lumeris::test::AllocationCounter counter;
        for (unsigned int round = 0; round < 8; ++round)
            for (unsigned int n : {1u, 64u, 100u, 128u, 300u, 128u, 37u, 512u})
                runPartitioned(conv, buffer, n);
        conv.reset();
        conv.loadKernel(kernel.data(), length, -144.4944f);
        const std::size_t count = counter.stop();
        EXPECT_EQ(count, 0u) << length;
    }
}

// The far tail (long partitions from 2 x longBlock taps on) against the
// uniform form (128-sample partitions throughout) on the same kernel: only the
// rounding may differ. Kernels: decaying random ones, one whose length is no
// multiple of the long block, and the equaliser's own tape-like kernels at 48
// and 96 kHz (8192 and 16384 taps), for every call pattern and channel count.
TEST(PartitionedConvolver, FarTailEqualsTheUniformFormSampleBySample)
{
    struct KernelCase
    {
        const char* name;
        std::vector<float> taps;
        unsigned int longBlock;
    };
    auto equaliserKernel = [](double rate) {
        EQ eq;
        DVNAudioConfig config;
        config.blockSize = 512;
        config.sampleRate = rate;
        config.numChannels = 1;
        eq.setup(config, rate > 48000.0 ? 16384u : 8192u, false, 1.0);
        std::vector<double> freqs(eq.getNumBins()), db(eq.getNumBins());
        eq.getBinFrequencies(freqs.data());
        for (std::size_t k = 0; k < freqs.size(); ++k)
        {
            const double f = std::max(freqs[k], 1.0);
            db[k] = 1.4 * std::exp(-std::pow(std::log(f / 45.0), 2.0)) - 9.0 / (1.0 + std::pow(20000.0 / f, 4.0)) -
                    2.0 / (1.0 + f / 20.0);
        }
        eq.setResponse(db.data());
        const EQ::FIRKernel& k = *eq.mKernel;
        return std::vector<float>(k.mTaps.data(), k.mTaps.data() + k.mLength);
    };
    // Scaled to unit energy, so that the output stays near full scale like
    // the equaliser's (float rounding grows with the output's size).
    auto unitEnergy = [](std::vector<float> taps) {
        double energy = 0.0;
        for (float v : taps)
            energy += static_cast<double>(v) * v;
        for (auto& v : taps)
            v = static_cast<float>(v / std::sqrt(energy));
        return taps;
    };
    const std::vector<KernelCase> kernels = {
        {"decaying 4096 / 256", unitEnergy(decayingKernel(4096, 61)), 256},
        {"decaying 5000 / 256", unitEnergy(decayingKernel(5000, 62)), 256},
        {"decaying 8192 / 512", unitEnergy(decayingKernel(8192, 63)), 512},
        {"equaliser 48 kHz / 512", equaliserKernel(48000.0), 512},
        {"equaliser 96 kHz", equaliserKernel(96000.0), Partitioned::kLongBlock},
    };
    for (const auto& kc : kernels)
    {
        const unsigned int length = static_cast<unsigned int>(kc.taps.size());
        for (unsigned int channels : {1u, 2u, 3u})
        {
            std::vector<std::vector<float>> input;
            for (unsigned int c = 0; c < channels; ++c)
            {
                input.push_back(randomSignal(length + 6000, 200 + c));
                for (auto& v : input.back())
                    v *= 0.5f;
            }
            for (const auto& pc : kPatterns)
            {
                if (channels == 3 && pc.pattern.size() == 1 && pc.pattern[0] == 1)
                    continue; // single samples: one and two channels suffice
                Partitioned uniform(channels, length, 0);
                Partitioned far(channels, length, kc.longBlock);
                ASSERT_EQ(uniform.mNumFarPartitions, 0u);
                ASSERT_EQ(far.mNumPartitions, 2 * kc.longBlock / 128) << kc.name;
                ASSERT_GE(far.mNumFarPartitions, 2u) << kc.name;
                uniform.loadKernel(kc.taps.data(), length, -144.4944f);
                far.loadKernel(kc.taps.data(), length, -144.4944f);
                const auto expected = stream(uniform, input, pc.pattern);
                const auto out = stream(far, input, pc.pattern);
                for (unsigned int c = 0; c < channels; ++c)
                {
                    double worst = 0.0;
                    std::size_t at = 0;
                    for (std::size_t i = 0; i < out[c].size(); ++i)
                        if (std::fabs(out[c][i] - expected[c][i]) > worst)
                        {
                            worst = std::fabs(out[c][i] - expected[c][i]);
                            at = i;
                        }
                    EXPECT_LT(worst, 1e-6) << kc.name << ", pattern " << pc.name << ", " << channels
                                           << " channels, channel " << c << ", sample " << at;
                }
            }
        }
    }
}

// Single taps at the end of the near tail, at the start of the far tail,
// inside it and at its last tap: the output is the input delayed exactly,
// from the first call on.
TEST(PartitionedConvolver, FarTailDelaysExactlyFromTheFirstCall)
{
    const unsigned int length = 8192;
    const std::vector<std::vector<float>> input = {randomSignal(12000, 71), randomSignal(12000, 72)};
    for (unsigned int delay : {1023u, 1024u, 3000u, 5119u, 8191u})
        for (const auto& pc : kPatterns)
        {
            std::vector<float> kernel(length, 0.0f);
            kernel[delay] = 1.0f;
            Partitioned conv(2, length, 512);
            conv.loadKernel(kernel.data(), length, -144.4944f);
            const auto out = stream(conv, input, pc.pattern);
            for (unsigned int c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < out[c].size(); ++i)
                    ASSERT_NEAR(out[c][i], i >= delay ? input[c][i - delay] : 0.0f, 1e-6)
                        << "delay " << delay << ", pattern " << pc.name << ", channel " << c << ", sample " << i;
        }
}

// A long partition gathers 128-sample pieces; a piece below the threshold
// stays out of it as it stays out of the uniform form, even when the pieces
// beside it count. Here 43 such pieces of the far tail, each just below the
// threshold, would add about 2.5e-6 to a constant input.
TEST(PartitionedConvolver, FarTailLeavesOutPiecesBelowTheThreshold)
{
    const unsigned int length = 8192;
    std::vector<float> kernel(length, 0.0f);
    kernel[0] = 1.0f;
    const float faint = 0.99f * std::ldexp(1.0f, -24) / 128.0f;
    for (unsigned int i = 1024; i < length; ++i)
        kernel[i] = faint;
    // One counting piece in each far partition (512 taps from 1024 on) but the last.
    for (unsigned int start = 1024; start + 512 < length; start += 512)
        kernel[start + 200] = 0.25f;
    Partitioned uniform(1, length, 0);
    Partitioned far(1, length, 512);
    uniform.loadKernel(kernel.data(), length, -144.4944f);
    far.loadKernel(kernel.data(), length, -144.4944f);
    ASSERT_EQ(far.mNumFarPartitions, 14u);
    for (unsigned int e = 0; e < 14; ++e)
        EXPECT_EQ(far.mFarPartitions[e].mActive, e != 0) << e; // entry 0: the last partition, all faint
    const std::vector<std::vector<float>> ones = {std::vector<float>(length + 2000, 1.0f)};
    const auto expected = stream(uniform, ones, {128});
    const auto out = stream(far, ones, {128});
    for (std::size_t i = 0; i < out[0].size(); ++i)
        ASSERT_NEAR(out[0][i], expected[0][i], 1e-6) << "sample " << i;
}

TEST(DirectConvolver, EqualsReferenceAndFeedsMonoToEveryChannel)
{
    const unsigned int length = 200;
    Direct conv(2, 64, length);
    EXPECT_TRUE(conv.mKernel.mIdentity);
    const auto kernel = decayingKernel(length, 21);
    std::copy(kernel.begin(), kernel.end(), conv.mKernel.mTaps.data());
    conv.mKernel.mIdentity = false;

    const auto x = randomSignal(1000, 31);
    const auto ref = directReference(x, kernel);
    DVNAudioBuffer<float> mono(1, 64);
    DVNAudioBuffer<float> out(2, 64);
    std::vector<std::vector<float>> y(2, std::vector<float>(x.size()));
    const unsigned int pattern[] = {1, 64, 13, 50, 64};
    std::size_t pos = 0;
    for (unsigned int call = 0; pos < x.size(); ++call)
    {
        const unsigned int n = static_cast<unsigned int>(std::min<std::size_t>(pattern[call % 5], x.size() - pos));
        std::copy(x.begin() + pos, x.begin() + pos + n, mono[0]);
        conv.process(mono, out, n);
        for (unsigned int c = 0; c < 2; ++c)
            std::copy(out[c], out[c] + n, y[c].begin() + pos);
        pos += n;
    }
    EXPECT_LT(maxError(y[0], ref), 1e-5);
    EXPECT_LT(maxError(y[1], ref), 1e-5);
}
