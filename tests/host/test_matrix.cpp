// The plug-in at every rate and block size a host may use, through the
// processor itself and through the built LV2 in JUCE's hosting: 44.1 to
// 192 kHz; blocks of 1 to 4096 samples and one longer than prepared; mono to
// mono, mono to stereo and stereo to stereo (the LV2 in stereo: its ports are
// fixed when it is built); HQ off and on. In every
// configuration the output is finite and free of subnormals, and with Wet/Dry
// at 0 and with the host's bypass the output is the input delayed by exactly
// the latency the plug-in reports.
//
// (The built VST3 is left out of the matrix: JUCE's VST3 wrapper copies a
// block into scratch channels of the prepared size, so a host block longer
// than prepared overruns them before the plug-in sees it. Its formats test
// covers the usual sizes.)
//
// Also: preparing again at another rate without releasing, resets in between,
// and release/prepare cycles.

#include "HostMatrixSupport.h"

#include <iostream>
#include <thread>

using namespace lumeris::test;
using juce::AudioProcessor;

namespace
{
constexpr int kOverPrepared = -1; // a block longer than prepared
constexpr int kPreparedForOversize = 512;
constexpr int kOversizeBlock = 1500;

struct MatrixCase
{
    Target target;
    double rate;
};

std::string caseName (const ::testing::TestParamInfo<MatrixCase>& info)
{
    return targetName (info.param.target) + "_" + std::to_string (static_cast<int> (info.param.rate));
}

// The latency a freshly prepared processor reports for this configuration.
int referenceLatency (double rate, int block, int numIn, int numOut, bool hq)
{
    juce::KVLAudioProcessor reference;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numIn));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOut));
    reference.setBusesLayout (layout);
    reference.getParameters()[kHQIndex]->setValue (hq ? 1.0f : 0.0f);
    reference.prepareToPlay (rate, block);
    return reference.getLatencySamples();
}

int64_t samplesFor (double rate, double seconds, int block)
{
    const auto n = static_cast<int64_t> (std::ceil (rate * seconds));
    return (n + block - 1) / block * block;
}

class HostMatrix : public ::testing::TestWithParam<MatrixCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::LV2PluginFormat> lv2Format;

    juce::LV2PluginFormat* lv2()
    {
        if (lv2Format == nullptr)
        {
            lv2Format = std::make_unique<juce::LV2PluginFormat>();
            lumeris_host::addLV2Folder (*lv2Format, juce::File (LUMERIS_LV2_BUNDLE).getParentDirectory());
        }
        return lv2Format.get();
    }

    // One configuration: Wet/Dry 0 from the start, then normal processing,
    // then bypass.
    void runConfiguration (int blockSpec, int numIn, int numOut, bool hq)
    {
        const auto [target, rate] = GetParam();
        const int prepared = blockSpec == kOverPrepared ? kPreparedForOversize : blockSpec;
        const int block = blockSpec == kOverPrepared ? kOversizeBlock : blockSpec;
        SCOPED_TRACE (::testing::Message() << targetName (target) << " " << rate << " Hz, block " << block
                                           << " (prepared " << prepared << "), " << numIn << " -> " << numOut
                                           << ", HQ " << (hq ? "on" : "off"));
        std::string error;
        auto plugin = makePlugin (target, target == Target::lv2 ? lv2() : nullptr, rate, prepared, numIn, numOut, error);
        ASSERT_NE (plugin, nullptr) << error;

        // Wet/Dry 0 with the analog stage off: the dry input, delayed by the
        // reported latency. (The tape stage, hiss and hum sit outside the
        // wet/dry mix, so with Analog on they colour the dry signal too.) In
        // HQ mode the dry signal passes the converters, whose filters ripple
        // slightly and would remove white noise near the host's Nyquist
        // frequency: there the signal is the tones alone.
        plugin->param (kHQIndex).setValue (hq ? 1.0f : 0.0f);
        plugin->param (kWetDryIndex).setValue (0.0f);
        plugin->param (kAnalogIndex).setValue (0.0f);
        plugin->get().prepareToPlay (rate, prepared);

        TestSignal signal (rate, 1, hq ? 0.0 : 0.05);
        Recording rec;
        const auto noChange = [] (int64_t) {};
        // The processor takes the values in prepareToPlay; a hosted LV2 with
        // its first block (its wrapper prepares before the host hands values
        // over), from which Wet/Dry glides (0.15 s). HQ Mode on in that first
        // block swaps in the doubled-rate instance built ahead when preparing,
        // at once and at every rate: the output is heard from the start (no
        // rebuild while it stays faded out, which took seconds at 88.2 kHz and
        // above), and the new latency reaches the host once the plug-in's
        // message thread reports it (a timer of 30 ms).
        if (target == Target::lv2)
        {
            const int expectedLatency = referenceLatency (rate, prepared, numIn, numOut, hq);
            runBlocks (*plugin, signal, rec, block, samplesFor (rate, 0.05, block), noChange);
            if (hq)
            {
                // Past the latency, the dry input (Wet/Dry gliding to 0 from
                // the same signal's wet path) is heard, not a faded output.
                double in = 0.0, out = 0.0;
                const auto& x = rec.in[0];
                const auto& y = rec.out[0];
                const auto delay = static_cast<size_t> (expectedLatency);
                for (size_t i = delay + 64; i < y.size(); ++i)
                {
                    in += static_cast<double> (x[i - delay]) * x[i - delay];
                    out += static_cast<double> (y[i]) * y[i];
                }
                EXPECT_GT (in, 0.0);
                EXPECT_GT (out, 0.5 * in) << "HQ Mode on in the first block: the output stayed faded out "
                                             "(the doubled-rate instance was not ready)";
            }
            const auto deadline = juce::Time::getMillisecondCounter() + 2000;
            while (plugin->get().getLatencySamples() != expectedLatency && juce::Time::getMillisecondCounter() < deadline)
            {
                runBlocks (*plugin, signal, rec, block, block, noChange);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            ASSERT_EQ (plugin->get().getLatencySamples(), expectedLatency)
                << "the HQ Mode of the first block was not reported within 2 s";
            // Then on until the output is heard (bounded by the same deadline).
            const auto heard = [&rec] (int64_t n)
            {
                double in = 0.0, out = 0.0;
                const auto& x = rec.in[0];
                const auto& y = rec.out[0];
                for (size_t i = y.size() - static_cast<size_t> (n); i < y.size(); ++i)
                    in += static_cast<double> (x[i]) * x[i], out += static_cast<double> (y[i]) * y[i];
                return out > 0.5 * in;
            };
            const auto chunk = samplesFor (rate, 0.02, block);
            do
            {
                runBlocks (*plugin, signal, rec, block, chunk, noChange);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            } while (! heard (chunk) && juce::Time::getMillisecondCounter() < deadline);
            runBlocks (*plugin, signal, rec, block, samplesFor (rate, 0.17, block), noChange);
        }
        // The processor reports its latency in prepareToPlay; the LV2 through
        // its latency port, read by the host after a block.
        const int latency = plugin->get().getLatencySamples();
        EXPECT_GT (latency, 0);
        const auto window = samplesFor (rate, 0.01, block);
        auto start = rec.length() + block; // past the first block's fade-in
        runBlocks (*plugin, signal, rec, block, block + window, noChange);
        if (! hq)
        {
            EXPECT_LE (delayedInputError (rec, start, rec.length(), latency), 1.0e-6) << "Wet/Dry 0";
        }
        else
        {
            // The converters' delay is not a whole number of host samples:
            // the reported latency is within a sample of it (the bound is
            // below the error of the tones misaligned by one sample).
            const double atLatency = delayedInputError (rec, start, rec.length(), latency);
            EXPECT_LE (atLatency, 0.06) << "Wet/Dry 0, HQ";
        }

        // The effect at its defaults (Wet/Dry gliding back to 100 %).
        plugin->param (kWetDryIndex).setValue (1.0f);
        plugin->param (kAnalogIndex).setValue (1.0f);
        runBlocks (*plugin, signal, rec, block, samplesFor (rate, 0.02, block), noChange);

        // Bypass: after the 50 ms crossfade, the input delayed by the latency.
        plugin->setBypassed (true);
        runBlocks (*plugin, signal, rec, block, samplesFor (rate, 0.06, block), noChange);
        start = rec.length();
        runBlocks (*plugin, signal, rec, block, window, noChange);
        EXPECT_LE (delayedInputError (rec, start, rec.length(), latency), 1.0e-6) << "bypass";
        EXPECT_EQ (plugin->get().getLatencySamples(), latency);

        EXPECT_TRUE (rec.finite);
        EXPECT_EQ (rec.subnormals, 0);
        plugin->get().releaseResources();
    }
};

TEST_P (HostMatrix, EveryBlockSizeLayoutAndHQMode)
{
    // Every configuration builds the effect anew, which costs far more than
    // the audio; the sanitizer builds run a few sizes only.
#if LUMERIS_SANITIZER_BUILD
    const std::vector<int> allBlocks { 1, kOverPrepared };
    const std::vector<int> someBlocks { kOverPrepared };
#else
    const std::vector<int> allBlocks { 1, 16, 32, 64, 441, 512, 1024, 4096, kOverPrepared };
    const std::vector<int>& someBlocks = allBlocks;
#endif
    struct Layout
    {
        int in, out;
    };
    const bool lv2 = GetParam().target == Target::lv2;
    // The LV2's ports are fixed when it is built: stereo in and out.
    const std::vector<Layout> layouts = lv2 ? std::vector<Layout> { { 2, 2 } } : std::vector<Layout> { { 2, 2 }, { 1, 1 }, { 1, 2 } };
    for (const auto& layout : layouts)
    {
        const bool everySize = ! lv2 && layout.in == 2;
        for (int block : everySize ? allBlocks : someBlocks)
            for (bool hq : { false, true })
                runConfiguration (block, layout.in, layout.out, hq);
    }
}

std::vector<MatrixCase> matrixCases()
{
    std::vector<MatrixCase> cases;
    for (auto target : { Target::processor, Target::lv2 })
        for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
            cases.push_back ({ target, rate });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Targets, HostMatrix, ::testing::ValuesIn (matrixCases()), caseName);

// ---------------------------------------------------------------------------
// Preparing again, resets and release/prepare cycles.

class PrepareCycles : public ::testing::TestWithParam<Target>
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::LV2PluginFormat lv2Format;

    // Processes 50 ms and checks that the plug-in still passes audio, finite.
    void expectWorking (PluginUnderTest& plugin, double rate, int block, const char* step)
    {
        SCOPED_TRACE (step);
        TestSignal signal (rate, 3);
        Recording rec;
        runBlocks (plugin, signal, rec, block, samplesFor (rate, 0.05, block), [] (int64_t) {});
        EXPECT_TRUE (rec.finite);
        EXPECT_EQ (rec.subnormals, 0);
        double energy = 0.0;
        for (auto x : rec.out[0])
            energy += static_cast<double> (x) * x;
        EXPECT_GT (energy / static_cast<double> (rec.out[0].size()), 1.0e-4);
    }
};

TEST_P (PrepareCycles, PrepareAgainResetAndReleaseKeepWorking)
{
    if (GetParam() == Target::lv2)
        lumeris_host::addLV2Folder (lv2Format, juce::File (LUMERIS_LV2_BUNDLE).getParentDirectory());
    std::string error;
    auto plugin = makePlugin (GetParam(), &lv2Format, 48000.0, 512, 2, 2, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto& p = plugin->get();

    p.prepareToPlay (48000.0, 512);
    expectWorking (*plugin, 48000.0, 512, "first prepare");
    // Another rate and block size without a release in between.
    p.prepareToPlay (96000.0, 256);
    expectWorking (*plugin, 96000.0, 256, "prepared again at 96 kHz");
    p.reset();
    expectWorking (*plugin, 96000.0, 256, "after reset");
    plugin->param (kHQIndex).setValue (1.0f);
    p.prepareToPlay (44100.0, 1024);
    p.reset();
    p.reset();
    expectWorking (*plugin, 44100.0, 1024, "HQ, 44.1 kHz, two resets");

    const double rates[] = { 48000.0, 192000.0, 88200.0, 44100.0 };
    for (int cycle = 0; cycle < 8; ++cycle)
    {
        SCOPED_TRACE (cycle);
        p.releaseResources();
        plugin->param (kHQIndex).setValue (cycle % 2 == 0 ? 0.0f : 1.0f);
        const double rate = rates[cycle % 4];
        const int block = 64 << (cycle % 4);
        p.prepareToPlay (rate, block);
        if (cycle % 3 == 1)
            p.reset();
        expectWorking (*plugin, rate, block, "release/prepare cycle");
    }
    p.releaseResources();
    p.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Targets, PrepareCycles, ::testing::Values (Target::processor, Target::lv2, Target::vst3),
                          [] (const ::testing::TestParamInfo<Target>& info) { return targetName (info.param); });
} // namespace
