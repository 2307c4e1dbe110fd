// Sketch control (no product parameter uses it; Random Speed, Amount Multiplier and Wet Delay
// stand in): hits only inside the published rounded hit rectangle and never while hidden,
// nothing drawn before a layer publishes its geometry, its value text inside a rotated clip,
// pointer events handed to the target in the target's coordinates, the tooltip and focus
// rules, the entry options, and arrow keys forwarded by the sketch in balanced gestures.

#include "KindTestSupport.h"

#include "ui/controls/KVLSketchControl.h"

// The tests of this file apart from the other files of a batch.
namespace sketch_control_tests
{

using namespace juce;
using namespace kindtest;

namespace
{
// One parameter for each kind of entry tested below: a numbered choice, a rate in hertz and a time
// in milliseconds.
enum : unsigned { kAmountMultiplier = 7, kRandomSpeed = 22, kWetDelay = 25 };

// Keeps kind and position in order of arrival, so one comparison covers the sequence, the count
// and the coordinates.
struct Recorder : Component
{
    void mouseDown (const MouseEvent& e) override { events.push_back ({ "down", e.position }); }
    void mouseUp (const MouseEvent& e) override { events.push_back ({ "up", e.position }); }
    void mouseDrag (const MouseEvent& e) override { events.push_back ({ "drag", e.position }); }
    void mouseMove (const MouseEvent& e) override { events.push_back ({ "move", e.position }); }
    void mouseEnter (const MouseEvent& e) override { events.push_back ({ "enter", e.position }); }
    void mouseExit (const MouseEvent& e) override { events.push_back ({ "exit", e.position }); }
    std::vector<std::pair<std::string, Point<float>>> events;
};

struct SketchRig : Rig<KVLSketchControl>
{
    // The base is constructed before the member target, so its constructor may keep this address
    // but not use the component yet. In the same way target is destroyed before the base and its
    // control.
    explicit SketchRig (unsigned index) : Rig<KVLSketchControl> (index, &target)
    {
        target.setBounds (0, 0, 900, 420);
        window.addAndMakeVisible (target);
        // It was added last and would lie on top of the control, so it is sent behind it. It
        // starts at (0, 0), which makes the control's position the whole offset between their
        // coordinates.
        target.toBack();
    }
    KVLSketchControl::ControlPainter& painter() { return control->getSketchPainter(); }
    Recorder target;
};
} // namespace

TEST (SketchControl, NothingDrawnOrHitUntilALayerPublishesItsGeometry)
{
    SketchRig rig (kRandomSpeed);
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 100; x += 7)
            ASSERT_FALSE (rig.control->hitTest (x, y)) << x << ", " << y;
    // Fills the data the painter is given, so an empty picture below comes from the missing
    // geometry and not from missing data.
    rig.control->update (true);
    auto surface = SkSurface::MakeRasterN32Premul (120, 68);
    surface->getCanvas()->clear (SK_ColorTRANSPARENT);
    rig.painter().paintControl (surface->getCanvas(), rig.control->getPainter()->data.pending);
    SkPixmap pm;
    surface->peekPixels (&pm);
    // Asserts rather than expects: the first drawn pixel ends the test instead of reporting
    // thousands.
    for (int y = 0; y < 68; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (SkColorGetA (pm.getColor (x, y)), 0u);
}

TEST (SketchControl, HitsFollowTheRoundedHitRectangleAndTheHiddenFlag)
{
    SketchRig rig (kRandomSpeed);
    // x, y, width and height: the rectangle covers x 10 to 70 and y 10 to 40. With radius 10 the
    // top left corner's centre is (20, 20), and (11, 11) is about 12.7 away from it, so it misses.
    // At y 25 the left edge is straight, so x 12 hits, while x 75 is past the right edge.
    rig.painter().hitRect = KVLRect4f { 10, 10, 60, 30 };
    rig.painter().cornerRadius = 10.0f;
    EXPECT_TRUE (rig.control->hitTest (40, 25));
    EXPECT_TRUE (rig.control->hitTest (12, 25));  // left edge, between the corners
    EXPECT_FALSE (rig.control->hitTest (11, 11)); // inside the rectangle, outside its rounded corner
    EXPECT_FALSE (rig.control->hitTest (75, 25));
    // The point that hit above must now miss: the flag overrides the published geometry.
    rig.painter().hidden = true;
    EXPECT_FALSE (rig.control->hitTest (40, 25));
    // The control takes no clicks itself; its hit test serves the sketch.
    bool self = true, children = true;
    rig.control->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST (SketchControl, ValueTextDrawnInsideTheRotatedClip)
{
    SketchRig rig (kRandomSpeed);
    rig.setPlain (2.5f);
    rig.control->update (true);
    const auto text = rig.control->getPainter()->data.pending.textData;
    ASSERT_NE (text, nullptr);
    EXPECT_FALSE (text->main.runs.empty());
    EXPECT_EQ (rig.control->getName(), "Random Speed");

    // Paints on a fresh surface at the given rotation and counts the drawn pixels inside and
    // outside the upright rectangle. It sets only the rectangle and the rotation, so a hidden flag
    // set between calls still takes effect.
    const auto drawn = [&] (float rotation)
    {
        rig.painter().drawRect = KVLRect4f { 20, 10, 70, 40 };
        rig.painter().rotation = rotation;
        auto surface = SkSurface::MakeRasterN32Premul (120, 68);
        surface->getCanvas()->clear (SK_ColorTRANSPARENT);
        rig.painter().paintControl (surface->getCanvas(), rig.control->getPainter()->data.pending);
        SkPixmap pm;
        surface->peekPixels (&pm);
        int inside = 0, outside = 0;
        // The rectangle covers x 20 to 90 and y 10 to 50. The count allows one more pixel on every
        // side, so that a softened edge is not taken for text outside the clip.
        for (int y = 0; y < 68; ++y)
            for (int x = 0; x < 120; ++x)
                if (SkColorGetA (pm.getColor (x, y)) > 0)
                    ++(x >= 19 && x <= 90 && y >= 9 && y <= 50 ? inside : outside);
        return std::pair<int, int> { inside, outside };
    };
    const auto upright = drawn (0.0f);
    EXPECT_GT (upright.first, 20);
    EXPECT_EQ (upright.second, 0);
    rig.painter().hidden = true;
    EXPECT_EQ (drawn (0.0f).first, 0);
    rig.painter().hidden = false;
    // The rotation is in radians. The box of 70 × 40 becomes 40 × 70, too tall to fit in the
    // upright one, so text outside shows that the text and its clip turn together.
    const auto turned = drawn (float (M_PI) / 2.0f); // a quarter turn: the text leaves the upright box
    EXPECT_GT (turned.first + turned.second, 20);
    EXPECT_GT (turned.second, 0);
}

TEST (SketchControl, PointerEventsGoToTheTargetInItsCoordinates)
{
    // The target starts at the window's origin, so 10 is added to both coordinates: (5, 6) arrives
    // as (15, 16).
    SketchRig rig (kRandomSpeed); // the control sits at (10, 10) over the target
    rig.control->mouseEnter (eventAt (*rig.control, { 5, 6 }, 0, rig.control->wallMs));
    rig.control->mouseMove (eventAt (*rig.control, { 6, 6 }, 0, rig.control->wallMs));
    rig.control->mouseDown (eventAt (*rig.control, { 6, 7 }, kLeft, rig.control->wallMs));
    rig.control->mouseDrag (eventAt (*rig.control, { 9, 7 }, kLeft, rig.control->wallMs));
    rig.control->mouseUp (eventAt (*rig.control, { 9, 7 }, 0, rig.control->wallMs));
    // This point is outside the control. It is converted like the others and not limited to the
    // control's bounds, so it arrives as (210, 17).
    rig.control->mouseExit (eventAt (*rig.control, { 200, 7 }, 0, rig.control->wallMs));
    const std::vector<std::pair<std::string, Point<float>>> expected = {
        { "enter", { 15, 16 } }, { "move", { 16, 16 } }, { "down", { 16, 17 } },
        { "drag", { 19, 17 } },  { "up", { 19, 17 } },   { "exit", { 210, 17 } },
    };
    EXPECT_EQ (rig.target.events, expected);
    // The press and drag above would change the value on an ordinary control. Here that is left to
    // the target, so the host must see no gesture from this side.
    EXPECT_EQ (rig.events.gestureBegins, 0); // the control changes nothing itself
}

TEST (SketchControl, TooltipOnlyWhenEnabledAndHiddenByPressAndExit)
{
    SketchRig rig (kRandomSpeed);
    // Tooltips are off in a new control, so entering shows nothing. The exit that follows makes
    // the next enter a new one.
    rig.control->mouseEnter (eventAt (*rig.control, { 5, 5 }, 0, rig.control->wallMs));
    EXPECT_FALSE (rig.control->isTooltipShowing());
    rig.control->mouseExit (eventAt (*rig.control, { 5, 5 }, 0, rig.control->wallMs));
    rig.control->tooltipsEnabled = true;
    rig.control->mouseEnter (eventAt (*rig.control, { 5, 5 }, 0, rig.control->wallMs));
    EXPECT_TRUE (rig.control->isTooltipShowing());
    EXPECT_EQ (rig.control->getTooltip(), "Random Speed");
    // The press must also empty the text, not just clear the showing flag, since getTooltip is
    // what gets asked for it.
    rig.control->mouseDown (eventAt (*rig.control, { 5, 5 }, kLeft, rig.control->wallMs));
    EXPECT_FALSE (rig.control->isTooltipShowing());
    EXPECT_EQ (rig.control->getTooltip(), "");
    rig.control->mouseEnter (eventAt (*rig.control, { 5, 5 }, 0, rig.control->wallMs));
    rig.control->mouseExit (eventAt (*rig.control, { 5, 5 }, 0, rig.control->wallMs));
    EXPECT_FALSE (rig.control->isTooltipShowing());
}

TEST (SketchControl, FocusFromASingleClickOnlyInSingleClickMode)
{
    SketchRig rig (kRandomSpeed);
    // Mode 1 wants a double click: the press with click count 1 leaves the focus alone and the one
    // with count 2 takes it. In mode 0 a count of 1 is enough.
    rig.control->keyboardFocusMode = 1;
    rig.control->mouseDown (eventAt (*rig.control, { 5, 5 }, kLeft, rig.control->wallMs));
    EXPECT_FALSE (rig.control->hasKeyboardFocus (false));
    // The press is part of the condition and is sent again on each try, because a window may not
    // be able to take the focus until the system has made it active.
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] {
        rig.control->mouseDown (eventAt (*rig.control, { 5, 5 }, kLeft, rig.control->wallMs, 2));
        return rig.control->hasKeyboardFocus (false);
    }, 20000));
    rig.control->keyboardFocusMode = 0;
    // Drops the focus won by the double click, so that the wait below has to gain it with a single
    // one.
    rig.control->giveAwayKeyboardFocus();
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] {
        rig.control->mouseDown (eventAt (*rig.control, { 5, 5 }, kLeft, rig.control->wallMs));
        return rig.control->hasKeyboardFocus (false);
    }, 20000));
}

TEST (SketchControl, EntryOptionsFollowTheUnit)
{
    // Three rigs side by side, each with its own processor, so the options can differ only through
    // the parameter index.
    SketchRig choice (kAmountMultiplier), hertz (kRandomSpeed), ms (kWetDelay);
    EXPECT_EQ (choice.control->getEntryOptions().entryMode, kEntryChoiceNumber);
    EXPECT_TRUE (choice.control->getEntryOptions().wrapAround);
    EXPECT_EQ (hertz.control->getEntryOptions().entryMode, kEntryNumberOrNote);
    EXPECT_TRUE (hertz.control->getEntryOptions().tappable);
    EXPECT_EQ (ms.control->getEntryOptions().entryMode, kEntryNumber);
    EXPECT_FALSE (ms.control->getEntryOptions().wrapAround);
    EXPECT_EQ (ms.control->focusRingData->outset, 2.0f);
    // The parameter passed in is a real one, so it is the index 29 that is refused. The
    // constructor must throw and not go on without a matching spec.
    EXPECT_THROW (KVLSketchControl (&ms.processor.parameter (0), 29, nullptr), std::out_of_range);
}

TEST (SketchControl, ArrowKeysForwardedByTheSketchStepInBalancedGestures)
{
    SketchRig rig (kAmountMultiplier);
    rig.setPlain (3.0f);
    // What the sketch holds to pass its keys on. It must lead back to this same control, so that
    // the steps and gestures land on its parameter.
    auto& keys = rig.control->getArrowKeyTarget();
    EXPECT_EQ (keys.asComponent(), rig.control.get());
    EXPECT_TRUE (keys.arrowKeyDown ({ KeyPress::upKey, 0, 0, nullptr }));
    rig.sync();
    EXPECT_EQ (rig.plain(), 4.0f);
    // The gesture stays open while the key is down, so the host sees the whole run of repeats, 3
    // to 4 to 5, as one change.
    EXPECT_EQ (rig.openGestures(), 1);
    EXPECT_TRUE (keys.arrowKeyDown ({ KeyPress::upKey, 0, 0, nullptr })); // held: a repeat, no second gesture
    rig.sync();
    EXPECT_EQ (rig.plain(), 5.0f);
    EXPECT_EQ (rig.events.gestureBegins, 1);
    // The first release closes the gesture and forgets the key. Without that the second release
    // would be accepted and could send an end with no begin.
    EXPECT_TRUE (keys.arrowKeyUp ({ KeyPress::upKey, 0, 0, nullptr }));
    EXPECT_TRUE (rig.balanced());
    EXPECT_FALSE (keys.arrowKeyUp ({ KeyPress::upKey, 0, 0, nullptr })); // not held any more
}

} // namespace sketch_control_tests
