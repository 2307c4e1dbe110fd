// The processor with its presets: initial values and defaults from the
// default preset, and the saved state's recorded preset and modified flag.

#include "PresetSignalLog.h"
#include "PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using lumeris::test::TempHome;

namespace
{
using lumeris::test::F1;
using lumeris::test::F2;

float plain (KVLAudioProcessor& p, int i) { return p.parameters[static_cast<size_t> (i)]->getPlainValue(); }
} // namespace

TEST (ProcessorPresets, ParametersStartAtTheDefaultPresetAndTheRecordElsewhere)
{
    TempHome home;
    home.writeFactory (R"({"LM3X": {"sections": [{"presets": [
        {"name": "D", "uuid": "d", "values": {"2": 10.05, "6": 150}}]}]}})");
    KVLAudioProcessor processor;
    EXPECT_FLOAT_EQ (plain (processor, 2), 10.05f);
    EXPECT_FLOAT_EQ (plain (processor, 4), 120.0f);   // no value: the record default
    EXPECT_FLOAT_EQ (plain (processor, 6), 100.0f);   // 150 limited to the range
    EXPECT_FLOAT_EQ (processor.parameters[6]->getDefaultPlainValue(), 100.0f);
    EXPECT_EQ (processor.pluginState.getAttribute ("LastPresetRecorded"), "d");
    EXPECT_EQ (processor.pluginState.getAttribute ("InstantiationVersion"), "3.15.0");

    // Recomputed defaults are not limited, and values stay.
    processor.parameters[2]->setValueNotifyingHost (paramValueTo0to1 (2, 4.0f));
    processor.updateParameterDefaults();
    EXPECT_FLOAT_EQ (processor.parameters[6]->getDefaultPlainValue(), 150.0f);
    EXPECT_FLOAT_EQ (processor.parameters[2]->getDefaultPlainValue(), 10.05f);
    EXPECT_FLOAT_EQ (plain (processor, 2), 4.0f);
}

TEST (ProcessorPresets, SavedStateCarriesTheRecordedPresetAndItsModifiedFlag)
{
    TempHome home;
    home.copyFixtureToFactory ("factory_presets.json");
    juce::MemoryBlock modifiedState, cleanState;
    {
        KVLAudioProcessor processor;
        processor.presetController->selectPreset (0, true, true); // Slow Wow
        processor.getStateInformation (cleanState);
        processor.parameters[6]->setValueNotifyingHost (paramValueTo0to1 (6, 55.0f));
        processor.getStateInformation (modifiedState);
    }
    {
        KVLAudioProcessor session;
        EXPECT_EQ (*session.presetController->getSelectedPreset(), 1u); // a new instance: the default
        session.setStateInformation (modifiedState.getData(), static_cast<int> (modifiedState.getSize()));
        EXPECT_EQ (session.presetController->getLastPresetUuid(), F1);
        EXPECT_EQ (*session.presetController->getSelectedPreset(), 0u);
        EXPECT_TRUE (session.presetController->isModified());
        EXPECT_FLOAT_EQ (plain (session, 6), 55.0f);

        session.setStateInformation (cleanState.getData(), static_cast<int> (cleanState.getSize()));
        EXPECT_EQ (*session.presetController->getSelectedPreset(), 0u);
        EXPECT_FALSE (session.presetController->isModified());
        EXPECT_FLOAT_EQ (plain (session, 6), 20.0f);
    }
}

TEST (ProcessorPresets, StateRestoredOnAnotherThreadReselectsOnTheMessageThread)
{
    TempHome home;
    home.copyFixtureToFactory ("factory_presets.json");
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock state;
    {
        KVLAudioProcessor processor;
        processor.presetController->selectPreset (0, true, true);
        processor.getStateInformation (state);
    }
    KVLAudioProcessor session;
    std::thread host ([&] { session.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    host.join();
    EXPECT_EQ (*session.presetController->getSelectedPreset(), 1u); // not yet
    session.pluginState.dispatchPendingStateLoaded();
    session.dispatchPendingPresetRestore();
    EXPECT_EQ (*session.presetController->getSelectedPreset(), 0u);
}

// A host that restores a state on a thread of its own and reads it back at once on the message
// thread gets the state as it settles (the named preset, or the default one when the state
// names none, selected again), not the moment before; both reads agree with a restore made on
// the message thread.
TEST (ProcessorPresets, StateReadBackRightAfterAnOffThreadRestoreIsTheSettledOne)
{
    TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock state;
    {
        KVLAudioProcessor withoutPresets; // its state names no preset
        withoutPresets.getStateInformation (state);
    }
    home.copyFixtureToFactory ("factory_presets.json");
    KVLAudioProcessor direct;
    direct.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock expected;
    direct.getStateInformation (expected);

    KVLAudioProcessor session;
    std::thread host ([&] { session.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    host.join();
    juce::MemoryBlock early, settled;
    session.getStateInformation (early);
    session.pluginState.dispatchPendingStateLoaded();
    session.dispatchPendingPresetRestore();
    session.getStateInformation (settled);
    EXPECT_EQ (early, settled);
    EXPECT_EQ (early, expected);
}

namespace juce
{
// The Linux message loop's own step (juce_events): runs one pending message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Some hosts create and destroy the plug-in on a thread of their own while
// JUCE's message thread keeps running (the LV2 wrapper runs that loop itself):
// a reselection posted by a restore, or a latency report, must never run into
// a processor that is being destroyed.
TEST (ProcessorPresets, DestroyedOffTheMessageThreadWhileItsCallbacksRun)
{
    TempHome home;
    home.copyFixtureToFactory ("factory_presets.json");
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock state;
    {
        KVLAudioProcessor processor;
        processor.presetController->selectPreset (0, true, true);
        processor.getStateInformation (state);
    }
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 250; ++i)
        {
            KVLAudioProcessor processor;
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            std::this_thread::sleep_for (std::chrono::microseconds (100 * (i % 7)));
        }
        done = true;
    });
    while (! done)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();
    host.join();
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
