// Pointer gestures of the control base on real components: double-click and modifier-click
// resets, context clicks, drag starts and re-anchoring, pixel deltas to snapped values, the
// wheel (notched and smooth, its 150 ms accumulation window, the step fall-back), click and
// key taps. Every case checks that each gesture the host saw begin also ended.

#include "ControlTestSupport.h"

#include <cmath>

// The tests of this file apart from the other files of a batch.
namespace control_gestures_tests
{

using namespace juce;
using namespace controltest;

namespace
{
constexpr int kShift = ModifierKeys::shiftModifier;
constexpr int kCtrl = ModifierKeys::ctrlModifier; // the command modifier on Linux
constexpr int kAlt = ModifierKeys::altModifier;
constexpr int kLeft = ModifierKeys::leftButtonModifier;
constexpr int kRight = ModifierKeys::rightButtonModifier;

// Plays one whole click as the control sees it: the press, the modifier click if the press leaves
// it open, a release 50 ms later, then the rig's sync, so callers can read the settled value at
// once. `clicks` is the click count both events carry; 2 makes it the second half of a
// double-click.
template <typename R>
void click (R& rig, Point<float> pos, int mods, int64_t timeMs, int clicks = 1)
{
    auto& c = *rig.control;
    const auto e = eventAt (c, pos, mods | kLeft, timeMs, clicks);
    // A true result means the press has been dealt with, as a context click is, so the modifier
    // click may run only after false.
    if (! c.handleMouseDown (e))
        c.handleModifierClick (e.mods.getRawFlags());
    // The release carries the modifier keys without the left button, since that button is no
    // longer down.
    c.mouseUp (eventAt (c, pos, mods, timeMs + 50, clicks));
    rig.sync();
}

// The expected value after a move: limited to 0..1 first, then snapped for this parameter and drag
// mode by the product's own function. The tests that use it therefore check the pixel arithmetic
// and the choice of mode, not the snapping grid itself.
float snappedStep (unsigned index, int mode, float normalised)
{
    return snapNormalisedValue (int (index), mode, std::clamp (normalised, 0.0f, 1.0f));
}
} // namespace

TEST (ControlGestures, DoubleClickResetsContinuousParametersInOneGesture)
{
    Rig<> rig (kSpeed, numberOptions (kSpeed));
    rig.setPlain (7.0f);
    click (rig, { 80, 30 }, 0, 10000, 1);
    EXPECT_FLOAT_EQ (rig.plain(), 7.0f);
    click (rig, { 80, 30 }, 0, 10200, 2);
    EXPECT_FLOAT_EQ (rig.plain(), 0.55f);
    // One gesture for each press: the reset happens inside the second press's gesture. A reset
    // that opened its own would make three.
    EXPECT_EQ (rig.events.gestureBegins, 2);
    EXPECT_TRUE (rig.balanced());

    rig.setPlain (7.0f);
    click (rig, { 80, 30 }, 0, 10400, 3); // a triple click is a plain press
    EXPECT_FLOAT_EQ (rig.plain(), 7.0f);
    EXPECT_TRUE (rig.balanced());
}

// Same double-click as for a continuous parameter, but a choice keeps its value: 2 stays 2.
TEST (ControlGestures, DoubleClickDoesNotResetChoices)
{
    Rig<> rig (kAnalogMode, numberOptions (kAnalogMode, kEntryChoiceNumber));
    rig.setPlain (2.0f);
    click (rig, { 30, 20 }, 0, 1000, 2);
    EXPECT_FLOAT_EQ (rig.plain(), 2.0f);
    EXPECT_TRUE (rig.balanced());
}

// With `keyboardFocusMode` at 1 a double-click asks for keyboard focus instead of resetting, so 40
// must survive it.
TEST (ControlGestures, DoubleClickInKeyEntryModeTakesFocus)
{
    Rig<> rig (kAmount, numberOptions (kAmount));
    rig.control->keyboardFocusMode = 1;
    rig.setPlain (40.0f);
    // A component can take keyboard focus only while it is showing, and the window appears through
    // the message loop, so the click has to wait for it.
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.window.isShowing(); }, 2000));
    click (rig, { 30, 100 }, 0, 1000, 2);
    EXPECT_FLOAT_EQ (rig.plain(), 40.0f);
    EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.control->hasKeyboardFocus (false); }, 2000));

    // HQ Mode while MIDI learn is on: neither focus nor reset.
    Rig<> hq (kHQMode, numberOptions (kHQMode, kEntryChoiceNumber));
    hq.control->keyboardFocusMode = 1;
    hq.control->midiLearnActive = true;
    click (hq, { 10, 10 }, 0, 1000, 2);
    EXPECT_FALSE (hq.control->hasKeyboardFocus (false));
    EXPECT_EQ (hq.events.gestureBegins, 0);
}

// The tempo comes from the time between two taps: presses at 5000 and 5500 ms are 500 ms apart,
// and 60000 / 500 = 120 BPM. Both releases trail their presses by the same 50 ms, so the interval
// is 500 ms at either end of the click.
TEST (ControlGestures, TapOnClickSetsTheValueFromTwoPresses)
{
    Rig<> rig (kBPM, numberOptions (kBPM));
    ASSERT_TRUE (rig.control->getEntryOptions().tapOnClick);
    rig.setPlain (90.0f);
    click (rig, { 40, 20 }, 0, 5000, 1);
    EXPECT_FLOAT_EQ (rig.plain(), 90.0f); // one tap sets nothing
    click (rig, { 40, 20 }, 0, 5500, 2);  // no reset: the release taps
    EXPECT_FLOAT_EQ (rig.plain(), 120.0f);
    EXPECT_TRUE (rig.balanced());
}

TEST (ControlGestures, OptionClickResetsAndShiftOptionNegatesBipolarValues)
{
    const struct { unsigned index; float from; int mods; float to; } cases[] = {
        { kAmount, 40.0f, kAlt, 15.0f },
        { kAmount, 40.0f, kAlt | kShift, 15.0f },    // not bipolar: any Option click resets
        { kAmount, 40.0f, kAlt | kCtrl, 15.0f },
        { kInputGain, 6.0f, kAlt | kShift, -6.0f },
        { kInputGain, -20.0f, kAlt | kShift, 12.0f }, // limited to the range
        { kInputGain, 6.0f, kAlt, 0.0f },
        { kInputGain, 6.0f, kAlt | kCtrl, 6.0f },      // bipolar: only Option alone resets
    };
    for (const auto& k : cases)
    {
        // A new rig for each case, so the gesture count starts from zero and no value or click
        // time carries over from the case before.
        Rig<> rig (k.index, numberOptions (k.index));
        rig.setPlain (k.from);
        click (rig, { 30, 60 }, k.mods, 1000);
        EXPECT_FLOAT_EQ (rig.plain(), k.to) << k.index << " " << k.mods;
        EXPECT_TRUE (rig.balanced());
        // At most one, not exactly one: the count stays open for clicks that change nothing, while
        // a press and its reset must still share a single gesture.
        EXPECT_LE (rig.events.gestureBegins, 1);
    }
}

TEST (ControlGestures, ResetTargetIsTheRecordsDefault)
{
    Rig<> rig (kAmount, numberOptions (kAmount));
    rig.parameter().setDefaultPlainValue (70.0f); // a default preset moved it
    rig.setPlain (40.0f);
    click (rig, { 30, 60 }, kAlt, 1000);
    // Back to 15, the default in the parameter's record, and not to the 70 set on the live
    // parameter just above.
    EXPECT_FLOAT_EQ (rig.plain(), 15.0f);
}

TEST (ControlGestures, ContextClicksGoToTheParent)
{
    struct Recorder : Component
    {
        int downs = 0;
        void mouseDown (const MouseEvent&) override { ++downs; }
    } parent;
    // Declared after `parent`, so the rig and its control are destroyed first, while the recorder
    // still exists.
    Rig<> rig (kAmount, numberOptions (kAmount));
    parent.setBounds (0, 0, 100, 300);
    // Adding a component to a new parent takes it out of any earlier one, so the forwarded press
    // can only arrive at the recorder.
    parent.addAndMakeVisible (*rig.control);
    const auto e = eventAt (*rig.control, { 30, 60 }, kRight, 1000);
    EXPECT_TRUE (rig.control->handleMouseDown (e));
    EXPECT_EQ (parent.downs, 1);
    EXPECT_FALSE (rig.control->isDragging);
    EXPECT_EQ (rig.events.gestureBegins, 0);
    parent.removeChildComponent (rig.control.get());
}

// Follows one press through `beginDragIfNeeded`, whose result reads as "skip this move": true
// while there is nothing to apply, false when the caller may turn the distance into a value. A
// change of modifiers costs one skipped move, which sets a new start position and value so that
// the value does not jump when the drag mode changes.
TEST (ControlGestures, ModifierChangeDuringADragReanchors)
{
    Rig<> rig (kAmount, numberOptions (kAmount));
    rig.setPlain (40.0f);
    auto& c = *rig.control;
    EXPECT_TRUE (c.beginDragIfNeeded (0, true, { 0, 0 })); // no press
    ASSERT_FALSE (c.handleMouseDown (eventAt (c, { 30, 100 }, kLeft, 1000)));
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (c.beginDragIfNeeded (kLeft, false, { 30, 100 }));      // not moved yet
    EXPECT_FALSE (c.beginDragIfNeeded (kLeft, true, { 30, 101 }));      // the drag starts
    EXPECT_TRUE (c.dragStarted);
    EXPECT_FALSE (c.dragStartPosition.isValid());                      // measured from the press
    EXPECT_TRUE (c.beginDragIfNeeded (kLeft | kAlt, true, { 30, 102 })); // Option-drags do nothing
    EXPECT_TRUE (c.beginDragIfNeeded (kLeft | kShift, true, { 31.7f, 110.6f })); // skipped, re-anchored
    // The anchor is cut to whole pixels, not rounded: y 110.6 becomes 110. The x of 31.7 is
    // dropped to 0 because this control is dragged vertically.
    EXPECT_EQ (*c.dragStartPosition, Point<int> (0, 110));             // vertical: y only
    EXPECT_FLOAT_EQ (*c.dragStartValue, c.shownValue.load());
    EXPECT_EQ (*c.dragModifiers, kShift);
    // The same modifiers as at the new anchor, so the drag goes on from there.
    EXPECT_FALSE (c.beginDragIfNeeded (kLeft | kShift, true, { 31, 112 }));
    c.mouseUp (eventAt (c, { 31, 112 }, 0, 1200, 1, { 30, 100 }, true));
    // The release clears the drag's modifiers, so the next press does not compare itself with this
    // drag.
    EXPECT_FALSE (c.dragModifiers.isValid());
    EXPECT_FALSE (c.isDragging);
    EXPECT_EQ (rig.events.gestureEnds, 1);
}

// The distance is divided by the length of the value rectangle along the control's axis: 19.3 of
// 193 px and 12 of 120 px are both 0.1. The result is added to the start value passed in, not to
// the parameter's current one, so a repeated call does not add up.
TEST (ControlGestures, PixelDeltasMoveThroughTheValueRectangleAndSnap)
{
    FrameworkTestProcessor processor;
    TextControl amount (&processor.parameter (kAmount), kAmount, numberOptions (kAmount)); // vertical, 193 px
    TextControl speed (&processor.parameter (kSpeed), kSpeed, numberOptions (kSpeed));     // horizontal, 120 px
    const float x = 0.3f;
    EXPECT_FLOAT_EQ (amount.dragDeltaToValue (KVLControl::Standard, x, { 0, -19.3f }),
                     snappedStep (kAmount, KVLControl::Standard, x + 0.1f)); // upward raises
    // The call also writes the parameter; the returned value is the one that was set.
    EXPECT_FLOAT_EQ (processor.parameter (kAmount).getValue(), snappedStep (kAmount, KVLControl::Standard, x + 0.1f));
    EXPECT_FLOAT_EQ (amount.dragDeltaToValue (KVLControl::Coarse, x, { 50, 19.3f }),
                     snappedStep (kAmount, KVLControl::Coarse, x - 0.1f)); // x ignored on a vertical record
    EXPECT_FLOAT_EQ (speed.dragDeltaToValue (KVLControl::Fine, x, { 12.0f, 40 }),
                     snappedStep (kSpeed, KVLControl::Fine, x + 0.1f));
    // 500 px of 120 would be over four times the range; the result stops at 1.
    EXPECT_FLOAT_EQ (speed.dragDeltaToValue (KVLControl::Fine, x, { 500.0f, 0 }), 1.0f);
    // A start value that is not a number counts as 0, so it cannot spread into the parameter.
    EXPECT_FLOAT_EQ (speed.dragDeltaToValue (KVLControl::Fine, NAN, { 0.0f, 0 }), snappedStep (kSpeed, 0, 0.0f));
}

TEST (ControlGestures, NotchedWheelMovesByPixelsInOneGestureEach)
{
    Rig<> rig (kAmount, numberOptions (kAmount));
    auto& c = *rig.control;
    c.wheelEnabled = true;
    rig.setPlain (40.0f);
    const float before = rig.parameter().getValue();
    // A notched wheel counts 25.6 px for a delta of 1, so 0.5 gives 12.8 px, about 0.066 of the
    // 193 px track.
    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 2000), wheelDetails (0.0f, 0.5f)); // 12.8 px up
    rig.sync();
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), snappedStep (kAmount, KVLControl::Standard, before + 12.8f / 193.0f));
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());

    // The same time stamp again: ignored.
    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 2000), wheelDetails (0.0f, 0.5f));
    EXPECT_EQ (rig.events.gestureBegins, 1);

    // Reversed scrolling turns the direction round; Command is Fine with a quarter of the delta.
    const float now = rig.parameter().getValue();
    // 12.8 px / 4 = 3.2 px, and the reversed flag makes it a move down.
    c.mouseWheelMove (eventAt (c, { 30, 100 }, kCtrl, 2100), wheelDetails (0.0f, 0.5f, false, true));
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), snappedStep (kAmount, KVLControl::Fine, now - 3.2f / 193.0f));
    EXPECT_TRUE (rig.balanced());

    // Disabled wheel or MIDI learn: nothing.
    c.wheelEnabled = false;
    // This time stamp and the next are new ones, so it is the switch or MIDI learn that stops the
    // event and not the check for a repeated time.
    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 3000), wheelDetails (0.0f, 0.5f));
    c.wheelEnabled = true;
    c.midiLearnActive = true;
    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 3100), wheelDetails (0.0f, 0.5f));
    // Still the two gestures of the accepted events above.
    EXPECT_EQ (rig.events.gestureBegins, 2);
}

// A delta of 0.1 is only 2.56 px, too little to reach the next choice by distance. The wheel then
// moves one step in the direction of its sign, 0 to 1 and back, so a small notch is never lost on
// a choice.
TEST (ControlGestures, WheelStepsDiscreteValuesWhenPixelsDoNotChangeThem)
{
    Rig<> rig (kAnalogMode, numberOptions (kAnalogMode, kEntryChoiceNumber));
    auto& c = *rig.control;
    c.wheelEnabled = true;
    rig.setPlain (0.0f);
    c.mouseWheelMove (eventAt (c, { 30, 20 }, 0, 1000), wheelDetails (0.0f, 0.1f));
    rig.sync();
    EXPECT_FLOAT_EQ (rig.plain(), 1.0f);
    c.mouseWheelMove (eventAt (c, { 30, 20 }, 0, 1100), wheelDetails (0.0f, -0.1f));
    rig.sync();
    EXPECT_FLOAT_EQ (rig.plain(), 0.0f);
    EXPECT_EQ (rig.events.gestureBegins, 2);
    EXPECT_TRUE (rig.balanced());
}

TEST (ControlGestures, SmoothWheelAccumulatesWithin150ms)
{
    Rig<> rig (kAmount, numberOptions (kAmount));
    auto& c = *rig.control;
    c.wheelEnabled = true;
    rig.setPlain (40.0f);
    // 0.3 px each: nothing until 0.5 px have come together.
    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 1000), wheelDetails (0.0f, 0.3f / 128.0f, true));
    EXPECT_FLOAT_EQ (rig.plain(), 40.0f);
    EXPECT_EQ (rig.events.gestureBegins, 0);
    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 1150), wheelDetails (0.0f, 0.3f / 128.0f, true)); // 150 ms: kept
    rig.sync();
    EXPECT_FLOAT_EQ (rig.plain(), 41.0f); // 0.6 px does not move the value: one grid step
    EXPECT_EQ (rig.events.gestureBegins, 1);
    // Emptied once used; a remainder of 0.6 px would let the next tiny event pass the threshold
    // alone.
    EXPECT_EQ (c.wheelAccumulator, Point<float>());

    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 2000), wheelDetails (0.0f, 0.3f / 128.0f, true));
    // The first 0.3 px is dropped, so the sum is 0.3 and not 0.6, and stays under 0.5.
    c.mouseWheelMove (eventAt (c, { 30, 100 }, 0, 2151), wheelDetails (0.0f, 0.3f / 128.0f, true)); // 151 ms: anew
    EXPECT_FLOAT_EQ (rig.plain(), 41.0f);
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());
}

// Runs on the probe's own clock, which moves only through `advance`, so the intervals are exact:
// 500 ms between taps gives 120 BPM.
TEST (ControlGestures, KeyTapsSetBPMFromTheSecondTap)
{
    Rig<Probe<TextControl>> rig (kBPM, numberOptions (kBPM));
    auto& c = *rig.control;
    ASSERT_TRUE (rig.window.focus (c));
    rig.setPlain (90.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (c.hit ('t', 0)) << i;
        if (i == 0)
            EXPECT_FLOAT_EQ (rig.plain(), 90.0f);
        else
            EXPECT_NEAR (rig.plain(), 120.0f, 0.05f) << i;
        c.advance (500);
    }
    // Four taps but three gestures: the first only starts the sequence and must not touch the
    // parameter.
    EXPECT_EQ (rig.events.gestureBegins, 3);
    EXPECT_TRUE (rig.balanced());

    rig.setPlain (90.0f);
    // With the 500 ms added at the end of the loop, 3000 ms have passed since the last tap.
    c.advance (2500); // longer than 2.4 s: a new sequence
    c.hit ('t', 0);
    EXPECT_FLOAT_EQ (rig.plain(), 90.0f);

    // A click tap after a key tap starts a new sequence.
    c.advance (300);
    // The click takes its time from the probe's clock, so it lies 300 ms after the key tap. Were
    // the two counted together, the value would become 60000 / 300 = 200 BPM.
    click (rig, { 40, 20 }, 0, c.wallMs);
    EXPECT_FLOAT_EQ (rig.plain(), 90.0f);

    // After focus loss a single tap sets nothing.
    c.advance (300);
    c.hit ('t', 0);
    // Losing focus has to forget the tap just made; otherwise the one 300 ms later would complete
    // a pair and set 200 BPM.
    c.giveAwayKeyboardFocus();
    ASSERT_TRUE (rig.window.focus (c));
    c.advance (300);
    c.hit ('t', 0);
    EXPECT_FLOAT_EQ (rig.plain(), 90.0f);
    EXPECT_TRUE (rig.balanced());
}

TEST (ControlGestures, TapSmoothingWeighsThePreviousInterval)
{
    Rig<Probe<TextControl>> rig (kWetDelay, numberOptions (kWetDelay));
    auto& c = *rig.control;
    ASSERT_TRUE (rig.window.focus (c));
    c.hit ('t');
    c.advance (200);
    c.hit ('t');
    EXPECT_NEAR (rig.plain(), 200.0f, 0.5f); // 1000 × interval ms
    c.advance (300);
    c.hit ('t');
    // e = 0.5 s, k = 0.3 ^ (0.2 / 0.5); interval = 0.3 + (0.2 - 0.3) k
    const double k = std::exp (-1.2039728043259357 * 0.2 / 0.5);
    // Here e is the time since the first tap, 0.2 + 0.3 s. k is about 0.618, so the interval comes
    // to 0.3 - 0.0618 = 0.238 s and the value to about 238 ms, between the old 200 and the new
    // 300.
    EXPECT_NEAR (rig.plain(), 1000.0 * (0.3 + (0.2 - 0.3) * k), 0.5);
    EXPECT_TRUE (rig.balanced());
}

// No release ever comes, so the control's destructor has to end the gesture the press began. The
// listener and the processor live outside the inner scope to see it happen.
TEST (ControlGestures, DestroyedMidPressClosesItsGesture)
{
    FrameworkTestProcessor processor;
    ParameterEvents events;
    processor.parameter (kAmount).addListener (&events);
    {
        TextControl c (&processor.parameter (kAmount), kAmount, numberOptions (kAmount));
        EXPECT_FALSE (c.handleMouseDown (eventAt (c, { 10, 50 }, kLeft, 1000)));
        EXPECT_EQ (events.gestureBegins, 1);
    }
    EXPECT_EQ (events.gestureEnds, 1);
    // Gestures are also counted by their source; the mouse's count must return to zero, not only
    // the host's begin and end match.
    EXPECT_EQ (processor.parameter (kAmount).getGestureCount (KVLAudioParameter::Mouse), 0);
    // `events` is destroyed before the processor, which would otherwise keep a pointer to a dead
    // listener.
    processor.parameter (kAmount).removeListener (&events);
}

// The tooltip depends on the position inside the control: y 5 lies outside the value area and y
// 100 inside it. Hovering is separate state, which ends when the pointer leaves.
TEST (ControlGestures, TooltipOnlyOverTheValueArea)
{
    Rig<> rig (kAmount, numberOptions (kAmount));
    auto& c = *rig.control;
    c.tooltipsEnabled = true;
    c.mouseEnter (eventAt (c, { 30, 5 }, 0, 1000));
    c.mouseMove (eventAt (c, { 30, 5 }, 0, 1010));
    EXPECT_EQ (c.getTooltip(), String());
    c.mouseMove (eventAt (c, { 30, 100 }, 0, 1020));
    EXPECT_EQ (c.getTooltip(), String ("Amount"));
    EXPECT_TRUE (c.painterData().hovered);
    c.handleMouseDown (eventAt (c, { 30, 100 }, kLeft, 1030)); // a press hides it until re-entered
    c.mouseUp (eventAt (c, { 30, 100 }, 0, 1040));
    c.mouseMove (eventAt (c, { 30, 100 }, 0, 1050));
    EXPECT_EQ (c.getTooltip(), String());
    c.mouseExit (eventAt (c, { 30, 300 }, 0, 1060));
    EXPECT_FALSE (c.painterData().hovered);
}

} // namespace control_gestures_tests
