// What the host hears of changes to the state it saves: every change made here (an edit, a
// MIDI-driven change, a preset, undo and redo, A/B, a learned or cleared mapping, a lock) is
// reported as a change of the plug-in's state, so the host marks its project modified (the
// VST3 wrapper's setDirty, the LV2 wrapper's state:StateChanged); the host's own changes
// (automation, a restored state) are not echoed back to it.

#include "DSPHostTestSupport.h"
#include "PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using lumeris::test::CountingFactory;
using lumeris::test::TempHome;

namespace
{
// Counts what a host's wrapper listens for.
struct StateChangeListener : juce::AudioProcessorListener
{
    int stateChanges = 0;
    // Left empty because parameter values arrive through their own callback, and a value change
    // alone does not count as a change of state.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // JUCE uses this one callback for several kinds of change, such as latency or parameter
        // info, so only those flagged as non-parameter state are counted.
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }
};

// A prepared processor with a listener attached. Members are destroyed in reverse order, so the
// processor goes before the factory and the temporary home it was set up with.
struct HostNotification
{
    TempHome home;
    CountingFactory factory;
    std::unique_ptr<KVLAudioProcessor> owned;
    KVLAudioProcessor* processor = nullptr;
    StateChangeListener listener;
    juce::AudioBuffer<float> buffer { 2, 256 };

    // The order matters: the preset file is in place before the processor is constructed, the
    // effect factory is set before prepareToPlay, and the listener joins last, so it hears nothing
    // of the construction.
    HostNotification()
    {
        home.copyFixtureToFactory ("factory_presets.json");
        owned = std::make_unique<KVLAudioProcessor>();
        processor = owned.get();
        processor->effectFactory = factory.make();
        processor->prepareToPlay (48000.0, 256);
        processor->addListener (&listener);
    }
    // The listener is declared after the processor and so dies first; without this the processor
    // would keep a pointer to a dead listener during its own destruction.
    ~HostNotification() { processor->removeListener (&listener); }

    juce::KVLAudioParameter& amount() { return *processor->parameters[6]; }

    // One block with these controller messages, then the message thread's queued work.
    void processMidi (std::vector<std::pair<int, int>> controllers)
    {
        // Events sit on channel 1 at successive frames from 10, so { { 20, 127 } } becomes
        // controller 20 with value 127 at frame 10. An empty list still runs a block and the
        // queued work.
        juce::MidiBuffer midi;
        int frame = 10;
        for (const auto& [number, value] : controllers)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), frame++);
        buffer.clear();
        processor->processBlock (buffer, midi);
        // Called directly because no message loop runs here; whatever the block queued is done
        // before the caller reads the count.
        processor->asyncUpdateQueue.handleAsyncUpdate();
    }
    void gesture (int source, float normalised)
    {
        // The begin and end calls mark the change as a user's edit from the given source; host
        // automation below sets the value without them.
        amount().beginGesture (source);
        amount().setValueNotifyingHost (normalised);
        amount().endGesture (source);
    }
};

struct Case
{
    const char* what;
    // May be empty, so it is tested before it is called.
    std::function<void (HostNotification&)> setUp; // before the count starts
    std::function<void (HostNotification&)> act;
    // True expects at least one report, false expects exactly none.
    bool reported;
};

const Case kCases[] = {
    { "a drag in the editor", {}, [] (HostNotification& t) { t.gesture (juce::KVLAudioParameter::Mouse, 0.3f); }, true },
    { "a typed value", {}, [] (HostNotification& t) { t.gesture (juce::KVLAudioParameter::Keyboard, 0.7f); }, true },
    { "a mapped controller",
      [] (HostNotification& t) {
          // The map is installed and an empty block run ahead of the count, so only the
          // controller's effect is measured.
          t.processor->pluginState.setMidiMap ({ { { juce::KVLMidi::Controller, 20 }, 6 } });
          t.processor->midiMapUpdated();
          t.processMidi ({});
      },
      [] (HostNotification& t) { t.processMidi ({ { 20, 127 } }); }, true },
    { "a MIDI learn",
      [] (HostNotification& t) {
          // Learning is armed for parameter 6, and the act then supplies the controller to be
          // learned.
          t.processor->midiLearnTarget = 6;
          t.processor->midiLearnArmed = true;
      },
      [] (HostNotification& t) { t.processMidi ({ { 21, 64 } }); }, true },
    { "clearing the mappings",
      [] (HostNotification& t) { t.processor->pluginState.setMidiMap ({ { { juce::KVLMidi::Controller, 20 }, 6 } }); },
      [] (HostNotification& t) { t.processor->pluginState.setMidiMap ({}); }, true },
    { "a lock",
      {},
      [] (HostNotification& t) {
          std::array<bool, kNumParameters> locks {};
          // One lock differs from the all-false array, which the later case writes to a fresh
          // processor expecting no report.
          locks[6] = true;
          t.processor->pluginState.setParameterLockStates (locks);
      },
      true },
    { "opening the advanced pane", {}, [] (HostNotification& t) { t.processor->pluginState.setAttribute ("AdvancedPaneOpen", 1); }, true },
    { "a preset loaded",
      {},
      [] (HostNotification& t) { ASSERT_TRUE (t.processor->presetController->selectPreset (0, true, true)); },
      true },
    { "undo",
      [] (HostNotification& t) { t.gesture (juce::KVLAudioParameter::Mouse, 0.3f); },
      [] (HostNotification& t) { ASSERT_TRUE (t.processor->undoManager.undo()); },
      true },
    { "redo",
      [] (HostNotification& t) {
          // Redo needs an undone edit, so one is made and undone first.
          t.gesture (juce::KVLAudioParameter::Mouse, 0.3f);
          t.processor->undoManager.undo();
      },
      [] (HostNotification& t) { ASSERT_TRUE (t.processor->undoManager.redo()); },
      true },
    { "switching to the other A/B slot",
      [] (HostNotification& t) {
          t.processor->parameterManager.toggleAB ({}, true);
          // Changed after the toggle, so the two slots hold different values when the act toggles
          // back.
          t.amount().setValueNotifyingHost (0.9f);
      },
      [] (HostNotification& t) { t.processor->parameterManager.toggleAB ({}, false); }, true },
    // The host's own changes.
    { "host automation",
      {},
      [] (HostNotification& t) {
          t.amount().setValueNotifyingHost (0.2f);
          t.amount().setValue (0.4f);
          t.amount().sendValueChangedMessageToListeners (0.4f);
      },
      false },
    { "a restored state",
      {},
      [] (HostNotification& t) {
          // The state comes from a second processor without a listener, so preparing it adds
          // nothing to the count.
          KVLAudioProcessor other;
          other.pluginState.setMidiMap ({ { { juce::KVLMidi::Controller, 9 }, 2 } });
          std::array<bool, kNumParameters> locks {};
          locks[3] = true;
          other.pluginState.setParameterLockStates (locks);
          other.parameters[6]->setValueNotifyingHost (0.8f);
          juce::MemoryBlock saved;
          other.getStateInformation (saved);
          t.processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
          // The restore leaves work pending; running it by hand, then a block, brings any late
          // report in before the count is checked.
          t.processor->dispatchPendingPresetRestore();
          t.processor->pluginState.dispatchPendingStateLoaded();
          t.processMidi ({});
      },
      false },
    { "the same lock states written again",
      {},
      [] (HostNotification& t) { t.processor->pluginState.setParameterLockStates ({}); }, false },
    { "blocks without MIDI", {}, [] (HostNotification& t) { t.processMidi ({}); }, false },
};
} // namespace

TEST (HostNotificationCases, EachChangeMadeHereIsReportedAndTheHostsOwnAreNot)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.what);
        // Built afresh for each row, so no mapping, lock or undo step carries over to the next.
        HostNotification t;
        if (c.setUp)
            c.setUp (t);
        // The setup may itself report, as the edit before an undo does, so the count restarts
        // here.
        t.listener.stateChanges = 0;
        // An ASSERT that fails inside a row's function leaves only that function; the check below
        // still runs.
        c.act (t);
        if (c.reported)
            EXPECT_GE (t.listener.stateChanges, 1);
        else
            EXPECT_EQ (t.listener.stateChanges, 0);
    }
}

// The processor goes without telling its host anything on the way (the host's wrapper may be
// half gone by then).
TEST (HostNotificationCases, NothingIsReportedWhileTheProcessorIsDestroyed)
{
    TempHome home;
    // Declared before the processor so that it outlives it, since it stays registered throughout
    // the destruction.
    StateChangeListener listener;
    auto processor = std::make_unique<KVLAudioProcessor>();
    processor->parameters[6]->beginGesture (juce::KVLAudioParameter::Mouse);
    processor->parameters[6]->setValueNotifyingHost (0.5f);
    processor->parameters[6]->endGesture (juce::KVLAudioParameter::Mouse);
    // Added after the edit, so the edit's own report is not counted and only the destruction can
    // raise the count.
    processor->addListener (&listener);
    processor.reset();
    EXPECT_EQ (listener.stateChanges, 0);
}
