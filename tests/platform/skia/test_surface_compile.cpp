// Calls every drawing-layer interface the way the editor's code calls it: argument types and
// order, what comes back (sk_sp or raw pointer) and what the caller does with the result. The
// scenes are not meant to look like anything; the point is that each call compiles, links and
// runs, with a few checks where a caller relies on the result.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skia/GrDirectContext.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkData.h"
#include "platform/skia/SkFont.h"
#include "platform/skia/SkGraphics.h"
#include "platform/skia/SkImageFilter.h"
#include "platform/skia/SkImageInfo.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkParagraph.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkSurface.h"
#include "platform/skia/SkTextBlob.h"
#include "support/SourceTree.h"

namespace {

// Draws through raster surfaces laid over pixel buffers that the tests own, then reads bytes,
// matrices, counts and metrics back to check the results. Pixel data runs from a Pixels buffer
// through wrap() to the surface's canvas and back out through pixelAt(). Text runs from a font
// file to a typeface, through styleFont() into a shaper, and from there via BlobRunHandler into a
// text blob that the canvas draws. The tests share the helpers but no state. A surface borrows its
// buffer, so the buffer is declared first and outlives it.
std::string fontPath(const char* name) { return lumeris::test::sourcePath(std::string("resources/fonts/") + name); }

// Pixel memory the caller owns, as the drawn components keep it.
struct Pixels {
    // Four bytes per pixel, with the sizes widened to size_t before multiplying so large
    // dimensions do not overflow int. The zero fill matters: an untouched pixel reads back as 0,
    // which is what the "was something drawn" checks compare against.
    Pixels(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4, 0) {}
    int width, height;
    std::vector<char> bytes;
};

// Reads one pixel as a raw 32-bit value; memcpy avoids reading chars through a uint32_t pointer.
// In a 40-wide buffer, (20, 20) is at byte (20 * 40 + 20) * 4 = 3280. There is no bounds check, so
// x and y must lie inside the buffer.
uint32_t pixelAt(const Pixels& p, int x, int y) {
    uint32_t v;
    std::memcpy(&v, p.bytes.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 4, 4);
    return v;
}

// The surface every drawn component paints into: RGBA 8888, premultiplied, over caller memory.
sk_sp<SkSurface> wrap(Pixels& px, SkColorType ct = kRGBA_8888_SkColorType) {
    SkImageInfo info = SkImageInfo::Make(px.width, px.height, ct, kPremul_SkAlphaType);
    // The surface writes straight into px.bytes and does not own it, so px must stay alive and its
    // vector must not be resized while the surface is in use. Rows are tightly packed at width * 4
    // bytes, the same stride pixelAt() assumes.
    return SkSurface::MakeRasterDirect(info, px.bytes.data(), size_t(px.width) * 4, nullptr);
}

}  // namespace

TEST(SkiaSurfaceCompile, SurfacesCanvasStackAndClips) {
    Pixels px(64, 48);
    sk_sp<SkSurface> surface = wrap(px);
    ASSERT_TRUE(surface);
    SkCanvas* canvas = surface->getCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getBaseLayerSize().width(), 64);
    EXPECT_EQ(canvas->getBaseLayerSize().fHeight, 48);
    // A raster canvas has no GPU context. CachedSurfacesAndGpuFallback relies on this null to
    // choose a raster cache.
    EXPECT_EQ(canvas->recordingContext(), nullptr);

    // The texture pass: save, clear with kSrc, anti-aliased intersect clip, paint, restore.
    canvas->save();
    // kSrc replaces the destination, so transparent really clears. With the default source-over
    // blend, a colour of alpha 0 would leave the old pixels as they were.
    canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    // The clip is set before translate and scale, so its coordinates are still plain pixels: a
    // 2-pixel margin inside the 64x48 surface.
    canvas->clipRect(SkRect::MakeLTRB(2, 2, 62, 46), SkClipOp::kIntersect, true);
    canvas->translate(1.5f, 2.0f);
    canvas->scale(2.0f, 2.0f);
    canvas->restore();

    // BGRA wrap for the CPU bridge (juce::Image pixels).
    Pixels bgra(8, 8);
    EXPECT_TRUE(wrap(bgra, kBGRA_8888_SkColorType));

    // Save counts: restoreToCount returns to the remembered level.
    const int saved = canvas->save();
    // Integer alpha runs from 0 to 255, so 102 is an opacity of 0.4; the float variant below takes
    // 0 to 1 directly. Null bounds put no limit on the layer beyond the current clip.
    canvas->saveLayerAlpha(nullptr, 102);
    canvas->saveLayerAlphaf(nullptr, 0.5f);
    SkPaint layerPaint;
    layerPaint.setAlphaf(0.25f);
    canvas->saveLayer(nullptr, &layerPaint);
    canvas->saveLayer(SkCanvas::SaveLayerRec(nullptr, &layerPaint));
    canvas->restoreToCount(saved);
    EXPECT_EQ(canvas->getSaveCount(), saved);
    // restoreToCount() has already popped the matching save, so the stack is at its base level
    // here and this extra restore has no effect.
    canvas->restore();

    // Matrices: concat, setMatrix from getLocalToDevice reduced to 3×3, reset.
    canvas->save();
    // The nine values are in row order, so the 3 and the 4 at the row ends are the x and y
    // translation.
    canvas->concat(SkMatrix::MakeAll(1, 0, 3, 0, 1, 4, 0, 0, 1));
    SkMatrix m;
    m.setScale(2.0f, 2.0f);
    // The post variant applies after the scale, so the offset itself is not scaled: (1, 1) goes to
    // (2, 2) and then to (7, 8). A pre-translate would give (12, 14).
    m.postTranslate(5.0f, 6.0f);
    canvas->concat(m);
    SkMatrix about;
    // Scaling about a pivot keeps that point fixed. Here the translation works out as 32 - 1.5 *
    // 32 = -16 and 24 - 1.5 * 24 = -12.
    about.setScale(1.5f, 1.5f, 32.0f, 24.0f);
    canvas->concat(about);
    SkMatrix ltd = canvas->getLocalToDevice().asM33();
    EXPECT_FALSE(ltd.isIdentity());
    canvas->resetMatrix();
    EXPECT_TRUE(canvas->getTotalMatrix().isIdentity());
    // setMatrix() replaces the current matrix where concat() would multiply into it, so the value
    // remembered before the reset comes back exactly.
    canvas->setMatrix(ltd);
    EXPECT_EQ(canvas->getLocalToDeviceAs3x3(), ltd);
    canvas->setMatrix(SkMatrix());
    canvas->restore();

    // Rotation about a centre written out as matrix rows, and the pivoted helpers.
    const float rot = 0.3f, cx = 32, cy = 24, c = std::cos(rot), s = std::sin(rot);
    // The translation column is chosen so the centre maps to itself: c * 32 - s * 24 + (32 - c *
    // 32 + s * 24) = 32, and likewise 24 for y.
    SkMatrix rows = SkMatrix::MakeAll(c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy, 0, 0, 1);
    SkMatrix pivot = SkMatrix::RotateRad(rot);
    // The pre-translate acts on a point first and moves the centre to the origin; then comes the
    // rotation, and the post-translate moves it back. The result equals the hand-written rows up
    // to rounding, hence the tolerance below.
    pivot.preTranslate(-cx, -cy);
    pivot.postTranslate(cx, cy);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(rows[i], pivot[i], 1e-4f);
    SkMatrix inv;
    // A rotation with a translation has determinant 1, so it can be inverted, and mapping a point
    // forward and back must return it.
    EXPECT_TRUE(rows.invert(&inv));
    SkPoint back = inv.mapPoint(rows.mapXY(3, 4));
    EXPECT_NEAR(back.fX, 3, 1e-4f);
    EXPECT_NEAR(back.fY, 4, 1e-4f);
    SkMatrix p2;
    p2.preScale(2, 2, 10, 10);
    EXPECT_EQ(p2.mapXY(10, 10), SkPoint::Make(10, 10));
    // Back to identity before the next helper; otherwise the transforms would pile up and the
    // checks would no longer test one helper at a time.
    p2.reset();
    p2.postScale(2, 3, 10, 10);
    EXPECT_EQ(p2.mapXY(10, 10), SkPoint::Make(10, 10));
    p2.reset();
    // This helper takes degrees, while RotateRad() above takes radians.
    p2.preRotate(90, 5, 5);
    EXPECT_NEAR(p2.mapXY(5, 5).fX, 5, 1e-5f);
    p2.reset();
    p2.postRotate(90, 5, 5);
    EXPECT_NEAR(p2.mapXY(5, 5).fY, 5, 1e-5f);

    // Clips: rounded intersect and difference, anti-aliased.
    SkRRect rr = SkRRect::MakeRectXY(SkRect::MakeXYWH(4, 4, 40, 30), 2, 2);
    canvas->save();
    canvas->clipRRect(rr, true);
    // Cuts a hole out of the rounded box clipped just before. Clips narrow the drawable area
    // cumulatively until the matching restore(), which is why the whole group sits inside one
    // save.
    canvas->clipRRect(SkRRect::MakeRectXY(SkRect::MakeLTRB(10, 10, 20, 20), 2, 2), SkClipOp::kDifference, true);
    canvas->clipRRect(rr, SkClipOp::kIntersect, true);
    canvas->clipRect(SkRect::MakeWH(50, 40), true);
    canvas->clipPath(SkPath::Circle(20, 20, 10), SkClipOp::kIntersect, true);
    canvas->restore();

    canvas->flush();
    surface->flush();
    surface->flushAndSubmit();
}

TEST(SkiaSurfaceCompile, PaintsShapesAndEffects) {
    Pixels px(96, 64);
    sk_sp<SkSurface> surface = wrap(px);
    SkCanvas* canvas = surface->getCanvas();
    canvas->clear(SK_ColorTRANSPARENT);

    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(4.0f);
    paint.setColor(SkColor4f{1.0f, 20 / 255.0f, 147 / 255.0f, 1.0f});
    paint.setColor4f(SkColor4f{1, 1, 1, 1});
    paint.setStrokeJoin(SkPaint::kRound_Join);
    paint.setStrokeCap(SkPaint::kRound_Cap);
    paint.setAlpha(0x80);
    paint.setAlphaf(0.5f);
    paint.setColor(SkColorSetARGB(0x2B, 0, 0, 0));
    paint.setColor(SkColorSetA(SK_ColorBLACK, 0xBF));
    // Each colour setter replaces the whole colour, alpha included, so the earlier setAlpha() and
    // setAlphaf() values are gone. From here the paint is opaque (255, 20, 147).
    paint.setARGB(255, 255, 20, 147);
    // The miter limit was not set, so this is the default of 4; choosing round joins does not
    // change it.
    EXPECT_EQ(paint.getStrokeMiter(), 4.0f);
    paint.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(10), true));
    canvas->drawRect(SkRect::MakeLTRB(0, 0, 96, 64), paint);
    // Radius 0 converts to sigma 0: no blur filter at all.
    EXPECT_EQ(SkBlurMask::ConvertRadiusToSigma(0), 0.0f);
    EXPECT_FALSE(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(0), true));
    // Null removes the blur, so the lines and arcs drawn with this paint further down come out
    // sharp.
    paint.setMaskFilter(nullptr);

    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setStyle(SkPaint::kFill_Style);
    fill.setColor(SK_ColorRED);
    canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(1, 1, 30, 20), 2, 2), fill);
    canvas->drawCircle(50, 30, 10, fill);
    canvas->drawCircle(SkPoint::Make(50, 30), 4, fill);
    canvas->drawOval(SkRect::MakeXYWH(60, 4, 20, 10), fill);
    canvas->drawRoundRect(SkRect::MakeXYWH(4, 40, 20, 10), 3, 3, fill);
    canvas->drawLine(0, 0, 96, 64, paint);
    canvas->drawLine(SkPoint::Make(0, 64), SkPoint::Make(96, 0), paint);
    // The inset of 2 is half of the stroke width 4, which keeps the stroke's outer edge inside the
    // 40x40 box. Angles are degrees, clockwise from the positive x axis because y points down:
    // from 135 to 335. False for the centre flag leaves an open arc without lines to the middle.
    canvas->drawArc(SkRect::MakeXYWH(10, 10, 40, 40).makeInset(2, 2), 135, 200, false, paint);
    // A negative sweep runs counter-clockwise, here from 45 to -75 degrees.
    canvas->drawArc(SkRect::MakeXYWH(10, 10, 40, 40), 45, -120, false, paint);
    canvas->drawColor(SkColorSetA(SK_ColorWHITE, 0xF2));
    canvas->drawColor(SkColors::kTransparent, SkBlendMode::kSrc);
    // Floods the canvas with opaque red after the wipe above, so the kClear ring that follows has
    // pixels to cut away.
    canvas->drawPaint(fill);

    // Blend mode clear on a stroke cuts a transparent ring.
    SkPaint clearRing;
    clearRing.setAntiAlias(true);
    clearRing.setStyle(SkPaint::kStroke_Style);
    clearRing.setStrokeWidth(0.75f);
    // kClear writes zero wherever the stroke covers, whatever colour the paint has.
    clearRing.setBlendMode(SkBlendMode::kClear);
    canvas->drawCircle(48, 32, 8, clearRing);

    // Hairline stroke (width 0) of a path of open polygons.
    SkPath edges = SkPath::Polygon({SkPoint::Make(2, 2), SkPoint::Make(90, 2)}, false);
    edges.addPath(SkPath::Polygon({SkPoint::Make(2, 60), SkPoint::Make(90, 60)}, false));
    SkPaint hair;
    hair.setStyle(SkPaint::kStroke_Style);
    // Width 0 does not mean nothing: it strokes a line one device pixel wide at any scale.
    hair.setStrokeWidth(0);
    canvas->drawPath(edges, hair);
    const SkPoint tri[] = {{0, 0}, {10, 0}, {5, 8}};
    SkPath closed = SkPath::Polygon(tri, 3, true);
    // Closing adds a verb but no point, so the triangle still counts three.
    EXPECT_EQ(closed.countPoints(), 3);

    // Path building: move/line/conic/quad/cubic/close, rounded rects and bounds.
    SkPath path;
    path.moveTo(2, 2).lineTo(20, 2);
    // The last argument is the conic weight. Below 1 the curve is part of an ellipse; at 1 it
    // would be the same as a quad.
    path.conicTo(30, 2, 30, 12, 0.5f);
    path.quadTo(30, 20, 20, 20);
    path.cubicTo(15, 20, 5, 25, 2, 20);
    path.close();
    path.addRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(40, 4, 20, 10), 3, 3));
    path.addRect(SkRect::MakeXYWH(1, 1, 2, 2));
    path.addCircle(70, 40, 5);
    path.addOval(SkRect::MakeXYWH(70, 40, 10, 6));
    path.addArc(SkRect::MakeXYWH(10, 30, 20, 20), 135, 270);
    // The circle and the oval around (70, 40) overlap and wind the same way, so the winding rule
    // fills their overlap; even-odd would leave it empty.
    path.setFillType(SkPathFillType::kWinding);
    EXPECT_FALSE(path.getBounds().isEmpty());
    SkPath moved;
    // With a destination given, the source path stays unchanged, so the two bounds can be
    // compared. The left edge goes from 1 to 2, exact in float.
    path.transform(SkMatrix::Translate(1, 1), &moved);
    EXPECT_EQ(moved.getBounds().fLeft, path.getBounds().fLeft + 1);
    canvas->drawPath(path, fill);
    SkRRect grown = SkRRect::MakeRectXY(SkRect::MakeXYWH(10, 10, 20, 10), 4, 4);
    // Outsetting grows the corner radii with the box: (10, 10)-(30, 20) with radius 4 becomes (8,
    // 8)-(32, 22) with radius 6. The half-unit inset is made on a copy because grown is used again
    // below for the outline and the dashes.
    grown.outset(2, 2);
    SkRRect inset = grown;
    inset.inset(0.5f, 0.5f);
    canvas->drawRRect(inset, paint);
    canvas->drawPath(SkPath::RRect(grown), paint);

    // Points and verbs in the stored numbering; a mismatch gives an empty path.
    const SkPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}};
    // A move or line uses one point, a quad two, a cubic (4) three and a close (5) none. This list
    // needs 1 + 1 + 2 + 1 + 0 = 5 points, exactly what is given; the bad list needs 1 + 1 + 2 + 3
    // = 7.
    const uint8_t verbs[] = {0, 1, 2, 1, 5};
    SkPath made = SkPath::Make(pts, 5, verbs, 5, nullptr, 0, SkPathFillType::kWinding, false);
    EXPECT_EQ(made.countVerbs(), 5);
    const uint8_t badVerbs[] = {0, 1, 2, 4};
    EXPECT_TRUE(SkPath::Make(pts, 5, badVerbs, 4, nullptr, 0, SkPathFillType::kWinding, false).isEmpty());

    // Path measure and a dash that fits a whole number of periods.
    SkPathMeasure measure(path, false);
    const SkScalar length = measure.getLength();
    EXPECT_GT(length, 0.0f);
    SkPathMeasure measureRR(SkPath::RRect(grown), false, 1);
    // Stretches the 4-on, 3-off pattern so that n whole periods fill the closed outline and no cut
    // dash shows at the seam. The outline is about 65.7 long: 65.7 / 7 rounds to 9, and k = 65.7 /
    // 63, about 1.04. The length must be at least half a period, or n becomes 0 and k has no
    // usable value.
    const float period = 4 + 3, n = std::round(measureRR.getLength() / period),
                k = measureRR.getLength() / (n * period);
    const SkScalar intervals[] = {4 * k, 3 * k};
    // The negative phase shifts the pattern by a quarter period, so the contour starts with a gap
    // of 1.75 * k before its first full dash.
    paint.setPathEffect(SkDashPathEffect::Make(intervals, 2, (4 * k + 3 * k) * -0.25f));
    EXPECT_NE(paint.getPathEffect(), nullptr);
    canvas->drawPath(SkPath::RRect(grown), paint);
    std::vector<float> dash = {2, 1};
    // The interval count has to be even, since the entries are on and off lengths in pairs.
    paint.setPathEffect(SkDashPathEffect::Make(dash.data(), int(dash.size()), 0.5f));
    canvas->drawRect(SkRect::MakeXYWH(5, 5, 30, 30), paint);
    fill.setPathEffect(SkDashPathEffect::Make(dash.data(), int(dash.size()), 0));
    canvas->drawPath(path, fill);
    fill.setPathEffect(SkDiscretePathEffect::Make(3, 1.5f, 0));
    canvas->drawPath(path, fill);
    // Takes the jitter off again, so the circle in the shadow layer below is drawn with a smooth
    // edge.
    fill.setPathEffect(nullptr);

    // Gradient: two stops without positions, three stops with a NaN one (a zero-wide span).
    const SkPoint gpts[2] = {{0, 0}, {0, 20}};
    const SkColor gcols[2] = {0xFF202020, 0xFF404040};
    // Null positions spread the colours evenly, here at 0 and 1. The two points share an x, so the
    // colour changes with y alone, and clamp carries the end colours on past y = 0 and y = 20.
    sk_sp<SkShader> lin = SkGradientShader::MakeLinear(gpts, gcols, nullptr, 2, SkTileMode::kClamp);
    ASSERT_TRUE(lin);
    SkPaint grad;
    grad.setAntiAlias(true);
    grad.setShader(lin);
    canvas->drawRect(SkRect::MakeWH(96, 20), grad);
    const float lo = 0.4f, hi = 0.4f, rnd = 0.4f;
    // The middle stop is where rnd lies between lo and hi: 0.4 between 0.2 and 0.6 would give 0.5.
    // With lo equal to hi it is 0 / 0, a NaN, and the factory must still return a shader.
    const SkScalar pos3[3] = {0, (rnd - lo) / (hi - lo), 1};
    const SkColor4f cols4[3] = {{1, 0, 0, 0.04f}, {1, 0, 0, 0.25f}, {1, 0, 0, 0.04f}};
    sk_sp<SkShader> three = SkGradientShader::MakeLinear(gpts, cols4, nullptr, pos3, 3, SkTileMode::kClamp);
    ASSERT_TRUE(three);
    grad.setShader(three);
    // A band given from its lower to its upper value: the rectangle comes in unsorted.
    canvas->drawRect(SkRect::MakeLTRB(10, 50, 30, 40), grad);
    grad.setShader(nullptr);

    // Drop shadow on a layer, alpha on the same layer.
    SkPaint shadowLayer;
    shadowLayer.setImageFilter(SkImageFilters::DropShadow(0, 0, SkBlurMask::ConvertRadiusToSigma(1),
                                                          SkBlurMask::ConvertRadiusToSigma(1), 0x2B000000,
                                                          nullptr));
    // Layer alpha applies when the layer is composited, after the filter, so it fades the circle
    // and its shadow together: the shadow's 0x2B (43 / 255) drops to about 0.13.
    shadowLayer.setAlphaf(0.75f);
    canvas->save();
    canvas->saveLayer(nullptr, &shadowLayer);
    canvas->drawCircle(40, 30, 10, fill);
    // Composites the filtered layer back onto the canvas; the second restore pops the plain save
    // around it.
    canvas->restore();
    canvas->restore();
    canvas->flush();

    // The unsorted band rectangle was filled (its middle row is not empty).
    Pixels band(40, 40);
    sk_sp<SkSurface> bs = wrap(band);
    SkPaint solid;
    solid.setColor(SK_ColorBLUE);
    bs->getCanvas()->drawRect(SkRect::MakeLTRB(10, 30, 30, 10), solid);
    EXPECT_NE(pixelAt(band, 20, 20), 0u);
}

TEST(SkiaSurfaceCompile, CachedSurfacesAndGpuFallback) {
    Pixels px(40, 30);
    sk_sp<SkSurface> target = wrap(px);
    SkCanvas* canvas = target->getCanvas();
    // A scale other than 1 shows whether the cache takes over the target's matrix and whether it
    // is applied twice when drawn back.
    canvas->scale(2, 2);

    // A draw layer's cache: a raster surface the size of the target canvas's base layer.
    SkISize size = canvas->getBaseLayerSize();
    SkImageInfo info = SkImageInfo::Make(size.width(), size.height(), kRGBA_8888_SkColorType, kPremul_SkAlphaType);
    // Backs the raster cache, which borrows it; it is declared before the surface so that it is
    // released after it.
    std::vector<char> cacheBytes(size_t(size.width()) * size_t(size.height()) * 4);
    sk_sp<SkSurface> cached;
    if (!canvas->recordingContext()) {
        cached = SkSurface::MakeRasterDirect(info, cacheBytes.data(), size_t(size.width()) * 4);
    } else {
        cached = SkSurface::MakeRenderTarget(canvas->recordingContext(), SkBudgeted::kNo,
                                             info.makeColorType(kBGRA_8888_SkColorType), 4,
                                             kBottomLeft_GrSurfaceOrigin, nullptr, false);
    }
    ASSERT_TRUE(cached);
    if (SkCanvas* cc = cached->getCanvas()) {
        // With the target's matrix, content is drawn in the same logical units but stored at
        // device resolution: the 5x5 rectangle fills 10x10 cache pixels.
        cc->setMatrix(canvas->getLocalToDevice().asM33());
        cc->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        SkPaint p;
        p.setColor(SK_ColorGREEN);
        cc->drawRect(SkRect::MakeWH(5, 5), p);
    }
    // Drawing the cache: reset the matrix, draw at (0, 0) with sampling and an optional paint.
    SkSamplingOptions sampling;
    SkPaint cachePaint;
    std::function<void(SkCanvas*, SkPaint*, SkSamplingOptions)> drawCached = [&](SkCanvas* c, SkPaint* p,
                                                                                 SkSamplingOptions so) {
        const int count = c->save();
        // The cache already holds device pixels. Without the reset the target's scale would apply
        // a second time and the 10x10 square would come out as 20x20.
        c->resetMatrix();
        cached->draw(c, 0, 0, so, p);
        c->restoreToCount(count);
    };
    drawCached(canvas, &cachePaint, sampling);
    drawCached(canvas, nullptr, SkSamplingOptions());
    EXPECT_NE(pixelAt(px, 2, 2), 0u);

    // No GL context is current here: MakeGL gives nothing, and a null context makes no surface.
    sk_sp<GrDirectContext> gr = GrDirectContext::MakeGL();
    if (gr) {
        // min() can lower the cache limit to 64 MiB (67108864 bytes) but does not raise one that
        // is already smaller.
        gr->setResourceCacheLimit(std::min(gr->getResourceCacheLimit(), size_t(67108864)));
        // Tells the context to drop its assumptions about GL state, which is needed after other
        // code has made GL calls on the same context.
        gr->resetContext();
        gr->resetContext(kAll_GrBackendState);
    }
    // This object just describes a texture, so it can be valid without a GL context; wrapping it
    // in a surface is the step that needs one.
    GrBackendTexture tex(16, 16, GrMipmapped::kNo, GrGLTextureInfo{0x0DE1 /* GL_TEXTURE_2D */, 1, 0x8058 /* GL_RGBA8 */});
    EXPECT_TRUE(tex.isValid());
    sk_sp<SkSurface> gpu = SkSurface::MakeFromBackendTexture(gr.get(), tex, kTopLeft_GrSurfaceOrigin, 1,
                                                             kRGBA_8888_SkColorType, nullptr, nullptr);
    if (!gr) {
        EXPECT_FALSE(gpu);
        EXPECT_FALSE(SkSurface::MakeRenderTarget(nullptr, SkBudgeted::kNo, info, 4, kBottomLeft_GrSurfaceOrigin,
                                                 nullptr, false));
        EXPECT_FALSE(SkSurface::MakeRenderTarget(nullptr, skgpu::Budgeted::kNo, info, 0, kBottomLeft_GrSurfaceOrigin,
                                                 nullptr));
    }

    // Owned raster surfaces.
    sk_sp<SkSurface> owned = SkSurface::MakeRaster(info);
    ASSERT_TRUE(owned);
    sk_sp<SkSurface> n32 = SkSurface::MakeRasterN32Premul(4, 4);
    ASSERT_TRUE(n32);
    // Bad inputs: no surface.
    EXPECT_FALSE(SkSurface::MakeRasterDirect(info, nullptr, size_t(size.width()) * 4));
    // A row size of 0 would match a width of 0, so it is the empty width that must make this call
    // fail.
    EXPECT_FALSE(SkSurface::MakeRasterDirect(SkImageInfo::Make(0, 4, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                             cacheBytes.data(), 0));
}

namespace {

// The shaping run handler the toolkit writes: every line starts at the origin, the largest cap
// height of the run fonts is kept, clusters count from each run's own start.
class BlobRunHandler final : public SkShaper::RunHandler {
public:
    // Keeps the pointer without copying the text, so the string must outlive the shaping call. The
    // shaper announces a line's runs through runInfo() first, then asks for a buffer and commits
    // it run by run.
    explicit BlobRunHandler(const char* utf8) : utf8Text(utf8) {}

    // Position and cap height start over for each line, so after shaping they describe the last
    // one. The tests pass a width of 5000 to keep their short texts on a single line.
    void beginLine() override {
        currentPosition = SkPoint::Make(0, 0);
        maxCapHeight = 0;
    }
    // Font fallback can give the runs of one line different fonts, so the largest cap height is
    // kept and not the latest.
    void runInfo(const RunInfo& info) override {
        SkFontMetrics metrics;
        info.fFont.getMetrics(&metrics);
        maxCapHeight = std::max(maxCapHeight, metrics.fCapHeight);
    }
    void commitRunInfo() override {}
    Buffer runBuffer(const RunInfo& info) override {
        // Both counts are capped at the largest int before narrowing, because the builder takes
        // ints.
        const int count = int(std::min<size_t>(info.glyphCount, 2147483647));
        const int bytes = int(std::min<size_t>(info.utf8Range.size(), 2147483647));
        // Allocates a run with room for positions, clusters and a copy of its text. The reference
        // points at the builder's own record, which the next allocation reuses, so what
        // commitRunBuffer() needs is saved in the fields.
        const SkTextBlobBuilder::RunBuffer& buffer = builder.allocRunTextPos(info.fFont, count, bytes);
        // The range counts bytes from the start of the whole text, so the copy begins at this
        // run's first byte.
        if (buffer.utf8text && utf8Text) std::memcpy(buffer.utf8text, utf8Text + info.utf8Range.begin(), size_t(bytes));
        clusters = buffer.clusters;
        glyphCount = count;
        clusterOffset = int(info.utf8Range.begin());
        // The null is the separate offsets array; without it the shaper adds glyph offsets into
        // the positions. The last value is the origin for this run's glyphs, which places it after
        // the runs before it.
        return {buffer.glyphs, buffer.points(), nullptr, buffer.clusters, currentPosition};
    }
    void commitRunBuffer(const RunInfo& info) override {
        // The shaper writes clusters as byte offsets into the whole text. In a run that begins at
        // byte 6, cluster 8 becomes 2, matching the text copy stored with the run.
        for (int i = 0; i < glyphCount; ++i) clusters[i] -= uint32_t(clusterOffset);
        // Moves the origin past this run for the next one. After the last run, fX holds the width
        // of the line, which the tests read.
        currentPosition += info.fAdvance;
    }
    void commitLine() override {}

    SkPoint currentPosition{};
    float maxCapHeight = 0;
    SkTextBlobBuilder builder;
    const char* utf8Text;
    // Points into the builder's current run. It is set in runBuffer() and used in the
    // commitRunBuffer() call that follows for the same run.
    uint32_t* clusters = nullptr;
    int clusterOffset = 0;
    int glyphCount = 0;
};

sk_sp<SkTypeface> variable(float wght, float wdth, float slnt) {
    sk_sp<SkTypeface> file = SkTypeface::MakeFromFile(fontPath(".textv.1").c_str(), 0);
    // A file that fails to load gives a null typeface, which the callers check for or pass on.
    if (!file) return nullptr;
    const SkFontArguments::VariationPosition::Coordinate coords[] = {
        {SkSetFourByteTag('w', 'g', 'h', 't'), wght},
        {SkSetFourByteTag('w', 'd', 't', 'h'), wdth},
        {SkSetFourByteTag('s', 'l', 'n', 't'), slnt},
    };
    SkFontArguments args;
    args.setCollectionIndex(0);
    // The position refers to coords without copying it, so the array must stay alive until
    // makeClone() below has run.
    args.setVariationDesignPosition({coords, 3});
    args.setPalette({0, nullptr, 0});
    return file->makeClone(args);
}

sk_sp<SkTypeface> embedded(const char* name) {
    sk_sp<SkData> file = SkData::MakeFromFileName(fontPath(name).c_str());
    if (!file) return nullptr;
    // The typeface gets its own copy of the bytes and does not depend on the file data, which is
    // released on return.
    return SkTypeface::MakeFromData(SkData::MakeWithCopy(file->data(), file->size()), 0);
}

SkFont styleFont(sk_sp<SkTypeface> tf, float size) {
    SkFont font(std::move(tf), size);
    font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
    // No hinting together with subpixel positioning keeps glyph shapes and advances from snapping
    // to whole pixels, so measured widths stay fractional.
    font.setHinting(SkFontHinting::kNone);
    font.setSubpixel(true);
    return font;
}

}  // namespace

TEST(SkiaSurfaceCompile, TypefacesFontsAndShaping) {
    sk_sp<SkTypeface> regular = variable(600, 90, 0);
    sk_sp<SkTypeface> italic = variable(500, 90, -10);
    sk_sp<SkTypeface> numbers = embedded("DvnNumbersCompressed.ttf");
    sk_sp<SkTypeface> symbols = embedded("PluginSymbols.otf");
    sk_sp<SkTypeface> second = SkTypeface::MakeFromFile(fontPath(".text2v.1").c_str(), 0);
    ASSERT_TRUE(regular && italic && numbers && symbols && second);
    EXPECT_FALSE(SkTypeface::MakeFromFile("/nonexistent/.textv.1", 0));

    SkFont font = styleFont(regular, 14.5f);
    SkFontMetrics metrics;
    font.getMetrics(&metrics);
    EXPECT_GT(metrics.fCapHeight, 0.0f);
    const char* text = "Wow 0.25 Hz";
    const SkScalar width = font.measureText(text, std::strlen(text), SkTextEncoding::kUTF8);
    EXPECT_GT(width, 0.0f);
    SkGlyphID glyphs[32];
    const int count = font.textToGlyphs(text, std::strlen(text), SkTextEncoding::kUTF8, glyphs, 32);
    // Characters map to glyphs one by one with no ligatures, so 11 ASCII bytes give 11 glyphs,
    // well within the 32 slots.
    EXPECT_EQ(count, int(std::strlen(text)));
    struct Outlines {
        int withPath = 0;
    } outlines;
    // The callback runs once per glyph and has no captures, so its counter travels through the
    // void pointer. A path may be null for a glyph without an outline, and a space has an empty
    // one. The matrix brings the outline to the font's size.
    font.getPaths(glyphs, count,
                  [](const SkPath* path, const SkMatrix& mx, void* ctx) {
                      if (path && !path->isEmpty()) {
                          SkPath placed;
                          path->transform(mx, &placed);
                          ++static_cast<Outlines*>(ctx)->withPath;
                      }
                  },
                  &outlines);
    EXPECT_GT(outlines.withPath, 0);

    // A font without a typeface still measures and draws (default typeface).
    SkFont plain;
    plain.setSize(12);
    EXPECT_GT(plain.measureText("a", 1, SkTextEncoding::kUTF8), 0.0f);

    // Shaping with all four iterators and features, into the blob-building handler.
    const char* utf8 = "Speed 12.5 Hz";
    const size_t bytes = std::strlen(utf8);
    SkShaper::PurgeCaches();
    std::unique_ptr<SkShaper> shaper = SkShaper::Make();
    ASSERT_TRUE(shaper);
    std::unique_ptr<SkShaper::BiDiRunIterator> bidi = SkShaper::MakeBiDiRunIterator(utf8, bytes, 0xFE);
    std::unique_ptr<SkShaper::LanguageRunIterator> language = SkShaper::MakeStdLanguageRunIterator(utf8, bytes);
    std::unique_ptr<SkShaper::ScriptRunIterator> script =
        SkShaper::MakeScriptRunIterator(utf8, bytes, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    // Characters the given font lacks are looked up in the font manager by family name, style and
    // language. The language iterator is passed as a raw pointer, so it must be created first and
    // outlive this one.
    std::unique_ptr<SkShaper::FontRunIterator> fonts = SkShaper::MakeFontMgrRunIterator(
        utf8, bytes, font, SkFontMgr::RefDefault(), "Times",
        SkFontStyle(SkFontStyle::kBold_Weight, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant),
        language.get());
    ASSERT_TRUE(bidi && language && script && fonts);
    // Each entry is a tag, a value and a byte range. The ends of 100 and 1000 lie past the 13
    // bytes of text, so both features cover the whole string.
    const SkShaper::Feature features[] = {
        {SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 100},
        {SkSetFourByteTag('k', 'e', 'r', 'n'), 1, 0, 1000},
    };
    BlobRunHandler handler(utf8);
    shaper->shape(utf8, bytes, *fonts, *bidi, *script, *language, features, 2, 5000, &handler);
    // make() hands over the collected runs and leaves the builder empty, so it belongs after
    // shaping and is called once.
    sk_sp<SkTextBlob> blob = handler.builder.make();
    ASSERT_TRUE(blob);
    EXPECT_GT(handler.currentPosition.fX, 0.0f);
    EXPECT_FLOAT_EQ(handler.maxCapHeight, metrics.fCapHeight);
    for (const SkTextBlob::Run& run : blob->runs()) {
        ASSERT_FALSE(run.clusters.empty());
        // The smallest cluster being 0 in each run shows that commitRunBuffer() made the offsets
        // relative to the run.
        EXPECT_EQ(*std::min_element(run.clusters.begin(), run.clusters.end()), 0u);
    }

    // Drawing the blob: outline stroke first, fill over it; then simple text and glyph text.
    Pixels px(200, 40);
    sk_sp<SkSurface> surface = wrap(px);
    SkCanvas* canvas = surface->getCanvas();
    SkPaint outline;
    outline.setAntiAlias(true);
    outline.setStyle(SkPaint::kStroke_Style);
    outline.setStrokeWidth(2);
    outline.setColor(0xFF111111);
    // A stroke straddles the glyph edge. Painting the fill afterwards covers its inner half and
    // leaves 1 pixel of outline outside; the other order would thin the letters.
    canvas->drawTextBlob(blob, 4, 30, outline);
    SkPaint textPaint;
    textPaint.setAntiAlias(true);
    textPaint.setColor(SK_ColorWHITE);
    canvas->drawTextBlob(blob.get(), 4, 30, textPaint);
    const char* glyph = "\xEE\xA4\x87";  // U+E907
    SkFont symbolFont = styleFont(symbols, 18);
    SkFontMetrics sm;
    symbolFont.getMetrics(&sm);
    const float gw = symbolFont.measureText(glyph, std::strlen(glyph), SkTextEncoding::kUTF8);
    // Half the glyph width to the left centres it on x = 100. The y value is the baseline, so half
    // the cap height below 20 centres the capitals there: a cap height of 12 gives a baseline of
    // 26 and a top of 14.
    canvas->drawSimpleText(glyph, std::strlen(glyph), SkTextEncoding::kUTF8, 100 - gw * 0.5f,
                           20 + sm.fCapHeight * 0.5f, symbolFont, textPaint);
    canvas->drawString("12", 150, 30, styleFont(numbers, 14), textPaint);
    canvas->flush();
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) lit += pixelAt(px, x, y) != 0;
    // A low threshold proves that text was drawn without depending on the exact anti-aliased
    // coverage.
    EXPECT_GT(lit, 50);

    // Process-wide caches.
    SkGraphics::PurgeFontCache();
}

// A style's extra variation coordinates re-instance a kind's typeface that is itself a clone:
// axes the extra list does not name keep the instance's values.
TEST(SkiaSurfaceCompile, CloneOfACloneKeepsTheOtherAxes) {
    // The clone starts from narrow, should match narrowBold, and must stay narrower than wideBold,
    // which would not hold if the width axis had been lost.
    sk_sp<SkTypeface> narrow = variable(600, 50, 0);
    sk_sp<SkTypeface> wideBold = variable(800, 100, 0);
    sk_sp<SkTypeface> narrowBold = variable(800, 50, 0);
    ASSERT_TRUE(narrow && wideBold && narrowBold);
    // Names just the weight axis; the width of 50 has to come from the typeface being cloned.
    const SkFontArguments::VariationPosition::Coordinate extra[] = {{SkSetFourByteTag('w', 'g', 'h', 't'), 800}};
    sk_sp<SkTypeface> reinstanced =
        narrow->makeClone(SkFontArguments().setCollectionIndex(0).setVariationDesignPosition({extra, 1}));
    ASSERT_TRUE(reinstanced);
    const char* text = "Wow and Flutter";
    auto width = [&](sk_sp<SkTypeface> tf) { return SkFont(tf, 20).measureText(text, std::strlen(text), SkTextEncoding::kUTF8); };
    EXPECT_FLOAT_EQ(width(reinstanced), width(narrowBold));
    EXPECT_LT(width(reinstanced), width(wideBold));
    SkFontArguments::VariationPosition::Coordinate got[3];
    ASSERT_EQ(reinstanced->getVariationDesignPosition(got, 3), 3);
    // Looks axes up by tag, so the order in which the typeface reports them does not matter.
    for (const auto& c : got) {
        if (c.axis == SkSetFourByteTag('w', 'd', 't', 'h')) {
            EXPECT_FLOAT_EQ(c.value, 50);
        }
        if (c.axis == SkSetFourByteTag('w', 'g', 'h', 't')) {
            EXPECT_FLOAT_EQ(c.value, 800);
        }
    }
}

// Shaping as the toolkit does it, for the empty text and for right-to-left text.
TEST(SkiaSurfaceCompile, ShapingEmptyAndRightToLeftText) {
    SkFont font = styleFont(variable(600, 90, 0), 14);
    // ASSERT_TRUE inside needs a void lambda, and a failure leaves the lambda but not the test. A
    // fresh shaper and new iterators are made per call because shaping consumes the iterators.
    auto shapeAll = [&](const char* utf8, BlobRunHandler& handler) {
        const size_t bytes = std::strlen(utf8);
        SkShaper::PurgeCaches();
        auto shaper = SkShaper::Make();
        auto bidi = SkShaper::MakeBiDiRunIterator(utf8, bytes, 0xFE);
        auto language = SkShaper::MakeStdLanguageRunIterator(utf8, bytes);
        auto script = SkShaper::MakeScriptRunIterator(utf8, bytes, SkSetFourByteTag('Z', 'y', 'y', 'y'));
        auto fonts = SkShaper::MakeFontMgrRunIterator(utf8, bytes, font, SkFontMgr::RefDefault(), "Times",
                                                      SkFontStyle(700, SkFontStyle::kNormal_Width,
                                                                  SkFontStyle::kUpright_Slant),
                                                      language.get());
        ASSERT_TRUE(shaper && bidi && language && script && fonts);
        const SkShaper::Feature ss01[] = {{SkSetFourByteTag('s', 's', '0', '1'), 1, 0, 100}};
        shaper->shape(utf8, bytes, *fonts, *bidi, *script, *language, ss01, 1, 5000, &handler);
    };
    BlobRunHandler empty("");
    shapeAll("", empty);
    // Empty text yields no runs, so nothing moves the position or raises the cap height, and the
    // builder has no blob to return.
    EXPECT_EQ(empty.currentPosition.fX, 0.0f);
    EXPECT_EQ(empty.maxCapHeight, 0.0f);
    sk_sp<SkTextBlob> none = empty.builder.make();
    Pixels px(40, 20);
    wrap(px)->getCanvas()->drawTextBlob(none, 0, 10, SkPaint());  // a null blob draws nothing

    // Hebrew then Latin: the Hebrew run comes first in the text but its glyphs run right to left.
    const char* mixed = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc";
    BlobRunHandler handler(mixed);
    shapeAll(mixed, handler);
    sk_sp<SkTextBlob> blob = handler.builder.make();
    ASSERT_TRUE(blob);
    EXPECT_GT(handler.currentPosition.fX, 0.0f);
    size_t glyphs = 0;
    for (const auto& run : blob->runs()) glyphs += run.glyphs.size();
    // Seven is the four Hebrew plus the three Latin letters, leaving the space out of the minimum.
    EXPECT_GE(glyphs, 7u);
}

// A font file that cannot be loaded leaves a style's font without a typeface; such a font
// measures, shapes and draws with the default typeface, and still reports no typeface of its own.
TEST(SkiaSurfaceCompile, FontWithoutTypefaceUsesTheDefaultFace) {
    SkFont font = styleFont(SkTypeface::MakeFromFile("/nonexistent/.textv.1", 0), 16);
    // getTypeface() reports what was set, here null, while getTypefaceOrDefault() fills in the
    // shared default face.
    EXPECT_EQ(font.getTypeface(), nullptr);
    ASSERT_NE(font.getTypefaceOrDefault(), nullptr);
    EXPECT_EQ(font.getTypefaceOrDefault(), SkTypeface::MakeDefault().get());
    SkFontMetrics metrics;
    EXPECT_GT(font.getMetrics(&metrics), 0.0f);
    EXPECT_GT(metrics.fCapHeight, 0.0f);
    EXPECT_GT(font.measureText("Hz", 2, SkTextEncoding::kUTF8), 0.0f);
    // Glyph 0 is the missing-glyph slot, so a non-zero result means the default face really has an
    // H.
    EXPECT_NE(font.unicharToGlyph('H'), 0);

    const char* utf8 = "Hz";
    BlobRunHandler handler(utf8);
    // The short form takes a font and a left-to-right flag in place of the separate iterators. The
    // temporary shaper lives until the end of the statement, long enough for the call.
    SkShaper::Make()->shape(utf8, 2, font, true, 5000, &handler);
    sk_sp<SkTextBlob> blob = handler.builder.make();
    ASSERT_TRUE(blob);
    EXPECT_GT(handler.currentPosition.fX, 0.0f);
    EXPECT_GT(handler.maxCapHeight, 0.0f);

    // Both drawing routes get their own blank buffer per pass, so pixels lit by one cannot satisfy
    // the check for the other.
    for (bool simple : {false, true}) {
        Pixels px(60, 30);
        sk_sp<SkSurface> surface = wrap(px);
        SkPaint paint;
        paint.setColor(SK_ColorWHITE);
        if (simple)
            surface->getCanvas()->drawSimpleText(utf8, 2, SkTextEncoding::kUTF8, 4, 22, font, paint);
        else
            surface->getCanvas()->drawTextBlob(blob, 4, 22, paint);
        int lit = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) lit += pixelAt(px, x, y) != 0;
        EXPECT_GT(lit, 20) << (simple ? "drawSimpleText" : "drawTextBlob");
    }
}

TEST(SkiaSurfaceCompile, ParagraphsThroughTheFontCollection) {
    using namespace skia::textlayout;
    // Typefaces are registered under these names whatever the font files call themselves, so a
    // text style has to use the same strings to find them.
    static const SkString kFamilies[] = {SkString("KVLTextRegular"), SkString("KVLNumbers")};
    sk_sp<TypefaceFontProvider> provider = sk_make_sp<TypefaceFontProvider>();
    provider->registerTypeface(variable(600, 90, 0), kFamilies[0]);
    provider->registerTypeface(embedded("DvnNumbersCompressed.ttf"), kFamilies[1]);
    sk_sp<FontCollection> collection = sk_make_sp<FontCollection>();
    collection->setDefaultFontManager(SkFontMgr::RefDefault());
    // Registered faces are found through the asset manager; the default manager set above covers
    // families the provider does not know.
    collection->setAssetFontManager(provider);

    ParagraphStyle paragraphStyle;
    paragraphStyle.setEllipsis(u"\u2026");
    paragraphStyle.setMaxLines(2);
    std::unique_ptr<ParagraphBuilder> builder = ParagraphBuilder::make(paragraphStyle, collection);
    ASSERT_TRUE(builder);
    TextStyle style;
    style.setFontFamilies({kFamilies[0]});
    style.setColor(0xFFFFFFFF);
    style.setFontSize(14.5f);
    style.addFontFeature(SkString("tnum"), 1);
    builder->pushStyle(style);
    const std::string text = "The quick brown fox jumps over the lazy dog and keeps running far away";
    builder->addText(text.c_str(), text.size());
    builder->pop();
    builder->pushStyle(style);
    builder->addText(" end");
    builder->pop();

    std::unique_ptr<Paragraph> paragraph = builder->Build();
    ASSERT_TRUE(paragraph);
    // Alignment is set before layout(), which places the lines; the size, line and hit queries
    // below are meaningful only after layout.
    paragraph->updateTextAlign(TextAlign::kCenter);
    paragraph->layout(120);
    EXPECT_GT(paragraph->getHeight(), 0.0f);
    EXPECT_GT(paragraph->getLongestLine(), 0.0f);
    EXPECT_LE(paragraph->getLongestLine(), 120.0f);
    EXPECT_EQ(paragraph->getMaxWidth(), 120.0f);
    // The text is far wider than two lines of 120, so it is cut at the limit of two and the
    // overflow is reported.
    EXPECT_TRUE(paragraph->didExceedMaxLines());
    EXPECT_EQ(paragraph->lineNumber(), 2u);

    std::vector<TextBox> boxes = paragraph->getRectsForRange(0, 3, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_FALSE(boxes.empty());
    EXPECT_GT(boxes.front().rect.width(), 0.0f);
    // Just past the right edge of "The" on the first line, so the hit is at the end of its last
    // letter or later, offset 2 at the least.
    PositionWithAffinity hit = paragraph->getGlyphPositionAtCoordinate(boxes.front().rect.right() + 0.1f, 5);
    EXPECT_GE(hit.position, 2);
    SkRange<size_t> word = paragraph->getWordBoundary(5);
    // Offset 5 is the u of "quick", which spans offsets 4 to 9 with the end exclusive.
    EXPECT_EQ(word.start, 4u);
    EXPECT_EQ(word.end, 9u);

    Pixels px(140, 60);
    sk_sp<SkSurface> surface = wrap(px);
    paragraph->paint(surface->getCanvas(), 10, 5);

    // A second build from the same builder; alignment right.
    std::unique_ptr<Paragraph> again = builder->Build();
    again->updateTextAlign(TextAlign::kRight);
    again->layout(10000);
    EXPECT_EQ(again->lineNumber(), 1u);
    // Right alignment in a width of 10000 puts the line far beyond the 140-pixel surface, so this
    // runs the paint call without adding visible text.
    again->paint(surface->getCanvas(), 0, 0);

    // Unregistered family: resolved by the default manager, still lays out.
    std::unique_ptr<ParagraphBuilder> other = ParagraphBuilder::make(ParagraphStyle(), collection);
    TextStyle missing;
    missing.setFontFamilies({SkString("KVLCustomEmbed")});
    missing.setFontSize(12);
    other->pushStyle(missing);
    other->addText("abc");
    other->pop();
    std::unique_ptr<Paragraph> fallback = other->Build();
    fallback->layout(300);
    EXPECT_GT(fallback->getHeight(), 0.0f);
}
