// Gestures and preset changes as undo steps (joining within 0.5 s), and the
// A/B comparison, on the processor with its preset controller.

#include "PresetSignalLog.h"
#include "PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

using lumeris::test::TempHome;
using juce::KVLParameterManager;

namespace
{
struct ParameterManager : ::testing::Test
{
    ParameterManager()
    {
        home.copyFixtureToFactory ("factory_presets.json");
        processor = std::make_unique<KVLAudioProcessor>();
        processor->undoManager.setClock ([this] { return clock; });
    }

    juce::KVLAudioParameter& p (int i) { return *processor->parameters[static_cast<size_t> (i)]; }
    float plain (int i) { return p (i).getPlainValue(); }
    // One user edit: a gesture that moves the parameter to a plain value.
    void edit (int i, float plainValue)
    {
        p (i).beginGesture (juce::KVLAudioParameter::Mouse);
        p (i).setValueNotifyingHost (paramValueTo0to1 (static_cast<unsigned> (i), plainValue));
        p (i).endGesture (juce::KVLAudioParameter::Mouse);
    }
    juce::KVLUndoManager& undo() { return processor->undoManager; }
    juce::KVLParameterManager& manager() { return processor->parameterManager; }

    TempHome home;
    int64_t clock = 1'000'000;
    std::unique_ptr<KVLAudioProcessor> processor;
};
} // namespace

TEST_F (ParameterManager, AGestureThatEndsWhereItBeganMakesNoStep)
{
    p (6).beginGesture (juce::KVLAudioParameter::Mouse);
    const float start = p (6).getValue();
    p (6).setValueNotifyingHost (0.9f);
    p (6).setValueNotifyingHost (start);
    p (6).endGesture (juce::KVLAudioParameter::Mouse);
    EXPECT_EQ (undo().getNumSteps(), 0u);
    EXPECT_FALSE (manager().hasPendingAction());
}

TEST_F (ParameterManager, EditsJoinTheStepOpenedLessThanHalfASecondBefore)
{
    const float speed = plain (2), amount = plain (6);
    edit (2, 3.0f);
    clock += 499;
    edit (6, 70.0f); // 0.499 s after the step was opened: joins
    EXPECT_EQ (undo().getNumSteps(), 1u);
    clock += 1; // 0.5 s after the opening (not after the last edit): new step
    edit (9, 50.0f);
    EXPECT_EQ (undo().getNumSteps(), 2u);

    undo().undo();
    EXPECT_FLOAT_EQ (plain (9), 100.0f);
    undo().undo();
    EXPECT_FLOAT_EQ (plain (2), speed);
    EXPECT_FLOAT_EQ (plain (6), amount);
    undo().redo();
    EXPECT_FLOAT_EQ (plain (2), 3.0f);
    EXPECT_FLOAT_EQ (plain (6), 70.0f);
}

TEST_F (ParameterManager, AnEditRightAfterUndoStartsANewStepAndDropsTheRedo)
{
    edit (2, 3.0f);
    edit (2, 4.0f);
    ASSERT_EQ (undo().getNumSteps(), 1u);
    clock += 1000;
    edit (2, 5.0f);
    undo().undo();
    EXPECT_FLOAT_EQ (plain (2), 4.0f);
    edit (2, 6.0f); // no time passed: a new step all the same
    EXPECT_EQ (undo().getNumSteps(), 2u);
    EXPECT_FALSE (undo().canRedo());
    undo().undo();
    EXPECT_FLOAT_EQ (plain (2), 4.0f);
}

TEST_F (ParameterManager, OverlappingGesturesMakeOneActionHandedOverAtTheLastEnd)
{
    p (2).beginGesture (juce::KVLAudioParameter::Mouse);
    p (6).beginGesture (juce::KVLAudioParameter::Keyboard);
    p (2).setValueNotifyingHost (0.7f);
    p (6).setValueNotifyingHost (0.7f);
    p (2).endGesture (juce::KVLAudioParameter::Mouse);
    EXPECT_EQ (undo().getNumSteps(), 0u);
    p (6).endGesture (juce::KVLAudioParameter::Keyboard);
    ASSERT_EQ (undo().getNumSteps(), 1u);
    undo().undo();
    EXPECT_FLOAT_EQ (plain (2), 10.05f);
    EXPECT_FLOAT_EQ (plain (6), 40.0f);
}

TEST_F (ParameterManager, PresetChangesAlwaysOpenAStepThatAQuickEditJoins)
{
    auto& c = *processor->presetController;
    edit (2, 3.0f);
    c.selectPreset (0, true, true); // immediately after: still a new step
    EXPECT_EQ (undo().getNumSteps(), 2u);
    clock += 200;
    edit (9, 40.0f); // joins the preset change
    EXPECT_EQ (undo().getNumSteps(), 2u);

    undo().undo(); // the edit and the preset change together
    EXPECT_EQ (*c.getSelectedPreset(), 1u);
    EXPECT_FLOAT_EQ (plain (2), 3.0f);
    EXPECT_FLOAT_EQ (plain (9), 100.0f);
    // The step before was made while "Default Wobble" was modified by the edit.
    undo().undo();
    EXPECT_FLOAT_EQ (plain (2), 10.05f);
}

TEST_F (ParameterManager, APastedLinkIsOneStepThatRedoesWithoutSelecting)
{
    auto& c = *processor->presetController;
    manager().beginPresetChange (c.getLastPresetUuid());
    p (2).setValueNotifyingHost (paramValueTo0to1 (2, 2.0f));
    p (6).setValueNotifyingHost (paramValueTo0to1 (6, 90.0f));
    manager().endPresetChange ({});
    ASSERT_EQ (undo().getNumSteps(), 1u);
    c.selectPreset (0, false, false);
    undo().undo();
    EXPECT_FLOAT_EQ (plain (6), 40.0f);
    EXPECT_EQ (*c.getSelectedPreset(), 1u); // the uuid before: reselected
    c.selectPreset (2, false, false);
    undo().redo();
    EXPECT_FLOAT_EQ (plain (6), 90.0f);
    EXPECT_EQ (*c.getSelectedPreset(), 2u); // empty uuid: selection untouched
}

TEST_F (ParameterManager, ABTogglingStoresAndRestoresWithoutUndoSteps)
{
    const juce::String uuid = processor->presetController->getLastPresetUuid();
    edit (2, 3.0f); // A: Speed 3
    const auto steps = undo().getNumSteps();

    EXPECT_EQ (manager().toggleAB (uuid, false), 1); // to B: A stored, nothing restored
    EXPECT_FLOAT_EQ (plain (2), 3.0f);
    EXPECT_TRUE (manager().hasSnapshot ("A"));
    EXPECT_FALSE (manager().hasSnapshot ("B"));
    p (2).setValueNotifyingHost (paramValueTo0to1 (2, 8.0f)); // B: Speed 8

    EXPECT_EQ (manager().toggleAB (uuid, false), 0); // back to A
    EXPECT_FLOAT_EQ (plain (2), 3.0f);
    EXPECT_EQ (manager().toggleAB (uuid, false), 1); // B again
    EXPECT_FLOAT_EQ (plain (2), 8.0f);
    EXPECT_EQ (undo().getNumSteps(), steps);

    // The arrow copies the current state into both slots and flips the slot.
    EXPECT_EQ (manager().toggleAB (uuid, true), 0);
    EXPECT_FLOAT_EQ (plain (2), 8.0f);
    EXPECT_EQ (manager().toggleAB (uuid, false), 1);
    EXPECT_FLOAT_EQ (plain (2), 8.0f);
    EXPECT_EQ (undo().getNumSteps(), steps);
}

TEST_F (ParameterManager, ABRestoresThePresetModifiedFlag)
{
    auto& c = *processor->presetController;
    const juce::String uuid = c.getLastPresetUuid();
    manager().toggleAB (uuid, false); // A: unmodified
    edit (6, 77.0f);
    c.updateModifiedState();
    ASSERT_TRUE (c.isModified());
    manager().toggleAB (uuid, false); // back to A
    EXPECT_FALSE (c.isModified());
    EXPECT_FLOAT_EQ (plain (6), 40.0f);
}

TEST_F (ParameterManager, NoParameterOfThisProductHasLinkPartners)
{
    for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
        EXPECT_TRUE (KVLParameterManager::linkedParameters (i).empty()) << i;
}

namespace
{
// A copy of the product's table with link rules added, installed for the
// life of the object (the product's own table sets none).
struct InstalledLinkRules
{
    InstalledLinkRules() : table (kParamSpecs) {}
    void install() { KVLParameterManager::installLinkRules (&table); }
    ~InstalledLinkRules() { KVLParameterManager::installLinkRules (nullptr); }
    KVLParameterManager::LinkRuleTable table;
};

enum class Rule { capped, floored, exclusive, none };

void setRule (KVLParamSpec& record, Rule rule, int partner, float ratio)
{
    if (rule == Rule::capped)
        record.upperLinkedParam = partner;
    else if (rule == Rule::floored)
        record.pairedParam = partner;
    else if (rule == Rule::exclusive)
        record.linkedParams = { partner };
    record.linkRatio = ratio;
}
} // namespace

// Amount (6) drives Wet/Dry (9) while a gesture on Amount is open: the partner
// is held within the driving rule's limit; when the partner is already
// inside it, the driving parameter is held within the partner's own rule.
TEST_F (ParameterManager, LinkRulesHoldPartnersWhileTheDrivingGestureIsOpen)
{
    struct Case
    {
        const char* name;
        Rule amountRule;
        float amountRatio;
        Rule wetDryRule;
        float wetDryRatio;
        float wetDryBefore, amountEdit;
        float amountAfter, wetDryAfter;
    };
    const Case cases[] = {
        { "capped partner", Rule::capped, 1.0f, Rule::none, 0.0f, 100.0f, 40.0f, 40.0f, 40.0f },
        { "capped partner already inside", Rule::capped, 1.0f, Rule::none, 0.0f, 30.0f, 50.0f, 50.0f, 30.0f },
        { "floored partner", Rule::floored, 2.0f, Rule::none, 0.0f, 10.0f, 30.0f, 30.0f, 60.0f },
        { "exclusive partner at 1", Rule::exclusive, 0.0f, Rule::none, 0.0f, 70.0f, 1.0f, 1.0f, 0.0f },
        { "exclusive partner elsewhere", Rule::exclusive, 0.0f, Rule::none, 0.0f, 70.0f, 50.0f, 50.0f, 70.0f },
        { "the partner's own rule holds the driver", Rule::capped, 1.0f, Rule::floored, 2.0f, 30.0f, 50.0f, 60.0f, 30.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InstalledLinkRules rules;
        setRule (rules.table[6], c.amountRule, 9, c.amountRatio);
        setRule (rules.table[9], c.wetDryRule, 6, c.wetDryRatio);
        rules.install();
        processor = std::make_unique<KVLAudioProcessor>();
        processor->undoManager.setClock ([this] { return clock; });
        p (9).setValueNotifyingHost (paramValueTo0to1 (9, c.wetDryBefore));
        p (6).setValueNotifyingHost (paramValueTo0to1 (6, 20.0f));
        edit (6, c.amountEdit);
        EXPECT_FLOAT_EQ (plain (6), c.amountAfter);
        EXPECT_FLOAT_EQ (plain (9), c.wetDryAfter);
        // One step holds the partner too: undo brings both back.
        EXPECT_EQ (undo().getNumSteps(), 1u);
        undo().undo();
        EXPECT_FLOAT_EQ (plain (6), 20.0f);
        EXPECT_FLOAT_EQ (plain (9), c.wetDryBefore);
    }
}

TEST_F (ParameterManager, LinkRulesActOnlyInsideGesturesAndRefuseUnknownPartners)
{
    InstalledLinkRules rules;
    setRule (rules.table[6], Rule::capped, 9, 1.0f);
    rules.install();
    ASSERT_EQ (KVLParameterManager::linkedParameters (6).size(), 1u);
    EXPECT_EQ (*KVLParameterManager::linkedParameters (6)[0], 9);
    // Automation without a gesture moves Amount alone.
    p (6).setValueNotifyingHost (paramValueTo0to1 (6, 10.0f));
    EXPECT_FLOAT_EQ (plain (9), 100.0f);

    rules.table[6].upperLinkedParam = 40;
    p (6).beginGesture (juce::KVLAudioParameter::Mouse);
    EXPECT_THROW (p (6).setValueNotifyingHost (paramValueTo0to1 (6, 30.0f)), std::out_of_range);
    p (6).endGesture (juce::KVLAudioParameter::Mouse);
}
