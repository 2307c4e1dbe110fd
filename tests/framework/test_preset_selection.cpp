// Selecting and applying presets, locked parameters, the modified flag and
// the controller's signals.

#include "PresetSignalLog.h"
#include "PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

using lumeris::test::PresetSignalLog;
using lumeris::test::TempHome;
using Log = std::vector<std::string>;

namespace
{
using lumeris::test::F1;
using lumeris::test::F2;
using lumeris::test::F4;

// Checks what choosing a preset does to the parameter values, the modified flag, the undo history
// and the controller's signals, on a real processor. The constructor copies the factory presets
// into a temporary home before it builds the processor, which starts with preset 1 selected. Tests
// act through the controller and read values back in plain units, while the parameters themselves
// hold 0 to 1. After setPlain() they call updateModifiedState() themselves when the flag has to be
// current.
struct PresetSelection : ::testing::Test
{
    PresetSelection()
    {
        home.copyFixtureToFactory ("factory_presets.json");
        processor = std::make_unique<KVLAudioProcessor>();
    }
    juce::KVLPresetController& controller() { return *processor->presetController; }
    float plain (int i) { return processor->parameters[static_cast<size_t> (i)]->getPlainValue(); }
    void setPlain (int i, float v)
    {
        processor->parameters[static_cast<size_t> (i)]->setValueNotifyingHost (paramValueTo0to1 (static_cast<unsigned> (i), v));
    }

    // Declared before the processor, so it is built first and destroyed last: the processor never
    // outlives its home.
    TempHome home;
    std::unique_ptr<KVLAudioProcessor> processor;
};
} // namespace

TEST_F (PresetSelection, SelectingAppliesValuesAndSignalsInOrder)
{
    // Presets: 0 Slow Wow, 1 Default Wobble (selected), 2 Seasick (closed section).
    PresetSignalLog log (controller());
    // The begin signal carries the uuid of the preset being left (F2), the end signal that of the
    // new one (F4). Flag and name are announced before the uuid is recorded, and the new index
    // only after it.
    EXPECT_TRUE (controller().selectPreset (2, true, true));
    EXPECT_EQ (log.log, (Log { "opened:1", "begin:" + F2.toStdString(), "modified:0", "name:Seasick:1",
                               "recorded:" + F4.toStdString(), "selected:2", "end:" + F4.toStdString() }));
    EXPECT_FLOAT_EQ (plain (2), 0.3f);
    EXPECT_FLOAT_EQ (plain (6), 100.0f);
    EXPECT_FLOAT_EQ (plain (7), 2.0f);
    EXPECT_FLOAT_EQ (plain (4), 140.0f); // left alone: the preset holds no BPM
    EXPECT_EQ (processor->pluginState.getAttribute ("LastPresetRecorded"), F4);
    EXPECT_EQ (controller().getLastPresetName(), "Seasick");
}

TEST_F (PresetSelection, SelectingTheSelectedPresetAgainOnlyActsWhenModified)
{
    PresetSignalLog log (controller());
    EXPECT_FALSE (controller().selectPreset (1, true, true));
    EXPECT_TRUE (log.log.empty());

    setPlain (6, 70.0f);
    // Compares just the parameter that moved: 70 against the preset's 40 turns the flag on, which
    // is what lets the same index be selected again below.
    controller().updateModifiedState (6u, processor->parameters[6]->getValue());
    EXPECT_TRUE (controller().isModified());
    const auto steps = processor->undoManager.getNumSteps();
    EXPECT_TRUE (controller().selectPreset (1, true, true));
    EXPECT_FLOAT_EQ (plain (6), 40.0f);
    EXPECT_FALSE (controller().isModified());
    EXPECT_EQ (processor->undoManager.getNumSteps(), steps + 1);
}

TEST_F (PresetSelection, LockedParametersKeepTheirValuesAndShowAsModifiedLater)
{
    std::array<bool, kNumParameters> locked {};
    // Parameter 2 is locked, parameter 6 is not, so one selection shows both outcomes.
    locked[2] = true;
    processor->pluginState.setParameterLockStates (locked);
    setPlain (2, 7.0f);
    controller().selectPreset (0, true, true);
    EXPECT_FLOAT_EQ (plain (2), 7.0f);
    EXPECT_FLOAT_EQ (plain (6), 20.0f);
    EXPECT_FALSE (controller().isModified());
    // Selecting cleared the flag although the locked value differs from the preset. This call
    // without an index compares the parameters anew, finds that 7.0 and sets the flag.
    controller().updateModifiedState();
    EXPECT_TRUE (controller().isModified());
}

TEST_F (PresetSelection, WhatCountsAsAModification)
{
    auto& c = controller(); // Default Wobble: Speed 10.05, BPM 140, Amount 40, Flutter 60
    struct Case
    {
        unsigned index;
        float plainValue;
        bool modified;
    };
    const Case cases[] = {
        { 0, 0.0f, false },     // Master On/Off never counts
        { 9, 30.0f, false },    // the preset holds no Wet/Dry
        { 4, 140.03f, false },  // snaps to the preset's 140.0
        { 4, 140.1f, true },
        { 6, 40.0f, false },
        { 6, 41.0f, true },
    };
    for (const auto& k : cases)
        EXPECT_EQ (c.isParameterModified (k.index, paramValueTo0to1 (k.index, k.plainValue)), k.modified)
            << k.index << " " << k.plainValue;

    PresetSignalLog log (c);
    setPlain (0, 0.0f);
    setPlain (9, 30.0f);
    // Both changed parameters are ones that do not count, so the flag stays off, and no signal is
    // sent because it did not change.
    c.updateModifiedState();
    EXPECT_FALSE (c.isModified());
    EXPECT_TRUE (log.log.empty());
    setPlain (18, 10.0f);
    c.updateModifiedState (18u, processor->parameters[18]->getValue());
    EXPECT_EQ (log.log, (Log { "modified:1" }));
    // Given index back at the preset's value: the others decide.
    setPlain (18, 60.0f);
    c.updateModifiedState (18u, processor->parameters[18]->getValue());
    EXPECT_FALSE (c.isModified());
}

TEST_F (PresetSelection, OutOfRangeValuesAreClampedWhenApplied)
{
    // The values are keyed by parameter index. 150 lies above the top of parameter 6 and ends as
    // 100, -3 lies below the bottom of parameter 2 and ends as 0.1.
    home.writeUser (R"({"LM3X": {"sections": [{"presets": [{"name": "Hot", "uuid": "hot", "values": {"6": 150, "2": -3}}]}]}})");
    controller().loadPresets();
    EXPECT_TRUE (controller().selectPresetByUuid ("hot"));
    EXPECT_FLOAT_EQ (plain (6), 100.0f);
    EXPECT_FLOAT_EQ (plain (2), 0.1f);
    EXPECT_THROW (controller().selectPresetByUuid ("nobody"), std::runtime_error);
}

TEST_F (PresetSelection, RestoredSelectionIsNoUndoStepButTheNextClickIsOne)
{
    EXPECT_EQ (processor->undoManager.getNumSteps(), 0u);
    const float amountBefore = plain (6);
    controller().selectPreset (0, true, true);
    ASSERT_EQ (processor->undoManager.getNumSteps(), 1u);

    // Attached after the first selection, so the log holds only what undo sends.
    PresetSignalLog log (controller());
    processor->undoManager.undo();
    EXPECT_FLOAT_EQ (plain (6), amountBefore);
    EXPECT_EQ (*controller().getSelectedPreset(), 1u);
    EXPECT_FALSE (controller().isModified());
    // restorePresetSelection: the name twice (new selection, then restore).
    EXPECT_TRUE (log.contains ("name:Default Wobble:1"));
    EXPECT_TRUE (log.contains ("name:Default Wobble:0"));
    EXPECT_EQ (std::count (log.log.begin(), log.log.end(), "recorded:" + F2.toStdString()), 2);

    processor->undoManager.redo();
    EXPECT_FLOAT_EQ (plain (6), 20.0f);
    EXPECT_EQ (*controller().getSelectedPreset(), 0u);
}

TEST_F (PresetSelection, RestoreSelectionSetsTheGivenFlag)
{
    PresetSignalLog log (controller());
    controller().restorePresetSelection (F1, true);
    EXPECT_EQ (*controller().getSelectedPreset(), 0u);
    EXPECT_TRUE (controller().isModified());
    EXPECT_EQ (log.log.back(), "recorded:" + F1.toStdString());
    log.log.clear();
    // An unknown uuid is ignored without a signal here, whereas selectPresetByUuid throws for one.
    controller().restorePresetSelection ("nobody", false);
    EXPECT_TRUE (log.log.empty());
}
