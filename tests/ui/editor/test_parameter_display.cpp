// Parameter changes carried into the display: the value pair the sketch gets, the disable
// maps of the product's records, the sketch layers a parameter switches off and the preset's
// modified state; chained disabling (a control in
// chain mode follows whether the parameters that enable it are disabled), with records the
// test sets up on the controls' own copies (the product's table has no chain-mode record), and
// parameter indices beyond the table, which the editor passes over instead of throwing out of
// its timer.

#include "EditorTestSupport.h"

#include "product/DVNParamValues.h"
#include "product/KVLParamSpec.h"

#include <algorithm>

using namespace editortest;

namespace
{
// The control's own copy of its record, which the test rewrites to build chains the product's
// table does not have.
struct RecordAccess : juce::KVLControl
{
    static KVLParamSpec& of (juce::KVLControl& c) { return c.*(&RecordAccess::spec); }
};

constexpr unsigned kAnalogOnOff = 10; // off (0) disables 11, 12, 13 and 19

struct ChainCase
{
    const char* what;
    unsigned parent;   // a parameter Analog On/Off disables
    unsigned child;    // listed as the parent's dependent
    int chainMode;     // the child's record
    bool hasEntry;     // the child's control has an enabled-by entry for the parent
    bool follows;      // the child is disabled while the parent is
};

const ChainCase kChains[] = {
    { "chain mode with an entry follows", 11, 14, 1, true, true },
    { "chain mode without an entry is passed over", 12, 15, 1, false, false },
    { "an entry without chain mode is passed over", 13, 16, 0, true, false },
};

struct ParameterDisplay : ::testing::Test
{
    AppearanceScope appearance;
    EditorRig rig;

    KVLAudioProcessorEditor& open()
    {
        auto* e = rig.open();
        EXPECT_NE (e, nullptr);
        return *e;
    }

    // Sets the chains up on an open editor: every parent lists its child (and an index beyond
    // the table) as dependents; the editor then brings the entries up to date.
    static void chainUp (KVLAudioProcessorEditor& e)
    {
        for (const auto& c : kChains)
        {
            auto& parent = RecordAccess::of (*e.controls[c.parent]);
            parent.disabledParams = { 40, static_cast<int32_t> (c.child), -3 };
            auto& child = *e.controls[c.child];
            RecordAccess::of (child).explicitDisablers = c.chainMode;
            // An entry for Speed (never disabled here) keeps a chain-mode child without an
            // entry for its parent enabled: an empty map counts as disabled.
            child.enablingParents[static_cast<int> (c.hasEntry ? c.parent : 2)].store (true);
            child.updateDisabledState();
        }
        e.updateChainedDisabling();
    }

    void setAnalog (KVLAudioProcessorEditor& e, bool on)
    {
        rig.processor->parameters[kAnalogOnOff]->setValueNotifyingHost (on ? 1.0f : 0.0f);
        e.timerCallback();
    }

    static void expectChains (KVLAudioProcessorEditor& e, bool analogOn, const char* when)
    {
        for (const auto& c : kChains)
        {
            SCOPED_TRACE (std::string (c.what) + ", " + when);
            EXPECT_EQ (e.controls[c.parent]->isDisabled.load(), ! analogOn);
            auto& child = *e.controls[c.child];
            EXPECT_EQ (child.isDisabled.load(), c.follows && ! analogOn);
            const auto entry = child.enablingParents.find (static_cast<int> (c.parent));
            ASSERT_EQ (entry != child.enablingParents.end(), c.hasEntry);
            if (c.hasEntry)
            {
                EXPECT_EQ (entry->second.load(), c.chainMode != 1 || analogOn);
            }
        }
    }
};
} // namespace

TEST_F (ParameterDisplay, DisableMapsOfTheProductsRecordsReachTheirDependents)
{
    auto& e = open();
    struct Case { unsigned parameter; float plain; std::vector<int> disabled; const char* what; };
    const Case cases[] = {
        { 1, 0.0f, { 3 }, "Rate Mode Hz: no Note" },
        { 1, 1.0f, { 2 }, "Rate Mode BPM: no Speed" },
        { 5, 1.0f, { 4 }, "Tempo Sync synced: no BPM" },
        { 5, 0.0f, {}, "Tempo Sync manual" },
        { 21, 0.0f, { 22, 23, 24, 26 }, "Random Mode off" },
        { 21, 1.0f, {}, "Random Mode on" },
        { 10, 0.0f, { 11, 12, 13, 19 }, "Analog off" },
        { 10, 1.0f, {}, "Analog on" },
    };
    for (const auto& c : cases)
    {
        rig.processor->parameters[c.parameter]->setValueNotifyingHost (paramValueTo0to1 (c.parameter, c.plain));
        e.timerCallback();
        for (int d : kParamSpecs[c.parameter].disabledParams)
        {
            const bool expected = std::find (c.disabled.begin(), c.disabled.end(), d) != c.disabled.end();
            const auto& control = *e.controls[static_cast<size_t> (d)];
            EXPECT_EQ (control.disabledByParameter[c.parameter].load(), expected) << c.what << ", control " << d;
            if (expected)
            {
                EXPECT_TRUE (control.isDisabled.load()) << c.what << ", control " << d;
            }
        }
    }
}

TEST_F (ParameterDisplay, ASwitchedOffEffectDisablesEveryControlAndTheSketchLayer)
{
    auto& e = open();
    auto& master = *rig.processor->parameters[0];
    const auto layerDisabled = [&] { return e.sketchHost.layerDisabledByParameter[4][0]; };
    master.setValueNotifyingHost (0.0f);
    e.timerCallback();
    for (unsigned i = 1; i < kNumParameters; ++i)
        EXPECT_TRUE (e.controls[i]->isDisabled.load()) << i;
    EXPECT_TRUE (layerDisabled());

    master.setValueNotifyingHost (1.0f);
    e.timerCallback();
    // Only what the other records still disable stays disabled.
    for (unsigned i = 1; i < kNumParameters; ++i)
        EXPECT_FALSE (e.controls[i]->disabledByParameter[0].load()) << i;
    EXPECT_FALSE (e.controls[6]->isDisabled.load());
    EXPECT_FALSE (layerDisabled());
}

TEST_F (ParameterDisplay, AChangeReachesTheSketchAndMarksThePresetModified)
{
    auto& e = open();
    rig.pump (50);
    EXPECT_FALSE (rig.processor->presetController->isModified());
    auto& amount = *rig.processor->parameters[6];
    const float before = amount.getValue();
    const float after = before > 0.5f ? 0.2f : 0.8f;
    e.sketchHost.parameterValuesChanged.store (false);
    amount.setValueNotifyingHost (after);
    e.timerCallback();
    const auto pair = KVLSketchValuePair::unpack (e.sketchHost.parameterValues[6].load());
    EXPECT_FLOAT_EQ (pair.current, amount.getValue());
    EXPECT_TRUE (e.sketchHost.parameterValuesChanged.load());
    EXPECT_TRUE (rig.processor->presetController->isModified());

    // The same pair again leaves the sketch's flag alone.
    e.sketchHost.parameterValuesChanged.store (false);
    e.parameterChanged (6, pair.current, pair.previous);
    EXPECT_FALSE (e.sketchHost.parameterValuesChanged.load());
}

TEST_F (ParameterDisplay, ChainedControlsFollowTheParametersThatEnableThem)
{
    auto& e = open();
    setAnalog (e, true);
    chainUp (e);
    expectChains (e, true, "analog on");

    setAnalog (e, false);
    expectChains (e, false, "analog off");
    // Parameters outside the chains keep their state.
    EXPECT_FALSE (e.controls[2]->isDisabled.load());

    setAnalog (e, true);
    expectChains (e, true, "analog on again");
}

TEST_F (ParameterDisplay, ChainedDisablingRoundTripsThroughTheState)
{
    auto& e = open();
    setAnalog (e, false);
    juce::MemoryBlock off;
    rig.processor->getStateInformation (off);
    setAnalog (e, true);
    chainUp (e);
    expectChains (e, true, "before restoring");

    rig.processor->setStateInformation (off.getData(), static_cast<int> (off.getSize()));
    e.timerCallback();
    expectChains (e, false, "restored with analog off");

    // A new editor on the restored processor starts from the stored values.
    rig.close();
    auto& reopened = open();
    chainUp (reopened);
    expectChains (reopened, false, "reopened");
    setAnalog (reopened, true);
    expectChains (reopened, true, "reopened, analog on");
}

TEST_F (ParameterDisplay, IndicesBeyondTheTableArePassedOver)
{
    auto& e = open();
    const float speed = e.controls[2]->shownValue.load();
    for (unsigned index : { 29u, 40u, 0xffffffffu })
        EXPECT_NO_THROW (e.parameterChanged (index, 0.5f, 0.5f)) << index;
    EXPECT_FLOAT_EQ (e.controls[2]->shownValue.load(), speed);

    // Records whose dependents lie beyond the table (see chainUp) still reach the ones inside.
    chainUp (e);
    EXPECT_NO_THROW (setAnalog (e, false));
    expectChains (e, false, "analog off");
}
