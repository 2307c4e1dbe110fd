#include "dsp/DVNSRC.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.141592653589793;

template <typename F>
std::string errorText(F&& f)
{
    try
    {
        f();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}

template <typename T>
std::unique_ptr<DVNSRC<T>> makeSRC(double from, double to, unsigned int sourceBlock, unsigned int channels = 2,
                                   unsigned int quality = 0, unsigned int phase = 0)
{
    auto src = std::make_unique<DVNSRC<T>>();
    EXPECT_EQ(src->setup(&sourceBlock, nullptr, channels, quality, phase, from, to), 0);
    return src;
}

// Runs a whole signal (one channel, spread to all) through the converter in blocks.
template <typename T>
std::vector<float> run(DVNSRC<T>& src, const std::vector<float>& x, unsigned int block, std::vector<unsigned int>* counts = nullptr)
{
    DVNAudioBuffer<float> in(src.getNumChannels(), block);
    DVNAudioBuffer<float> out(src.getNumChannels(), src.getMaxDestLength() + 8);
    std::vector<float> y;
    for (std::size_t pos = 0; pos + block <= x.size(); pos += block)
    {
        for (unsigned int c = 0; c < src.getNumChannels(); ++c)
            std::copy(x.begin() + pos, x.begin() + pos + block, in.getChannel(c));
        unsigned int produced = 0;
        src.process(in, block, out, produced);
        if (counts)
            counts->push_back(produced);
        y.insert(y.end(), out.getChannel(0), out.getChannel(0) + produced);
    }
    return y;
}
} // namespace

TEST(DVNSRC, FilterSpecificationsFromTheQualityTable)
{
    auto upOwner = makeSRC<double>(48000, 96000, 512);
    auto& up = *upOwner;
    EXPECT_EQ(up.getMode(), 1u);
    EXPECT_FALSE(up.isFractional());
    EXPECT_EQ(up.getFilterLength(), 169u);
    EXPECT_NEAR(up.getCutoff(), 0.4585625, 1e-12);
    EXPECT_NEAR(up.getBeta(), 13.58766, 1e-5);
    EXPECT_EQ(up.getLatency(), 86u);

    EXPECT_EQ(makeSRC<double>(44100, 88200, 512)->getFilterLength(), 261u);
    auto downOwner = makeSRC<double>(96000, 48000, 1024);
    auto& down = *downOwner;
    EXPECT_EQ(down.getMode(), 2u);
    EXPECT_EQ(down.getFilterLength(), 169u);

    auto fracOwner = makeSRC<float>(44100, 48000, 512);
    auto& frac = *fracOwner;
    EXPECT_TRUE(frac.isFractional());
    EXPECT_EQ(frac.getUpFactor(), 160u);
    EXPECT_EQ(frac.getDownFactor(), 147u);
    EXPECT_EQ(frac.getFilterLength(), 20875u);

    auto minPhaseOwner = makeSRC<double>(48000, 96000, 512, 2, 0, 1);
    auto& minPhase = *minPhaseOwner;
    EXPECT_EQ(minPhase.getAttenuation(), 144.0);
    EXPECT_GT(minPhase.getFilterLength(), 169u);
}

TEST(DVNSRC, SetupErrors)
{
    unsigned int len = 256;
    DVNSRC<double> a;
    EXPECT_EQ(errorText([&] { a.setup(&len, nullptr, 2, 0, 0, 7999.9, 48000); }), "DVNSRC: source Sr is out of bounds");
    EXPECT_EQ(errorText([&] { a.setup(&len, nullptr, 2, 0, 0, 48000, std::nan("")); }), "DVNSRC: dest Sr is out of bounds");
    EXPECT_EQ(a.setup(&len, &len, 2, 0, 0, 48000, 48000), 1);   // both lengths
    EXPECT_EQ(a.setup(nullptr, nullptr, 2, 0, 0, 48000, 96000), 1); // neither
    EXPECT_FALSE(a.isSetUp());
    DVNAudioBuffer<float> buf(2, 256);
    unsigned int produced = 7;
    EXPECT_EQ(errorText([&] { a.process(buf, 256, buf, produced); }), "DVNSRC: mSetupSuccess != true");

    ASSERT_EQ(a.setup(&len, nullptr, 2, 0, 0, 8000.5, 16000), 0); // used as 8000 Hz
    EXPECT_EQ(a.getMode(), 1u);
    EXPECT_FALSE(a.isFractional());

    // A second setup is refused before anything changes.
    DVNAudioBuffer<float> out(2, a.getMaxDestLength());
    a.process(buf, 256, out, produced);
    EXPECT_EQ(errorText([&] { a.setup(&len, nullptr, 1, 0, 0, 48000, 44100); }), "DVNSRC: can't call setup twice");
    EXPECT_EQ(a.getNumChannels(), 2u);
    EXPECT_EQ(a.getRatio(), 2.0);
    EXPECT_NO_THROW(a.process(buf, 256, out, produced));
    EXPECT_EQ(produced, 512u);
    EXPECT_EQ(errorText([&] { a.process(buf, 257, out, produced); }), "DVNSRC: sourceLength is too big");
}

TEST(DVNSRC, EqualRatesCopy)
{
    auto sameOwner = makeSRC<double>(48000, 48000, 64);
    auto& same = *sameOwner;
    EXPECT_EQ(same.getMode(), 0u);
    DVNAudioBuffer<float> in(1, 64), out(2, 64);
    for (unsigned int i = 0; i < 64; ++i)
        in.getChannel(0)[i] = static_cast<float>(i);
    unsigned int produced = 0;
    same.process(in, 64, out, produced);
    EXPECT_EQ(produced, 64u);
    EXPECT_EQ(out.getChannel(1)[63], 63.0f);
}

TEST(DVNSRC, UpsampledImpulseIsCentredAtTwiceItsPositionPlusTheDelay)
{
    auto upOwner = makeSRC<double>(48000, 96000, 64, 1);
    auto& up = *upOwner;
    const unsigned int k = 100;
    std::vector<float> x(64 * 8, 0.0f);
    x[k] = 1.0f;
    auto y = run(up, x, 64);
    std::size_t peak = 0;
    for (std::size_t i = 1; i < y.size(); ++i)
        if (std::abs(y[i]) > std::abs(y[peak]))
            peak = i;
    EXPECT_EQ(peak, 2 * k + 86);
    // Symmetric around the peak (linear phase).
    for (unsigned int d = 1; d < 60; ++d)
        ASSERT_NEAR(y[peak - d], y[peak + d], 1e-6);
    // The centre tap of the scaled sinc: L times the cut-off.
    EXPECT_NEAR(y[peak], 2.0 * up.getCutoff(), 1e-3);
}

TEST(DVNSRC, RoundTripRecoversASine)
{
    const unsigned int block = 512;
    auto upOwner = makeSRC<double>(48000, 96000, block, 2);
    auto& up = *upOwner;
    auto downOwner = makeSRC<double>(96000, 48000, 2 * block, 2);
    auto& down = *downOwner;
    std::vector<float> x(block * 16);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * i / 48000.0));
    auto mid = run(up, x, block);
    ASSERT_EQ(mid.size(), x.size() * 2);
    auto y = run(down, mid, 2 * block);
    ASSERT_EQ(y.size(), x.size());
    // Delay: 86 samples at 96 kHz from the up-sampler, 84 - 2 + 1 from the
    // down-sampler: 169 at 96 kHz, 84.5 at 48 kHz.
    const double delay = (86.0 + 83.0) / 2.0;
    double err = 0;
    for (std::size_t i = 2000; i < y.size(); ++i)
    {
        const double expected = 0.5 * std::sin(2.0 * kPi * 1000.0 * (static_cast<double>(i) - delay) / 48000.0);
        err = std::max(err, std::abs(static_cast<double>(y[i]) - expected));
    }
    EXPECT_LT(err, 1e-4);
}

TEST(DVNSRC, DownsamplingBlocksContinueSeamlessly)
{
    std::vector<float> x(96 * 64);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(0.01 * i) + 0.3 * std::sin(0.37 * i));
    auto bigOwner = makeSRC<double>(96000, 48000, 96 * 64, 1);
    auto& big = *bigOwner;
    auto smallOwner = makeSRC<double>(96000, 48000, 96, 1);
    auto& small = *smallOwner;
    auto a = run(big, x, 96 * 64);
    auto b = run(small, x, 96);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST(DVNSRC, FractionalCountsFollowTheRatio)
{
    auto fracOwner = makeSRC<float>(44100, 48000, 441, 1);
    auto& frac = *fracOwner;
    std::vector<float> x(441 * 60);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(2.0 * kPi * 440.0 * i / 44100.0));
    std::vector<unsigned int> counts;
    auto y = run(frac, x, 441, &counts);
    unsigned int lo = 1000, hi = 0;
    for (std::size_t i = 5; i < counts.size(); ++i)
    {
        lo = std::min(lo, counts[i]);
        hi = std::max(hi, counts[i]);
    }
    EXPECT_LE(hi - lo, 1u);
    EXPECT_GE(lo, 479u);
    // Over many blocks the total follows 160/147 (less the filter's start-up).
    const double expected = x.size() * 160.0 / 147.0;
    EXPECT_NEAR(static_cast<double>(y.size()), expected, 20875.0 / 147.0 + 2.0);
    // The output is the sine at the new rate (checked after the start-up).
    double peak = 0;
    for (std::size_t i = y.size() / 2; i < y.size(); ++i)
        peak = std::max(peak, static_cast<double>(std::abs(y[i])));
    EXPECT_NEAR(peak, 1.0, 0.01);
}

TEST(DVNSRC, FloatConverterOutputsExactZerosForSilence)
{
    auto srcOwner = makeSRC<float>(48000, 96000, 64, 2);
    auto& src = *srcOwner;
    DVNAudioBuffer<float> in(2, 64), out(2, src.getMaxDestLength());
    unsigned int produced = 0;
    src.process(in, 64, out, produced);
    EXPECT_TRUE(src.isSilent());
    for (unsigned int i = 0; i < produced; ++i)
        ASSERT_EQ(out.getChannel(1)[i], 0.0f);
    in.getChannel(0)[3] = 1.0f;
    src.process(in, 64, out, produced);
    EXPECT_FALSE(src.isSilent());
}

// The latency the converter reports is the delay an impulse really takes:
// up by 2 in output samples, down by 2 in input samples (the response is
// symmetric, so its energy centre is the delay).
TEST(DVNSRC, LatencyIsTheImpulseDelay)
{
    const auto centre = [](const std::vector<float>& y) {
        double s = 0.0, w = 0.0;
        for (std::size_t i = 0; i < y.size(); ++i)
        {
            s += static_cast<double>(y[i]) * y[i] * static_cast<double>(i);
            w += static_cast<double>(y[i]) * y[i];
        }
        return s / w;
    };
    struct Case
    {
        double rate;
        unsigned int up, down;
    };
    for (const Case c : {Case{44100.0, 132, 129}, Case{48000.0, 86, 83}, Case{96000.0, 68, 65}})
    {
        SCOPED_TRACE(c.rate);
        auto up = makeSRC<double>(c.rate, 2.0 * c.rate, 64, 1);
        std::vector<float> x(64 * 40, 0.0f);
        x[0] = 1.0f;
        EXPECT_EQ(up->getLatency(), c.up);
        EXPECT_NEAR(centre(run(*up, x, 64)), c.up, 1e-3);

        auto down = makeSRC<double>(2.0 * c.rate, c.rate, 128, 1);
        std::vector<float> x2(128 * 40, 0.0f);
        x2[1] = 1.0f;
        EXPECT_EQ(down->getLatency(), c.down);
        EXPECT_NEAR(2.0 * centre(run(*down, x2, 128)) - 1.0, c.down, 1e-3);
    }
    EXPECT_EQ(makeSRC<double>(48000, 48000, 64)->getLatency(), 0u);
    EXPECT_EQ(makeSRC<float>(44100, 48000, 512)->getLatency(), 0u); // not reported for fractional ratios
}

namespace
{
// Runs one signal per channel through the converter in blocks of `block` source
// samples; returns what each channel produced.
template <typename T>
std::vector<std::vector<double>> runChannels(DVNSRC<T>& src, const std::vector<std::vector<float>>& x, unsigned int block)
{
    const unsigned int channels = src.getNumChannels();
    DVNAudioBuffer<float> in(channels, block);
    DVNAudioBuffer<float> out(channels, src.getMaxDestLength() + 8);
    std::vector<std::vector<double>> y(channels);
    for (std::size_t pos = 0; pos + block <= x[0].size(); pos += block)
    {
        for (unsigned int c = 0; c < channels; ++c)
            std::copy(x[c].begin() + pos, x[c].begin() + pos + block, in.getChannel(c));
        unsigned int produced = 0;
        src.process(in, block, out, produced);
        EXPECT_LE(produced, src.getMaxDestLength());
        for (unsigned int c = 0; c < channels; ++c)
            y[c].insert(y[c].end(), out.getChannel(c), out.getChannel(c) + produced);
    }
    return y;
}

std::vector<float> sine(double amplitude, double frequency, double rate, std::size_t length)
{
    std::vector<float> x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate));
    return x;
}

// A fractional L/M converter's output m shows the source at m M/L minus this
// many source samples: its history of N/L zeros, less the linear-phase filter's
// centre (N - 1)/2 at the L-fold rate.
double fractionalDelay(const DVNSRC<double>& src)
{
    const unsigned int n = src.getFilterLength(), l = src.getUpFactor();
    return static_cast<double>(n / l) - (n - 1) / 2.0 / l;
}

// Largest difference from the sine after the start-up, over the middle of the output.
double worstError(const std::vector<double>& y, double amplitude, double frequency, double rate, double delaySeconds,
                  std::size_t skip)
{
    double worst = 0.0;
    for (std::size_t m = skip; m < y.size(); ++m)
    {
        const double expected = amplitude * std::sin(2.0 * kPi * frequency * (m / rate - delaySeconds));
        worst = std::max(worst, std::abs(y[m] - expected));
    }
    return worst;
}

double rms(const std::vector<double>& y, std::size_t skip)
{
    double s = 0.0;
    for (std::size_t m = skip; m < y.size(); ++m)
        s += y[m] * y[m];
    return std::sqrt(s / static_cast<double>(y.size() - skip));
}

// Amplitude of the component at `cycles` per sample (Blackman-Harris window).
double amplitudeAt(const std::vector<double>& y, std::size_t skip, double cycles)
{
    const std::size_t n = y.size() - skip;
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double x = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        const double phase = 2.0 * kPi * cycles * static_cast<double>(i);
        re += w * y[skip + i] * std::cos(phase);
        im += w * y[skip + i] * std::sin(phase);
        wsum += w;
    }
    return 2.0 * std::hypot(re, im) / wsum;
}

// Kaiser's design keeps passband ripple and stopband leakage at about 10^(-A/20)
// of the signal; float samples in and out add a few units of 2^-24.
double rippleBound(double attenuationDb, double amplitude)
{
    return 4.0 * amplitude * std::pow(10.0, -attenuationDb / 20.0) + 4.0 * amplitude * std::ldexp(1.0, -24);
}

struct Fractional
{
    double from, to;
    unsigned int up, down;
};
constexpr Fractional kFractional[] = {{44100.0, 48000.0, 160, 147}, {48000.0, 44100.0, 147, 160}};
} // namespace

// Sines well inside the passband come out as the same sines at the new rate,
// delayed by the converter's delay, within the ripple of the filter design.
TEST(DVNSRC, FractionalConversionReproducesPassbandSines)
{
    const double amplitude = 0.5;
    for (const Fractional& c : kFractional)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Pairs of frequencies, one per channel; the passband ends near 19.5 kHz.
        const double frequencies[][2] = {{100.0, 997.0}, {5000.0, 12345.0}, {17000.0, 19000.0}};
        for (const auto& f : frequencies)
        {
            auto src = makeSRC<double>(c.from, c.to, 512, 2);
            ASSERT_TRUE(src->isFractional());
            ASSERT_EQ(src->getUpFactor(), c.up);
            ASSERT_EQ(src->getDownFactor(), c.down);
            const double delay = fractionalDelay(*src) / c.from;
            const std::size_t length = 512 * 40;
            auto y = runChannels(*src, {sine(amplitude, f[0], c.from, length), sine(amplitude, f[1], c.from, length)}, 512);
            ASSERT_GT(y[0].size(), length * c.to / c.from - 400.0);
            // Skip the output until the filter has seen no more zeros of its history.
            const std::size_t skip = static_cast<std::size_t>(2.0 * src->getHistory() * c.to / c.from) + 1;
            for (int ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE(f[ch]);
                EXPECT_LT(worstError(y[ch], amplitude, f[ch], c.to, delay, skip), rippleBound(src->getAttenuation(), amplitude));
            }
        }
    }
}

// The float form computes in single precision: the same sines, within the
// accumulated rounding of its (about N/L)-term dot products.
TEST(DVNSRC, FloatFractionalConversionReproducesPassbandSines)
{
    for (const Fractional& c : kFractional)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto reference = makeSRC<double>(c.from, c.to, 512, 1);
        auto src = makeSRC<float>(c.from, c.to, 512, 1);
        const std::size_t length = 512 * 24;
        const auto x = sine(0.5, 3000.0, c.from, length);
        auto y = runChannels(*src, {x}, 512);
        auto expected = runChannels(*reference, {x}, 512);
        ASSERT_EQ(y[0].size(), expected[0].size());
        double worst = 0.0;
        for (std::size_t m = 0; m < y[0].size(); ++m)
            worst = std::max(worst, std::abs(y[0][m] - expected[0][m]));
        EXPECT_LT(worst, 1e-6);
    }
}

// What the destination rate cannot carry is removed, not folded back: the
// leakage stays below the attenuation the design promises (the stopband starts
// at 1.02 times the Nyquist frequency of 44.1 kHz, 22491 Hz).
TEST(DVNSRC, FractionalConversionRejectsWhatWouldAlias)
{
    const double amplitude = 0.5;
    struct Case
    {
        double from, to, frequency;
        bool passes; // the tone itself lies in the passband
    };
    const Case cases[] = {
        // 48 -> 44.1 kHz: tones above 22.05 kHz would fold to 20.2 and 21.5 kHz.
        {48000.0, 44100.0, 22600.0, false},
        {48000.0, 44100.0, 23900.0, false},
        // 44.1 -> 48 kHz: the images at 44.1 kHz minus the tone (25.1 and
        // 29.1 kHz) would fold to 22.9 and 18.9 kHz; the tones pass.
        {44100.0, 48000.0, 19000.0, true},
        {44100.0, 48000.0, 15000.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.frequency);
        auto src = makeSRC<double>(c.from, c.to, 512, 1);
        const std::size_t length = 512 * 40;
        std::vector<double> residue = runChannels(*src, {sine(amplitude, c.frequency, c.from, length)}, 512)[0];
        ASSERT_GT(residue.size(), 10000u);
        if (c.passes)
        {
            const double delay = fractionalDelay(*src) / c.from;
            for (std::size_t m = 0; m < residue.size(); ++m)
                residue[m] -= amplitude * std::sin(2.0 * kPi * c.frequency * (m / c.to - delay));
        }
        const std::size_t skip = static_cast<std::size_t>(2.0 * src->getHistory() * c.to / c.from) + 1;
        // Where the tone (going down) or its image at the source rate minus the
        // tone (going up) would land at the destination rate.
        const double image = c.to < c.from ? c.frequency : c.from - c.frequency;
        const double alias = image > c.to / 2 ? c.to - image : image;
        const double aliasDb = 20.0 * std::log10(amplitudeAt(residue, skip, alias / c.to) / amplitude + 1e-300);
        // Kaiser's length formula is an estimate: the design's worst stopband
        // lobe may fall short of A by a fraction of a decibel.
        EXPECT_LT(aliasDb, -(src->getAttenuation() - 1.0));
        // All that is left (the tone's own stopband residue and every image,
        // power-summed), relative to the tone.
        const double leakDb = 20.0 * std::log10(rms(residue, skip) * std::sqrt(2.0) / amplitude + 1e-300);
        EXPECT_LT(leakDb, -(src->getAttenuation() - 3.0));
    }
}

// 44.1 -> 48 -> 44.1 kHz and 48 -> 44.1 -> 48 kHz: the passband comes back as
// it went in, delayed by the two converters' delays.
TEST(DVNSRC, FractionalRoundTripRecoversPassbandSines)
{
    const double amplitude = 0.5;
    for (const Fractional& c : kFractional)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " -> " << c.from);
        auto there = makeSRC<double>(c.from, c.to, 512, 2);
        // Blocks of the intermediate rate vary in length: take them in fixed
        // blocks that the second converter accepts.
        auto back = makeSRC<double>(c.to, c.from, 480, 2);
        const double delay = fractionalDelay(*there) / c.from + fractionalDelay(*back) / c.to;
        const std::size_t length = 512 * 40;
        const double frequencies[2] = {1000.0, 15000.0};
        auto mid = runChannels(*there, {sine(amplitude, frequencies[0], c.from, length),
                                        sine(amplitude, frequencies[1], c.from, length)}, 512);
        std::vector<std::vector<float>> midFloat(2);
        for (int ch = 0; ch < 2; ++ch)
            midFloat[ch].assign(mid[ch].begin(), mid[ch].end());
        auto y = runChannels(*back, midFloat, 480);
        ASSERT_GT(y[0].size(), length - 2000u);
        const std::size_t skip = static_cast<std::size_t>(2.0 * (there->getHistory() + back->getHistory() * c.from / c.to)) + 1;
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE(frequencies[ch]);
            EXPECT_LT(worstError(y[ch], amplitude, frequencies[ch], c.from, delay, skip),
                      2.0 * rippleBound(there->getAttenuation(), amplitude));
        }
    }
}

// A reset clears the history in place: the converter then gives, bit for bit,
// what a freshly set up one gives for the same input, and allocates and frees
// nothing doing so (the DSP host resets its converters on the resetting
// thread, which may be the audio thread).
TEST(DVNSRC, ResetClearsTheHistoryInPlace)
{
    struct Case
    {
        const char* what;
        double from, to;
        unsigned int block;
    };
    const Case cases[] = {
        {"up 2x", 48000.0, 96000.0, 256},
        {"down 2x", 96000.0, 48000.0, 512},
        {"fractional", 44100.0, 48000.0, 441},
    };
    std::vector<float> noise(8192), signal(8192);
    unsigned int seed = 12345;
    for (std::size_t i = 0; i < noise.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        noise[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        signal[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / 44100.0));
    }
    auto check = [&](auto tag, const Case& c) {
        using T = decltype(tag);
        auto fresh = makeSRC<T>(c.from, c.to, c.block);
        auto used = makeSRC<T>(c.from, c.to, c.block);
        run(*used, noise, c.block);
        lumeris::test::AllocationCounter counter;
        used->reset();
        counter.stop();
        EXPECT_EQ(counter.count(), 0u) << c.what;
        EXPECT_EQ(counter.freeCount(), 0u) << c.what;
        std::vector<unsigned int> freshCounts, usedCounts;
        const std::vector<float> expected = run(*fresh, signal, c.block, &freshCounts);
        const std::vector<float> got = run(*used, signal, c.block, &usedCounts);
        EXPECT_EQ(usedCounts, freshCounts) << c.what;
        ASSERT_EQ(got.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << c.what << " sample " << i;
    };
    for (const Case& c : cases)
    {
        check(double(), c);
        check(float(), c);
    }

    DVNSRC<float> notSetUp;
    notSetUp.reset(); // nothing to clear
    EXPECT_FALSE(notSetUp.isSetUp());
}
