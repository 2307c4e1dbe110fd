// Menu and tooltip drawing of the look and feel, tooltips, the focus ring overlay and the
// popup-menu items.

#include "GLHarness.h"

#include "ui/toolkit/KVLFocusRing.h"
#include "ui/toolkit/KVLLookAndFeel.h"
#include "ui/toolkit/KVLPopupMenu.h"

#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// The look and feel is shared, so a setting changed by one test is still there for the next; SetUp
// therefore puts the theme back to 0. The wrapper is declared before laf because members are
// initialised in that order and laf refers into it.
struct LookAndFeelTest : ::testing::Test
{
    std::shared_ptr<KVLLookAndFeelWrapper> wrapper = KVLLookAndFeelWrapper::getShared();
    KVLLookAndFeel& laf = wrapper->getLookAndFeel();
    void SetUp() override { laf.setTheme (0); }
};
} // namespace

TEST_F (LookAndFeelTest, MenuItemSizes)
{
    int w = 0, h = 0;
    // The true flag asks for a separator, whose size is fixed at 50 x 8 and does not come from the
    // height of 20 passed in.
    laf.getIdealPopupMenuItemSizeWithOptions ("", true, 20, w, h, PopupMenu::Options());
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 8);
    int plainW = 0, plainH = 0, glyphW = 0, glyphH = 0;
    // The two texts differ in one letter, but "Reset Meters" has an icon glyph and "Reset Meterz"
    // has none, so the difference in width is nearly all glyph room.
    laf.getIdealPopupMenuItemSizeWithOptions ("Reset Meterz", false, 20, plainW, plainH, PopupMenu::Options().withMinimumWidth (0));
    laf.getIdealPopupMenuItemSizeWithOptions ("Reset Meters", false, 20, glyphW, glyphH, PopupMenu::Options().withMinimumWidth (0));
    EXPECT_NEAR (glyphW - plainW, 30, 2); // the glyph's room (the two texts are about as wide)
    // Looks up the paragraph with the style the menu uses, so the expected sizes come from the
    // real text measurements and not from font-dependent constants.
    auto& p = laf.menuTextCache.lookup ("Reset Meters", KVLTextStyle (0, laf.paletteColour (PopupMenu::textColourId), 0, 0xFF111111, 0, 14.0f));
    EXPECT_EQ (glyphH, 4 + int (p.getHeight()));
    // The line length is cut to a whole number before the 34 of padding and 30 of glyph room are
    // added: a line of 80.6 gives 80 + 34 + 30 = 144.
    EXPECT_EQ (glyphW, int (p.getLongestLine()) + 34 + 30);
    int withMin = 0;
    laf.getIdealPopupMenuItemSizeWithOptions ("Reset Meterz", false, 20, withMin, plainH, PopupMenu::Options().withMinimumWidth (100));
    // The minimum width is added to the item's own width; it does not act as a lower limit.
    EXPECT_EQ (withMin, plainW + 100);
}

TEST_F (LookAndFeelTest, IconGlyphsByItemText)
{
    // The glyph is chosen by the item's exact text. "Languages" merely begins with a known text
    // and gets 0, meaning no glyph.
    EXPECT_EQ (menuItemIconGlyph ("Language"), 0xE11Cu);
    EXPECT_EQ (menuItemIconGlyph ("User Manual"), 0xE11Bu);
    EXPECT_EQ (menuItemIconGlyph ("Copy as URL (short)"), 0xE11Du);
    EXPECT_EQ (menuItemIconGlyph ("Languages"), 0u);
}

TEST_F (LookAndFeelTest, MenuTextCacheEvictsTheOldestInsertion)
{
    KVLLookAndFeel::TextCache cache (20);
    const KVLTextStyle style (0, 0xFF000000, 0, 0, 0, 14.0f);
    for (int i = 0; i < 20; ++i)
        cache.lookup ("item " + std::to_string (i), style);
    cache.lookup ("item 0", style); // a hit does not refresh its place
    // The twenty-first key exceeds the capacity of 20 and pushes out item 0. Eviction goes by
    // order of insertion, so the lookup just before did not save it.
    cache.lookup ("item 20", style);
    EXPECT_EQ (cache.size(), 20u);
    EXPECT_FALSE (cache.contains ("item 0", style));
    EXPECT_TRUE (cache.contains ("item 1", style));
    // Outline colour and width are not part of the key.
    EXPECT_TRUE (cache.contains ("item 1", KVLTextStyle (0, 0xFF000000, 0, 0xFF00FF00, 3, 14.0f)));
}

TEST_F (LookAndFeelTest, TooltipPlacementFlipsAtTheEdges)
{
    const Rectangle<int> parent (0, 0, 400, 300);
    // With room on both sides the tooltip sits 8 right of and 18 below the pointer: (100, 100)
    // gives (108, 118).
    const auto near = laf.getTooltipBounds ("Speed", { 100, 100 }, parent);
    EXPECT_EQ (near.getPosition(), Point<int> (108, 118));
    // At x = 395 the tooltip would cross the right edge at 400, so it moves to the pointer's left
    // with the same gap of 8. The bottom edge works alike, and there the gap above the pointer is
    // 8 as well, not 18.
    const auto right = laf.getTooltipBounds ("Speed", { 395, 100 }, parent);
    EXPECT_EQ (right.getX(), 395 - right.getWidth() - 8);
    const auto bottom = laf.getTooltipBounds ("Speed", { 100, 295 }, parent);
    EXPECT_EQ (bottom.getY(), 295 - bottom.getHeight() - 8);
    const auto outside = laf.getTooltipBounds ("Speed", { 900, -50 }, parent); // clamped into the area first
    // The pointer (900, -50) is first brought to (400, 0). From there x flips to the left, while y
    // has room and becomes 0 + 18.
    EXPECT_EQ (outside.getX(), 400 - outside.getWidth() - 8);
    EXPECT_EQ (outside.getY(), 18);
    laf.uiScalePercent.store (200);
    // At 200 percent the 400 x 300 parent is 200 x 150 in logical units. The pointer's 250 is
    // clamped to 200, and x then flips to the left of that.
    const auto scaled = laf.getTooltipBounds ("Speed", { 250, 100 }, parent); // area 0..200 in logical units
    EXPECT_EQ (scaled.getX(), 200 - scaled.getWidth() - 8);
    // The scale belongs to the shared look and feel, and SetUp resets just the theme, so it has to
    // be put back here.
    laf.uiScalePercent.store (100);
}

TEST_F (LookAndFeelTest, TickedDisabledItemDrawsAtHalfAlpha)
{
    // Draws a single ticked item and returns the strongest alpha found, which is the opacity of
    // its most solid pixel.
    auto alphaOf = [&] (bool enabled) {
        PopupMenu::Item item ("Stereo");
        item.isTicked = true;
        item.isEnabled = enabled;
        // A new raster surface starts fully transparent, so the alpha read back comes from the
        // item's own drawing.
        auto s = SkSurface::MakeRasterN32Premul (160, 24);
        laf.drawPopupMenuItemSkia (s->getCanvas(), { 0, 0, 160, 24 }, false, item, PopupMenu::Options(), false);
        s->getCanvas()->flush();
        SkPixmap pm;
        s->peekPixels (&pm);
        int most = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 160; ++x)
                most = std::max (most, int (SkColorGetA (pm.getColor (x, y))));
        return most;
    };
    const int enabled = alphaOf (true), disabled = alphaOf (false);
    EXPECT_NEAR (enabled, 0xD9, 3);
    // 0xD9 is 217, so the disabled item should peak near (217 + 1) / 2 = 109.
    EXPECT_NEAR (disabled, (0xD9 + 1) / 2, 3);
}

TEST (Tooltips, WindowHitTestKeepsAMargin)
{
    KVLTooltipWindow window;
    window.setSize (100, 40);
    // The margin is 12 on each side: in a window 100 wide x counts from 12 to 87, so 11 and 88
    // both miss.
    EXPECT_FALSE (window.hitTest (11, 20));
    EXPECT_TRUE (window.hitTest (12, 12));
    EXPECT_FALSE (window.hitTest (88, 20));
    // At a width of 24 the two margins meet and leave no column that can be hit.
    window.setSize (24, 40);
    EXPECT_FALSE (window.hitTest (12, 20));
}

TEST (Tooltips, ClientKeepsItsTextWhileHidden)
{
    KVLTooltipClient client;
    // Setting the text stores it, but getTooltip stays empty until the tooltip is shown.
    client.setTooltipText ("Depth of the wow");
    EXPECT_EQ (client.getTooltip(), "");
    client.setHovering (true);
    client.showTooltip();
    EXPECT_EQ (client.getTooltip(), "Depth of the wow");
    // While the tooltip is showing, a new text is returned at once, without hiding and showing it
    // again.
    client.setTooltipText ("Depth");
    EXPECT_EQ (client.getTooltip(), "Depth");
    client.hideTooltip();
    EXPECT_EQ (client.getTooltip(), "");
    EXPECT_EQ (client.getStoredTooltipText(), "Depth");
}

TEST (FocusRing, DashFillsThePathWithWholePeriods)
{
    float on = 0, off = 0;
    // A length of 100 holds 100 / 7 = 14.3 periods, rounded to 14. Those cover 98, so dash and gap
    // are both stretched by 100 / 98 and the pattern closes without a cut dash.
    ASSERT_TRUE (focusRingDash (100.0f, 4.0f, 3.0f, on, off));
    EXPECT_NEAR (on, 4.0f * 100.0f / 98.0f, 1e-4f);
    EXPECT_NEAR (off, 3.0f * 100.0f / 98.0f, 1e-4f);
    EXPECT_NEAR (on, 4.08f, 0.01f);
    EXPECT_NEAR (off, 3.06f, 0.01f);
    // 3 / 7 is 0.43 of a period and rounds to none, so false tells the caller to draw without
    // dashes.
    EXPECT_FALSE (focusRingDash (3.0f, 4.0f, 3.0f, on, off)); // shorter than half a period: solid
}

TEST (FocusRing, ShapesByKind)
{
    KVLFocusRing::Data d;
    d.x = 10;
    d.y = 20;
    d.width = 30;
    d.height = 40;
    d.kind = 1;
    // Kind 1 is a line from the record's top left corner to its bottom right one, (10 + 30, 20 +
    // 40), with no outset.
    const auto diagonal = focusRingPath (d);
    ASSERT_EQ (diagonal.countPoints(), 2);
    EXPECT_EQ (diagonal.getPoint (0), (SkPoint { 10, 20 }));
    EXPECT_EQ (diagonal.getPoint (1), (SkPoint { 40, 60 }));
    d.kind = 0;
    const auto box = focusRingPath (d).getBounds();
    // The outset is 3 on each side: 10 - 3 = 7, 20 - 3 = 17, 30 + 6 = 36 and 40 + 6 = 46.
    EXPECT_EQ (box, SkRect::MakeXYWH (7, 17, 36, 46)); // grown by the outset
    d.kind = 3;
    EXPECT_EQ (focusRingPath (d).countPoints(), 4);
}

TEST (FocusRing, PhaseReturnsAfterNinetyFrames)
{
    KVLFocusRingParent overlay;
    auto painter = overlay.getPainter();
    // The painter's record is filled in directly, so the phase can be tested without a target
    // widget or a frame sync.
    painter->data.visible = true;
    painter->data.width = 40;
    painter->data.height = 20;
    auto s = SkSurface::MakeRasterN32Premul (80, 60);
    painter->paint (s->getCanvas());
    // The phase runs downwards, so the distance travelled is the first value minus the current
    // one. Adding 1 before the outer fmod brings a negative difference back into the range from 0
    // to 1.
    const float first = painter->phase;
    // The dash pattern travels one ninetieth of its period per frame: a step
    // after one frame, half a period after 45, home again after 90.
    const auto travelled = [&] { return std::fmod (std::fmod (first - painter->phase, 1.0f) + 1.0f, 1.0f); };
    painter->paint (s->getCanvas());
    EXPECT_NEAR (travelled(), 1.0f / 90.0f, 1e-4f);
    // Starts at 1 because one frame has been painted since the baseline; 44 more make 45.
    for (int i = 1; i < 45; ++i)
        painter->paint (s->getCanvas());
    EXPECT_NEAR (travelled(), 0.5f, 1e-4f);
    for (int i = 45; i < 90; ++i)
        painter->paint (s->getCanvas());
    // Rounding can leave the sum just under 1 instead of just over 0. Both mean the pattern is
    // back home, so the nearer of the two distances is tested.
    const float home = travelled();
    EXPECT_NEAR (std::min (home, 1.0f - home), 0.0f, 1e-4f);
}

TEST (FocusRing, DashesMoveAlongTheRingFromFrameToFrame)
{
    // What the overlay paints, not only its phase: two frames one step apart put the dashes
    // elsewhere along the ring, and both stay on the ring's own outline with as much ink.
    KVLFocusRingParent overlay;
    auto painter = overlay.getPainter();
    auto& d = painter->data;
    d.visible = true;
    std::fill (std::begin (d.colour), std::end (d.colour), 1.0f);
    d.x = 6;
    d.y = 5;
    d.width = 70;
    d.height = 36;
    d.cornerRadius = 4;
    constexpr int w = 100, h = 66;
    auto s = SkSurface::MakeRasterN32Premul (w, h);
    // Paints one frame and returns its alpha values row by row. The surface is cleared first, or
    // the dashes of earlier frames would add up. Each call also moves the phase one step on, so
    // the order of the calls matters.
    const auto frame = [&]
    {
        s->getCanvas()->clear (0);
        painter->paint (s->getCanvas());
        s->getCanvas()->flush();
        SkPixmap pixels;
        EXPECT_TRUE (s->peekPixels (&pixels));
        std::vector<int> alpha (size_t (w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                alpha[size_t (y * w + x)] = int (SkColorGetA (pixels.getColor (x, y)));
        return alpha;
    };
    // Returns the smallest rectangle around all inked pixels together with the sum of their alpha,
    // which measures how much of the ring is drawn.
    const auto painted = [] (const std::vector<int>& alpha)
    {
        SkIRect box = SkIRect::MakeEmpty();
        long ink = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (const int a = alpha[size_t (y * w + x)]; a > 0)
                {
                    box.join (SkIRect::MakeXYWH (x, y, 1, 1));
                    ink += a;
                }
        return std::make_pair (box, ink);
    };

    const auto first = frame();
    const auto second = frame();
    // The ring's footprint: the same outline drawn solid.
    const float dash = d.dash, gap = d.gap;
    // A dash and gap of zero make the painter draw an unbroken outline; the saved values are put
    // back once that frame is taken.
    d.dash = d.gap = 0;
    const auto solid = frame();
    d.dash = dash;
    d.gap = gap;

    int moved = 0, outside = 0;
    for (size_t i = 0; i < solid.size(); ++i)
    {
        // Counts a pixel as moved from a change of 8 alpha levels upwards, so small rounding
        // differences between frames do not count.
        moved += std::abs (first[i] - second[i]) >= 8 ? 1 : 0;
        outside += (solid[i] == 0 && (first[i] != 0 || second[i] != 0)) ? 1 : 0;
    }
    // Every dash end moves (about 30 periods round this ring), so many pixels change.
    EXPECT_GE (moved, 40) << "the dashes stood still between two frames";
    EXPECT_EQ (outside, 0) << "a dash left the ring's outline";
    const auto [solidBox, solidInk] = painted (solid);
    for (const auto* f : { &first, &second })
    {
        const auto [box, ink] = painted (*f);
        EXPECT_EQ (box, solidBox) << "the dashes do not go all round the ring";
        // Dashes 4 on and 3 off: four sevenths of the outline's ink, whatever the phase.
        EXPECT_NEAR (double (ink) / double (solidInk), 4.0 / 7.0, 0.04);
    }
    EXPECT_NEAR (double (painted (first).second), double (painted (second).second), 0.01 * double (solidInk))
        << "the ring's ink changed with the phase";
}

TEST (FocusRing, OverlayFollowsTheTargetAndClearsOnce)
{
    KVLFocusRingParent overlay;
    auto ring = std::make_shared<KVLFocusRing::Data>();
    ring->id = 3;
    ring->visible = true;
    overlay.setTarget (ring, { 100, 50, 40, 20 });
    // The overlay is the target grown by 8 on each side, which leaves room for a ring drawn
    // outside the widget: 100 - 8 = 92 and 40 + 16 = 56.
    EXPECT_EQ (overlay.getBounds(), Rectangle<int> (92, 42, 56, 36));
    EXPECT_TRUE (overlay.update (false));
    // Cleared by hand so that the check below sees a flag raised by syncForFrame and not one left
    // from setTarget.
    overlay.getScaffold()->dirty.store (false);
    overlay.syncForFrame (ring);
    // The painter takes its record in syncForFrame, the step that links the published ring to what
    // is drawn.
    EXPECT_EQ (overlay.getPainter()->data.id, 3);
    EXPECT_TRUE (overlay.getScaffold()->dirty.load());
    overlay.setTarget (nullptr, {});
    EXPECT_TRUE (overlay.update (false)); // the change itself
    EXPECT_FALSE (overlay.update (false)); // then idle
    overlay.getScaffold()->dirty.store (false);
    overlay.syncForFrame (nullptr);
    // An id of -1 marks the empty record, which the painter holds when there is no ring.
    EXPECT_EQ (overlay.getPainter()->data.id, -1);
    // exchange reads the flag and clears it in one step, so the next sync shows whether a second
    // repaint is requested. It must not be, or an overlay without a ring would keep repainting.
    EXPECT_TRUE (overlay.getScaffold()->dirty.exchange (false)); // one clearing repaint
    overlay.syncForFrame (nullptr);
    EXPECT_FALSE (overlay.getScaffold()->dirty.load());
}

TEST (FocusRing, PublishedRecordsAreCopiesTakenOnlyAtChanges)
{
    struct Widget : KVLFocusRing
    {
    } widget;
    const auto initial = widget.getPublishedFocusRing();
    EXPECT_EQ (*initial, KVLFocusRing::Data());
    // Edits go to the widget's working record and become visible to readers when publishFocusRing
    // copies it.
    widget.focusRingData->x = 5;
    widget.focusRingData->visible = true;
    widget.publishFocusRing();
    const auto first = widget.getPublishedFocusRing();
    EXPECT_NE (first.get(), widget.focusRingData.get());
    EXPECT_EQ (*first, *widget.focusRingData);
    widget.publishFocusRing(); // nothing changed: the same record
    // This compares pointers: publishing an unchanged record keeps the old object, so a reader can
    // tell a change by the pointer alone.
    EXPECT_EQ (widget.getPublishedFocusRing(), first);
    widget.focusRingData->x = 6; // the working record changes, the published one does not
    EXPECT_EQ (first->x, 5.0f);
    widget.publishFocusRing();
    EXPECT_EQ (widget.getPublishedFocusRing()->x, 6.0f);
    // Records handed out earlier stay as they were, so a reader may keep using one while the
    // widget publishes others.
    EXPECT_EQ (*initial, KVLFocusRing::Data());
}

TEST (FocusRing, TheFramesRingIsDrawnWhileTheWidgetPublishesNewerOnes)
{
    // The timer may hand over a newer record of the same widget between the frame's capture
    // and its drawing: the frame's own record is drawn, not an empty ring for that frame.
    KVLFocusRingParent overlay;
    auto older = std::make_shared<KVLFocusRing::Data>();
    older->id = 4;
    older->visible = true;
    older->x = 10;
    // Same id and a different x: two states of one widget, as a moving ring would produce them.
    auto newer = std::make_shared<KVLFocusRing::Data> (*older);
    newer->x = 12;
    overlay.setTarget (newer, { 0, 0, 40, 20 });
    // The target already holds the newer record, yet the one passed in for the frame must win, as
    // both belong to the same widget.
    overlay.syncForFrame (older);
    EXPECT_EQ (overlay.getPainter()->data, *older);
    overlay.syncForFrame (newer);
    EXPECT_EQ (overlay.getPainter()->data, *newer);
    // With no widget focused any more, even a frame captured earlier draws no ring.
    overlay.setTarget (nullptr, {});
    // Without a target the record passed in is ignored and the painter falls back to the empty
    // one.
    overlay.syncForFrame (newer);
    EXPECT_EQ (overlay.getPainter()->data, KVLFocusRing::Data());
}

TEST (PopupMenu, CustomItemHighlightAreaAndSizes)
{
    // The area is inset by 1 on each side, so 10 x 4 becomes 8 x 2 at (1, 1). An item of 1 x 1 has
    // nothing left and gives an empty area.
    EXPECT_EQ (KVLPopupMenu::CustomComponent::highlightArea (10, 4), Rectangle<float> (1, 1, 8, 2));
    EXPECT_TRUE (KVLPopupMenu::CustomComponent::highlightArea (1, 1).isEmpty());
    // The item takes ownership of its content and makes it a child. The first two numbers come
    // back unchanged as its ideal size.
    KVLPopupMenu::CustomComponent item (std::make_unique<Component>(), 220, 140, 850);
    int w = 0, h = 0;
    item.getIdealSize (w, h);
    EXPECT_EQ (w, 220);
    EXPECT_EQ (h, 140);
    // False means a click on the item does not by itself choose it and close the menu, so the
    // content can handle its own clicks.
    EXPECT_FALSE (item.isTriggeredAutomatically());
    EXPECT_EQ (item.getContent()->getParentComponent(), &item);
}

TEST (PopupMenu, HeaderIsNotSelectableAndSizedAsABoldItem)
{
    auto wrapper = KVLLookAndFeelWrapper::getShared();
    PopupMenu menu;
    KVLPopupMenu::addSectionHeader (menu, "Presets");
    PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    const auto& item = it.getItem();
    // The header carries the id -1 and is a custom component that does not trigger itself, so
    // clicking it does not pick a menu entry.
    EXPECT_EQ (item.itemID, -1);
    ASSERT_NE (item.customComponent, nullptr);
    EXPECT_FALSE (item.customComponent->isTriggeredAutomatically());
    int w = 0, h = 0;
    item.customComponent->getIdealSize (w, h);
    auto& laf = wrapper->getLookAndFeel();
    // Measured with style 2, where the plain items above use 0; the rest of the style is the same.
    auto& p = laf.menuTextCache.lookup ("Presets", KVLTextStyle (2, laf.paletteColour (PopupMenu::textColourId), 0, 0xFF111111, 0, 14.0f));
    // A header adds 7 to the text's height, against 4 for an ordinary item.
    EXPECT_EQ (h, 7 + int (p.getHeight()));
}
