// Range control (two sliders over one track; the product builds none, so two horizontal
// sliders stand in: Stereo Phase low, Phase Offset high): the split of the sliders, the bar
// and its focus ring, arrow keys stepping both ends in balanced gestures, context clicks,
// presses, interception with a disabled end, focus hand-over and traversal.

#include "KindTestSupport.h"

#include "ui/controls/KVLRangeControl.h"

// The tests of this file apart from the other files of a batch.
namespace range_control_tests
{

using namespace juce;
using namespace kindtest;

namespace
{
// The numbers index both the processor's parameters and kParamSpecs, and the low one also turns up
// as the id of the focus ring.
enum : unsigned { kLow = 16, kHigh = 17 };

// Stands behind the control as its parent. It counts presses instead of setting a flag, so a press
// passed up twice would show as 2.
struct Parent : Component
{
    void mouseDown (const MouseEvent&) override { ++downs; }
    int downs = 0;
};

// Members are destroyed in reverse order: the listeners first, then the control, its parent, the
// window and last the processor. The control must go before the processor, because it is built on
// pointers to the processor's parameters. Keep this order when adding members.
struct RangeRig
{
    RangeRig() : window (900, 420)
    {
        control = std::make_unique<KVLRangeControl> (&processor.parameter (kLow), kLow, &processor.parameter (kHigh), kHigh);
        parent.setBounds (0, 0, 400, 200);
        window.addAndMakeVisible (parent);
        // The low parameter's rectangle gives the size for the whole control, 140 × 68. Its
        // position is not used.
        const auto& b = kParamSpecs.at (kLow).bounds;
        control->setBounds (10, 10, int (b.getWidth()), int (b.getHeight()));
        parent.addAndMakeVisible (*control);
        processor.parameter (kLow).addListener (&lowEvents);
        processor.parameter (kHigh).addListener (&highEvents);
    }
    ~RangeRig()
    {
        // The listeners die before the processor, so they have to leave the parameters here.
        // Otherwise the parameters would keep pointers to destroyed objects.
        processor.parameter (kLow).removeListener (&lowEvents);
        processor.parameter (kHigh).removeListener (&highEvents);
    }
    // Shows two plain values at once, without a glide and without a gesture. setValue takes the 0
    // to 1 form, hence the conversion. The ease is ended after setDisplayValue, which can start
    // it, and the last update then places the boxes and the bar from the final values.
    void show (float lowPlain, float highPlain)
    {
        // The first pair names its type and the braces after it are converted to that type, so the
        // first element cannot be shortened the same way.
        for (auto [index, plain] : { std::pair<unsigned, float> { kLow, lowPlain }, { kHigh, highPlain } })
        {
            auto& p = processor.parameter (int (index));
            p.setValue (paramValueTo0to1 (index, plain));
            auto& slider = index == kLow ? *control->low : *control->high;
            slider.setDisplayValue (p.getValue());
            slider.getPainter()->animations[KVLControl::Painter::kValueChange].progress = 1.0f;
        }
        control->update (true);
    }
    // Ends the sliders' eased values (no frames are painted here) and ticks until no slider
    // asks for another tick (a moved value box asks once more).
    void settle()
    {
        for (auto* slider : { control->low.get(), control->high.get() })
            for (auto& a : slider->getPainter()->animations)
            {
                a.progress = 1.0f;
                a.active = false;
            }
        // The test on i gives one tick even if none is asked for. The limit of 10 keeps a control
        // that never stops asking from hanging the test, so a caller that depends on a quiet
        // control checks isUpdateNeeded afterwards.
        for (int i = 0; i < 10 && (control->isUpdateNeeded() || i == 0); ++i)
            control->update (false);
    }
    float plain (unsigned index) { return processor.parameter (int (index)).getPlainValue(); }
    // Returned by value: a test keeps the state of that moment, and a later show does not alter
    // the numbers it holds.
    KVLRangeControl::Painter::Data data() { return control->getPainter()->data.pending; }

    FrameworkTestProcessor processor;
    widgettest::FocusWindow window;
    Parent parent;
    std::unique_ptr<KVLRangeControl> control;
    ParameterEvents lowEvents, highEvents;
};
} // namespace

TEST (RangeControl, SlidersSplitTheTrackAndTheBarJoinsTheirBoxes)
{
    RangeRig rig;
    const auto& g = rig.control->low->getGeometry();
    EXPECT_EQ (g.mode, 1);
    EXPECT_EQ (rig.control->high->getGeometry().mode, 2);
    // The track's middle, cut to a whole pixel. The low slider takes the rows above it and the
    // high one the remaining 68 - split, so the two neither overlap nor leave a gap.
    const int split = int (g.trackY + 0.5f * g.trackLengthY);
    EXPECT_EQ (rig.control->low->getBounds(), Rectangle<int> (0, 0, 140, split));
    EXPECT_EQ (rig.control->high->getBounds(), Rectangle<int> (0, split, 140, 68 - split));
    EXPECT_EQ (rig.control->focusRingData->id, int (kLow));
    EXPECT_EQ (rig.control->focusRingData->outset, 2.5f);

    rig.show (60.0f, 300.0f);
    const auto d = rig.data();
    // The bar holds left, top, right and bottom. It runs from the x of one handle to the x of the
    // other and is 11 high, and the focus ring below must cover the same stretch.
    EXPECT_EQ (d.bar[0], d.lowHandle.x);
    EXPECT_EQ (d.bar[2], d.highHandle.x);
    EXPECT_LT (d.lowHandle.x, d.highHandle.x);
    EXPECT_EQ (d.bar[3] - d.bar[1], 11.0f);
    EXPECT_EQ (d.colour, KVLControlPainter::recordColour (kParamSpecs.at (kLow), 2));
    const auto& ring = *rig.control->focusRingData;
    EXPECT_TRUE (ring.visible);
    EXPECT_EQ (ring.x, d.lowHandle.x);
    EXPECT_EQ (ring.width, d.highHandle.x - d.lowHandle.x);
    EXPECT_EQ (ring.height, 11.0f);

    // The high box at or left of the low one: no ring.
    rig.show (300.0f, 60.0f);
    // The ring's width is the high x minus the low x, which would be negative with the ends
    // crossed.
    EXPECT_FALSE (rig.control->focusRingData->visible);

    // Shorter than the split: the high slider gets no height.
    rig.control->setSize (140, split - 5);
    // The height left over would be (split - 5) - split = -5, and it is held at 0. The low slider
    // keeps its full height and reaches 5 px past the control's edge.
    EXPECT_EQ (rig.control->high->getHeight(), 0);
    EXPECT_EQ (rig.control->low->getHeight(), split);
}

TEST (RangeControl, ArrowKeysStepBothEndsEachInItsOwnGesture)
{
    RangeRig rig;
    rig.show (90.0f, 180.0f);
    KVLKeyHandler::KeyRecord key;
    key.key = KeyPress (KeyPress::rightKey);
    // Called directly, so the test needs no keyboard focus. One key press moves two parameters, 90
    // to 91 and 180 to 181, and the host must get a begin for both.
    EXPECT_TRUE (rig.control->handleKeyDown (key));
    EXPECT_EQ (rig.plain (kLow), 91.0f);
    EXPECT_EQ (rig.plain (kHigh), 181.0f);
    EXPECT_EQ (rig.lowEvents.gestureBegins, 1);
    EXPECT_EQ (rig.highEvents.gestureBegins, 1);
    // The release closes both gestures. An end sent for one parameter alone would leave the other
    // open in the host.
    EXPECT_TRUE (rig.control->handleKeyUp (key));
    EXPECT_EQ (rig.lowEvents.gestureEnds, 1);
    EXPECT_EQ (rig.highEvents.gestureEnds, 1);
    // Keys it does not know are not handled.
    key.key = KeyPress ('x', 0, 'x');
    EXPECT_FALSE (rig.control->handleKeyDown (key));
}

TEST (RangeControl, ContextClicksGoToTheParentAndPressesRequestOneUpdate)
{
    RangeRig rig;
    // Starts from a control with no request pending, so a request seen later comes from the mouse
    // calls.
    rig.settle();
    rig.control->mouseDown (eventAt (*rig.control, { 70, 30 }, ModifierKeys::rightButtonModifier, 1000));
    EXPECT_EQ (rig.parent.downs, 1);
    EXPECT_FALSE (rig.control->isMousePressed());
    EXPECT_FALSE (rig.control->isUpdateNeeded());

    rig.control->mouseDown (eventAt (*rig.control, { 70, 30 }, kLeft, 1000));
    EXPECT_TRUE (rig.control->isMousePressed());
    EXPECT_TRUE (rig.control->isUpdateNeeded());
    // Uses up the request while the button still counts as down. The next press then finds the
    // pressed state already set.
    rig.settle();
    ASSERT_FALSE (rig.control->isUpdateNeeded());
    // The request comes from a change of the pressed state, not from the event, so a repeated
    // press asks for nothing and the release below asks again.
    rig.control->mouseDown (eventAt (*rig.control, { 70, 30 }, kLeft, 1000)); // a second press, no release
    EXPECT_FALSE (rig.control->isUpdateNeeded());
    rig.control->mouseUp (eventAt (*rig.control, { 70, 30 }, 0, 1000));
    EXPECT_FALSE (rig.control->isMousePressed());
    EXPECT_TRUE (rig.control->isUpdateNeeded());
}

TEST (RangeControl, ADisabledEndStopsInterception)
{
    RangeRig rig;
    // Both start as the opposite of the first expected result, so a call that failed to fill them
    // in would be noticed.
    bool self = false, children = false;
    rig.control->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
    // Only the child is told. The control must follow at once, with no update in between, and must
    // take clicks again when the child is enabled.
    rig.control->high->setEnabled (false);
    rig.control->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    rig.control->high->setEnabled (true);
    rig.control->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
}

TEST (RangeControl, FocusByProgramMovesOnAndTabReachesTheEnds)
{
    RangeRig rig;
    rig.window.setWantsKeyboardFocus (false);
    rig.control->grabKeyboardFocus();
    // Focus may move through messages, so the loop runs for up to 1000 ms. The argument false asks
    // about the control itself, not its children.
    toolkittest::pumpMessagesUntil ([&] { return ! rig.control->hasKeyboardFocus (false); }, 1000);
    EXPECT_FALSE (rig.control->hasKeyboardFocus (false)); // no editor: the focus is given away

    // Built directly from the two sliders, so the order low, high is tested without moving any
    // real focus.
    KVLRangeControl::KVLKeyboardFocusTraverser traverser (rig.control->low.get(), rig.control->high.get());
    EXPECT_EQ (traverser.getDefaultComponent (nullptr), rig.control->low.get());
    EXPECT_EQ (traverser.getNextComponent (rig.control->low.get()), rig.control->high.get());
    EXPECT_EQ (traverser.getPreviousComponent (rig.control->high.get()), rig.control->low.get());
    rig.control->high->setEnabled (false);
    EXPECT_EQ (traverser.getNextComponent (nullptr), nullptr);
}

TEST (RangeControl, PainterDrawsTheBarAndOutlivesTheControl)
{
    // Declared outside the block so that it is the painter, and not the rig, that lives on to the
    // paint call.
    std::shared_ptr<KVLRangeControl::Painter> painter;
    {
        RangeRig rig;
        rig.show (60.0f, 300.0f);
        painter = rig.control->getPainter();
    }
    auto surface = SkSurface::MakeRasterN32Premul (140, 68);
    surface->getCanvas()->clear (SK_ColorTRANSPARENT);
    // The control, its sliders and the processor are gone by now. Painting may use only what the
    // painter owns or shares, and so may the read of its pending data below.
    painter->paint (surface->getCanvas());
    const auto d = painter->data.pending;
    SkPixmap pm;
    surface->peekPixels (&pm);
    // The middle of the bar lies between the handles, which 60 and 300 keep apart. The surface was
    // cleared to transparent, so an alpha above 0 there means something was drawn.
    const float midX = (d.bar[0] + d.bar[2]) / 2.0f, midY = (d.bar[1] + d.bar[3]) / 2.0f;
    EXPECT_GT (SkColorGetA (pm.getColor (int (midX), int (midY))), 0u);
}

} // namespace range_control_tests
