// Control painter: the lock pattern's geometry, value colours, the tap flash curve, and
// frames painted into a raster canvas: hover markers easing in and out, the disabled fade
// (control and value text), the flash dip, the lock pattern only on interactive controls,
// and the parameter's artwork per language.

#include "ui/controls/KVLControlPainter.h"

#include <gtest/gtest.h>

#include <cmath>

// The tests of this file apart from the other files of a batch.
namespace control_painter_tests
{

using namespace juce;

namespace
{
enum : int { kAmount = 6, kAnalogOnOff = 10 };

// Fills the value rectangle with opaque white, so the layer's alpha shows in its pixels.
class FillingPainter : public KVLControlPainter
{
public:
    using KVLControlPainter::KVLControlPainter;
    void paintControl (SkCanvas* canvas, const Data&) override
    {
        SkPaint p;
        p.setColor (SK_ColorWHITE);
        const auto& v = spec->valueArea;
        canvas->drawRect (SkRect::MakeXYWH (v.getX(), v.getY(), v.getWidth(), v.getHeight()), p);
    }
};

struct PainterFixture : testing::Test
{
    explicit PainterFixture (int index = kAmount) : spec (kParamSpecs.at (size_t (index))) {}

    void SetUp() override
    {
        painter = std::make_shared<FillingPainter> (component.getScaffold().get(), size_t (KVLControlPainter::kNumAnimations), &spec, 0.15f);
        surface = SkSurface::MakeRasterN32Premul (int (spec.bounds.getWidth()), int (spec.bounds.getHeight()));
        // The owner has shown its first frame: restarts now animate.
        for (auto& a : painter->animations)
            a.dispatchFinished();
    }

    void publish (const std::function<void (KVLControlPainter::Data&)>& change)
    {
        change (painter->data.pending);
        painter->data.publish();
    }

    void frame()
    {
        surface->getCanvas()->clear (SK_ColorTRANSPARENT);
        painter->paint (surface->getCanvas());
        surface->getCanvas()->flush();
    }

    int alphaAt (float x, float y)
    {
        SkPixmap pm;
        surface->peekPixels (&pm);
        return int (SkColorGetA (pm.getColor (int (x), int (y))));
    }
    int centreAlpha()
    {
        const auto c = spec.valueArea.getCentre();
        return alphaAt (c.x, c.y);
    }

    const KVLParamSpec& spec;
    KVLComponent component;
    std::shared_ptr<FillingPainter> painter;
    sk_sp<SkSurface> surface;
};
} // namespace

TEST (ControlPainterGeometry, LockPatternMarginsAndTicks)
{
    // Value rectangle touching the bounds on both axes: d = 3.
    const SkPath tight = KVLControlPainter::buildLockPattern (40, 20, { 0, 0, 40, 20 });
    EXPECT_FALSE (tight.isEmpty());
    EXPECT_FLOAT_EQ (tight.getBounds().fLeft, 0.0f);
    EXPECT_FLOAT_EQ (tight.getBounds().fRight, 40.0f);
    // Wide margins: d = 6; ticks stay in the margin, outside the value rectangle.
    const Rectangle<float> value (10, 8, 30, 14);
    const SkPath wide = KVLControlPainter::buildLockPattern (50, 30, value);
    const SkRect b = wide.getBounds();
    EXPECT_FLOAT_EQ (b.fLeft, 0.0f);
    EXPECT_FLOAT_EQ (b.fTop, 0.0f);
    EXPECT_FLOAT_EQ (b.fRight, 50.0f);
    EXPECT_FLOAT_EQ (b.fBottom, 30.0f);
    for (int i = 0; i < wide.countPoints(); ++i)
    {
        const SkPoint p = wide.getPoint (i);
        const bool inMargin = p.fX <= 6.0f || p.fX >= 44.0f || p.fY <= 6.0f || p.fY >= 24.0f;
        EXPECT_TRUE (inMargin) << p.fX << ", " << p.fY;
    }
    // Corner angles at e = 5.5 and 3.0 (four each) plus the ticks: (30 - 12) / 2.5 rounds to 7
    // rows (6 inner ticks per side), (50 - 12) / 2.5 to 15 columns (14 per side).
    EXPECT_EQ (wide.countPoints(), 2 * (6 * 2 + 14 * 2) + 3 * 4 * 2);
}

TEST (ControlPainterGeometry, ValueColoursAndFlash)
{
    for (int index = 0; index < 29; ++index)
    {
        const auto& s = kParamSpecs.at (size_t (index));
        const bool coloured = (s.controlKind == kControlSlider && (s.controlStyle == 1 || s.controlStyle == 11))
                              || (s.controlKind == kControlNumberBox && (s.controlStyle == 1 || s.controlStyle == 9 || s.controlStyle == 11));
        for (int theme : { 0, 1 })
        {
            const uint32_t c = KVLControlPainter::valueColour (s, theme, false);
            EXPECT_EQ (c, coloured ? KVLControlPainter::recordColour (s, theme) : 0xFFFFFFFFu) << s.name;
            EXPECT_EQ (KVLControlPainter::valueColour (s, theme, true), c & 0x00FFFFFFu);
            if (s.controlKind == kControlToggle)
            {
                EXPECT_EQ (c, 0xFFFFFFFFu);
            }
        }
    }
    EXPECT_FLOAT_EQ (KVLControlPainter::flashFactor (0.0f), 1.0f);
    EXPECT_NEAR (KVLControlPainter::flashFactor (0.25f), 0.5f, 1e-6);
    EXPECT_NEAR (KVLControlPainter::flashFactor (1.0f), 1.0f, 1e-6);
    EXPECT_EQ (KVLControlPainter::channelByte (0.5f), 128); // 127.5 ties to even
    EXPECT_EQ (KVLControlPainter::channelByte (-1.0f), 0);
    EXPECT_EQ (KVLControlPainter::channelByte (std::nanf ("")), 0);
    EXPECT_EQ (KVLControlPainter::channelByte (2.0f), 255);
}

TEST_F (PainterFixture, HoverMarkersEaseInAndOutOverHalfASecond)
{
    publish ([] (auto& d) { d.hovered = true; });
    painter->animations[KVLControlPainter::kHover].trigger();
    frame();
    const float k = painter->animations[KVLControlPainter::kHover].coefficient.load();
    EXPECT_NEAR (k, 0.846f, 0.001f);
    EXPECT_NEAR (painter->getHoverAlpha(), 1.0f - k, 1e-5);
    for (int i = 0; i < 40; ++i) // 500 ms are 30 frames
        frame();
    EXPECT_FLOAT_EQ (painter->getHoverAlpha(), 1.0f); // the ease has come to its end
    // A corner mark shows at the marker rectangle's top-left corner.
    const auto& m = spec.backgroundArea;
    EXPECT_GT (alphaAt (m.getX() + 2, m.getY()), 0);

    publish ([] (auto& d) { d.hovered = false; });
    painter->animations[KVLControlPainter::kHover].trigger();
    frame();
    EXPECT_NEAR (painter->getHoverAlpha(), k, 1e-5);

    // Markers switched off: the strength keeps its last value.
    const float kept = painter->getHoverAlpha();
    publish ([] (auto& d) { d.hoverMarkers = false; d.hovered = false; });
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FLOAT_EQ (painter->getHoverAlpha(), kept);
}

TEST_F (PainterFixture, DisabledControlFadesToFortyPercentAndItsTextToThreeQuarters)
{
    frame();
    EXPECT_EQ (centreAlpha(), 255);
    auto text = std::make_shared<KVLControlPainter::TextData>();
    publish ([&] (auto& d) { d.disabledAmount = 1.0f; d.textData = text; });
    frame();
    EXPECT_NEAR (centreAlpha(), 102, 1); // 0.4 × 255
    EXPECT_FLOAT_EQ (text->main.alpha, 0.75f);
    EXPECT_FLOAT_EQ (text->second.alpha, 0.75f);
}

TEST_F (PainterFixture, TapFlashDipsAndReturns)
{
    painter->animations[KVLControlPainter::kTapFlash].setTime (90.0f);
    painter->animations[KVLControlPainter::kTapFlash].trigger();
    int lowest = 255;
    for (int i = 0; i < 8; ++i)
    {
        frame();
        lowest = std::min (lowest, centreAlpha());
    }
    EXPECT_LT (lowest, 140); // near 0.5 around a quarter of the flash
    EXPECT_GE (lowest, 127);
    EXPECT_EQ (centreAlpha(), 255);
}

TEST_F (PainterFixture, LockPatternOnlyOnInteractiveLockedControls)
{
    publish ([] (auto& d) { d.locked = true; d.interactive = false; });
    frame();
    EXPECT_TRUE (painter->getLockPattern().isEmpty());
    publish ([] (auto& d) { d.interactive = true; });
    frame();
    EXPECT_FALSE (painter->getLockPattern().isEmpty());
}

TEST_F (PainterFixture, ArtworkPerLanguage)
{
    publish ([] (auto& d) { d.language = 0; d.theme = 0; });
    frame();
    EXPECT_FALSE (painter->getBackgroundDrawing().elements.empty());
    EXPECT_FALSE (painter->getLabelDrawing().elements.empty());
    // Korean without an installed translation: the background and no label.
    publish ([] (auto& d) { d.language = 1; });
    frame();
    EXPECT_FALSE (painter->getBackgroundDrawing().elements.empty());
    EXPECT_TRUE (painter->getLabelDrawing().elements.empty());
    // A language beyond the table: an empty code, no label, nothing thrown.
    publish ([] (auto& d) { d.language = 40; });
    frame();
    EXPECT_TRUE (painter->getLabelDrawing().elements.empty());
}

TEST (ControlPainterLifetime, PainterOutlivesItsComponent)
{
    const auto& spec = kParamSpecs.at (kAnalogOnOff);
    std::shared_ptr<KVLControlPainter> painter;
    std::shared_ptr<KVLSkiaComponent::Scaffold> scaffold;
    {
        KVLComponent component;
        painter = std::make_shared<KVLControlPainter> (component.getScaffold().get(), size_t (KVLControlPainter::kNumAnimations), &spec, 1.0f);
        component.setPainter (painter);
        scaffold = component.getScaffold(); // the render side keeps the scaffold alive
    }
    auto surface = SkSurface::MakeRasterN32Premul (int (spec.bounds.getWidth()), int (spec.bounds.getHeight()));
    painter->paint (surface->getCanvas()); // reads only its own data and the record
    EXPECT_EQ (&painter->getSpec(), &spec);
}

} // namespace control_painter_tests
