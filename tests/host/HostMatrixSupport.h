#pragma once
// What the host-matrix, cycle and chunk tests share: one plug-in under test
// (the processor itself, or the built LV2/VST3 through JUCE's hosting), a
// deterministic test signal, and the checks every configuration passes.

#include "framework/KVLAudioProcessor.h"
#include "plugin/host/HostSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lumeris::test
{
enum class Target
{
    processor,
    lv2,
    vst3
};

inline std::string targetName (Target t)
{
    return t == Target::processor ? "Processor" : (t == Target::lv2 ? "LV2" : "VST3");
}

constexpr int kNumPluginParameters = 29;
constexpr int kMasterIndex = 0;
constexpr int kWetDryIndex = 9;
constexpr int kAnalogIndex = 10;
constexpr int kHQIndex = 20;

// One instance of the plug-in with its 29 parameters in index order.
struct PluginUnderTest
{
    Target target = Target::processor;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<juce::AudioProcessorParameter*> params;
    int numIn = 2, numOut = 2;

    juce::AudioProcessor& get() { return *processor; }
    juce::AudioProcessorParameter& param (int index) { return *params[static_cast<size_t> (index)]; }

    // Host bypass: the processor's processBlockBypassed, the hosted formats'
    // bypass parameter.
    void setBypassed (bool bypassed)
    {
        bypassOn = bypassed;
        if (target != Target::processor)
            if (auto* b = processor->getBypassParameter())
                b->setValue (bypassed ? 1.0f : 0.0f);
    }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        if (bypassOn && target == Target::processor)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);
    }

    bool bypassOn = false;
};

// Loads the plug-in (a processor, or the built bundle through JUCE's hosting)
// with the given channel counts. The LV2 format object must outlive the result.
inline std::unique_ptr<PluginUnderTest> makePlugin (Target target, juce::LV2PluginFormat* lv2Format, double rate,
                                                    int block, int numIn, int numOut, std::string& error)
{
    auto result = std::make_unique<PluginUnderTest>();
    result->target = target;
    result->numIn = numIn;
    result->numOut = numOut;
    juce::String message;
    if (target == Target::processor)
    {
        result->processor = std::make_unique<juce::KVLAudioProcessor>();
    }
    else if (target == Target::lv2)
    {
        result->processor = lumeris_host::loadLV2 (*lv2Format, LUMERIS_LV2_URI, rate, block, message);
    }
    else
    {
        result->processor = lumeris_host::loadVST3 (juce::File (LUMERIS_VST3_BUNDLE), rate, block, message);
    }
    if (result->processor == nullptr)
    {
        error = "cannot load: " + message.toStdString();
        return nullptr;
    }
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numIn));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOut));
    if (! result->processor->setBusesLayout (layout))
    {
        error = "layout refused: " + std::to_string (numIn) + " -> " + std::to_string (numOut);
        return nullptr;
    }
    // The plug-in's own parameters come first (the VST3 wrapper appends Bypass
    // and MIDI CC parameters; the LV2 host lists its "enabled" port by symbol).
    for (auto* p : result->processor->getParameters())
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID().startsWith ("sym:"))
                continue;
        if (p == result->processor->getBypassParameter())
            continue;
        result->params.push_back (p);
    }
    if (result->params.size() < static_cast<size_t> (kNumPluginParameters))
    {
        error = "only " + std::to_string (result->params.size()) + " parameters";
        return nullptr;
    }
    result->params.resize (kNumPluginParameters);
    return result;
}

// A deterministic, finite test signal: two tones and (unless asked for
// none) a little white noise, a different mix per channel, peak below 0.6.
class TestSignal
{
public:
    explicit TestSignal (double rate, uint32_t seed = 1, double noiseLevel = 0.05)
        : sampleRate (rate), noiseAmount (noiseLevel), random (seed)
    {
    }

    float next (int channel)
    {
        const double t = static_cast<double> (position[static_cast<size_t> (channel)]++) / sampleRate;
        const double f1 = channel == 0 ? 331.0 : 517.0;
        const double tone = 0.3 * std::sin (2.0 * M_PI * f1 * t) + 0.15 * std::sin (2.0 * M_PI * 2711.0 * t);
        return static_cast<float> (tone + noiseAmount * noise (random));
    }

private:
    double sampleRate;
    double noiseAmount;
    std::mt19937 random;
    std::uniform_real_distribution<double> noise { -1.0, 1.0 };
    std::array<int64_t, 2> position {};
};

// Every input and output sample of a run, per channel.
struct Recording
{
    std::vector<std::vector<float>> in, out;
    bool finite = true;
    int64_t subnormals = 0;

    int64_t length() const { return out.empty() ? 0 : static_cast<int64_t> (out[0].size()); }
};

// Runs numSamples through the plug-in in blocks of `block` (the last one
// shorter), recording input and output; before each block `beforeBlock` may
// change parameters (it gets the block's first sample index).
template <typename BeforeBlock>
void runBlocks (PluginUnderTest& plugin, TestSignal& signal, Recording& rec, int block, int64_t numSamples,
                BeforeBlock&& beforeBlock)
{
    const int channels = std::max (plugin.numIn, plugin.numOut);
    rec.in.resize (static_cast<size_t> (plugin.numIn));
    rec.out.resize (static_cast<size_t> (plugin.numOut));
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int64_t done = 0; done < numSamples;)
    {
        const int n = static_cast<int> (std::min<int64_t> (block, numSamples - done));
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        for (int c = 0; c < plugin.numIn; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = signal.next (c);
                buffer.setSample (c, i, x);
                rec.in[static_cast<size_t> (c)].push_back (x);
            }
        beforeBlock (rec.length());
        midi.clear();
        plugin.process (buffer, midi);
        for (int c = 0; c < plugin.numOut; ++c)
        {
            const float* out = buffer.getReadPointer (c);
            for (int i = 0; i < n; ++i)
            {
                rec.finite = rec.finite && std::isfinite (out[i]);
                rec.subnormals += std::fpclassify (out[i]) == FP_SUBNORMAL ? 1 : 0;
                rec.out[static_cast<size_t> (c)].push_back (out[i]);
            }
        }
        done += n;
    }
}

// Largest difference between the output over [start, end) and the input
// delayed by `latency` (a mono input feeds every output channel).
inline double delayedInputError (const Recording& rec, int64_t start, int64_t end, int latency)
{
    double worst = 0.0;
    for (size_t c = 0; c < rec.out.size(); ++c)
    {
        const auto& in = rec.in[std::min (c, rec.in.size() - 1)];
        for (int64_t i = std::max<int64_t> (start, latency); i < end; ++i)
            worst = std::max (worst, std::abs (static_cast<double> (rec.out[c][static_cast<size_t> (i)])
                                               - in[static_cast<size_t> (i - latency)]));
    }
    return worst;
}

// Seeds: fixed by default so a run is repeatable; LUMERIS_FUZZ_SEED replaces it
// (to replay a failure, or to explore in long runs).
inline uint32_t fuzzSeed (uint32_t fallback)
{
    if (const char* text = std::getenv ("LUMERIS_FUZZ_SEED"))
        return static_cast<uint32_t> (std::strtoul (text, nullptr, 10));
    return fallback;
}
} // namespace lumeris::test
