/*
 * Constructing the processor registers one parameter object per index, while its audio callbacks
 * do nothing. State is saved and restored through a single KVLPluginState, which is given the
 * processor's own parameter list. ParameterEvents tallies notifications once a test has added it
 * to a parameter as a listener.
 */
#pragma once
// A minimal processor that owns the 29 parameters, for tests of the parts
// that need them attached to a juce::AudioProcessor.

#include "framework/KVLAudioParameter.h"
#include "framework/KVLPluginState.h"

#include <array>

namespace lumeris::test
{
class FrameworkTestProcessor : public juce::AudioProcessor
{
public:
    FrameworkTestProcessor()
    {
        for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
        {
            // addParameter takes ownership, so the array keeps plain pointers that must not be
            // deleted. Adding in index order also makes position i in getParameters() the
            // parameter built with i.
            auto* p = new juce::KVLAudioParameter (i);
            parameters[static_cast<size_t> (i)] = p;
            addParameter (p);
        }
    }

    // Unchecked: i must lie in 0 to kNumParameters - 1, as a negative value turns into a huge
    // index.
    juce::KVLAudioParameter& parameter (int i) { return *parameters[static_cast<size_t> (i)]; }

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& block) override
    {
        pluginState.getStateInformation (block, getParameters());
    }
    void setStateInformation (const void* data, int size) override
    {
        pluginState.setStateInformation (data, size, getParameters());
    }

    std::array<juce::KVLAudioParameter*, kNumParameters> parameters {};
    juce::KVLPluginState pluginState;
};

// Counts gestures and value notifications of one parameter.
struct ParameterEvents : juce::AudioProcessorParameter::Listener
{
    int gestureBegins = 0, gestureEnds = 0, valueChanges = 0;
    // Starts outside the normalised 0 to 1 range, so -1 means no value has arrived yet.
    float lastValue = -1.0f;
    void parameterValueChanged (int, float v) override
    {
        ++valueChanges;
        lastValue = v;
    }
    // The conditional yields the counter itself, so the increment lands on gestureBegins for true
    // and gestureEnds for false; a completed gesture raises both by one.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }
};
} // namespace lumeris::test
