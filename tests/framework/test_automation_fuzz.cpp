// Automation fuzzing: every parameter set to random legal values and to the
// ends of its range between 32-sample blocks, HQ Mode toggled, saved states
// restored mid-run, MIDI learn armed on random parameters and random
// controllers, notes and pitch bend mixed in, for thousands of blocks at
// several rates. The output stays finite, nothing crashes, and the plug-in
// still processes the default setting afterwards.
//
// Seeds are printed; LUMERIS_FUZZ_SEED replays one (every rate uses it), and
// LUMERIS_FUZZ_BLOCKS makes a run longer.
//
// The preset controller is not built yet: once it is, applying a random
// preset belongs in `applyRandomPreset` below, next to the state restores.

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>
#include <chrono>

#include <atomic>
#include <cmath>
#include <iostream>
#include <random>
#include <thread>

namespace
{
constexpr int kBlock = 32;

struct FuzzCase
{
    double rate;
    uint32_t seed;
};

class AutomationFuzz : public ::testing::TestWithParam<FuzzCase>
{
};

// A legal normalised value: random, an end of the range, or a step's value.
float randomValue (std::mt19937& random, const juce::AudioProcessorParameter& p)
{
    switch (random() % 4)
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2:
        {
            const int steps = p.getNumSteps();
            if (steps > 1 && steps < 0x7fffffff)
                return static_cast<float> (random() % static_cast<uint32_t> (steps)) / static_cast<float> (steps - 1);
            [[fallthrough]];
        }
        default: return std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
    }
}

juce::MidiMessage randomMidi (std::mt19937& random)
{
    const auto byte = [&] { return static_cast<uint8_t> (random() % 128); };
    const int channel = 1 + static_cast<int> (random() % 16);
    switch (random() % 6)
    {
        case 0:
        case 1: return juce::MidiMessage::controllerEvent (channel, byte(), byte());
        case 2: return juce::MidiMessage::noteOn (channel, byte(), static_cast<uint8_t> (1 + random() % 127));
        case 3: return juce::MidiMessage::noteOff (channel, byte());
        case 4: return juce::MidiMessage::pitchWheel (channel, static_cast<int> (random() % 0x4000));
        default: return juce::MidiMessage::aftertouchChange (channel, byte(), byte());
    }
}

TEST_P (AutomationFuzz, RandomAutomationMidiLearnHQAndRestores)
{
    const auto [rate, defaultSeed] = GetParam();
    uint32_t seed = defaultSeed;
    if (const char* text = std::getenv ("LUMERIS_FUZZ_SEED"))
        seed = static_cast<uint32_t> (std::strtoul (text, nullptr, 10));
    int blocks = 4000;
    if (const char* text = std::getenv ("LUMERIS_FUZZ_BLOCKS"))
        blocks = std::atoi (text);
    std::cout << "automation fuzz at " << rate << " Hz: seed " << seed << ", " << blocks << " blocks" << std::endl;
    RecordProperty ("seed", static_cast<int> (seed));
    SCOPED_TRACE (::testing::Message() << "seed " << seed << " (LUMERIS_FUZZ_SEED=" << seed << " replays it)");
    std::mt19937 random (seed);

    KVLAudioProcessor processor;
    processor.prepareToPlay (rate, kBlock);

    // A map on a few controllers, so that some MIDI lands on parameters from
    // the start; learning adds more.
    KVLAudioProcessor::MidiMap map;
    for (int i = 0; i < 8; ++i)
        map[{ juce::KVLMidi::Controller, static_cast<int32_t> (random() % 128) }] = static_cast<int32_t> (random() % 29);
    map[{ juce::KVLMidi::PitchBend, -1 }] = 2;
    processor.pluginState.setMidiMap (map);
    processor.midiMapUpdated();

    // Saved states to restore mid-run: the defaults and one random setting.
    std::vector<juce::MemoryBlock> states (1);
    processor.getStateInformation (states[0]);

    // The message thread's side: learn stores, host notifications, latency.
    std::atomic<bool> done { false };
    std::thread messageThread ([&] {
        while (! done.load())
        {
            processor.asyncUpdateQueue.handleAsyncUpdate();
            processor.dispatchPendingLatencyReport();
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    const auto applyRandomPreset = [&] {
        // The preset controller's presets go here once it exists; until then a
        // saved state stands in for one (restored as a host would, between blocks).
        const auto& state = states[random() % states.size()];
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    };

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    double phase = 0.0;
    const auto& params = processor.getParameters();
    for (int block = 0; block < blocks; ++block)
    {
        SCOPED_TRACE (block);
        for (int i = 0; i < kBlock; ++i)
        {
            const float x = static_cast<float> (0.5 * std::sin (phase));
            phase += 2.0 * M_PI * 220.0 / rate;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }

        // Host automation: a few parameters each block, now and then all.
        const int changes = block % 97 == 0 ? 29 : static_cast<int> (random() % 4);
        for (int c = 0; c < changes; ++c)
        {
            const int index = changes == 29 ? c : static_cast<int> (random() % 29);
            if (index == 20)
                continue;
            params[index]->setValue (randomValue (random, *params[index]));
        }
        if (random() % 150 == 0) // HQ Mode
            params[20]->setValue (params[20]->getValue() < 0.5f ? 1.0f : 0.0f);

        midi.clear();
        const int events = static_cast<int> (random() % 6);
        for (int e = 0; e < events; ++e)
            midi.addEvent (randomMidi (random), static_cast<int> (random() % kBlock));

        // MIDI learn on a random parameter (HQ Mode included: never learnt).
        if (random() % 200 == 0)
        {
            processor.midiLearnTarget = static_cast<int32_t> (random() % 29);
            processor.midiLearnArmed = true;
        }
        else if (random() % 50 == 0)
        {
            processor.midiLearnArmed = false;
        }

        if (random() % 400 == 0)
        {
            applyRandomPreset();
            if (states.size() < 4)
            {
                states.emplace_back();
                processor.getStateInformation (states.back());
            }
        }
        if (random() % 1000 == 0)
            processor.reset();

        if (random() % 20 == 0)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "channel " << c << ", sample " << i;
    }
    done = true;
    messageThread.join();

    // Afterwards the defaults still give the input back with the effect's usual level.
    processor.midiLearnArmed = false;
    processor.setStateInformation (states[0].getData(), static_cast<int> (states[0].getSize()));
    processor.reset();
    // An HQ change the restore made rebuilds on the job thread and swaps in at
    // a block boundary once faded out: on a loaded machine the build can take
    // seconds, so blocks go on, at a real-time-like pace, until it has settled.
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while ((processor.dspHost->isSwapPending() || processor.dspHost->isHQ() != processor.dspHost->isRequestedHQ())
               && juce::Time::getMillisecondCounter() < deadline)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        EXPECT_FALSE (processor.dspHost->isSwapPending()) << "the HQ swap after the restore did not settle";
    }
    const int preRoll = static_cast<int> (0.1 * rate) / kBlock;
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int block = -2 * preRoll; block < static_cast<int> (0.2 * rate) / kBlock; ++block)
    {
        if (block == -preRoll)
            processor.dspHost->waitForJobs();
        if (block == 0)
            inEnergy = outEnergy = 0.0;
        for (int i = 0; i < kBlock; ++i)
        {
            const float x = static_cast<float> (0.5 * std::sin (phase));
            phase += 2.0 * M_PI * 220.0 / rate;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
            inEnergy += static_cast<double> (x) * x;
        }
        midi.clear();
        processor.processBlock (buffer, midi);
        for (int i = 0; i < kBlock; ++i)
            outEnergy += static_cast<double> (buffer.getSample (0, i)) * buffer.getSample (0, i);
    }
    EXPECT_GT (outEnergy, 0.25 * inEnergy);
    EXPECT_LT (outEnergy, 4.0 * inEnergy);
}

INSTANTIATE_TEST_SUITE_P (Rates, AutomationFuzz,
                          ::testing::Values (FuzzCase { 44100.0, 101u }, FuzzCase { 48000.0, 202u },
                                             FuzzCase { 96000.0, 303u }),
                          [] (const ::testing::TestParamInfo<FuzzCase>& info)
                          { return std::to_string (static_cast<int> (info.param.rate)); });
} // namespace
