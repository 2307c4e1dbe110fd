// Automation fuzzing: every parameter set to random legal values and to the
// ends of its range between 32-sample blocks, HQ Mode toggled, factory
// presets applied and saved states restored mid-run, MIDI learn armed on
// random parameters and random controllers, notes and pitch bend mixed in,
// for thousands of blocks at several rates. The output stays finite, nothing
// crashes, and the plug-in still processes the default setting afterwards.
//
// Two threads, as in a host: this one is the audio thread (blocks, host
// automation, MIDI); the test's message thread runs what the plug-in posts
// to it and what a user or host does there (preset selections, undo, state
// saves and restores), which the audio thread requests at random blocks.
//
// Seeds are printed; LUMERIS_FUZZ_SEED replays one (every rate uses it), and
// LUMERIS_FUZZ_BLOCKS makes a run longer.

#include "framework/KVLAudioProcessor.h"
#include "framework/PresetTestSupport.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>
#include <chrono>

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "support/SourceTree.h"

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

    // The shipped factory presets, in a home folder of the test's own.
    lumeris::test::TempHome home;
    home.factoryFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (juce::File (lumeris::test::sourcePath ("resources/presets/KVPresets.json")).copyFileTo (home.factoryFile()));

    KVLAudioProcessor processor;
    processor.prepareToPlay (rate, kBlock);
    const auto presetCount = static_cast<uint32_t> (processor.presetController->getPresets().size());
    ASSERT_GT (presetCount, 1u) << "the factory presets were not found";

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

    // The message thread's side: learn stores, host notifications, latency,
    // and the requests of the audio loop below, in order.
    std::atomic<bool> done { false };
    std::mutex requestsLock;
    std::vector<std::function<void()>> requests;
    const auto request = [&] (std::function<void()> f) {
        std::lock_guard<std::mutex> lock (requestsLock);
        requests.push_back (std::move (f));
    };
    std::atomic<int> presetsApplied { 0 };
    std::thread messageThread ([&] {
        std::vector<std::function<void()>> now;
        for (;;)
        {
            const bool last = done.load();
            {
                std::lock_guard<std::mutex> lock (requestsLock);
                now.swap (requests);
            }
            for (auto& f : now)
                f();
            now.clear();
            processor.asyncUpdateQueue.handleAsyncUpdate();
            processor.dispatchPendingLatencyReport();
            processor.dispatchPendingPresetRestore();
            if (last)
                break;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    // A factory preset chosen as a user would (with or without an undo
    // step), now and then undone again; or a saved state restored as a host
    // does, which reselects the preset it records.
    const auto applyRandomPreset = [&] {
        const uint32_t choice = static_cast<uint32_t> (random());
        const uint32_t which = static_cast<uint32_t> (random());
        request ([&processor, &states, &presetsApplied, presetCount, choice, which] {
            switch (choice % 4)
            {
                case 0:
                case 1:
                    processor.presetController->selectPreset (which % presetCount, choice % 4 == 0, true);
                    ++presetsApplied;
                    break;
                case 2:
                    processor.undoManager.undo();
                    break;
                default:
                {
                    const auto& state = states[which % states.size()];
                    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                    if (states.size() < 4)
                    {
                        states.emplace_back();
                        processor.getStateInformation (states.back());
                    }
                    break;
                }
            }
        });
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

        if (random() % 100 == 0)
            applyRandomPreset();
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
    EXPECT_GT (presetsApplied.load(), 0);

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
