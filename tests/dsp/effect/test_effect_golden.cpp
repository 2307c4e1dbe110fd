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
// The runs at 96 kHz and above were pinned again when the equaliser's long
// kernels moved to long far-tail partitions (another summation order): every
// sample of them, in every kernel class, stayed within 6.4e-8 of the values
// before.
//
// Every kernel class the processor runs is checked, each against its own
// fingerprints: the classes with fused multiply-adds (biquad blocks, table
// lookups, multiply-add forms, crossfades, complex multiply-accumulates,
// polynomials) round differently from the baseline, by design. Their outputs
// must still stay within a small distance of the baseline's.
#include "dsp/effect/DVN7416DSP.h"
#include "vector/DVNDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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
    // Block sizes cycle through these (0 ends the list; at most four sizes,
    // so the fifth entry is always the end).
    unsigned int sizes[5];
    // Parameters before the first block, and changes before block b.
    std::function<void(P&, unsigned int)> control;
    // Fingerprints per kernel class: DVNSSE41, DVNAVX2FMA, DVNAVX512F.
    std::uint64_t expected[3];
};

// The kernel classes by instruction-set level, in the order of the
// fingerprints of a scenario.
struct KernelChoice
{
    const char* name;
    int level;
    bool fma;
};
const KernelChoice kKernels[] = {{"DVNSSE41", 5, false}, {"DVNAVX2FMA", 8, true}, {"DVNAVX512F", 9, true},
                                 {"DVNAVX", 7, false},   {"DVNAVXFMA", 7, true}};

bool processorRuns(const KernelChoice& k)
{
    return DVNCPUDetect::instrset_detect() >= k.level && (!k.fma || DVNCPUDetect::hasFMA3());
}

// Installs a kernel class for the test and the processor's own choice after it.
struct KernelScope
{
    explicit KernelScope(const KernelChoice& k) { installed = vDVN_vSSETestInit(k.level, k.fma); }
    ~KernelScope() { vDVN_wrapperReset(); }
    bool installed = false;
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

std::uint64_t runScenario(const Scenario& s, std::vector<double>* samples = nullptr)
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
            {
                hash.add(out[c][i]);
                if (samples)
                    samples->push_back(out[c][i]);
            }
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
    {"Defaults", 48000.0, 2, 0, 80, {512, 0}, nullptr,
     {0x5ced3f68afa1ed1ull, 0xabaf0fbc64ea52f8ull, 0xabaf0fbc64ea52f8ull}},
    {"Everything", 48000.0, 2, 0, 80, {512, 0}, everything,
     {0xdb3599c51315ae76ull, 0x75e0168b9ff3fd87ull, 0x75e0168b9ff3fd87ull}},
    {"Ramping", 48000.0, 2, 0, 80, {512, 0}, ramping,
     {0xe9bc8e1e6e3d2bdbull, 0xaea9c3d3cb0969b7ull, 0xaea9c3d3cb0969b7ull}},
    {"Mode1", 48000.0, 2, 0, 60, {512, 0}, [](P& p, unsigned int b) { mode(p, b, 1.0f); },
     {0x154a839970e12077ull, 0x951d351959211a1cull, 0x951d351959211a1cull}},
    {"Mode2", 48000.0, 2, 0, 60, {512, 0}, [](P& p, unsigned int b) { mode(p, b, 2.0f); },
     {0xedd4fc09c633a15full, 0x5516db9a68cd9e34ull, 0x5516db9a68cd9e34ull}},
    {"ColourSweep", 48000.0, 2, 0, 80, {512, 0}, colourSweep,
     {0x27ac906f21410c64ull, 0xa79ada7fbad48aull, 0xa79ada7fbad48aull}},
    {"OddBlocks", 44100.0, 2, 0, 120, {100, 37, 300, 1000}, ramping,
     {0x6aaf7eb9eaa6c3e4ull, 0xc32764aeab17e32aull, 0xc32764aeab17e32aull}},
    {"Mono", 48000.0, 1, 0, 60, {256, 77, 0}, everything,
     {0xc3e2534a27389cabull, 0xffcb25c84e038b1full, 0xffcb25c84e038b1full}},
    {"Rate96k", 96000.0, 2, 0, 60, {512, 0}, colourSweep,
     {0xcfe9bc77ae4e52f9ull, 0x8b6a3e4fe37937cfull, 0x8b6a3e4fe37937cfull}},
    {"Oversampled2", 48000.0, 2, 2, 40, {256, 0}, ramping,
     {0x560cf260567e74eeull, 0xd4d8d64d6cf9f5cdull, 0xd4d8d64d6cf9f5cdull}},
    {"Oversampled4", 48000.0, 2, 4, 30, {256, 0}, ramping,
     {0xd0580e4d170b1691ull, 0x327b2486fbc55416ull, 0x327b2486fbc55416ull}},
};

// DVNAVX rounds every product like the baseline and gives its bits for
// blocks whose lengths are multiples of its steps; odd block lengths move the
// boundary between the vector body and the remainder of the operations that
// group the two differently (complex multiply-accumulates, crossfades, table
// lookups), so those scenarios have their own fingerprints.
std::uint64_t avxFingerprint(const Scenario& s)
{
    struct Entry
    {
        const char* name;
        std::uint64_t value;
    };
    static const Entry own[] = {{"OddBlocks", 0x7fdd41b49e86ac35ull}, {"Mono", 0xbc746dd204d5082bull}};
    for (const Entry& e : own)
        if (std::strcmp(e.name, s.name) == 0)
            return e.value;
    return s.expected[0];
}

// The fingerprint of scenario s with kernel class c. DVNAVXFMA computes
// exactly what DVNAVX2FMA computes (the effect runs double-precision
// operations only), so it shares that class's fingerprints.
std::uint64_t expectedFingerprint(const Scenario& s, std::size_t c)
{
    const std::string name = kKernels[c].name;
    if (name == "DVNAVX")
        return avxFingerprint(s);
    if (name == "DVNAVXFMA")
        return s.expected[1];
    return s.expected[c];
}

class EffectGolden : public testing::TestWithParam<Scenario>
{
};

TEST_P(EffectGolden, OutputMatchesReferenceBitForBit)
{
    const Scenario& s = GetParam();
#if defined(__GLIBC__) && defined(__x86_64__)
    int checked = 0;
    for (std::size_t c = 0; c < std::size(kKernels); ++c)
    {
        if (!processorRuns(kKernels[c]))
            continue;
        KernelScope scope(kKernels[c]);
        ASSERT_TRUE(scope.installed) << kKernels[c].name;
        const std::uint64_t h = runScenario(s);
        EXPECT_EQ(h, expectedFingerprint(s, c)) << s.name << " with " << kKernels[c].name << ": 0x" << std::hex << h;
        ++checked;
    }
    EXPECT_GT(checked, 0);
#else
    GTEST_SKIP() << "reference fingerprints were recorded with glibc on x86-64";
#endif
}

// The fused classes change last bits, never the sound: every sample stays
// within a small distance of the baseline's.
TEST_P(EffectGolden, WideClassesStayCloseToTheBaseline)
{
    const Scenario& s = GetParam();
    std::vector<double> reference;
    {
        KernelScope scope(kKernels[0]);
        runScenario(s, &reference);
    }
    for (std::size_t c = 1; c < std::size(kKernels); ++c)
    {
        if (!processorRuns(kKernels[c]))
            continue;
        KernelScope scope(kKernels[c]);
        std::vector<double> samples;
        runScenario(s, &samples);
        ASSERT_EQ(samples.size(), reference.size());
        double worst = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            worst = std::max(worst, std::fabs(samples[i] - reference[i]));
        EXPECT_LT(worst, 1e-6) << s.name << " with " << kKernels[c].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, EffectGolden, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });
} // namespace
