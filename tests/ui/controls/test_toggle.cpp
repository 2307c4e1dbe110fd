// Toggle: presses and releases on the labelled selector and the switch (select at once, flip
// on release, not on the click that only gave focus), drags across the grid, Return and the
// arrow keys with their ends, tooltips per cell, the selection frame gliding to a new value,
// and the host's gesture pairs throughout.

#include "KindTestSupport.h"

#include "ui/controls/KVLToggle.h"

// The tests of this file apart from the other files of a batch.
namespace toggle_tests
{

using namespace juce;
using namespace kindtest;

namespace
{
enum : unsigned { kRateMode = 1, kNote = 3, kAnalogOnOff = 10 };

struct ToggleRig : Rig<KVLToggle>
{
    explicit ToggleRig (unsigned index) : Rig<KVLToggle> (index, kParamSpecs.at (index).choiceHitAreas) {}

    // A press and a release at p, the press `afterFocusMs` after the control took the focus by a click.
    void clickAfterFocus (Point<float> p, int afterFocusMs)
    {
        control->lastFocusTime = control->wallMs - afterFocusMs;
        click (p);
    }
    void press (Point<float> p)
    {
        control->mouseDown (eventAt (*control, p, kLeft, control->wallMs));
        sync();
    }
    void release (Point<float> p, Point<float> down, bool dragged = false)
    {
        control->mouseUp (eventAt (*control, p, 0, control->wallMs, 1, down, dragged));
        sync();
    }
};
} // namespace

TEST (Toggle, SelectorSelectsOnPressAndFlipsTheSelectedChoiceOnRelease)
{
    ToggleRig rig (kRateMode); // Hz (18, 14, 64, 22), BPM (88, 14, 64, 22)
    rig.setPlain (0.0f);
    // The other choice: selected at once by the press.
    rig.press ({ 100, 25 });
    EXPECT_EQ (rig.plain(), 1.0f);
    rig.release ({ 100, 25 }, { 100, 25 });
    EXPECT_EQ (rig.plain(), 1.0f); // the press changed it: no flip on release
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());

    // The selected choice: nothing on press, a flip on release.
    rig.press ({ 100, 25 });
    EXPECT_EQ (rig.plain(), 1.0f);
    rig.release ({ 100, 25 }, { 100, 25 });
    EXPECT_EQ (rig.plain(), 0.0f);
    EXPECT_TRUE (rig.balanced());

    // The click that gave the control its focus (within 50 ms) does not flip.
    rig.clickAfterFocus ({ 30, 25 }, 20);
    EXPECT_EQ (rig.plain(), 0.0f);
    rig.clickAfterFocus ({ 30, 25 }, 51);
    EXPECT_EQ (rig.plain(), 1.0f);
    // Outside every choice: nothing.
    rig.click ({ 5, 5 });
    EXPECT_EQ (rig.plain(), 1.0f);
    EXPECT_EQ (rig.events.gestureBegins, 5);
    EXPECT_TRUE (rig.balanced());
}

TEST (Toggle, SwitchFlipsOnPressOutsideTheKnobAndOnReleaseOverIt)
{
    ToggleRig rig (kAnalogOnOff); // Off (101, 16.5, 17, 17), On (101, 3.5, 17, 17)
    rig.setPlain (1.0f);
    rig.press ({ 20, 20 }); // anywhere outside the selected position
    EXPECT_EQ (rig.plain(), 0.0f);
    rig.release ({ 20, 20 }, { 20, 20 });
    EXPECT_EQ (rig.plain(), 0.0f);

    rig.press ({ 109, 30 }); // on the selected Off position
    EXPECT_EQ (rig.plain(), 0.0f);
    rig.release ({ 109, 30 }, { 109, 30 });
    EXPECT_EQ (rig.plain(), 1.0f);
    // A drag that started on the knob does not flip on release.
    rig.press ({ 109, 10 });
    rig.release ({ 112, 12 }, { 109, 10 }, true);
    EXPECT_EQ (rig.plain(), 1.0f);
    EXPECT_EQ (rig.events.gestureBegins, 3);
    EXPECT_TRUE (rig.balanced());
}

TEST (Toggle, DraggingAcrossTheGridSelectsEveryCellPassed)
{
    ToggleRig rig (kNote);
    rig.setPlain (0.0f);
    const Point<float> start (20, 80); // cell 0 (row 0)
    rig.press (start);
    std::vector<float> seen;
    for (float x = 20; x <= 150; x += 5)
    {
        rig.control->mouseDrag (eventAt (*rig.control, { x, 80 }, kLeft, rig.control->wallMs, 1, start, true));
        rig.sync();
        if (seen.empty() || seen.back() != rig.plain())
            seen.push_back (rig.plain());
    }
    rig.release ({ 150, 80 }, start, true);
    EXPECT_EQ (seen, (std::vector<float> { 0, 3, 6, 9, 12, 15 })); // the straight values in order
    // x = 38 lies in the 2 px overlap of cells 0 and 3: the lower index takes it.
    rig.press ({ 100, 80 });
    rig.control->mouseDrag (eventAt (*rig.control, { 38, 80 }, kLeft, rig.control->wallMs, 1, { 100, 80 }, true));
    rig.release ({ 38, 80 }, { 100, 80 }, true);
    EXPECT_EQ (rig.plain(), 0.0f);
    EXPECT_EQ (rig.events.gestureBegins, 2);
    EXPECT_TRUE (rig.balanced());
}

TEST (Toggle, ArrowKeysOnTheGridStopAtItsEndsAndReturnWraps)
{
    ToggleRig rig (kNote);
    ASSERT_TRUE (rig.window.focus (*rig.control));
    struct Case
    {
        float from;
        int key;
        float expected;
    };
    const Case cases[] = {
        { 0.0f, KeyPress::downKey, 0.0f }, { 0.0f, KeyPress::leftKey, 0.0f },
        { 15.0f, KeyPress::upKey, 15.0f }, { 15.0f, KeyPress::rightKey, 15.0f },
        { 4.0f, KeyPress::upKey, 5.0f },   { 4.0f, KeyPress::leftKey, 3.0f },
    };
    for (const auto& t : cases)
    {
        rig.setPlain (t.from);
        rig.control->hit (t.key);
        rig.sync();
        EXPECT_EQ (rig.plain(), t.expected) << t.from << " key " << t.key;
        EXPECT_TRUE (rig.balanced());
    }
    // Shift: a Coarse step keeps to straight, dotted or triplet values.
    rig.setPlain (4.0f);
    rig.control->hit (KeyPress::upKey, kShift);
    rig.sync();
    EXPECT_EQ (int (rig.plain()) % 3, 1);
    EXPECT_GT (rig.plain(), 4.0f);

    rig.setPlain (15.0f);
    rig.control->press (KeyPress::returnKey);
    rig.sync();
    EXPECT_EQ (rig.plain(), 0.0f); // 1/32 wraps to 1
    EXPECT_EQ (rig.openGestures(), 1);
    rig.control->release (KeyPress::returnKey);
    EXPECT_TRUE (rig.balanced());
}

TEST (Toggle, ReturnAndArrowsFlipTwoChoices)
{
    for (unsigned index : { kRateMode, kAnalogOnOff })
    {
        ToggleRig rig (index);
        ASSERT_TRUE (rig.window.focus (*rig.control));
        rig.setPlain (0.0f);
        rig.control->hit (KeyPress::returnKey);
        rig.sync();
        EXPECT_EQ (rig.plain(), 1.0f);
        rig.control->hit (KeyPress::returnKey);
        rig.sync();
        EXPECT_EQ (rig.plain(), 0.0f);
        rig.control->hit (KeyPress::rightKey);
        rig.sync();
        EXPECT_EQ (rig.plain(), 1.0f);
        EXPECT_EQ (rig.events.gestureBegins, 3);
        EXPECT_TRUE (rig.balanced());
    }
}

TEST (Toggle, TooltipNamesTheCellUnderThePointer)
{
    ToggleRig rig (kNote);
    rig.control->mouseMove (eventAt (*rig.control, { 55, 58 }, 0, rig.control->wallMs)); // cell 4 (44.3, 43)
    EXPECT_EQ (rig.control->getStoredTooltipText(), "Note: 1/4 D");
    rig.control->mouseMove (eventAt (*rig.control, { 45, 20 }, 0, rig.control->wallMs)); // cell 2 (31, 13)
    EXPECT_EQ (rig.control->getStoredTooltipText(), "Note: 1 T");
}

TEST (Toggle, SelectionGlidesToTheNewChoiceInAboutSeventyFiveMilliseconds)
{
    ToggleRig rig (kNote);
    const auto& layout = rig.control->getChoiceLayout();
    auto painter = rig.control->getPainter();
    auto surface = SkSurface::MakeRasterN32Premul (170, 118);
    rig.setPlain (0.0f);
    for (int i = 0; i < 20; ++i) // frames until the move from the default has ended
    {
        painter->paint (surface->getCanvas());
        rig.control->update (false);
    }
    EXPECT_EQ (rig.control->getSelectionRect(), layout.selectionTarget (0));

    rig.setPlain (15.0f);
    const auto from = layout.selectionTarget (0), to = layout.selectionTarget (15);
    rig.control->update (false);
    const float x1 = rig.control->getSelectionRect().x;
    EXPECT_GT (x1, from.x);
    EXPECT_LT (x1, to.x);
    int frames = 0;
    while (rig.control->getSelectionRect() != to && frames < 20)
    {
        painter->paint (surface->getCanvas());
        rig.control->update (false);
        ++frames;
    }
    EXPECT_EQ (rig.control->getSelectionRect(), to);
    EXPECT_GE (frames, 3);
    EXPECT_LE (frames, 6); // 75 ms are 4.5 frames
    // The focus ring follows the frame, grown by 1 px on the grid.
    EXPECT_EQ (rig.control->focusRingData->x, to.x - 1.0f);
    EXPECT_EQ (rig.control->focusRingData->width, to.width + 2.0f);
}

TEST (Toggle, SwitchAndGridRingsAreDashedFinerThanTheSelector)
{
    ToggleRig grid (kNote), selector (kRateMode);
    EXPECT_EQ (grid.control->focusRingData->dash, 3.0f);
    EXPECT_EQ (grid.control->focusRingData->gap, 2.0f);
    EXPECT_EQ (grid.control->focusRingData->outset, 2.0f);
    EXPECT_EQ (selector.control->focusRingData->dash, KVLFocusRing::Data().dash);
}

} // namespace toggle_tests
