// Number box: continuous drags over 124 px for the whole range (horizontal and vertical),
// Command-drags in whole Fine steps that let small movements add up, the drag that a modifier
// click took, taps on click without the double-click reset, wheel and keys, the cursor, the
// value text in the painter data, and the host's gesture pairs throughout.

#include "KindTestSupport.h"

#include "ui/controls/KVLNumberControl.h"

// The tests of this file apart from the other files of a batch.
namespace number_control_tests
{

using namespace juce;
using namespace kindtest;

namespace
{
enum : unsigned { kBPM = 4, kFlutterAmount = 18, kAnalogNoiseGain = 19, kRandomSpeed = 22, kRandomAmount = 23, kPreprocessGain = 27 };

struct NumberRig : Rig<KVLNumberControl>
{
    using Rig<KVLNumberControl>::Rig;

    Point<float> down;
    void press (Point<float> p, int mods = 0, int clicks = 1)
    {
        down = p;
        control->mouseDown (eventAt (*control, p, kLeft | mods, control->wallMs, clicks));
    }
    void drag (Point<float> p, int mods = 0)
    {
        control->mouseDrag (eventAt (*control, p, kLeft | mods, control->wallMs, 1, down, true));
        sync();
    }
    void release (Point<float> p, int mods = 0)
    {
        control->mouseUp (eventAt (*control, p, mods, control->wallMs, 1, down, p != down));
        sync();
    }
};
} // namespace

TEST (NumberControl, DragsCoverTheRangeOverTheDragLength)
{
    struct Case
    {
        unsigned index;
        float from;
        Point<float> move;
        float expected;
    };
    const Case cases[] = {
        { kBPM, 30.0f, { 124, 0 }, 300.0f },           // the whole range
        { kBPM, 30.0f, { 62, 0 }, 120.0f },            // half of it (120 BPM sits mid-curve)
        { kBPM, 300.0f, { -400, 0 }, 30.0f },          // beyond the end: the end
        { kBPM, 120.0f, { 0, 50 }, 120.0f },           // across the axis: nothing
        { kPreprocessGain, -30.0f, { 0, -62 }, 0.0f }, // up by half the length: half the range
        { kPreprocessGain, 0.0f, { 0, 31 }, -15.0f },
        { kRandomAmount, 100.0f, { 31, 0 }, 150.0f },
    };
    for (const auto& t : cases)
    {
        NumberRig rig (t.index);
        EXPECT_EQ (rig.control->getDragLength(), 124.0f);
        rig.setPlain (t.from);
        const Point<float> start (30, 20);
        rig.press (start);
        rig.drag (start + t.move);
        rig.release (start + t.move);
        EXPECT_NEAR (rig.plain(), t.expected, 1e-3) << kParamSpecs.at (t.index).name << " from " << t.from;
        EXPECT_EQ (rig.events.gestureBegins, 1);
        EXPECT_TRUE (rig.balanced());
    }
}

TEST (NumberControl, ShiftDragSnapsToTheCoarseGrid)
{
    NumberRig rig (kBPM);
    rig.setPlain (120.0f);
    rig.press ({ 30, 20 });
    rig.drag ({ 37, 20 }, kShift); // a modifier change re-anchors at the box centre: no change yet
    EXPECT_EQ (rig.plain(), 120.0f);
    rig.drag ({ 60, 20 }, kShift); // 60 − 42.5 truncated: 18 px from the centre
    EXPECT_EQ (std::fmod (rig.plain(), 10.0f), 0.0f);
    EXPECT_GT (rig.plain(), 120.0f);
    rig.release ({ 60, 20 }, kShift);
    EXPECT_TRUE (rig.balanced());
}

TEST (NumberControl, CommandDragMovesInWholeFineStepsAndSmallMovementsAddUp)
{
    NumberRig rig (kBPM);
    rig.setPlain (120.0f);
    const Point<float> start (30, 20);
    rig.press (start, kCommand);
    rig.drag (start + Point<float> (1, 0), kCommand);
    EXPECT_EQ (rig.plain(), 120.0f); // 1 px: nothing
    rig.drag (start + Point<float> (2, 0), kCommand);
    EXPECT_NEAR (rig.plain(), 120.1f, 1e-4); // 2/3 rounds to one Fine step of 0.1
    rig.drag (start + Point<float> (3, 0), kCommand);
    EXPECT_NEAR (rig.plain(), 120.1f, 1e-4); // the measurement restarted at 2 px
    rig.drag (start + Point<float> (4, 0), kCommand);
    EXPECT_NEAR (rig.plain(), 120.2f, 1e-4);
    rig.drag (start + Point<float> (2, 0), kCommand); // back again: back one step
    EXPECT_NEAR (rig.plain(), 120.1f, 1e-4);
    rig.release (start + Point<float> (2, 0), kCommand);
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());

    // A vertical box: dragging up increases.
    NumberRig gain (kPreprocessGain);
    gain.setPlain (0.0f);
    gain.press ({ 20, 10 }, kCommand);
    gain.drag ({ 20, 4 }, kCommand);
    EXPECT_GT (gain.plain(), 0.0f);
    EXPECT_LE (gain.plain(), 0.2f);
    gain.release ({ 20, 4 }, kCommand);
    EXPECT_TRUE (gain.balanced());
}

TEST (NumberControl, ADragAfterAModifierClickChangesNothing)
{
    NumberRig rig (kAnalogNoiseGain); // bipolar: Shift+Option negates
    rig.setPlain (-12.0f);
    rig.press ({ 30, 20 }, kShift | kOption);
    rig.sync();
    EXPECT_EQ (rig.plain(), 12.0f);
    rig.drag ({ 90, 20 }, kShift | kOption);
    rig.drag ({ 90, 20 });
    EXPECT_EQ (rig.plain(), 12.0f);
    rig.release ({ 90, 20 });
    EXPECT_TRUE (rig.balanced());
}

TEST (NumberControl, ClickOnATappableBoxIsATapAndDoubleClickDoesNotReset)
{
    NumberRig rig (kBPM);
    rig.setPlain (150.0f);
    // Two clicks 0.5 s apart: 120 BPM.
    rig.click ({ 30, 20 });
    rig.control->wallMs += 500;
    rig.click ({ 30, 20 }, 0, 2);
    EXPECT_NEAR (rig.plain(), 120.0f, 0.05f);
    EXPECT_TRUE (rig.balanced());

    NumberRig plainBox (kFlutterAmount); // not tappable: double-click resets
    plainBox.setPlain (80.0f);
    plainBox.click ({ 30, 20 }, 0, 2);
    EXPECT_EQ (plainBox.plain(), 50.0f);
    EXPECT_TRUE (plainBox.balanced());
}

TEST (NumberControl, WheelAndKeysStepInsideBalancedGestures)
{
    NumberRig rig (kRandomAmount);
    rig.control->wheelEnabled = true;
    rig.setPlain (100.0f);
    rig.control->mouseWheelMove (eventAt (*rig.control, { 30, 20 }, 0, rig.control->wallMs), widgettest::wheel (0, 0.1f));
    rig.sync();
    EXPECT_GT (rig.plain(), 100.0f);
    EXPECT_TRUE (rig.balanced());

    ASSERT_TRUE (rig.window.focus (*rig.control));
    rig.setPlain (100.0f);
    rig.control->hit (KeyPress::upKey);
    rig.sync();
    EXPECT_EQ (rig.plain(), 101.0f);
    for (auto c : String ("150"))
        rig.control->hit (int (c), 0, c);
    rig.control->hit (KeyPress::returnKey);
    rig.sync();
    EXPECT_EQ (rig.plain(), 150.0f);
    EXPECT_TRUE (rig.balanced());
}

TEST (NumberControl, CursorFollowsTheAxis)
{
    NumberRig bpm (kBPM), gain (kPreprocessGain);
    EXPECT_EQ (bpm.control->getMouseCursor(), MouseCursor (MouseCursor::LeftRightResizeCursor));
    EXPECT_EQ (gain.control->getMouseCursor(), MouseCursor (MouseCursor::UpDownResizeCursor));
    bpm.control->midiLearnActive = true;
    bpm.control->updateMouseCursor();
    EXPECT_EQ (bpm.control->getMouseCursor(), MouseCursor (MouseCursor::ParentCursor));
}

TEST (NumberControl, ValueTextReachesThePainterAndFollowsTheValue)
{
    NumberRig rig (kRandomSpeed);
    rig.setPlain (2.5f);
    rig.control->update (true);
    auto text = rig.control->getPainter()->data.pending.textData;
    ASSERT_NE (text, nullptr);
    ASSERT_FALSE (text->main.runs.empty());
    EXPECT_EQ (text->main.runs.front().text, "2.50");
    EXPECT_GT (rig.control->getTextBounds().getWidth(), 10.0f);
    // Focus ring: the value box.
    EXPECT_EQ (rig.control->focusRingData->x, 12.0f);
    EXPECT_EQ (rig.control->focusRingData->width, 96.0f);
    NumberRig gain (kPreprocessGain);
    EXPECT_EQ (gain.control->focusRingData->outset, 2.0f);
}

} // namespace number_control_tests
