// The scroll bar (thumb maths, page clicks, dragging, wheel, visibility, painting) and the
// viewport (bars appearing on overflow, view positions, wheel handling), with goldens.

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/toolkit/KVLScrollBar.h"

#include <gtest/gtest.h>

using namespace juce;
using widgettest::leftButton;
using widgettest::mouseAt;
using widgettest::wheel;

namespace
{
// Keeps the start value carried by each scrolled signal, so a test can check both how often the
// bar signalled and where it ended up.
struct ScrollRecorder : KVLSignals::Trackable
{
    std::vector<double> starts;
    void onScrolled (KVLScrollBar*, double start) { starts.push_back (start); }
};

// A vertical bar 8 wide and 300 long over 0..1000 with 100 visible.
struct BarFixture : ::testing::Test
{
    // The total length goes in before the current range, so that the range is set against 0..1000.
    // The recorder is connected last, which keeps these set-up calls out of its list.
    void SetUp() override
    {
        parent.setSize (100, 400);
        parent.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 8, 300);
        bar.setTotalLength (1000.0);
        bar.setCurrentRange (0.0, 100.0);
        bar.setSingleStep (16.0);
        bar.scrolled.connect (&recorder, &ScrollRecorder::onScrolled);
    }
    // Detaches the bar while both components are still alive. The members are then destroyed in
    // reverse order: recorder, bar, parent.
    void TearDown() override { parent.removeAllChildren(); }
    // Builds a left-button event at height y on the bar; x = 4 is the middle of its 8 pixel width.
    // Drag events need the dragged flag set.
    MouseEvent at (int y, bool dragged = false) { return mouseAt (bar, { 4.0f, float (y) }, leftButton(), 1, dragged); }

    Component parent;
    KVLScrollBar bar { 1 };
    ScrollRecorder recorder;
};
} // namespace

TEST_F (BarFixture, ThumbSizeAndPosition)
{
    EXPECT_EQ (bar.getThumbAreaSize(), 300);
    // The thumb takes the visible share of the area: 300 * 100 / 1000 = 30.
    EXPECT_EQ (bar.getThumbSize(), 30);
    EXPECT_EQ (bar.getThumbStart(), 0);
    EXPECT_TRUE (bar.isVisible());
    bar.setCurrentRange (450.0, 550.0);
    EXPECT_EQ (bar.getThumbStart(), 135); // (300 - 30) * 450 / 900
    // The range now ends at the total, so the thumb has used up all of its free travel of 300 - 30
    // = 270 pixels.
    bar.setCurrentRange (900.0, 1000.0);
    EXPECT_EQ (bar.getThumbStart(), 270);
    // A very long total: the thumb never gets shorter than twice the thickness.
    bar.setTotalLength (1.0e7);
    // In proportion the thumb would be 300 * 100 / 1e7, far below one pixel, so the minimum of 2 *
    // 8 applies.
    EXPECT_EQ (bar.getThumbSize(), 16);
    // The painter reads its own record of the thumb, so this checks that the layout values reached
    // it as well as the getters.
    const auto record = bar.getPainter()->thumb.load();
    EXPECT_EQ (record.size, 16);
    EXPECT_EQ (record.areaSize, 300);
    EXPECT_EQ (record.twiceThickness, 16);
}

// The limit for a bar 8 thick is 2 * 8 + 32 = 48 pixels. The test takes 47 and 48 to pin both
// sides of it.
TEST_F (BarFixture, ShortBarHasNoThumbAreaAndDrawsNothing)
{
    bar.setBounds (0, 0, 8, 47); // shorter than 2 * 8 + 32
    EXPECT_EQ (bar.getThumbAreaSize(), 0);
    // With no area left, its start lies in the middle of the bar: 47 / 2 = 23 in whole pixels.
    EXPECT_EQ (bar.getThumbAreaStart(), 23);
    auto s = widgettest::renderRaster (parent, 0xFF000000);
    // Reads each pixel of the bar, track included. The assertion ends the test at the first one
    // that differs, which avoids hundreds of repeated failures.
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ (widgettest::pixel (*s, x, y), 0xFF000000u) << x << "," << y;
    bar.setBounds (0, 0, 8, 48);
    EXPECT_EQ (bar.getThumbAreaSize(), 48);
}

TEST_F (BarFixture, TotalLengthKeepsTheVisibleSizeAndFits)
{
    bar.setCurrentRange (800.0, 900.0);
    // Drops what earlier moves recorded, so the exact comparison below covers only the signal
    // caused by the shorter total.
    recorder.starts.clear();
    bar.setTotalLength (850.0);
    // The range 800..900 no longer fits into 850. It slides back by 50 and keeps its size of 100
    // instead of being cut to 800..850.
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (750.0, 850.0));
    EXPECT_EQ (recorder.starts, std::vector<double> { 750.0 });
    bar.setTotalLength (850.0); // unchanged: no signal
    EXPECT_EQ (recorder.starts.size(), 1u);
    bar.setTotalLength (50.0); // shorter than the visible size: all of it, bar hidden
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (0.0, 50.0));
    EXPECT_FALSE (bar.isVisible());
}

TEST_F (BarFixture, PageClicksStopAtTheEnds)
{
    // The thumb starts at 270 * 850 / 900 = 255 and ends at 285, so a press at 299 hits the track
    // below it. A full page would lead to 950..1050, and the end of the total stops it at
    // 900..1000.
    bar.setCurrentRange (850.0, 950.0);
    bar.mouseDown (at (299)); // below the thumb
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (900.0, 1000.0));
    // The thumb now covers 270 to 300, so the same point lies on the thumb and no longer on the
    // track. The press must leave the range alone.
    bar.mouseDown (at (299));
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (900.0, 1000.0));
    bar.setCurrentRange (50.0, 150.0);
    bar.mouseDown (at (1)); // above the thumb (which starts at 15)
    // A full page up from 50 would start at -50, so the range stops at 0 and keeps its size of
    // 100.
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (0.0, 100.0));
    // The last press was on the track, and only a press on the thumb begins a drag.
    EXPECT_FALSE (bar.isDraggingThumb());
}

TEST_F (BarFixture, DraggingTheThumb)
{
    // The thumb covers 0 to 30 here, so the press at 10 takes hold of it. Later drag positions
    // count relative to this point.
    bar.mouseDown (at (10));
    EXPECT_TRUE (bar.isDraggingThumb());
    bar.mouseDrag (at (37, true)); // 27 px of 270 free: a tenth of 900
    EXPECT_DOUBLE_EQ (bar.getCurrentRange().getStart(), 90.0);
    EXPECT_EQ (recorder.starts.back(), 90.0);
    // A pointer far past the end of the bar still gives a valid range, the last one that fits.
    bar.mouseDrag (at (5000, true));
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (900.0, 1000.0));
    bar.mouseUp (at (5000));
    EXPECT_FALSE (bar.isDraggingThumb());
}

TEST_F (BarFixture, WheelMovesAtLeastOneStep)
{
    bar.setCurrentRange (500.0, 600.0);
    // A negative delta moves towards the end. However small it is, it counts as one single step:
    // 500 + 16 = 516.
    bar.mouseWheelMove (at (10), wheel (0.0f, -0.001f)); // tiny: one step down
    EXPECT_EQ (bar.getCurrentRange().getStart(), 516.0);
    // Two steps of 16 back towards the start: 516 - 32 = 484.
    bar.mouseWheelMove (at (10), wheel (0.0f, 0.2f)); // 2 steps up
    EXPECT_EQ (bar.getCurrentRange().getStart(), 484.0);
    bar.mouseWheelMove (at (10), wheel (0.5f, 0.0f)); // sideways on a vertical bar: nothing
    EXPECT_EQ (bar.getCurrentRange().getStart(), 484.0);
    // The delta is far larger than the distance left, so the start stops at 0.
    bar.mouseWheelMove (at (10), wheel (0.0f, 100.0f));
    EXPECT_EQ (bar.getCurrentRange().getStart(), 0.0);
}

TEST_F (BarFixture, VisibleOnlyWhenAskedAndNeeded)
{
    // The caller's wish is kept apart from the need for a bar. After this call a range that could
    // scroll does not bring the bar back; only setVisible (true) does.
    bar.setVisible (false);
    EXPECT_FALSE (bar.isVisible());
    bar.setCurrentRange (100.0, 200.0);
    EXPECT_FALSE (bar.isVisible());
    bar.setVisible (true);
    EXPECT_TRUE (bar.isVisible());
    // The caller still wants the bar, but the range covers the whole total and there is nothing to
    // scroll, so it hides.
    bar.setCurrentRange (0.0, 1000.0);
    EXPECT_FALSE (bar.isVisible());
}

TEST_F (BarFixture, PaintsTrackAndThumbLighterWhenHovered)
{
    bar.setCurrentRange (0.0, 500.0); // thumb 0..150
    auto s = widgettest::renderRaster (parent, 0xFF000000);
    const uint32_t thumb = KVLLookAndFeelWrapper::getShared()->getLookAndFeel().paletteColour (ScrollBar::thumbColourId);
    // The point is halfway down the thumb and clear of its edges, where antialiasing would mix in
    // the background.
    const SkColor inside = widgettest::pixel (*s, 5, 75);
    EXPECT_NEAR (int (SkColorGetR (inside)), int ((thumb >> 16) & 0xFF), 1);
    // A mid-grey background lets a line show whether it is lighter or darker. Both points lie at y
    // = 250, below the thumb, so only the track can change them: column 0 belongs to its line and
    // column 5 stays untouched.
    auto grey = widgettest::renderRaster (parent, 0xFF808080);
    EXPECT_NE (widgettest::pixel (*grey, 0, 250), 0xFF808080u); // the track line
    EXPECT_EQ (widgettest::pixel (*grey, 5, 250), 0xFF808080u);
    bar.mouseEnter (at (10));
    auto hovered = widgettest::renderRaster (parent, 0xFF000000);
    // Hovering shrinks each channel's distance to white to 0.8 of what it was. A channel of 100
    // would become 255 - 0.8 * 155 = 131.
    const int expected = int (255.0f - 0.8f * (255.0f - float ((thumb >> 16) & 0xFF)));
    EXPECT_NEAR (int (SkColorGetR (widgettest::pixel (*hovered, 5, 75))), expected, 1);
    bar.mouseExit (at (10));
    EXPECT_FALSE (bar.getPainter()->hovered.load());
}

// ---------------------------------------------------------------------------

namespace
{
struct ViewportFixture : ::testing::Test
{
    void SetUp() override
    {
        viewport.setBounds (0, 0, 200, 150);
        content = std::make_shared<toolkittest::ShapesComponent> (0xFF3050A0, 0xFFE0E0E0);
    }
    // Sizes the content before handing it over, so the viewport's first layout already sees the
    // final size.
    void view (int w, int h)
    {
        content->setSize (w, h);
        viewport.setViewedComponent (content);
    }
    Point<int> contentPos() const { return content->getPosition(); }

    KVLViewport viewport;
    std::shared_ptr<toolkittest::ShapesComponent> content;
};
} // namespace

TEST_F (ViewportFixture, SmallContentShowsNoBarAndSitsAtTheOrigin)
{
    view (100, 100);
    EXPECT_FALSE (viewport.getVerticalBar().isVisible());
    EXPECT_FALSE (viewport.getHorizontalBar().isVisible());
    EXPECT_EQ (viewport.getContentHolder().getBounds(), Rectangle<int> (0, 0, 200, 150));
    // The content is smaller than the holder in both directions, so there is nowhere to scroll to
    // and the request has no effect.
    viewport.setViewPosition (30, 40);
    EXPECT_EQ (contentPos(), Point<int> (0, 0));
}

TEST_F (ViewportFixture, TallContentGetsTheVerticalBar)
{
    view (150, 600);
    EXPECT_TRUE (viewport.getVerticalBar().isVisible());
    EXPECT_FALSE (viewport.getHorizontalBar().isVisible());
    // The vertical bar takes its 8 pixels from the holder's width: 200 - 8 = 192.
    EXPECT_EQ (viewport.getContentHolder().getBounds(), Rectangle<int> (0, 0, 192, 150));
    EXPECT_EQ (viewport.getVerticalBar().getBounds(), Rectangle<int> (192, 0, 8, 150));
    EXPECT_EQ (viewport.getVerticalBar().getTotalRange(), Range<double> (0.0, 600.0));
    viewport.setViewPosition (0, 100);
    EXPECT_EQ (contentPos(), Point<int> (0, -100));
    EXPECT_EQ (viewport.getVerticalBar().getCurrentRange(), Range<double> (100.0, 250.0));
    // The visible area is measured in the content's coordinates and cut to its width, so it is 150
    // wide and not the holder's 192.
    EXPECT_EQ (viewport.getLastVisibleArea(), Rectangle<int> (0, 100, 150, 150));
    // The furthest position still fills the holder: 600 - 150 = 450.
    viewport.setViewPosition (0, 10000);
    EXPECT_EQ (contentPos(), Point<int> (0, -450));
    // Narrower than the holder: always at x = 0.
    viewport.setViewPosition (50, 0);
    EXPECT_EQ (contentPos().x, 0);
}

// One bar can make the other necessary. The height of 600 calls for the vertical bar, which leaves
// 192 for a width of 195. The horizontal bar that follows takes 8 from the height, 150 - 8 = 142.
TEST_F (ViewportFixture, ContentJustTooWideForTheSmallerAreaGetsBothBars)
{
    view (195, 600); // fits 200 but not the 192 left beside the vertical bar
    EXPECT_TRUE (viewport.getVerticalBar().isVisible());
    EXPECT_TRUE (viewport.getHorizontalBar().isVisible());
    EXPECT_EQ (viewport.getContentHolder().getBounds(), Rectangle<int> (0, 0, 192, 142));
}

TEST_F (ViewportFixture, DraggingTheBarScrollsTheContent)
{
    view (150, 600);
    auto& bar = viewport.getVerticalBar();
    // The bar and the content are linked through the bar's range: a start of 200 places the
    // content at y = -200.
    bar.setCurrentRange (200.0, 350.0);
    EXPECT_EQ (contentPos(), Point<int> (0, -200));
    bar.mouseWheelMove (mouseAt (bar, { 4, 4 }), wheel (0.0f, -0.01f)); // one single step of 16
    EXPECT_EQ (contentPos(), Point<int> (0, -216));
}

TEST_F (ViewportFixture, WheelOverTheContent)
{
    view (600, 600);
    ASSERT_TRUE (viewport.getHorizontalBar().isVisible());
    ASSERT_TRUE (viewport.getVerticalBar().isVisible());
    auto e = mouseAt (viewport, { 50, 50 });
    // These checks work out at 224 pixels for a full wheel unit, so 0.5 gives 112.
    viewport.mouseWheelMove (e, wheel (0.0f, -0.5f));
    EXPECT_EQ (contentPos(), Point<int> (0, -112));
    // At 224 pixels a unit this would round to nothing, so the smallest movement is one pixel.
    viewport.mouseWheelMove (e, wheel (0.0f, -0.0001f)); // tiny: one pixel
    EXPECT_EQ (contentPos(), Point<int> (0, -113));
    // Each axis moves by its own delta of 0.25 * 224 = 56, which takes y from -113 to -169.
    viewport.mouseWheelMove (e, wheel (-0.25f, -0.25f)); // both
    EXPECT_EQ (contentPos(), Point<int> (-56, -169));
    // Shift with the vertical wheel scrolls sideways while the horizontal bar shows.
    viewport.mouseWheelMove (mouseAt (viewport, { 50, 50 }, ModifierKeys (ModifierKeys::shiftModifier)), wheel (0.0f, -0.25f));
    // The vertical delta of 0.25 went to x, from -56 to -112, and y kept its value.
    EXPECT_EQ (contentPos(), Point<int> (-112, -169));
    // Control (Command here) passes the wheel on.
    viewport.mouseWheelMove (mouseAt (viewport, { 50, 50 }, ModifierKeys (ModifierKeys::ctrlModifier)), wheel (0.0f, -0.25f));
    EXPECT_EQ (contentPos(), Point<int> (-112, -169));
}

TEST_F (ViewportFixture, HorizontalBarNotAllowedKeepsTheHorizontalPosition)
{
    viewport.setScrollBarsShown (true, false);
    view (600, 600);
    EXPECT_FALSE (viewport.getHorizontalBar().isVisible());
    // Moves the content directly, past the viewport, to an x that no bar could have set. The
    // layout below must not pull it back to 0.
    content->setTopLeftPosition (-20, -30);
    EXPECT_EQ (contentPos(), Point<int> (-20, -30));
    viewport.setSize (201, 150); // lays out again
    EXPECT_EQ (contentPos().x, -20);
}

TEST_F (ViewportFixture, ReplacingTheContentDetachesTheOldOne)
{
    view (100, 600);
    // A second reference keeps the old content alive after the swap, so its parent can still be
    // checked.
    auto old = content;
    auto other = std::make_shared<toolkittest::ShapesComponent> (0xFF000000, 0xFFFFFFFF);
    other->setSize (50, 50);
    viewport.setViewedComponent (other);
    EXPECT_EQ (old->getParentComponent(), nullptr);
    EXPECT_EQ (other->getParentComponent(), &viewport.getContentHolder());
    EXPECT_FALSE (viewport.getVerticalBar().isVisible());
    old->setSize (10, 10); // no longer listened to
    EXPECT_EQ (viewport.getViewedComponent(), other.get());
}

TEST (Viewport, GoldenInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        // Declared first in the loop body, so the theme stays in force until the components of
        // this pass are destroyed.
        widgettest::ThemeScope scope (theme);
        Component root;
        root.setSize (220, 170);
        KVLViewport viewport;
        viewport.setBounds (10, 10, 200, 150);
        root.addAndMakeVisible (viewport);
        auto content = std::make_shared<toolkittest::ShapesComponent> (0xFF3050A0, 0xFFE0E0E0);
        content->setSize (400, 500);
        viewport.setViewedComponent (content);
        viewport.setViewPosition (60, 120);
        // Puts the bar into its hovered state by hand, so that the golden image covers the lighter
        // thumb.
        viewport.getVerticalBar().mouseEnter (mouseAt (viewport.getVerticalBar(), { 4, 4 }));
        auto surface = widgettest::renderRaster (root, widgettest::themeBackground (theme));
        toolkittest::checkGoldenSurface (*surface, std::string ("viewport_") + (theme == 1 ? "dark" : "light"), 3, 8);
        root.removeAllChildren();
    }
}
