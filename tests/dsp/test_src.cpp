#include "dsp/DVNSRC.h"

#include <gtest/gtest.h>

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
