// Control base: construction from the record (tap intervals, rejected indices), the state the
// editor pushes (host override, lock mark, disabling, visibility), the update tick, snapping
// to a step mode's grid, and a painter that outlives its control.

#include "ControlTestSupport.h"
#include "FreedControlCheck.h"

#include <cmath>

// The tests of this file apart from the other files of a batch.
namespace control_base_tests
{

using namespace juce;
using namespace controltest;

// Valid indices run from 0 to 28. The expected text is what libc++'s std::array::at throws; other
// standard libraries word the message differently, so this check is tied to that library as well
// as to the bounds-checked lookup.
TEST (ControlBase, IndexAbove28IsRejected)
{
    FrameworkTestProcessor processor;
    try
    {
        // Parameter 0 exists, so the index passed beside it is the only bad argument. The
        // constructor has to throw, because FAIL would otherwise end the test.
        KVLControl control (&processor.parameter (0), 29, {});
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "array::at");
    }
}

// Intervals are in seconds and differ by record. A record without tapping has no tap state at all,
// so callers must expect null from getTapState, as the check on kAmount shows.
TEST (ControlBase, TapIntervalsFollowTheRecord)
{
    FrameworkTestProcessor processor;
    const struct { unsigned index; double maxInterval; } cases[] = {
        { kSpeed, 5.0 }, { kBPM, 2.4 }, { 22, 5.0 }, { kWetDelay, 0.6 },
    };
    for (const auto& c : cases)
    {
        KVLBlankControl control (&processor.parameter (int (c.index)), c.index);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE (control.getTapState(), nullptr) << c.index;
        EXPECT_NEAR (control.getTapState()->maxInterval, c.maxInterval, 1e-9) << c.index;
    }
    KVLBlankControl amount (&processor.parameter (kAmount), kAmount);
    EXPECT_EQ (amount.getTapState(), nullptr);
}

// Collects the indices for which each flag is set and compares whole sets, so a flag gained by a
// wrong record fails just like one that is lost. Tempo sync is not the same as being tappable:
// kBPM (4) has a tap interval above but is absent from the tempo set here.
TEST (ControlBase, DerivedFlagsOfTheRecords)
{
    FrameworkTestProcessor processor;
    std::set<unsigned> bipolar, tempo, choice;
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        KVLBlankControl c (&processor.parameter (int (i)), i);
        if (c.isBipolar) bipolar.insert (i);
        if (c.isTempoSyncable) tempo.insert (i);
        if (KVLControl::isChoiceRecord (c.getSpec())) choice.insert (i);
        EXPECT_EQ (c.getTooltip(), String()); // shown only while hovering the value area
    }
    EXPECT_EQ (bipolar, (std::set<unsigned> { 14, 15, 19, 27, 28 }));
    EXPECT_EQ (tempo, (std::set<unsigned> { 2, 22, 25 }));
    EXPECT_EQ (choice, (std::set<unsigned> { 0, 1, 3, 5, 7, 10, 13, 20, 21 }));
}

TEST (ControlBase, MasterOnOffNeverShowsTheLockAndIsNotInteractive)
{
    FrameworkTestProcessor processor;
    KVLBlankControl master (&processor.parameter (0), 0);
    master.setLockIndicator (true);
    EXPECT_FALSE (master.painterData().locked);
    EXPECT_FALSE (master.painterData().interactive);

    // The same call on an ordinary parameter does set the mark, which shows that index 0 is the
    // exception and that setLockIndicator works.
    KVLBlankControl amount (&processor.parameter (kAmount), kAmount);
    EXPECT_TRUE (amount.painterData().interactive);
    amount.setLockIndicator (true);
    EXPECT_TRUE (amount.painterData().locked);
}

TEST (ControlBase, HostOverrideDisablesInputButDoesNotFade)
{
    FrameworkTestProcessor processor;
    KVLBlankControl c (&processor.parameter (kBPM), kBPM);
    // Cleared by hand so that the flag seen afterwards can only come from the override call.
    c.dirty = false;
    c.setOverriddenByHost (true, false);
    EXPECT_FALSE (c.isEnabled());
    EXPECT_FALSE (c.painterData().interactive);
    // The override blocks input through isEnabled and the painter's interactive flag, while
    // isDisabled, which drives the fade, stays false. The two states must be kept apart.
    EXPECT_FALSE (c.isDisabled.load());
    EXPECT_TRUE (c.dirty.load());

    c.dirty = false;
    c.setOverriddenByHost (true, false); // no change: nothing happens
    EXPECT_FALSE (c.dirty.load());
    c.setOverriddenByHost (false, false);
    EXPECT_TRUE (c.isEnabled());
    EXPECT_TRUE (c.painterData().interactive);

    // An unavailable parameter disables the control and fades it.
    processor.parameter (kBPM).enabled = false;
    // The override is already false here, yet with true as the second argument the call still
    // picks up the parameter's changed enabled flag.
    c.setOverriddenByHost (false, true);
    EXPECT_FALSE (c.isEnabled());
    EXPECT_TRUE (c.isDisabled.load());
    // The tick is forced because this control sits in no window and an ordinary tick would do
    // nothing.
    c.update (true);
    EXPECT_EQ (c.painterData().disabledAmount, 1.0f); // the disabled ease completes at once
    processor.parameter (kBPM).enabled = true;
    // Polling alone notices that the parameter is available again; no new override call is needed.
    c.pollLinkEnabled();
    EXPECT_TRUE (c.isEnabled());
    EXPECT_FALSE (c.isDisabled.load());
}

TEST (ControlBase, DisabledByAnyOtherParameter)
{
    FrameworkTestProcessor processor;
    KVLBlankControl c (&processor.parameter (kAmount), kAmount);
    // One set entry is enough to disable the control. The array is only input: isDisabled follows
    // once updateDisabledState has run, so both changes here are followed by that call.
    c.disabledByParameter[21] = true;
    c.updateDisabledState();
    EXPECT_TRUE (c.isDisabled.load());
    c.disabledByParameter[21] = false;
    c.updateDisabledState();
    EXPECT_FALSE (c.isDisabled.load());
}

TEST (ControlBase, UpdateTickOnlyWhileShowingUnlessForced)
{
    FrameworkTestProcessor processor;
    KVLBlankControl c (&processor.parameter (kAmount), kAmount);
    // Stops the eases so that the dirty flag is the only pending work and a running animation
    // cannot influence the ticks below.
    for (auto& a : c.getPainter()->animations)
        a.active = false;
    c.dirty = true;
    EXPECT_FALSE (c.update (false)); // not showing
    EXPECT_TRUE (c.dirty.load());    // kept for the next visible tick
    EXPECT_TRUE (c.update (true));
    EXPECT_FALSE (c.dirty.load());
}

TEST (ControlBase, VisibilityIsRecorded)
{
    FrameworkTestProcessor processor;
    KVLBlankControl c (&processor.parameter (kAmount), kAmount);
    c.setVisible (true);
    EXPECT_TRUE (c.visibleRequested);
    EXPECT_TRUE (c.isVisible());
    c.setVisible (false);
    EXPECT_FALSE (c.visibleRequested);
}

TEST (ControlBase, LanguageAboveTwelveKeepsTheValueButNoOffset)
{
    FrameworkTestProcessor processor;
    KVLBlankControl c (&processor.parameter (kAmount), kAmount);
    c.setLanguage (40, 1, false);
    EXPECT_EQ (c.painterData().language, 40);
    EXPECT_EQ (c.painterData().theme, 1);
    EXPECT_FALSE (c.painterData().hoverMarkers);
    EXPECT_TRUE (c.getTransform().isIdentity());
}

// The area spans x from 0 up to 64 and y from 18 up to 18 + 193 = 211. The left and top edges
// belong to it, the right and bottom ones do not, so y = 210.9 is inside and 211 is outside.
TEST (ControlBase, ValueAreaExcludesRightAndBottomEdges)
{
    FrameworkTestProcessor processor;
    KVLBlankControl c (&processor.parameter (kAmount), kAmount); // value area (0, 18, 64, 193)
    EXPECT_TRUE (c.isInValueArea ({ 0.0f, 18.0f }));
    EXPECT_TRUE (c.isInValueArea ({ 63.9f, 210.9f }));
    EXPECT_FALSE (c.isInValueArea ({ 64.0f, 100.0f }));
    EXPECT_FALSE (c.isInValueArea ({ 10.0f, 211.0f }));
    EXPECT_FALSE (c.isInValueArea ({ 10.0f, 17.9f }));
}

TEST (ControlBase, PlainValuesAreClampedAndPutOnTheFineGrid)
{
    FrameworkTestProcessor processor;
    KVLBlankControl c (&processor.parameter (kAmount), kAmount);
    auto& p = processor.parameter (kAmount);
    // The grid is 1 from 10 upwards and 0.1 below: 15.44 gives 15, 9.94 gives 9.9, and 9.96 rounds
    // up to 10. Each result differs from the one before it, so a call that set nothing would fail.
    const struct { float in, out; } cases[] = {
        { 250.0f, 100.0f }, { -3.0f, 0.0f }, { 15.44f, 15.0f }, { 9.96f, 10.0f }, { 9.94f, 9.9f },
        { INFINITY, 100.0f }, { -INFINITY, 0.0f }, { 1.0e30f, 100.0f },
    };
    for (const auto& k : cases)
    {
        c.setPlainValue (false, k.in);
        EXPECT_FLOAT_EQ (p.getPlainValue(), k.out) << k.in;
    }
    // A known value inside the range comes first, so that a NaN stored, or clamped to 0 or 100,
    // would show.
    c.setPlainValue (false, 40.0f);
    c.setPlainValue (false, NAN); // sets nothing
    EXPECT_FLOAT_EQ (p.getPlainValue(), 40.0f);
}

TEST (Snapping, StepModesAndCoarseStops)
{
    // Snapping works on normalised values, so each case goes from plain to 0..1, is snapped there
    // and is converted back. The round trip costs some float precision, hence the 1e-4 tolerance
    // below.
    const auto snapped = [] (unsigned index, int mode, float plain)
    { return paramValueFrom0to1 (index, snapNormalisedValue (int (index), mode, paramValueTo0to1 (index, plain))); };
    const struct { unsigned index; int mode; float in, out; } cases[] = {
        { kAmount, KVLControl::Fine, 15.4f, 15.0f },
        { kAmount, KVLControl::Fine, 5.44f, 5.4f },     // finer below 10
        { kAmount, KVLControl::Coarse, 14.0f, 10.0f },
        { kAmount, KVLControl::Coarse, 16.0f, 20.0f },
        { kSpeed, KVLControl::Standard, 0.57f, 0.6f },
        { kSpeed, KVLControl::Fine, 0.573f, 0.57f },
        { kSpeed, KVLControl::Coarse, 3.4f, 3.0f },
        { kSpeed, KVLControl::Coarse, 0.57f, 0.6f },     // 0.1 below 1 Hz
        { kInputGain, KVLControl::Standard, 1.3f, 1.5f },
        { kInputGain, KVLControl::Coarse, 4.0f, 3.0f },
        { kWetDelay, KVLControl::Coarse, 120.0f, 100.0f },
        { kWetDelay, KVLControl::Coarse, 41.0f, 40.0f }, // 5 below 50 ms
    };
    for (const auto& k : cases)
        EXPECT_NEAR (snapped (k.index, k.mode, k.in), k.out, 1e-4) << k.index << " " << k.mode << " " << k.in;

}

TEST (Snapping, NegativeZeroBecomesPositiveZero)
{
    // -0.2 lies nearest to the stop at zero, and rounding a small negative number gives -0.0.
    const float n = snapNormalisedValue (kInputGain, KVLControl::Coarse, paramValueTo0to1 (kInputGain, -0.2f));
    const float plain = paramValueFrom0to1 (kInputGain, n);
    EXPECT_EQ (plain, 0.0f);
    // -0.0 compares equal to 0.0, so the equality check above cannot tell them apart; only the
    // sign bit can.
    EXPECT_FALSE (std::signbit (paramValueFrom0to1Unsnapped (kInputGain, n)));
}

// The processor is declared before the control and so outlives it. Value and lock mark are set
// first, so that the settled frames show a state the control has pushed.
TEST (ControlBase, PainterOutlivesItsControl)
{
    FrameworkTestProcessor processor;
    auto c = std::make_unique<TextControl> (&processor.parameter (kAmount), kAmount, numberOptions (kAmount));
    c->setOverriddenByHost (false, true);
    processor.parameter (kAmount).setValue (0.6f);
    c->setDisplayValue (0.6f);
    c->setLockIndicator (true);
    c->update (true);
    c->buildValueText();
    // This copy keeps the painter alive through the reset. The reset is handed over as a callback
    // because the control must be freed after the quarantine has begun, otherwise its memory would
    // not be watched.
    std::shared_ptr<KVLControl::Painter> painter = c->getPainter();
    // It reads only its own data and the table's record.
    expectPainterLeavesItsFreedControlAlone (*painter, 64, 244, [&] { c.reset(); });
    // The control has given up its share, and nothing else still holds the painter.
    EXPECT_EQ (painter.use_count(), 1);
}

} // namespace control_base_tests
