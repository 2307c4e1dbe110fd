// Indexed choice control: its geometry, clicks by control kind (halves, cycling, arrow areas),
// keys (reversed arrows, Return, typed choice numbers), the choice menu (items, ticks, a
// choice made in the open menu, the quick close that resets, a menu replaced on a value
// change whose dismissal must not reset), the tooltip per choice, the hovered arrow, and the
// host's gesture pairs throughout.

#include "FreedControlCheck.h"
#include "KindTestSupport.h"

#include "ui/controls/KVLIndexedControl.h"

// The tests of this file apart from the other files of a batch.
namespace indexed_control_tests
{

using namespace juce;
using namespace kindtest;

namespace
{
enum : unsigned { kMasterOnOff = 0, kTempoSync = 5, kAnalogMode = 13, kHQMode = 20, kRandomMode = 21 };

using IndexedRig = Rig<KVLIndexedControl>;

struct MenuItemInfo
{
    int id;
    bool ticked, enabled, drawn;
    String text;
};

std::vector<MenuItemInfo> itemsOf (const PopupMenu& menu)
{
    std::vector<MenuItemInfo> items;
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.isTicked, item.isEnabled, item.customComponent != nullptr, item.text });
    }
    return items;
}
} // namespace

TEST (IndexedControl, GeometryOfTheArrowKindAndTheFocusRings)
{
    IndexedRig analog (kAnalogMode);
    auto& c = *analog.control;
    EXPECT_EQ (c.getDecrementArea(), Rectangle<float> (0, 0, 29, 66));
    EXPECT_EQ (c.getIncrementArea(), Rectangle<float> (91, 0, 29, 66));
    EXPECT_EQ (c.getMenuAnchor().getBounds(), Rectangle<int> (17, 8, 86, 38));
    EXPECT_FALSE (c.getMenuAnchor().isVisible());
    EXPECT_TRUE (c.focusRingData->visible);
    EXPECT_EQ (c.focusRingData->x, 17.0f);
    EXPECT_EQ (c.focusRingData->cornerRadius, 13.0f);

    IndexedRig master (kMasterOnOff);
    EXPECT_EQ (master.control->focusRingData->outset, 0.0f);
    IndexedRig hq (kHQMode); // 22 px tall around an 18 px value area
    EXPECT_EQ (hq.control->focusRingData->outset, 2.0f);
    IndexedRig random (kRandomMode);
    EXPECT_EQ (random.control->getDecrementArea().getRight(), 27.0f);
    EXPECT_EQ (random.control->getIncrementArea().getX(), 93.0f);
    EXPECT_EQ (random.control->focusRingData->outset, KVLFocusRing::Data().outset);
}

TEST (IndexedControl, ClicksByKindWrapAndOpenOneMouseGestureEach)
{
    struct Case
    {
        unsigned index;
        float from;
        float x, y;
        float expected;
    };
    const Case cases[] = {
        { kMasterOnOff, 1.0f, 40, 26, 0.0f },  // right half when On: next, wrapping to Off
        { kMasterOnOff, 0.0f, 10, 26, 1.0f },  // left half when Off: previous, wrapping to On
        { kMasterOnOff, 1.0f, 26, 26, 0.0f },  // the centre column counts as the left half
        { kTempoSync, 0.0f, 60, 27, 1.0f },
        { kHQMode, 0.0f, 2, 10, 1.0f },        // any click: next
        { kHQMode, 1.0f, 28, 10, 0.0f },
        { kAnalogMode, 1.0f, 28, 27, 0.0f },   // left arrow area: previous
        { kAnalogMode, 2.0f, 91, 27, 0.0f },   // right arrow area from Cassette: 15 IPS
        { kAnalogMode, 0.0f, 5, 27, 2.0f },    // previous from 15 IPS wraps to Cassette
        { kRandomMode, 7.0f, 100, 27, 0.0f },
    };
    for (const auto& t : cases)
    {
        IndexedRig rig (t.index);
        rig.setPlain (t.from);
        rig.click ({ t.x, t.y });
        EXPECT_EQ (rig.plain(), t.expected) << kParamSpecs.at (t.index).name << " from " << t.from << " at " << t.x;
        EXPECT_EQ (rig.events.gestureBegins, 1) << t.index;
        EXPECT_TRUE (rig.balanced());
        EXPECT_EQ (rig.control->getOpenMenuCount(), 0);
    }
}

TEST (IndexedControl, ClickBetweenTheArrowsOpensTheMenu)
{
    IndexedRig rig (kAnalogMode);
    MenuSignals signals (*rig.control);
    rig.setPlain (1.0f);
    rig.click ({ 29, 27 });
    EXPECT_EQ (rig.plain(), 1.0f);
    EXPECT_EQ (rig.control->getOpenMenuCount(), 1);
    EXPECT_TRUE (rig.control->menuOpen);
    EXPECT_EQ (signals.count (true), 1);
    EXPECT_EQ (rig.events.gestureBegins, 0);
    // The open menu suspends the control's key handling.
    EXPECT_FALSE (rig.control->isKeyHandlerOf (rig.control.get()));

    const auto items = itemsOf (rig.control->getLastChoiceMenu());
    ASSERT_EQ (items.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (items[size_t (i)].id, i + 1);
        EXPECT_EQ (items[size_t (i)].ticked, i == 1);
        EXPECT_TRUE (items[size_t (i)].enabled);
        EXPECT_TRUE (items[size_t (i)].drawn); // Analog Mode's items show the pictures
    }

    // Down and Return in the open menu (it opens with the current choice selected).
    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    window->keyPressed (KeyPress (KeyPress::downKey));
    window->keyPressed (KeyPress (KeyPress::returnKey));
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return signals.count (false) == 1; }, 2000));
    EXPECT_EQ (rig.plain(), 2.0f);
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());
    EXPECT_FALSE (rig.control->menuOpen);
    EXPECT_EQ (rig.control->getOpenMenuCount(), 0);
}

TEST (IndexedControl, TextItemsWhereTheRecordDrawsNoPictures)
{
    IndexedRig rig (kMasterOnOff); // its menu items are text
    rig.control->showChoiceMenu();
    const auto items = itemsOf (rig.control->getLastChoiceMenu());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_FALSE (items[0].drawn);
    EXPECT_EQ (items[0].text, "Off");
    EXPECT_EQ (items[1].text, "On");
    EXPECT_TRUE (items[1].ticked);
}

TEST (IndexedControl, QuickCloseResetsOnlyWithSingleClickFocusAndWithinHalfASecond)
{
    struct Case
    {
        int focusMode;
        int closeAfterMs;
        bool resets;
    };
    for (const auto& t : { Case { 0, 300, true }, Case { 0, 499, true }, Case { 0, 500, false }, Case { 1, 100, false } })
    {
        IndexedRig rig (kRandomMode);
        rig.control->keyboardFocusMode = t.focusMode;
        rig.setPlain (3.0f);
        rig.click ({ 60, 27 }); // opens the menu
        ASSERT_EQ (rig.control->getOpenMenuCount(), 1);
        rig.control->wallMs += t.closeAfterMs;
        PopupMenu::dismissAllActiveMenus(); // a click outside the menu
        ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.control->getOpenMenuCount() == 0; }, 2000));
        rig.sync();
        EXPECT_EQ (rig.plain(), t.resets ? 0.0f : 3.0f) << t.focusMode << " " << t.closeAfterMs;
        EXPECT_EQ (rig.events.gestureBegins, t.resets ? 1 : 0);
        EXPECT_TRUE (rig.balanced());
    }
}

TEST (IndexedControl, MenuReplacedOnAValueChangeDoesNotResetTheParameter)
{
    IndexedRig rig (kRandomMode);
    MenuSignals signals (*rig.control);
    ASSERT_TRUE (rig.window.focus (*rig.control)); // the click took the keyboard focus
    rig.setPlain (3.0f);
    rig.click ({ 60, 27 });
    ASSERT_EQ (rig.control->getOpenMenuCount(), 1);

    // The host moves the parameter 100 ms after the press: the menu is replaced by one that
    // ticks the new value, and the replaced menu closes with result 0 at once.
    rig.control->wallMs += 100;
    rig.setPlain (5.0f);
    const auto items = itemsOf (rig.control->getLastChoiceMenu());
    ASSERT_EQ (items.size(), 8u);
    EXPECT_TRUE (items[5].ticked);
    EXPECT_FALSE (items[3].ticked);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.control->getOpenMenuCount() == 1; }, 2000));
    kindtest::pump (50);
    rig.sync();
    EXPECT_EQ (rig.plain(), 5.0f); // not reset to Off
    EXPECT_EQ (rig.events.gestureBegins, 0);
    EXPECT_TRUE (rig.control->menuOpen);
    EXPECT_EQ (signals.reports, (std::vector<bool> { true, true })); // no "closed" while a menu is open

    // The user chooses in the new menu: one gesture, and the control reports the menu closed.
    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    window->keyPressed (KeyPress (KeyPress::upKey));
    window->keyPressed (KeyPress (KeyPress::returnKey));
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.control->getOpenMenuCount() == 0; }, 2000));
    EXPECT_EQ (rig.plain(), 4.0f);
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());
    EXPECT_EQ (signals.reports, (std::vector<bool> { true, true, false }));
}

TEST (IndexedControl, AMenuOpenedByAKeyIsNoQuickClose)
{
    IndexedRig rig (kAnalogMode);
    ASSERT_TRUE (rig.window.focus (*rig.control));
    rig.setPlain (2.0f);
    rig.control->mouseDownTime = rig.control->wallMs; // a recent press elsewhere on the control
    EXPECT_TRUE (rig.control->hit (KeyPress::returnKey));
    ASSERT_EQ (rig.control->getOpenMenuCount(), 1);
    // A second Return while it is open opens no second menu (the menu holds the keys).
    rig.control->handleKeyDown ({ KeyPress (KeyPress::returnKey) });
    EXPECT_EQ (rig.control->getOpenMenuCount(), 1);
    PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.control->getOpenMenuCount() == 0; }, 2000));
    rig.sync();
    EXPECT_EQ (rig.plain(), 2.0f);
}

TEST (IndexedControl, KeysStepTheListDownwardsAndReturnFlipsTwoChoices)
{
    IndexedRig rig (kRandomMode);
    ASSERT_TRUE (rig.window.focus (*rig.control));
    rig.setPlain (3.0f);
    rig.control->hit (KeyPress::upKey);
    rig.sync();
    EXPECT_EQ (rig.plain(), 2.0f); // Up: the previous choice
    rig.control->hit (KeyPress::downKey);
    rig.sync();
    rig.control->hit (KeyPress::rightKey);
    rig.sync();
    EXPECT_EQ (rig.plain(), 4.0f); // Down and Right: the next
    EXPECT_EQ (rig.events.gestureBegins, 3);
    EXPECT_TRUE (rig.balanced());
    // A typed choice number (counting from 1) selects that choice; fewer than ten choices:
    // at once.
    rig.control->hit ('6', 0, '6');
    rig.sync();
    EXPECT_EQ (rig.plain(), 5.0f);
    EXPECT_TRUE (rig.balanced());

    IndexedRig tempo (kTempoSync);
    ASSERT_TRUE (tempo.window.focus (*tempo.control));
    tempo.setPlain (1.0f);
    tempo.control->press (KeyPress::returnKey);
    tempo.sync();
    EXPECT_EQ (tempo.plain(), 0.0f);
    EXPECT_EQ (tempo.openGestures(), 1); // held: the keyboard gesture stays open
    tempo.control->release (KeyPress::returnKey);
    EXPECT_TRUE (tempo.balanced());
    EXPECT_EQ (tempo.control->getOpenMenuCount(), 0);
}

TEST (IndexedControl, TooltipNamesTheChoiceOverTheValueArea)
{
    IndexedRig rig (kRandomMode);
    rig.setPlain (6.0f);
    rig.control->mouseMove (eventAt (*rig.control, { 60, 27 }, 0, rig.control->wallMs));
    EXPECT_EQ (rig.control->getStoredTooltipText(), "Random Mode: Amount + Speed");
    rig.setPlain (7.0f);
    EXPECT_EQ (rig.control->getStoredTooltipText(), "Random Mode: Wet Delay");
    rig.control->mouseMove (eventAt (*rig.control, { 60, 60 }, 0, rig.control->wallMs));
    EXPECT_EQ (rig.control->getStoredTooltipText(), "Random Mode");
}

TEST (IndexedControl, HoveredArrowReachesThePainter)
{
    IndexedRig rig (kAnalogMode);
    auto painter = std::dynamic_pointer_cast<KVLIndexedControlPainter> (rig.control->getPainter());
    ASSERT_NE (painter, nullptr);
    rig.control->mouseMove (eventAt (*rig.control, { 100, 27 }, 0, rig.control->wallMs));
    EXPECT_EQ (painter->hoveredArrow.load(), 2);
    rig.control->mouseMove (eventAt (*rig.control, { 10, 27 }, 0, rig.control->wallMs));
    EXPECT_EQ (painter->hoveredArrow.load(), 1);
    rig.control->mouseMove (eventAt (*rig.control, { 60, 27 }, 0, rig.control->wallMs));
    EXPECT_EQ (painter->hoveredArrow.load(), 0);
    rig.control->mouseMove (eventAt (*rig.control, { 100, 27 }, 0, rig.control->wallMs));
    rig.control->mouseExit (eventAt (*rig.control, { 130, 27 }, 0, rig.control->wallMs));
    EXPECT_EQ (painter->hoveredArrow.load(), 0);
}

TEST (IndexedControl, PainterOutlivesTheControl)
{
    auto rig = std::make_unique<IndexedRig> (kRandomMode); // the control, its window and processor
    rig->setPlain (3.0f);
    rig->control->update (true);
    std::shared_ptr<KVLControlPainter> painter = rig->control->getPainter();
    controltest::expectPainterLeavesItsFreedControlAlone (*painter, 120, 68, [&] { rig.reset(); });
    EXPECT_EQ (painter.use_count(), 1);
}

} // namespace indexed_control_tests
