// processBlock real-time factor of the plug-in processor: stereo at 48 kHz in
// blocks of 512, HQ Mode off and on, default setting. The "rt_factor" counter
// is audio seconds processed per CPU second (above 1: faster than real time).

#include "framework/KVLAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kHQModeIndex = 20;

void processBlockRealTime (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser; // the processor's timer needs a message manager
    const bool hq = state.range (0) != 0;

    juce::KVLAudioProcessor processor;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (stereo);
    processor.getParameters()[kHQModeIndex]->setValue (hq ? 1.0f : 0.0f);
    processor.prepareToPlay (kRate, kBlock); // builds the effect for the HQ setting off the audio thread

    // One second of the tone (440 whole cycles), made before timing: each block copies its
    // slice, so the timed loop holds the processor and a copy, not the sine's cost or the
    // timer's own system calls of pausing around it.
    constexpr int kTableLength = static_cast<int> (kRate);
    std::vector<float> tone (kTableLength + kBlock);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * static_cast<double> (i) / kRate));
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int position = 0;
    auto fill = [&] {
        buffer.copyFrom (0, 0, tone.data() + position, kBlock);
        buffer.copyFrom (1, 0, tone.data() + position, kBlock);
        position = (position + kBlock) % kTableLength;
    };
    // Past the start-up fades and any hand-over.
    for (int i = 0; i < 200; ++i)
    {
        fill();
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        fill();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["rt_factor"] = benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate,
                                                      benchmark::Counter::kIsRate);
    state.counters["latency"] = processor.getLatencySamples();
    state.SetLabel (hq ? "stereo 48 kHz, HQ on" : "stereo 48 kHz, HQ off");
}
BENCHMARK (processBlockRealTime)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
