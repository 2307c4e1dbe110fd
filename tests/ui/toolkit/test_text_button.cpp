// The text button and button rows: state cycling, signals by modifier, passive states, keys,
// focus hand-over, the painter's data and pixels, goldens in both themes.

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/toolkit/KVLTextButton.h"

#include <gtest/gtest.h>

using namespace juce;
using widgettest::leftButton;
using widgettest::mouseAt;

namespace
{
// Keeps a separate list for each of the button's signals. Clicks carry the state and the
// identifier, the others the identifier alone, so a test can also tell that a signal did not come.
struct Recorder : KVLSignals::Trackable
{
    std::vector<std::pair<unsigned, unsigned>> clicks;
    std::vector<unsigned> alt, command, blinks;
    void onClick (unsigned state, unsigned id) { clicks.emplace_back (state, id); }
    void onAlt (unsigned id) { alt.push_back (id); }
    void onCommand (unsigned id) { command.push_back (id); }
    void onBlink (unsigned id) { blinks.push_back (id); }
    void attach (KVLTextButton& b)
    {
        b.clicked.connect (this, &Recorder::onClick);
        b.altClicked.connect (this, &Recorder::onAlt);
        b.commandClicked.connect (this, &Recorder::onCommand);
        b.blinkFinished.connect (this, &Recorder::onBlink);
    }
};

// Stands in for a parent component and counts the presses that the button hands on to it.
struct MouseDownRecorder : Component
{
    int downs = 0;
    void mouseDown (const MouseEvent&) override { ++downs; }
};

// Sends only the press, with no release after it. That is enough, because the button changes state
// and signals on mouseDown.
void clickOn (KVLTextButton& b, int extraMods = 0)
{
    b.mouseDown (mouseAt (b, { 5, 5 }, leftButton (extraMods)));
}

KVLTextStyle labelStyle() { return KVLTextStyle (0, 0xFFFFFFFF, 1, 0xFF111111, 0, 13.0f); }
} // namespace

TEST (TextButton, ZeroStatesGiveOneStateThatStaysAndStillSignals)
{
    // The arguments are the identifier and the number of states. A count of 0 is raised to 1, so
    // there is a valid state 0.
    KVLTextButton b (7, 0);
    Recorder r;
    r.attach (b);
    EXPECT_EQ (b.getNumStates(), 1u);
    clickOn (b);
    clickOn (b);
    EXPECT_EQ (b.getState(), 0u);
    // The state has nowhere to go, but both clicks still signal, each with state 0 and identifier
    // 7.
    EXPECT_EQ (r.clicks, (std::vector<std::pair<unsigned, unsigned>> { { 0, 7 }, { 0, 7 } }));
    EXPECT_EQ (b.getScaffold()->findColour (KVLTextButton::fillOnColourId), 0u); // never selected-looking
}

TEST (TextButton, CyclingAndFixedStates)
{
    // With three states a cycling button wraps from 2 back to 0. Without cycling a click signals
    // but leaves the state to the owner.
    struct Case { bool cycling; std::vector<unsigned> expected; };
    for (const auto& c : { Case { true, { 1, 2, 0, 1 } }, Case { false, { 0, 0, 0, 0 } } })
    {
        KVLTextButton b (3, 3);
        b.setCycling (c.cycling);
        Recorder r;
        r.attach (b);
        std::vector<unsigned> seen;
        for (int i = 0; i < 4; ++i)
        {
            clickOn (b);
            seen.push_back (b.getState());
            // The signal must carry the state after the click, so it is compared with what the
            // button reports now.
            EXPECT_EQ (r.clicks.back(), std::make_pair (b.getState(), 3u));
        }
        EXPECT_EQ (seen, c.expected) << c.cycling;
    }
}

TEST (TextButton, ModifiersChooseTheSignalAndAPopupClickGoesToTheParent)
{
    MouseDownRecorder parent;
    auto b = std::make_unique<KVLTextButton> (9, 2);
    parent.addAndMakeVisible (b.get());
    Recorder r;
    r.attach (*b);

    // Command and Alt each have a signal of their own. Neither changes the state nor sends an
    // ordinary click, which the checks after both clicks confirm.
    clickOn (*b, ModifierKeys::commandModifier);
    EXPECT_EQ (r.command, std::vector<unsigned> { 9 });
    clickOn (*b, ModifierKeys::altModifier);
    EXPECT_EQ (r.alt, std::vector<unsigned> { 9 });
    EXPECT_TRUE (r.clicks.empty());
    EXPECT_EQ (b->getState(), 0u);

    clickOn (*b, ModifierKeys::shiftModifier); // a plain click
    EXPECT_EQ (b->getState(), 1u);
    ASSERT_EQ (r.clicks.size(), 1u);

    // Command and Alt together is neither: a click.
    clickOn (*b, ModifierKeys::commandModifier | ModifierKeys::altModifier);
    // The ordinary click moves the button on from state 1, and with two states it wraps back to 0.
    EXPECT_EQ (b->getState(), 0u);

    // A right click belongs to the parent, which may want to open a menu. The button passes it on
    // and keeps its state; the two clicks counted are the Shift click and the one with both
    // modifiers.
    b->mouseDown (mouseAt (*b, { 5, 5 }, ModifierKeys (ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (parent.downs, 1);
    EXPECT_EQ (b->getState(), 0u);
    EXPECT_EQ (r.clicks.size(), 2u);
    parent.removeAllChildren();
}

TEST (TextButton, SetStateBoundsPopAndPassiveStates)
{
    KVLTextButton b (1, 2);
    // The reference stays on the painter's own slot, so the checks below see each change made by
    // setState.
    auto& pop = b.getPainter()->pop();
    b.setState (2, true); // out of range: nothing, not even the pop
    EXPECT_FALSE (pop.active.load());
    // Setting the current state again changes nothing, yet the requested animation must still
    // start.
    b.setState (0, true); // current: pops only
    EXPECT_TRUE (pop.active.load());
    EXPECT_EQ (b.getState(), 0u);

    b.setFirstStatePassive();
    // The second call is deliberate: repeating it must not undo or double the effect.
    b.setFirstStatePassive();
    // Both flags start as true, so the false values below can only come from the button.
    bool self = true, children = true;
    b.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // Only the first state is passive. Leaving it makes the button and its children clickable
    // again, and returning to it switches that off once more.
    b.setState (1, false);
    b.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_TRUE (children);
    b.setState (0, false);
    b.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
}

TEST (TextButton, ReturnClicksOnlyWhenEnabledTabAndBacktickMoveFocus)
{
    // Keyboard focus can only be tested inside a window, so the buttons are placed in one before
    // focus is requested.
    widgettest::FocusWindow window;
    std::vector<std::unique_ptr<KVLTextButton>> buttons;
    for (int i = 0; i < 3; ++i)
    {
        buttons.push_back (std::make_unique<KVLTextButton> (i, 2));
        buttons.back()->setWantsKeyboardFocus (true);
        buttons.back()->setBounds (10 + 40 * i, 10, 30, 20);
        window.addAndMakeVisible (buttons.back().get());
    }
    Recorder r;
    r.attach (*buttons[1]);
    ASSERT_TRUE (window.focus (*buttons[1]));

    EXPECT_TRUE (buttons[1]->keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_EQ (buttons[1]->getState(), 1u);

    EXPECT_TRUE (buttons[1]->keyPressed (KeyPress (KeyPress::tabKey)));
    EXPECT_TRUE (buttons[2]->hasKeyboardFocus (false));
    // Shift reverses the direction, so focus goes back from button 2 to button 1.
    EXPECT_TRUE (buttons[2]->keyPressed (KeyPress (KeyPress::tabKey, ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (buttons[1]->hasKeyboardFocus (false));
    // The backtick moves backwards without a modifier, here from button 1 to button 0.
    EXPECT_TRUE (buttons[1]->keyPressed (KeyPress ('`', {}, '`')));
    EXPECT_TRUE (buttons[0]->hasKeyboardFocus (false));
    // A key the button has no use for must return false, so that others can still handle it.
    EXPECT_FALSE (buttons[0]->keyPressed (KeyPress ('a', {}, 'a')));

    // Disabled (itself, or through its parent): Return is not used and does not click.
    window.setEnabled (false);
    EXPECT_FALSE (buttons[1]->keyPressed (KeyPress (KeyPress::returnKey)));
    // The single click dates from the Return pressed while the button was enabled.
    EXPECT_EQ (r.clicks.size(), 1u);
    // Tab still works on a disabled button, otherwise focus could get stuck there.
    EXPECT_TRUE (buttons[1]->keyPressed (KeyPress (KeyPress::tabKey)));
    window.setEnabled (true);
    window.removeAllChildren();
}

TEST (TextButton, ClickOnAButtonThatTakesNoFocusClearsTheFocus)
{
    widgettest::FocusWindow window;
    Component field;
    field.setWantsKeyboardFocus (true);
    field.setBounds (0, 0, 50, 20);
    // This button never asks for keyboard focus. Clicking it must still take focus away from the
    // field.
    KVLTextButton b (0, 2);
    b.setBounds (60, 0, 40, 20);
    window.addAndMakeVisible (field);
    window.addAndMakeVisible (b);
    ASSERT_TRUE (window.focus (field));
    clickOn (b);
    EXPECT_FALSE (field.hasKeyboardFocus (false));
    window.removeAllChildren();
}

TEST (TextButton, HoverTooltipAndReset)
{
    KVLTextButton b (0, 1);
    b.setTooltipText ("Help");
    b.mouseEnter (mouseAt (b, { 1, 1 }));
    // The text is only handed out while the pointer is over the button; after mouseExit it is
    // empty again although it stays set.
    EXPECT_EQ (b.getTooltip(), "Help");
    EXPECT_TRUE (b.getPainter()->data.read().record->hovered);
    b.mouseExit (mouseAt (b, { 1, 1 }));
    EXPECT_EQ (b.getTooltip(), "");
    EXPECT_FALSE (b.getPainter()->data.read().record->hovered);

    // Switching tooltips off wins over hovering, so the text stays empty even with the pointer
    // inside.
    b.setTooltipsEnabled (false);
    b.mouseEnter (mouseAt (b, { 1, 1 }));
    EXPECT_EQ (b.getTooltip(), "");
}

TEST (TextButton, PopScaleBlinkFactorAndBlinkFinished)
{
    KVLTextButton b (4, 2);
    Recorder r;
    r.attach (b);
    b.setSize (100, 20);
    // The scale depends on the button's area: 5 / sqrt (100 * 20) is about 0.112. Larger buttons
    // therefore pop by a smaller factor.
    EXPECT_NEAR (b.getPainter()->data.read().record->popScale, 5.0 / std::sqrt (2000.0), 1e-6);

    auto& blink = b.getPainter()->blinkSlot();
    b.blink();
    EXPECT_TRUE (blink.active.load());
    EXPECT_EQ (blink.progress.load(), 0.0f); // first run visible
    struct Case { float progress, factor; };
    // The factor falls in a straight line from 1 to 0.35 at half way and rises again to 1. At a
    // quarter it is 1 - 0.65 / 2 = 0.675.
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { 0.5f, 0.35f }, Case { 1.0f, 1.0f }, Case { 0.25f, 0.675f } })
    {
        blink.progress.store (c.progress);
        // update copies the slot's progress into the painter's record and returns true while there
        // is something to animate.
        EXPECT_TRUE (b.update (false));
        EXPECT_NEAR (b.getPainter()->data.read().record->blinkFactor, c.factor, 1e-5) << c.progress;
    }
    // Advance the slot to its end as the painter would, then the update dispatches the signal.
    for (int i = 0; i < 100 && blink.active.load(); ++i)
        blink.advanceFrame();
    // The slot only marks its end; the signal is sent by the next update. A second update then
    // returns false.
    b.update (false);
    EXPECT_EQ (r.blinks, std::vector<unsigned> { 4 });
    EXPECT_FALSE (b.update (false)); // nothing left to animate
}

TEST (TextButton, TwoStateFillsSettleOnTheirColours)
{
    Component root;
    root.setSize (40, 20);
    KVLTextButton b (0, 2);
    b.setShape (KVLTextButton::rectangle);
    b.setBounds (0, 0, 40, 20);
    root.addAndMakeVisible (b);
    auto off = widgettest::renderRaster (root, 0xFFFFFFFF);
    // State 0 has no visible fill, so the background shows through at the centre.
    EXPECT_EQ (widgettest::pixel (*off, 20, 10), 0xFFFFFFFFu);
    b.setState (1, false);
    auto on = widgettest::renderRaster (root, 0xFFFFFFFF);
    const SkColor c = widgettest::pixel (*on, 20, 10);
    // The alpha of 0x66 is 102 / 255 = 0.4, so black over white leaves 255 * 0.6 = 153.
    EXPECT_NEAR (int (SkColorGetR (c)), 153, 1); // 0x66000000 over white
    EXPECT_EQ (SkColorGetR (c), SkColorGetB (c));
    root.removeAllChildren();
}

TEST (TextButton, CheckBoxTickUsesTheLookAndFeelColourUnlessTheOwnerSetsItsOwn)
{
    Component root;
    root.setSize (30, 20);
    KVLTextButton b (0, 2);
    b.setShape (KVLTextButton::checkBox);
    b.setBorder (true);
    b.setBounds (0, 0, 30, 20);
    root.addAndMakeVisible (b);
    b.setState (1, false);

    // The brightest pixel inside the tick's area (4.5, 6.75) .. (13, 13.25) for a height of 20.
    auto brightest = [] (SkSurface& s) {
        SkColor best = 0;
        // Starting below 0 makes the first pixel count even when it is black with a sum of 0. An
        // area without a tick therefore returns opaque black and not the initial 0, which the last
        // check relies on.
        int bestSum = -1;
        for (int y = 7; y < 13; ++y)
            for (int x = 5; x < 13; ++x)
            {
                const SkColor c = widgettest::pixel (s, x, y);
                const int sum = int (SkColorGetR (c)) + int (SkColorGetG (c)) + int (SkColorGetB (c));
                if (sum > bestSum) { bestSum = sum; best = c; }
            }
        return best;
    };
    auto white = widgettest::renderRaster (root, 0xFF000000);
    const SkColor w = brightest (*white);
    // Red and green are both high, which rules out a purely red tick and sets this case apart from
    // the owner's colour below.
    EXPECT_GT (SkColorGetR (w), 180u);
    EXPECT_GT (SkColorGetG (w), 180u);
    // The box outline: 1 pixel at x = 0.5 in the outline colour, the box 16.5 high from y = 1.75.
    EXPECT_NE (widgettest::pixel (*white, 0, 10), 0xFF000000u);
    // The corner lies above the box, which starts at y = 1.75, so it must still show the
    // background.
    EXPECT_EQ (widgettest::pixel (*white, 0, 0), 0xFF000000u);

    b.getScaffold()->setColour (KVLTextButton::tickColourId, 0xFFFF0000);
    auto red = widgettest::renderRaster (root, 0xFF000000);
    const SkColor r = brightest (*red);
    EXPECT_GT (SkColorGetR (r), 180u);
    // A low green value next to a high red one proves that the owner's colour replaced the default
    // tick.
    EXPECT_LT (SkColorGetG (r), 40u);

    // Back in state 0 the tick disappears, even though its colour is still set.
    b.setState (0, false);
    auto none = widgettest::renderRaster (root, 0xFF000000);
    EXPECT_EQ (brightest (*none), 0xFF000000u);
    root.removeAllChildren();
}

TEST (TextButtonRow, PlacesTwoStateButtonsByIndex)
{
    KVLTextButtonRow row;
    row.build ({ "Save", "Cancel", "Delete" }, labelStyle());
    ASSERT_EQ (row.getButtons().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& b = *row.getButtons()[size_t (i)];
        // Buttons are 80 wide with a gap of 6, so each starts 86 after the one before. The third
        // one, Delete, begins at 172.
        EXPECT_EQ (b.getBounds(), Rectangle<int> (i * 86, 8, 80, 24));
        EXPECT_EQ (b.getIdentifier(), i);
        EXPECT_EQ (b.getNumStates(), 2u);
        EXPECT_EQ (b.getParentComponent(), &row);
    }
    // The row also owns its buttons, not just shows them: each must appear among its owned
    // children.
    EXPECT_EQ (row.getOwnedChildren().size(), 3u);
}

TEST (TextButton, GoldenInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        Component root;
        root.setSize (330, 44);
        std::vector<std::unique_ptr<KVLTextButton>> buttons;
        // Builds one button for the golden image and places it in the root. A null text leaves out
        // the label, as the check boxes need.
        auto add = [&] (int shape, int states, unsigned state, bool border, bool shadow, const char* text, int x, int w) {
            auto b = std::make_unique<KVLTextButton> (0, unsigned (states));
            b->setShape (shape);
            b->setBorder (border);
            b->setDropShadow (shadow);
            if (text != nullptr)
                b->setText (text, labelStyle(), false);
            b->setBounds (x, 6, w, 32);
            // Sets the state without the pop animation, so the image shows the button at rest.
            b->setState (state, false);
            root.addAndMakeVisible (b.get());
            // Moving the unique_ptr does not move the button itself, so the pointer the root
            // already holds stays valid.
            buttons.push_back (std::move (b));
        };
        add (KVLTextButton::circle, 2, 1, true, false, "A", 6, 32);
        add (KVLTextButton::roundedRectangle, 2, 0, true, false, "Off", 46, 60);
        add (KVLTextButton::roundedRectangle, 2, 1, true, true, "On", 114, 60);
        add (KVLTextButton::rectangle, 2, 1, false, false, "Rect", 182, 60);
        add (KVLTextButton::checkBox, 2, 1, true, false, nullptr, 250, 30);
        add (KVLTextButton::checkBox, 2, 0, true, false, nullptr, 290, 30);
        auto surface = widgettest::renderRaster (root, widgettest::themeBackground (theme));
        toolkittest::checkGoldenSurface (*surface, std::string ("text_button_") + (theme == 1 ? "dark" : "light"), 3, 8);
        // Empties the root while the buttons still exist. They are declared after it and so are
        // destroyed first.
        root.removeAllChildren();
    }
}
