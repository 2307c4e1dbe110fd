// Geometry of the drawing layer: matrices, rounded rects, paths, conic flattening, measure,
// dashes, the roughening effect, the blur sigma rule and gradient stop handling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"

namespace {

// Checks the geometry code against answers that can be worked out by hand, comparing within a
// small tolerance where floats may round. Each test builds its own shapes and shares nothing with
// the others except this constant and the dashPieces helper, so they can run in any order. Tests
// with many inputs loop over a local table and print the failing row. Invalid input is expected to
// come back as an empty path, a null effect or a false result, and those checks sit beside the
// valid ones.
constexpr float kPi = 3.14159265358979f;

TEST(SkiaMatrix, ConcatInvertAndMap) {
    SkMatrix m = SkMatrix::Translate(10, 20);
    // The pre calls multiply on the right, so the last one made is the first to act on a point.
    m.preScale(2, 3);
    m.preRotate(90);
    SkPoint p = m.mapXY(1, 0);  // rotate → (0,1), scale → (0,3), translate → (10,23)
    EXPECT_NEAR(p.fX, 10, 1e-5);
    EXPECT_NEAR(p.fY, 23, 1e-5);
    SkMatrix inv;
    ASSERT_TRUE(m.invert(&inv));
    SkPoint back = inv.mapPoint(p);
    EXPECT_NEAR(back.fX, 1, 1e-5);
    EXPECT_NEAR(back.fY, 0, 1e-5);
    // A zero x scale squashes the plane onto a line, which cannot be undone.
    EXPECT_FALSE(SkMatrix::Scale(0, 1).invert(&inv));
    // Rotation and translation leave lengths alone, so only the factors 2 and 3 show up here.
    EXPECT_NEAR(m.getMaxScale(), 3, 1e-5);
    EXPECT_NEAR(m.getMinScale(), 2, 1e-5);
    SkRect r = m.mapRect(SkRect::MakeWH(1, 1));
    // The unit square rotates to x in [-1, 0], scales to [-2, 0] × [0, 3], then moves.
    EXPECT_EQ(r, SkRect::MakeLTRB(8, 20, 10, 23));
}

TEST(SkiaMatrix, M44ReducesToThreeByThree) {
    SkMatrix m = SkMatrix::MakeAll(1, 2, 3, 4, 5, 6, 0, 0, 1);
    // Widening adds an identity z row and column, so the x translation 3 moves from column 2 to
    // column 3.
    SkM44 m44(m);
    EXPECT_EQ(m44.asM33(), m);
    EXPECT_EQ(m44.rc(2, 2), 1);
    EXPECT_EQ(m44.rc(0, 3), 3);
    // Both products must use the same order, with the left operand acting last on a point.
    SkM44 prod = SkM44(SkMatrix::Translate(5, 0)) * SkM44(SkMatrix::Scale(2, 2));
    EXPECT_EQ(prod.asM33(), SkMatrix::Concat(SkMatrix::Translate(5, 0), SkMatrix::Scale(2, 2)));
}

TEST(SkiaRRect, RadiiScaleDownToFit) {
    SkRRect rr = SkRRect::MakeRectXY(SkRect::MakeWH(10, 40), 20, 20);
    // 20 + 20 along a side of 10 → factor 0.25 for every radius.
    EXPECT_FLOAT_EQ(rr.radii(SkRRect::kUpperLeft_Corner).fX, 5);
    // The height of 40 would just fit 20 + 20, yet y shrinks by the same factor as x, so the
    // corner stays circular.
    EXPECT_FLOAT_EQ(rr.radii(SkRRect::kUpperLeft_Corner).fY, 5);
    // Radii of 5 meet in the middle of each side of 10 and leave no straight edge, which makes an
    // oval.
    EXPECT_EQ(SkRRect::MakeRectXY(SkRect::MakeWH(10, 10), 5, 5).getType(), SkRRect::kOval_Type);
    // A corner with one zero radius is square, whatever the other radius says.
    EXPECT_EQ(SkRRect::MakeRectXY(SkRect::MakeWH(10, 10), 0, 5).getType(), SkRRect::kRect_Type);
    EXPECT_TRUE(SkRRect::MakeRectXY(SkRect::MakeLTRB(5, 5, 5, 9), 1, 1).isEmpty());
}

// Conics of a circle flattened into quads stay within the tolerance of the true circle.
TEST(SkiaPath, ConicQuadsFollowTheCircle) {
    const float r = 100;
    SkPath circle = SkPath::Circle(0, 0, r);
    SkPath::RawIter it(circle);
    SkPoint pts[4];
    int conics = 0;
    for (SkPath::Verb v; (v = it.next(pts)) != SkPath::kDone_Verb;) {
        if (v != SkPath::kConic_Verb) continue;
        ++conics;
        for (float tol : {1.0f, 0.25f, 0.01f}) {
            SkAutoConicToQuads conv;
            const SkPoint* q = conv.computeQuads(pts, it.conicWeight(), tol);
            ASSERT_NE(q, nullptr);
            float worst = 0;
            // Neighbouring quads share an end point: quad i uses points 2i to 2i + 2, and the next
            // one starts at 2i + 2.
            for (int i = 0; i < conv.countQuads(); ++i)
                for (int k = 0; k <= 16; ++k) {
                    // The quad is evaluated here by its Bernstein formula at 17 evenly spaced
                    // values of t, so the check does not lean on the layer's own curve code.
                    float t = k / 16.0f, u = 1 - t;
                    SkPoint a = q[2 * i], b = q[2 * i + 1], c = q[2 * i + 2];
                    SkPoint p{u * u * a.fX + 2 * u * t * b.fX + t * t * c.fX, u * u * a.fY + 2 * u * t * b.fY + t * t * c.fY};
                    // The circle is centred on the origin, so a point's length minus r is its
                    // distance from the true curve.
                    worst = std::max(worst, std::fabs(p.length() - r));
                }
            // The bound stops refining at 32 quads, enough for any tolerance above 0.02 here.
            EXPECT_LE(worst, std::max(tol, 0.02f)) << "tol " << tol;
        }
        // The conic itself is exact.
        SkConic c(pts[0], pts[1], pts[2], it.conicWeight());
        // The weight matters: without it the middle of a quarter arc would lie at (75, 75) up to
        // sign, about 106 from the centre instead of 100.
        for (float t : {0.1f, 0.5f, 0.77f}) EXPECT_NEAR(c.evalAt(t).length(), r, 1e-3);
    }
    // One conic per quarter. The count also proves that the checks inside the loop really ran.
    EXPECT_EQ(conics, 4);
    EXPECT_EQ(circle.getBounds(), SkRect::MakeLTRB(-r, -r, r, r));
}

TEST(SkiaPath, MakeFollowsVerbNumbering) {
    const SkPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}, {0, 5}, {1, 1}};
    // Verbs use up points in order: move and line take one, quad and conic two, cubic three, close
    // none. So {0, 1, 2, 5} needs 1 + 1 + 2 = 4 points, and 3 are too few.
    struct Case {
        std::vector<uint8_t> verbs;
        int pointCount;
        bool empty;
        const char* what;
    } cases[] = {
        {{0, 1, 2, 5}, 4, false, "move, line, quad, close"},
        {{0, 4, 1}, 5, false, "move, cubic, line"},
        {{0, 1, 2, 5}, 3, true, "too few points"},
        {{0, 1}, 7, false, "extra points are ignored"},
        {{1, 1}, 7, true, "segment before any move"},
        {{0, 3}, 7, true, "conic without weights"},
        {{0, 6}, 7, true, "unknown verb"},
        {{0, 1, 5, 1}, 3, false, "line after close starts at the contour start"},
    };
    for (const auto& c : cases) {
        SkPath p = SkPath::Make(pts, c.pointCount, c.verbs.data(), int(c.verbs.size()), nullptr, 0,
                                SkPathFillType::kWinding);
        EXPECT_EQ(p.isEmpty(), c.empty) << c.what;
        // The verbs must be kept as given: a line after a close must not add a move verb to the
        // count.
        if (!c.empty) {
            EXPECT_EQ(p.countVerbs(), int(c.verbs.size())) << c.what;
        }
    }
    // The same verbs as in the conic row above, now with the one weight they need.
    const SkScalar w = 0.5f;
    const uint8_t conic[] = {0, 3};
    EXPECT_FALSE(SkPath::Make(pts, 3, conic, 2, &w, 1, SkPathFillType::kWinding).isEmpty());
}

TEST(SkiaPath, PolygonBoundsAndTransform) {
    SkPath open = SkPath::Polygon({{0, 0}, {10, 0}, {10, 5}}, false);
    SkPath closed = SkPath::Polygon({{0, 0}, {10, 0}, {10, 5}}, true);
    EXPECT_EQ(open.countVerbs(), 3);
    EXPECT_EQ(closed.countVerbs(), 4);
    EXPECT_EQ(closed.getBounds(), SkRect::MakeLTRB(0, 0, 10, 5));
    // The scale acts first: corner (10, 5) becomes (20, 10) and then (21, 12).
    SkPath moved = closed.makeTransform(SkMatrix::Translate(1, 2) * SkMatrix::Scale(2, 2));
    EXPECT_EQ(moved.getBounds(), SkRect::MakeLTRB(1, 2, 21, 12));
    EXPECT_TRUE(SkPath::Polygon(nullptr, 0, true).isEmpty());
    // Control points count for getBounds but not for the tight bounds.
    SkPath q;
    // At t = 0.5 the curve reaches y = 2 * 0.5 * 0.5 * 10 = 5, half the height of its control
    // point.
    q.moveTo(0, 0).quadTo(5, 10, 10, 0);
    EXPECT_EQ(q.getBounds().fBottom, 10);
    EXPECT_NEAR(q.computeTightBounds().fBottom, 5, 0.01);
}

TEST(SkiaPathMeasure, LengthsOfLinesCirclesAndArcs) {
    // The first edge is a 3-4-5 triangle's long side and the second is 6 long, 11 together.
    SkPathMeasure line(SkPath::Polygon({{0, 0}, {3, 4}, {3, 10}}, false), false);
    EXPECT_NEAR(line.getLength(), 11, 1e-4);
    // Forcing the contour closed adds the edge from (3, 10) back to (0, 0).
    SkPathMeasure forced(SkPath::Polygon({{0, 0}, {3, 4}, {3, 10}}, false), true);
    EXPECT_NEAR(forced.getLength(), 11 + std::sqrt(9.f + 100.f), 1e-3);

    SkPathMeasure circle(SkPath::Circle(5, 5, 50), false);
    EXPECT_NEAR(circle.getLength(), 2 * kPi * 50, 0.01);
    EXPECT_TRUE(circle.isClosed());

    SkPath rr = SkPath::RRect(SkRRect::MakeRectXY(SkRect::MakeWH(100, 40), 10, 10));
    // The straight parts are 100 - 20 and 40 - 20, each twice, and the four corners add up to one
    // full circle of radius 10.
    EXPECT_NEAR(SkPathMeasure(rr, false).getLength(), 2 * (80 + 20) + 2 * kPi * 10, 0.01);

    SkPath arc;
    arc.addArc(SkRect::MakeWH(20, 20), 0, 90);
    EXPECT_NEAR(SkPathMeasure(arc, false).getLength(), kPi * 10 / 2, 1e-3);

    // Two contours; zero-length contours are skipped.
    SkPath two;
    two.moveTo(0, 0).lineTo(10, 0);
    two.moveTo(5, 5).lineTo(5, 5);
    two.moveTo(0, 0).lineTo(0, 7);
    SkPathMeasure m(two, false);
    // The first contour is already selected after construction, so nextContour is called only to
    // move on.
    EXPECT_NEAR(m.getLength(), 10, 1e-5);
    ASSERT_TRUE(m.nextContour());
    EXPECT_NEAR(m.getLength(), 7, 1e-5);
    EXPECT_FALSE(m.nextContour());
    EXPECT_EQ(m.getLength(), 0);

    SkPoint pos; SkVector tan;
    SkPathMeasure pm(SkPath::Polygon({{0, 0}, {10, 0}, {10, 10}}, false), false);
    // Distance 15 uses up the first edge of 10 and goes 5 along the second, which runs in +y.
    ASSERT_TRUE(pm.getPosTan(15, &pos, &tan));
    EXPECT_NEAR(pos.fX, 10, 1e-5);
    EXPECT_NEAR(pos.fY, 5, 1e-5);
    EXPECT_NEAR(tan.fY, 1, 1e-5);
}

// Collects the dash pieces as (start, end) distances along a straight line from the origin.
std::vector<std::pair<float, float>> dashPieces(const SkPath& dashed) {
    std::vector<std::pair<float, float>> out;
    SkPath::RawIter it(dashed);
    SkPoint pts[4];
    for (SkPath::Verb v; (v = it.next(pts)) != SkPath::kDone_Verb;) {
        // A move opens a piece of zero length and the line after it sets the end. Only x is kept,
        // which is enough for a line along the x axis.
        if (v == SkPath::kMove_Verb) out.push_back({pts[0].fX, pts[0].fX});
        else if (v == SkPath::kLine_Verb) out.back().second = pts[1].fX;
    }
    return out;
}

TEST(SkiaDash, PhasesAndIntervals) {
    SkPath line = SkPath::Line({0, 0}, {20, 0});
    const SkScalar iv[] = {4, 2};
    // The pattern repeats every 4 + 2 = 6 units and the phase is where in it the line starts.
    // Phase 1 leaves 3 of the first dash; phases -1 and 13 equal 5 and 1 modulo 6. The last dash
    // is cut at the line's end, 20.
    struct Case {
        float phase;
        std::vector<std::pair<float, float>> expect;
    } cases[] = {
        {0, {{0, 4}, {6, 10}, {12, 16}, {18, 20}}},
        {1, {{0, 3}, {5, 9}, {11, 15}, {17, 20}}},
        {5, {{1, 5}, {7, 11}, {13, 17}, {19, 20}}},   // starts inside the gap
        {-1, {{1, 5}, {7, 11}, {13, 17}, {19, 20}}},  // negative phase wraps
        {13, {{0, 3}, {5, 9}, {11, 15}, {17, 20}}},   // more than a period
    };
    for (const auto& c : cases) {
        auto pe = SkDashPathEffect::Make(iv, 2, c.phase);
        ASSERT_TRUE(pe);
        SkPath out;
        ASSERT_TRUE(pe->filterPath(&out, line));
        auto pieces = dashPieces(out);
        // Stops the test on a mismatch, so the loop below cannot index past the expected list.
        ASSERT_EQ(pieces.size(), c.expect.size()) << "phase " << c.phase;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].first, c.expect[i].first, 1e-4) << "phase " << c.phase;
            EXPECT_NEAR(pieces[i].second, c.expect[i].second, 1e-4) << "phase " << c.phase;
        }
    }
    // Intervals must come in on/off pairs, be finite and not negative, and add up to more than
    // zero, or the pattern would never advance.
    const SkScalar odd[] = {1, 2, 3};
    const SkScalar neg[] = {1, -2};
    const SkScalar zero[] = {0, 0};
    const SkScalar nan[] = {1, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_FALSE(SkDashPathEffect::Make(odd, 3, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(neg, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(zero, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(nan, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(iv, 2, std::numeric_limits<float>::infinity()));
}

// The intervals are valid in themselves, so Make accepts them. Only with the line known does the
// count show: 1000 / 2e-6 is 500 million dashes, and filterPath refuses.
TEST(SkiaDash, RefusesAbsurdDashCounts) {
    const SkScalar tiny[] = {1e-6f, 1e-6f};
    auto pe = SkDashPathEffect::Make(tiny, 2, 0);
    ASSERT_TRUE(pe);
    SkPath out;
    EXPECT_FALSE(pe->filterPath(&out, SkPath::Line({0, 0}, {1000, 0})));
}

TEST(SkiaDiscrete, SeededAndBounded) {
    SkPath line = SkPath::Line({0, 0}, {100, 0});
    auto a = SkDiscretePathEffect::Make(10, 3, 7);
    auto b = SkDiscretePathEffect::Make(10, 3, 8);
    ASSERT_TRUE(a && b);
    SkPath pa, pa2, pb;
    ASSERT_TRUE(a->filterPath(&pa, line));
    ASSERT_TRUE(a->filterPath(&pa2, line));
    ASSERT_TRUE(b->filterPath(&pb, line));
    // Running one effect twice gives the same path, so no random state may carry over between
    // calls; only the seed changes the result.
    EXPECT_EQ(pa, pa2);
    EXPECT_NE(pa, pb);
    // 100 / 10 gives 10 segments and so 11 points. They are displaced across the line only: x
    // stays on the grid while y moves by at most 3.
    EXPECT_EQ(pa.countPoints(), 11);
    for (int i = 0; i < pa.countPoints(); ++i) {
        EXPECT_NEAR(pa.getPoint(i).fX, 10 * i, 1e-3);
        EXPECT_LE(std::fabs(pa.getPoint(i).fY), 3.0f);
    }
    EXPECT_FALSE(SkDiscretePathEffect::Make(0, 3));
    EXPECT_FALSE(SkDiscretePathEffect::Make(std::numeric_limits<float>::quiet_NaN(), 3));
}

TEST(SkiaBlur, RadiusToSigma) {
    EXPECT_FLOAT_EQ(SkBlurMask::ConvertRadiusToSigma(0), 0);
    EXPECT_FLOAT_EQ(SkBlurMask::ConvertRadiusToSigma(-2), 0);
    // For positive radii sigma is 0.57735 * radius + 0.5, so 6 gives 3.4641 + 0.5. Zero and
    // negative radii give 0, without the 0.5.
    EXPECT_NEAR(SkBlurMask::ConvertRadiusToSigma(1), 1.07735f, 1e-6);
    EXPECT_NEAR(SkBlurMask::ConvertRadiusToSigma(6), 3.96410f, 1e-5);
    EXPECT_FALSE(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 0));
    EXPECT_FALSE(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 0.5f));
}

TEST(SkiaGradient, StopsSortedClampedAndNaNSafe) {
    const SkPoint pts[2] = {{0, 0}, {100, 0}};
    const SkColor colors[3] = {SK_ColorRED, SK_ColorGREEN, SK_ColorBLUE};
    // Positions are clamped to 0..1 and raised to at least the one before, not reordered: 0.1
    // after 0.2 becomes 0.2. A NaN takes the previous position, and no positions at all means even
    // spacing.
    struct Case {
        std::vector<float> pos;
        std::vector<float> expect;
    } cases[] = {
        {{}, {0, 0.5f, 1}},
        {{0.2f, 0.1f, 0.9f}, {0.2f, 0.2f, 0.9f}},
        {{-1, 0.5f, 2}, {0, 0.5f, 1}},
        {{0, std::numeric_limits<float>::quiet_NaN(), 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        auto s = SkGradientShader::MakeLinear(pts, colors, c.pos.empty() ? nullptr : c.pos.data(), 3,
                                              SkTileMode::kClamp);
        ASSERT_TRUE(s);
        // No stops are added at 0 or 1, even when the first position is 0.2.
        ASSERT_EQ(s->stops().size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s->stops()[i].pos, c.expect[i]);
    }
    // With a count of 2 the third colour is ignored, so the last stop is green.
    auto two = SkGradientShader::MakeLinear(pts, colors, nullptr, 2, SkTileMode::kClamp);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->stops().back().color, SkColor4f::FromColor(SK_ColorGREEN));
    EXPECT_FALSE(SkGradientShader::MakeLinear(pts, colors, nullptr, 0, SkTileMode::kClamp));
    const SkPoint bad[2] = {{0, 0}, {std::numeric_limits<float>::infinity(), 0}};
    EXPECT_FALSE(SkGradientShader::MakeLinear(bad, colors, nullptr, 2, SkTileMode::kClamp));
}

}  // namespace
