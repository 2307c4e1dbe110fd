// The layer: draw-layer caches and redraw states, dirty marking, throttling, metering,
// dimming and hit testing, drawn into a raster canvas.

#include "SketchTestSupport.h"

using namespace sketchtest;

namespace
{
constexpr int kSidebar = 4;      // 54 x 54, no parameter
constexpr int kInputMeter = 5;   // advanced pane
} // namespace

TEST (SketchLayer, UnknownIdThrows)
{
    EXPECT_THROW (CountingLayer (42), std::out_of_range);
}

// The inSidebar flag is already set once the layer is constructed from its id; nothing is drawn or
// laid out first. Id 3 is the boundary case: touching the strip's edge doesn't count as lying in
// it.
TEST (SketchLayer, SidebarRecordsLieInTheSidebarStrip)
{
    EXPECT_TRUE (CountingLayer (kSidebar).inSidebar);
    EXPECT_FALSE (CountingLayer (kInputMeter).inSidebar);
    EXPECT_FALSE (CountingLayer (3).inSidebar); // the drive meter ends at the strip's edge
}

TEST (SketchLayer, DefiningALaterDrawLayerFillsTheGap)
{
    DVNSketch layer (kSidebar, false);
    // Index 2 is defined on a layer with no draw layers yet, so the list grows to 3 and slots 0
    // and 1 stay without a function. Code that walks drawLayers must expect such empty slots.
    layer.defineSkiaDrawLayer (2, [] (SkCanvas*) {});
    ASSERT_EQ (layer.drawLayers.size(), 3u);
    EXPECT_FALSE (layer.drawLayers[0].drawFunction);
    EXPECT_FALSE (layer.drawLayers[1].drawFunction);
    EXPECT_TRUE (layer.drawLayers[2].drawFunction);
    // A new definition starts at state 2, the forced redraw, so that even a throttled layer gets
    // its first picture.
    EXPECT_EQ (layer.drawLayers[2].redrawState, 2);
    EXPECT_TRUE (layer.drawLayers[2].hiddenWithoutMetering);
    layer.defineSkiaDrawLayerAnimatesContinuously (7); // out of range: nothing
    layer.defineSkiaDrawLayerAnimatesContinuously (2);
    // An assertion that ends the test, because the next line calls the function and an empty one
    // can't be called.
    ASSERT_TRUE (layer.drawLayers[2].animatesContinuously);
    EXPECT_TRUE (layer.drawLayers[2].animatesContinuously());
}

TEST (SketchLayer, CachesAreReusedUntilARedrawIsRequested)
{
    CountingLayer layer (kSidebar, 2);
    RasterTarget target (layer);
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts, (std::vector<int> { 1, 1 }));
    EXPECT_EQ (target.pixel (10, 2), 0xFFFF0000u);
    EXPECT_EQ (target.pixel (10, 40), 0u);

    // Nothing requested: both caches are composited again without drawing.
    target.canvas()->clear (SK_ColorTRANSPARENT);
    // With the canvas cleared and the counts unchanged, the red pixels can only come from the
    // caches. It also shows that the first draw reset both redraw states.
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts, (std::vector<int> { 1, 1 }));
    EXPECT_EQ (target.pixel (10, 2), 0xFFFF0000u);
    EXPECT_EQ (target.pixel (10, 16), 0xFFFF0000u);

    // A request concerns one draw layer only: the counts go from 1, 1 to 1, 2 and the first cache
    // is reused.
    layer.drawLayers[1].redrawState = 1;
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts, (std::vector<int> { 1, 2 }));

    layer.dirty = true; // everything, whatever the states
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts, (std::vector<int> { 2, 3 }));
}

TEST (SketchLayer, ThrottledLayerWaitsForAForcedRedraw)
{
    CountingLayer layer (kSidebar, 1, true);
    RasterTarget target (layer);
    layer.draw (target.canvas(), false); // state 2 from the definition
    EXPECT_EQ (layer.counts[0], 1);
    // State 1 is an ordinary request, which a throttled layer leaves unserved when draw gets
    // false: the count stays 1. State 2 gets through and makes it 2.
    layer.drawLayers[0].redrawState = 1;
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts[0], 1);
    layer.drawLayers[0].redrawState = 2;
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts[0], 2);
    // The same ordinary request is served once draw gets true, so the count reaches 3 although the
    // layer is still throttled.
    layer.drawLayers[0].redrawState = 1;
    layer.draw (target.canvas(), true);
    EXPECT_EQ (layer.counts[0], 3);
}

TEST (SketchLayer, WithoutMeteringAMeteringDrawLayerKeepsItsCacheButIsNotShown)
{
    CountingLayer layer (kSidebar, 1);
    RasterTarget target (layer);
    layer.draw (target.canvas(), false);
    layer.metering = false;
    // With metering off the request doesn't run the draw function, and the cached surface is kept
    // but left out of the composite.
    layer.drawLayers[0].redrawState = 1;
    target.canvas()->clear (SK_ColorTRANSPARENT);
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts[0], 1);
    EXPECT_EQ (target.pixel (10, 2), 0u);
    EXPECT_NE (layer.drawLayers[0].cachedSurface, nullptr);

    // Back on: shown again from the cache; the pending request is served now.
    layer.metering = true;
    // With the state at 0 the next draw only composites. The count stays 1, and the red comes from
    // the surface kept while metering was off.
    layer.drawLayers[0].redrawState = 0;
    layer.draw (target.canvas(), false);
    EXPECT_EQ (layer.counts[0], 1);
    EXPECT_EQ (target.pixel (10, 2), 0xFFFF0000u);
}

TEST (SketchLayer, DimmedLayerIsCompositedAtFortyPercent)
{
    // Opaque white on a transparent target makes the resulting alpha equal to the layer's opacity:
    // 0.4 * 255 = 102, with 1 allowed for rounding.
    CountingLayer layer (kSidebar, 1, false, SK_ColorWHITE);
    RasterTarget target (layer);
    layer.setDisabled (true);
    EXPECT_TRUE (layer.dimmed);
    EXPECT_TRUE (layer.needsComposite);
    layer.draw (target.canvas(), false);
    const uint32_t px = target.pixel (10, 2);
    EXPECT_NEAR (int (px >> 24), 102, 1);
}

// A layer is dimmed while either source asks for it, and needsComposite is raised only when that
// combined result changes. Here it changes twice: at the first call and at the last.
TEST (SketchLayer, DimmingCombinesBothSources)
{
    DVNSketch layer (kSidebar, false);
    layer.setDisabledByParameters (true);
    EXPECT_TRUE (layer.dimmed);
    // Nothing is drawn in this test, so the flag is cleared by hand; otherwise the checks below
    // would see the one raised by the first call.
    layer.needsComposite = false;
    layer.setDisabled (true); // already dimmed: no flag
    EXPECT_FALSE (layer.needsComposite);
    layer.setDisabled (false); // still dimmed by the parameters
    EXPECT_TRUE (layer.dimmed);
    EXPECT_FALSE (layer.needsComposite);
    layer.setDisabledByParameters (false);
    EXPECT_FALSE (layer.dimmed);
    EXPECT_TRUE (layer.needsComposite);
}

TEST (SketchLayer, ContainsIncludesTheEdges)
{
    DVNSketch layer (kSidebar, false);
    // Coordinates are relative to the layer's own corner, and both ends of 0 to 54 count as
    // inside: 54 is a hit, 54.01 a miss.
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = { { 0, 0, true }, { 54, 54, true }, { 27, 54, true }, { 54.01f, 10, false }, { -0.01f, 10, false }, { 10, 55, false } };
    for (const auto& c : cases)
        EXPECT_EQ (layer.contains (c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST (SketchLayer, HiddenDrawLayersAreNotShownAndMarkTheLayerDirty)
{
    CountingLayer layer (kSidebar, 1);
    RasterTarget target (layer);
    layer.draw (target.canvas(), false);
    layer.setDrawLayersHidden (true);
    EXPECT_TRUE (layer.dirty);
    // Removes the red left by the first draw, which would otherwise still be there and hide
    // whether the second draw showed the layer.
    target.canvas()->clear (SK_ColorTRANSPARENT);
    layer.draw (target.canvas(), false);
    EXPECT_EQ (target.pixel (10, 2), 0u);
}
