// Parameter changes carried into the controls' availability: chained disabling (a control in
// chain mode follows whether the parameters that enable it are disabled), with records the
// test sets up on the controls' own copies (the product's table has no chain-mode record), and
// parameter indices beyond the table, which the editor passes over instead of throwing out of
// its timer.

#include "EditorTestSupport.h"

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
