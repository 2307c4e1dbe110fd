// Output fingerprints of the effect: every sample of a few long runs, hashed
// bit for bit, against the values of a reference build. Optimisations of the
// processing must keep these runs bit-identical (a change that reorders
// floating-point work shows up here and needs its own tolerance test).
//
// The runs cover the default settings, every modulation feature at once (tempo
// lock, random modulation with a seed, wet delay, rate crossfades), free-rate
// modulation with every control ramping (the per-sample cosine path), each tape
// mode, a Color sweep (kernel redesigns and equaliser crossfades), odd block
// sizes (direct-convolution heads), mono, 96 kHz and the oversampled kernels.
//
// The reference values depend on the C library's exp/log/sin/cos, so they are
// checked only with the C library they were recorded with (glibc, x86-64).
#include "dsp/effect/DVN7416DSP.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
using P = DVN7416DSP;

struct Scenario
{
    const char* name;
    double rate;
    int channels;
    unsigned int factor;
    unsigned int blocks;
    // Block sizes cycle through these (0 ends the list).
    unsigned int sizes[4];
    // Parameters before the first block, and changes before block b.
    std::function<void(P&, unsigned int)> control;
    std::uint64_t expected;
};

// FNV-1a over the bytes of every output sample.
struct Hash
{
    std::uint64_t value = 1469598103934665603ull;
    void add(double x)
    {
        unsigned char bytes[sizeof(double)];
        std::memcpy(bytes, &x, sizeof(double));
        for (unsigned char b : bytes)
        {
            value ^= b;
            value *= 1099511628211ull;
        }
    }
};

// A repeatable test signal: a sine plus white noise from a fixed LCG.
double signalAt(std::uint64_t& lcg, unsigned int channel, std::uint64_t t)
{
    lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
    const double noise = static_cast<double>(lcg >> 11) * (1.0 / 9007199254740992.0) - 0.5;
    return 0.4 * std::sin(0.031 * static_cast<double>(t) + channel) + 0.2 * noise;
}

std::uint64_t runScenario(const Scenario& s)
{
    const unsigned int maxBlock = 1024;
    DVNAbstractDSP::HostConfig config;
    config.blockSize = static_cast<int>(maxBlock);
    config.sampleRate = s.rate;
    config.numInputChannels = s.channels;
    config.numOutputChannels = s.channels;
    const unsigned int f = std::max(1u, s.factor);
    auto dsp = std::make_unique<P>(config, s.factor);
    dsp->reset();
    DVNAudioBuffer<double> in(static_cast<unsigned int>(s.channels), maxBlock * f);
    DVNAudioBuffer<double> out(static_cast<unsigned int>(s.channels), maxBlock * f);
    std::uint64_t lcg = 12345, t = 0;
    Hash hash;
    unsigned int sizeIndex = 0;
    for (unsigned int b = 0; b < s.blocks; ++b)
    {
        if (s.sizes[sizeIndex] == 0)
            sizeIndex = 0;
        const unsigned int n = s.sizes[sizeIndex++] * f;
        if (s.control)
            s.control(*dsp, b);
        for (unsigned int i = 0; i < n; ++i, ++t)
            for (unsigned int c = 0; c < in.getNumChannels(); ++c)
                in[c][i] = signalAt(lcg, c, t);
        dsp->beginBlock();
        dsp->process64(in, out, nullptr, n, false);
        dsp->endBlock();
        for (unsigned int c = 0; c < out.getNumChannels(); ++c)
            for (unsigned int i = 0; i < n; ++i)
                hash.add(out[c][i]);
    }
    return hash.value;
}

void set(P& p, unsigned int index, float v)
{
    p.setParameter(index, false, v);
}

void everything(P& p, unsigned int b)
{
    if (b == 0)
    {
        set(p, P::kRandomMode, 6.0f);
        set(p, P::kRandomSeed, 1234.0f);
        set(p, P::kRandomSpeed, 10.0f);
        set(p, P::kRateMode, 1.0f);
        set(p, P::kTempoSync, 1.0f);
        set(p, P::kWetDelay, 120.0f);
        set(p, P::kStereoPhase, 90.0f);
        set(p, P::kShape, 40.0f);
        set(p, P::kWetDry, 70.0f);
        p.setPlaying(true);
    }
    if (b % 16 == 0)
        set(p, P::kNote, static_cast<float>((b / 16) % 10));
    p.setTempoAndPosition(static_cast<double>(b) * 0.02, 120.0);
}

// Free rate with Speed, Shape, Stereo Phase, Phase Offset and Amount moving.
void ramping(P& p, unsigned int b)
{
    if (b % 6 == 0)
    {
        const float x = static_cast<float>((b / 6) % 5);
        set(p, P::kSpeed, 0.5f + 3.7f * x);
        set(p, P::kShape, 10.0f + 20.0f * x);
        set(p, P::kStereoPhase, 40.0f * x);
        set(p, P::kPhaseOffset, 300.0f - 50.0f * x);
        set(p, P::kAmount, 100.0f - 15.0f * x);
        set(p, P::kFlutterAmount, 10.0f * x);
        set(p, P::kMultiplier, x);
        set(p, P::kWetDelay, 20.0f * x);
    }
}

void mode(P& p, unsigned int b, float m)
{
    if (b == 0)
    {
        set(p, P::kAnalogMode, m);
        set(p, P::kAnalogSaturation, 150.0f);
        set(p, P::kShape, 100.0f);
    }
}

void colourSweep(P& p, unsigned int b)
{
    set(p, P::kAnalogColor, static_cast<float>((b * 7) % 200));
    if (b == 20)
        set(p, P::kAnalogMode, 2.0f);
    if (b == 45)
        set(p, P::kAnalogOn, 0.0f);
    if (b == 60)
        set(p, P::kAnalogOn, 1.0f);
}

const Scenario kScenarios[] = {
    {"Defaults", 48000.0, 2, 0, 80, {512, 0}, nullptr, 0x5ced3f68afa1ed1ull},
    {"Everything", 48000.0, 2, 0, 80, {512, 0}, everything, 0xdb3599c51315ae76ull},
    {"Ramping", 48000.0, 2, 0, 80, {512, 0}, ramping, 0xe9bc8e1e6e3d2bdbull},
    {"Mode1", 48000.0, 2, 0, 60, {512, 0}, [](P& p, unsigned int b) { mode(p, b, 1.0f); }, 0x154a839970e12077ull},
    {"Mode2", 48000.0, 2, 0, 60, {512, 0}, [](P& p, unsigned int b) { mode(p, b, 2.0f); }, 0xedd4fc09c633a15full},
    {"ColourSweep", 48000.0, 2, 0, 80, {512, 0}, colourSweep, 0x27ac906f21410c64ull},
    {"OddBlocks", 44100.0, 2, 0, 120, {100, 37, 300, 1000}, ramping, 0x6aaf7eb9eaa6c3e4ull},
    {"Mono", 48000.0, 1, 0, 60, {256, 77, 0}, everything, 0xc3e2534a27389cabull},
    {"Rate96k", 96000.0, 2, 0, 60, {512, 0}, colourSweep, 0x95e33f533edd8ccdull},
    {"Oversampled2", 48000.0, 2, 2, 40, {256, 0}, ramping, 0x4d32c7230023042eull},
    {"Oversampled4", 48000.0, 2, 4, 30, {256, 0}, ramping, 0x3121e447fb811cull},
};

class EffectGolden : public testing::TestWithParam<Scenario>
{
};

TEST_P(EffectGolden, OutputMatchesReferenceBitForBit)
{
    const Scenario& s = GetParam();
    const std::uint64_t h = runScenario(s);
#if defined(__GLIBC__) && defined(__x86_64__)
    EXPECT_EQ(h, s.expected) << s.name << ": 0x" << std::hex << h;
#else
    GTEST_SKIP() << "reference fingerprints were recorded with glibc on x86-64";
#endif
}

INSTANTIATE_TEST_SUITE_P(Runs, EffectGolden, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });
} // namespace
