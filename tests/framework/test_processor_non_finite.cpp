// Non-finite input through the whole plug-in processor (staging, converters
// of HQ Mode, bypass stage, effect with and without its tape stage): NaN and
// infinite samples, alone or in bursts, act exactly like silence in their
// place, so the output stays finite and returns to the clean signal's level
// once the effect's memory has passed.

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kNonFiniteRate = 48000.0;
constexpr int kNonFiniteBlock = 512;
constexpr int kBlocks = 120; // 1.28 s

// Bad input, channel 0 always, channel 1 (when present) for the bursts: a
// single NaN, a burst of +Inf, a single -Inf and a burst mixing all three.
struct BadRun
{
    int start, length;
    float value;
    bool bothChannels;
};
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const BadRun kBadRuns[] = {
    { 5000, 1, kNaN, false }, { 9000, 64, kInf, true }, { 14001, 1, -kInf, false }, { 16000, 300, 0.0f, true },
};

float badValue (const BadRun& r, int t)
{
    if (r.value != 0.0f)
        return r.value;
    const float cycle[3] = { kNaN, kInf, -kInf };
    return cycle[(t - r.start) % 3];
}

struct Case
{
    bool analog;
    bool hq;
    int channels;
    bool bypassed;

    std::string name() const
    {
        return std::string (analog ? "analog" : "plain") + (hq ? " HQ" : "") + (channels == 1 ? " mono" : " stereo")
               + (bypassed ? " bypassed" : "");
    }
};

std::unique_ptr<KVLAudioProcessor> makeProcessor (const Case& c)
{
    auto p = std::make_unique<KVLAudioProcessor>();
    if (c.channels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        if (! p->setBusesLayout (layout))
            return nullptr;
    }
    auto set = [&] (unsigned int index, float plain) {
        p->parameters[index]->setValue (paramValueTo0to1 (index, plain));
    };
    set (10, c.analog ? 1.0f : 0.0f); // Analog
    set (20, c.hq ? 1.0f : 0.0f);     // HQ Mode
    set (6, 60.0f);                   // Amount: the delay line moves
    set (18, 30.0f);                  // Flutter
    p->prepareToPlay (kNonFiniteRate, kNonFiniteBlock);
    p->dspHost->waitForJobs();
    return p;
}

enum class Input
{
    clean,
    bad,
    silenced // 0 where the bad samples are
};

// Every output channel for a 440 Hz / 660 Hz tone pair.
std::vector<std::vector<float>> render (const Case& c, Input input)
{
    auto p = makeProcessor (c);
    if (p == nullptr)
        return {};
    std::vector<std::vector<float>> out (static_cast<size_t> (c.channels));
    juce::AudioBuffer<float> buffer (c.channels, kNonFiniteBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < kBlocks; ++b)
    {
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < kNonFiniteBlock; ++i)
            {
                const int t = b * kNonFiniteBlock + i;
                float x = static_cast<float> (0.4 * std::sin (2.0 * M_PI * (440.0 + 220.0 * ch) * t / kNonFiniteRate));
                for (const auto& r : kBadRuns)
                    if (input != Input::clean && t >= r.start && t < r.start + r.length && (ch == 0 || r.bothChannels))
                        x = input == Input::bad ? badValue (r, t) : 0.0f;
                buffer.setSample (ch, i, x);
            }
        if (c.bypassed)
            p->processBlockBypassed (buffer, midi);
        else
            p->processBlock (buffer, midi);
        for (int ch = 0; ch < c.channels; ++ch)
            out[static_cast<size_t> (ch)].insert (out[static_cast<size_t> (ch)].end(), buffer.getReadPointer (ch),
                                                  buffer.getReadPointer (ch) + kNonFiniteBlock);
    }
    return out;
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += static_cast<double> (x[i]) * x[i];
    return std::sqrt (s / static_cast<double> (to - from));
}
} // namespace

TEST (ProcessorNonFiniteInput, BadSamplesActAsSilenceAndTheOutputRecovers)
{
    std::vector<Case> cases;
    for (bool analog : { true, false })
        for (bool hq : { false, true })
            for (int channels : { 1, 2 })
                cases.push_back ({ analog, hq, channels, false });
    cases.push_back ({ true, true, 2, true }); // bypassed: the dry path
    cases.push_back ({ false, false, 1, true });

    const size_t total = static_cast<size_t> (kBlocks * kNonFiniteBlock);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name());
        const auto bad = render (c, Input::bad);
        const auto silenced = render (c, Input::silenced);
        const auto clean = render (c, Input::clean);
        ASSERT_EQ (bad.size(), static_cast<size_t> (c.channels));
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto& y = bad[static_cast<size_t> (ch)];
            for (size_t i = 0; i < total; ++i)
                ASSERT_TRUE (std::isfinite (y[i])) << "channel " << ch << " sample " << i;
            // Exactly what silence in their place gives.
            EXPECT_EQ (y, silenced[static_cast<size_t> (ch)]) << "channel " << ch;
            // Back at the clean level well within a second.
            const double level = rms (clean[static_cast<size_t> (ch)], total - 24000, total);
            EXPECT_GT (level, 0.1);
            EXPECT_NEAR (rms (y, total - 24000, total), level, 0.01 * level) << "channel " << ch;
        }
    }
}
