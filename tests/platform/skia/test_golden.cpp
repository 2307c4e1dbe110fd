// Golden images of small scenes: every paint feature, layers, clips, blur and shadows.

#include "GoldenImage.h"

#include <functional>
#include <vector>

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"

namespace {

using skiatest::checkGolden;

// The style stays at SkPaint's default, which is fill. stroke() starts from this paint too, so a
// change here reaches the outlined shapes of the scenes below as well as the filled ones.
SkPaint fill(SkColor c) {
    SkPaint p;
    p.setAntiAlias(true);
    p.setColor(c);
    return p;
}

// A width of 0 does not mean invisible: Skia draws it as a hairline, one device pixel wide
// whatever the transform.
SkPaint stroke(SkColor c, float width) {
    SkPaint p = fill(c);
    p.setStyle(SkPaint::kStroke_Style);
    p.setStrokeWidth(width);
    return p;
}

TEST(SkiaGolden, ShapesAndStrokes) {
    checkGolden("shapes", 96, 96, [](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        c->drawRect(SkRect::MakeXYWH(4, 4, 28, 20), fill(0xFF3366CC));
        c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(40, 4, 50, 20), 8, 8), stroke(0xFFCC3333, 3));
        // The centres are 8 apart with radius 14, so the half-transparent discs overlap and the
        // drawing order shows: blue is blended over green.
        c->drawCircle(20, 46, 14, fill(0x8000AA00));
        c->drawCircle(28, 46, 14, fill(0x800000AA));
        SkPaint hair = stroke(SK_ColorBLACK, 0);
        c->drawLine(44, 34, 90, 60, hair);
        SkPath zig = SkPath::Polygon({{44, 62}, {56, 40}, {68, 62}, {80, 40}, {90, 62}}, false);
        SkPaint join = stroke(0xFF884400, 4);
        join.setStrokeJoin(SkPaint::kRound_Join);
        c->drawPath(zig, join);
        // The same sharp join (miter length 4.9 stroke widths) beyond the default limit of 4,
        // bevelled, and within a limit of 5, mitered.
        SkPaint miter = stroke(0xFF004488, 4);
        // The chevron is 5 wide on each side and 24 high, so sin(θ/2) = 5 / √(25 + 576) ≈ 0.204
        // and the miter length is 1 / 0.204 ≈ 4.9. Moving these points may carry it across one of
        // the two limits.
        c->drawPath(SkPath::Polygon({{6, 94}, {11, 70}, {16, 94}}, false), miter);
        miter.setStrokeMiter(5);
        c->drawPath(SkPath::Polygon({{17, 94}, {22, 70}, {27, 94}}, false), miter);
        // Angles run clockwise from the positive x axis, so this sweep leaves out the upper right
        // quarter; true joins the ends to the centre as a wedge. The next arc passes false and
        // strokes only the right-hand curve, from top to bottom.
        c->drawArc(SkRect::MakeXYWH(34, 66, 26, 26), 0, 270, true, fill(0xFFAA00AA));
        c->drawArc(SkRect::MakeXYWH(64, 66, 26, 26), -90, 180, false, stroke(0xFF00AAAA, 3));
    });
}

TEST(SkiaGolden, TransformsAndBlendModes) {
    checkGolden("blend", 96, 64, [](SkCanvas* c) {
        c->drawColor(0xFF202020);
        c->save();
        // The last call acts on the shape first: the rectangle, centred on the origin, is widened
        // from 30 to 45, then turned, then moved to (48, 32). Scaling after the turn would skew
        // it.
        c->translate(48, 32);
        c->rotate(30);
        c->scale(1.5f, 1);
        c->drawRect(SkRect::MakeXYWH(-15, -10, 30, 20), fill(0xFFFFCC00));
        c->restore();
        SkPaint src = fill(0x8000FF00);
        src.setBlendMode(SkBlendMode::kSrc);  // replaces, leaving half-transparent green
        c->drawRect(SkRect::MakeXYWH(4, 4, 24, 24), src);
        SkPaint clear = fill(SK_ColorBLACK);
        clear.setBlendMode(SkBlendMode::kClear);
        c->drawCircle(80, 48, 10, clear);
        SkPaint half = fill(0xFFFF0000);
        // This replaces the 0xFF alpha that fill() set through the colour, so it has to come after
        // the colour is set.
        half.setAlphaf(0.5f);
        c->drawRect(SkRect::MakeXYWH(60, 4, 30, 16), half);
    });
}

TEST(SkiaGolden, Gradients) {
    checkGolden("gradients", 96, 48, [](SkCanvas* c) {
        const SkPoint pts[2] = {{4, 0}, {92, 0}};
        const SkColor two[2] = {0xFFFF0000, 0xFF0000FF};
        SkPaint p = fill(SK_ColorBLACK);  // the paint's alpha (opaque here) scales the shader
        // Null positions spread the colours evenly. The gradient runs from x = 4 to 92 but the
        // rectangle from 0 to 96, so the clamp mode paints the outer 4 pixels on each side in the
        // end colours.
        p.setShader(SkGradientShader::MakeLinear(pts, two, nullptr, 2, SkTileMode::kClamp));
        c->drawRect(SkRect::MakeXYWH(0, 2, 96, 20), p);
        const SkColor three[3] = {0x00FFFFFF, 0xFF00FF00, 0x00FFFFFF};
        const SkScalar pos[3] = {0.25f, 0.5f, 0.75f};
        const SkPoint vpts[2] = {{0, 26}, {96, 46}};
        // The gradient line is slanted and has its midpoint at (48, 36), the centre of the rounded
        // rectangle. Before 0.25 and after 0.75 the clamped ends are fully transparent, so only a
        // tilted green band shows, at most 80 % opaque through the paint's alpha.
        p.setShader(SkGradientShader::MakeLinear(vpts, three, pos, 3, SkTileMode::kClamp));
        p.setAlphaf(0.8f);
        c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(2, 26, 92, 20), 6, 6), p);
    });
}

TEST(SkiaGolden, PathEffects) {
    checkGolden("path_effects", 96, 64, [](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        const SkScalar iv[2] = {6, 3};
        SkPaint dash = stroke(SK_ColorBLACK, 2);
        // The last argument is the phase: the pattern of 6 on, 3 off starts 2 units in, so the
        // first dash is only 4 long.
        dash.setPathEffect(SkDashPathEffect::Make(iv, 2, 2));
        c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(4, 4, 40, 26), 6, 6), dash);
        SkPaint dashFill = fill(0xFF3366CC);  // a dash on a fill is ignored: the whole disc
        dashFill.setPathEffect(SkDashPathEffect::Make(iv, 2, 0));
        c->drawCircle(70, 17, 13, dashFill);
        SkPaint rough = stroke(0xFFCC3333, 1.5f);
        rough.setPathEffect(SkDiscretePathEffect::Make(4, 1.5f, 1));
        c->drawRect(SkRect::MakeXYWH(6, 38, 84, 20), rough);
    });
}

// Renders draw() into a fresh white surface and returns its pixels.
std::vector<uint32_t> render(int w, int h, const std::function<void(SkCanvas*)>& draw) {
    auto surface = SkSurface::MakeRasterN32Premul(w, h);
    surface->getCanvas()->drawColor(SK_ColorWHITE);
    draw(surface->getCanvas());
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    // The row size is exactly w * 4 bytes, without padding, so pixel (x, y) is at px[y * w + x].
    // The miter test indexes its pixels this way.
    surface->readPixels(SkImageInfo::MakeN32Premul(w, h), px.data(), size_t(w) * 4, 0, 0);
    return px;
}

// A dash cuts strokes only; fills and stroke-and-fill draw the path whole. Other path effects
// apply to fills as well.
TEST(SkiaPathEffects, DashAppliesToStrokesOnly) {
    const SkScalar iv[2] = {6, 3};
    struct Case {
        const char* name;
        SkPaint::Style style;
        sk_sp<SkPathEffect> effect;
        bool changesPixels;
    } cases[] = {
        {"dash, fill", SkPaint::kFill_Style, SkDashPathEffect::Make(iv, 2, 0), false},
        {"dash, stroke and fill", SkPaint::kStrokeAndFill_Style, SkDashPathEffect::Make(iv, 2, 0), false},
        {"dash, stroke", SkPaint::kStroke_Style, SkDashPathEffect::Make(iv, 2, 0), true},
        {"roughening, fill", SkPaint::kFill_Style, SkDiscretePathEffect::Make(4, 2, 1), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A null effect would make both renders identical, and the cases that expect no change
        // would pass without testing anything.
        ASSERT_TRUE(k.effect);
        SkPaint plain = fill(0xFF3366CC);
        plain.setStyle(k.style);
        plain.setStrokeWidth(3);
        // Copied after the style and width are set, so the two paints differ in the path effect
        // alone.
        SkPaint effected = plain;
        effected.setPathEffect(k.effect);
        auto scene = [](const SkPaint& p) {
            return [p](SkCanvas* c) {
                c->drawCircle(24, 24, 16, p);
                c->drawRect(SkRect::MakeXYWH(48, 8, 36, 30), p);
                c->drawPath(SkPath::Polygon({{8, 44}, {40, 60}, {70, 44}}, true), p);
            };
        };
        // The comparison is exact: a single differing pixel counts as a change.
        const bool differ = render(96, 64, scene(plain)) != render(96, 64, scene(effected));
        EXPECT_EQ(differ, k.changesPixels);
    }
}

// A miter join is kept while its miter length (1 / sin(θ/2) stroke widths) is within the limit
// and bevelled beyond it. The chevrons' apex angle gives 6.08: limits 4 and 6 bevel, 6.2 and
// 10 miter, and the miter's tip reaches 12 pixels above the apex.
TEST(SkiaGolden, MiterLimitSwitchesMiterToBevel) {
    struct Case { float limit; bool mitered; };
    const Case cases[] = {{4, false}, {6.0f, false}, {6.2f, true}, {10, true}};
    auto scene = [&](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        for (int i = 0; i < 4; ++i) {
            // The half pixel puts each apex on the centre of column 12 + 24 * i, the column the
            // checks below read.
            const float x = 12.5f + 24 * i;
            SkPaint p = stroke(SK_ColorBLACK, 4);
            p.setStrokeMiter(cases[i].limit);
            // Half-width 5 and height 30 give 1 / sin(θ/2) = √925 / 5 ≈ 6.08. With a stroke width
            // of 4 the miter is about 24.3 long, half of it above the apex, so the tip lies near y
            // = 3.8.
            c->drawPath(SkPath::Polygon({{x - 5, 46}, {x, 16}, {x + 5, 46}}, false), p);
        }
    };
    checkGolden("miter", 96, 48, scene);
    auto px = render(96, 48, scene);
    for (int i = 0; i < 4; ++i) {
        // 6 pixels above the apex the miter's tip is 2 pixels wide, centred on the pixel.
        const uint32_t tip = px[size_t(10) * 96 + size_t(12 + 24 * i)];
        EXPECT_EQ(tip == SK_ColorWHITE, !cases[i].mitered) << "limit " << cases[i].limit << std::hex << " " << tip;
        // Below the apex both joins are filled alike.
        EXPECT_NE(px[size_t(18) * 96 + size_t(12 + 24 * i)], SK_ColorWHITE);
    }
}

TEST(SkiaGolden, Clips) {
    checkGolden("clips", 96, 64, [](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        c->save();
        // The edges fall on half pixels, so the antialiased clip covers the border pixels only
        // partly and the colour fills them as a blend with white.
        c->clipRect(SkRect::MakeXYWH(4.5f, 4.5f, 40, 30), SkClipOp::kIntersect, true);
        c->clipRRect(SkRRect::MakeOval(SkRect::MakeXYWH(20, 0, 40, 40)), SkClipOp::kDifference, true);
        c->drawColor(0xFF3366CC);
        c->restore();
        c->save();
        c->translate(48, 0);
        c->scale(2, 2);
        // Clips are placed by the current transform: on the device this one spans 52 to 92 across
        // and 4 to 60 down, with corner radii of 10. The circle below spans 44 to 100 across, so
        // its sides are cut off.
        c->clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(2, 2, 20, 28), 5, 5), true);
        c->drawCircle(12, 16, 14, fill(0xFFCC3333));
        c->restore();
        // Clip restored: this draws everywhere it is placed.
        c->drawRect(SkRect::MakeXYWH(0, 56, 96, 8), fill(0xFF00AA00));
    });
}

TEST(SkiaGolden, LayersAndAlpha) {
    checkGolden("layers", 96, 64, [](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        // Two overlapping shapes in a 40 % layer: the overlap does not get darker.
        c->saveLayerAlpha(nullptr, 102);
        c->drawCircle(24, 32, 18, fill(SK_ColorBLACK));
        c->drawCircle(40, 32, 18, fill(SK_ColorBLACK));
        // The alpha is applied here, once for the whole layer: black at 102 / 255 over white gives
        // about 153 everywhere. Two separate 40 % discs would give about 92 where they overlap.
        c->restore();
        SkPaint lp;
        lp.setBlendMode(SkBlendMode::kSrcOver);
        lp.setAlpha(200);
        // saveLayer returns the save count from before the layer, so restoreToCount(count) below
        // undoes both the inner save and the layer, which is composited at that point.
        int count = c->saveLayer(nullptr, &lp);
        c->save();
        c->translate(60, 10);
        c->drawRect(SkRect::MakeWH(30, 44), fill(0xFF3366CC));
        SkPaint cut = fill(SK_ColorBLACK);
        cut.setBlendMode(SkBlendMode::kClear);
        // Clearing affects the layer only, so the hole shows the white background once the layer
        // is composited. Without the layer it would erase the background too.
        c->drawCircle(15, 22, 8, cut);
        c->restoreToCount(count);
        EXPECT_EQ(c->getSaveCount(), count);
    });
}

TEST(SkiaGolden, BlurRespectsTransform) {
    checkGolden("blur", 128, 64, [](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        SkPaint p = fill(0xFF000000);
        // MakeBlur takes a sigma, so the radius of 6 is converted first; the circle below passes
        // its sigma of 1.5 directly, which becomes 3 on the device.
        p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(6)));
        c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(12, 12, 40, 40), 6, 6), p);
        c->save();
        c->translate(64, 0);
        c->scale(2, 2);  // the same sigma doubles on the device
        SkPaint s = stroke(0xFF3366CC, 2);
        s.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 1.5f));
        c->drawCircle(16, 16, 9, s);
        c->restore();
    });
}

TEST(SkiaGolden, DropShadowLayer) {
    checkGolden("shadow", 96, 64, [](SkCanvas* c) {
        c->drawColor(0xFFEEEEEE);
        SkPaint lp;
        // The arguments are the offset, the two sigmas, the shadow colour and the input; a null
        // input means the layer's own content. The shadow appears when the layer is restored.
        lp.setImageFilter(SkImageFilters::DropShadow(4, 4, 3, 3, 0x80000000, nullptr));
        c->saveLayer(nullptr, &lp);
        c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(10, 10, 40, 36), 6, 6), fill(0xFFFFCC00));
        c->restore();
        c->save();
        c->translate(58, 10);
        c->scale(0.5f, 0.5f);  // offset and sigma follow the layer's transform
        c->saveLayer(nullptr, &lp);
        c->drawCircle(30, 40, 28, fill(0xFF3366CC));
        // The first restore closes the layer and applies the filter, at half scale an offset of 2
        // and a sigma of 1.5; the second drops the translate and scale.
        c->restore();
        c->restore();
    });
}

}  // namespace
