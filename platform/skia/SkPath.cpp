// Paths: construction, shapes built from conics, transforms, bounds, conic flattening.

#include "platform/skia/SkPath.h"

#include <algorithm>

#include "platform/skia/SkRect.h"

namespace {
// Keeps a path as three arrays of verbs, points and conic weights, and builds, measures,
// transforms and replays it. The shape builders reduce to the basic move, segment and close calls,
// which append to those arrays, and RawIter reads them back with one cursor per array.
// fLastMoveIndex ties the building calls together: it is the point index of the open contour's
// start, or -1 when no contour is open, in which case the next segment first inserts a move.
// Building calls that add points mark the cached bounds stale. The conic code at the end evaluates
// conics, halves them and turns them into quads.
constexpr float kRootHalf = 0.70710678118654752f;
// Counts only the points a verb adds to the array: a segment's start is the end of the verb before
// it, so a cubic stores three points, not four.
int pointsForVerb(uint8_t v) {
    switch (SkPathVerb(v)) {
        case SkPathVerb::kMove: return 1;
        case SkPathVerb::kLine: return 1;
        case SkPathVerb::kQuad: return 2;
        case SkPathVerb::kConic: return 2;
        case SkPathVerb::kCubic: return 3;
        case SkPathVerb::kClose: return 0;
    }
    return -1;
}
}  // namespace

// Checks the arrays in a first pass and copies them only if they are consistent; a failed check
// gives an empty path without ft. Move, line, conic needs 1 + 1 + 2 = 4 points and one weight, and
// surplus points or weights are not copied.
SkPath SkPath::Make(const SkPoint pts[], int pointCount, const uint8_t vbs[], int verbCount, const SkScalar ws[],
                    int wCount, SkPathFillType ft, bool) {
    if (verbCount <= 0 || !vbs) return SkPath(ft);
    int needPoints = 0, needWeights = 0;
    bool haveMove = false;
    for (int i = 0; i < verbCount; ++i) {
        // Must come before the cast and the count, since pointsForVerb returns -1 for an unknown
        // verb and would spoil the totals.
        if (vbs[i] > uint8_t(SkPathVerb::kClose)) return SkPath();
        SkPathVerb v = SkPathVerb(vbs[i]);
        if (v == SkPathVerb::kMove) haveMove = true;
        else if (!haveMove) return SkPath();  // a segment or close before any move
        needPoints += pointsForVerb(vbs[i]);
        if (v == SkPathVerb::kConic) ++needWeights;
    }
    if (needPoints > pointCount || (needPoints > 0 && !pts) || needWeights > wCount ||
        (needWeights > 0 && !ws))
        return SkPath();
    SkPath p(ft);
    p.fVerbs.assign(vbs, vbs + verbCount);
    p.fPoints.assign(pts, pts + needPoints);
    if (needWeights) p.fWeights.assign(ws, ws + needWeights);
    // Track the open contour so that later building calls continue correctly.
    p.fLastMoveIndex = -1;
    int pi = 0;
    for (int i = 0; i < verbCount; ++i) {
        // pi is the index of the first point of verb i. Move, line, close, move, line sets 0, then
        // -1, then 2, so a later lineTo continues the second contour.
        if (SkPathVerb(vbs[i]) == SkPathVerb::kMove) p.fLastMoveIndex = pi;
        else if (SkPathVerb(vbs[i]) == SkPathVerb::kClose) p.fLastMoveIndex = -1;
        pi += pointsForVerb(vbs[i]);
    }
    return p;
}

SkPath SkPath::Polygon(const SkPoint pts[], int count, bool isClosed, SkPathFillType ft, bool) {
    SkPath p(ft);
    p.addPoly(pts, count, isClosed);
    return p;
}

SkPath SkPath::Rect(const SkRect& r, SkPathDirection dir, unsigned start) { SkPath p; p.addRect(r, dir, start); return p; }
SkPath SkPath::Oval(const SkRect& r, SkPathDirection dir) { SkPath p; p.addOval(r, dir); return p; }
SkPath SkPath::Circle(SkScalar cx, SkScalar cy, SkScalar radius, SkPathDirection dir) {
    SkPath p; p.addCircle(cx, cy, radius, dir); return p;
}
SkPath SkPath::RRect(const SkRRect& rr, SkPathDirection dir) { SkPath p; p.addRRect(rr, dir); return p; }

bool SkPath::isFinite() const {
    for (const auto& p : fPoints) if (!p.isFinite()) return false;
    for (float w : fWeights) if (!std::isfinite(w)) return false;
    return true;
}

// An empty path gives (0, 0) and false. rMoveTo and rLineTo ignore the result and rely on that
// zero, so rLineTo(5, 0) on an empty path runs from the origin to (5, 0).
bool SkPath::getLastPt(SkPoint* lastPt) const {
    if (fPoints.empty()) { if (lastPt) *lastPt = {0, 0}; return false; }
    if (lastPt) *lastPt = fPoints.back();
    return true;
}

// Covers the stored points, curve controls included, so the box can be larger than the drawn
// curve. It is computed on the first call after a change and cached, which is why a const method
// writes fields.
const SkRect& SkPath::getBounds() const {
    if (fBoundsDirty) {
        fBounds.setBoundsCheck(fPoints.data(), int(fPoints.size()));
        fBoundsDirty = false;
    }
    return fBounds;
}

// Takes points on the curves instead of their controls. For the quad (0, 0), (5, 10), (10, 0) the
// sample at t = 0.5 gives a bottom of 5, where getBounds gives 10.
SkRect SkPath::computeTightBounds() const {
    if (fPoints.empty()) return SkRect::MakeEmpty();
    // Sample the curves finely; the bounds come within a hundredth of a unit.
    std::vector<SkPoint> samples;
    RawIter it(*this);
    SkPoint pts[4];
    for (Verb v; (v = it.next(pts)) != kDone_Verb;) {
        switch (v) {
            case kMove_Verb: samples.push_back(pts[0]); break;
            case kLine_Verb: samples.push_back(pts[1]); break;
            case kQuad_Verb:
            case kConic_Verb: {
                // With weight 1 the conic's denominator is 1 for every t, so a quad can share the
                // conic evaluation.
                SkConic c(pts[0], pts[1], pts[2], v == kConic_Verb ? it.conicWeight() : 1.0f);
                // Starts at 1 because t = 0 is the end of the previous segment, which is already
                // among the samples.
                for (int i = 1; i <= 64; ++i) samples.push_back(c.evalAt(i / 64.0f));
                break;
            }
            case kCubic_Verb:
                for (int i = 1; i <= 64; ++i) {
                    float t = i / 64.0f, u = 1 - t;
                    float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    samples.push_back({a * pts[0].fX + b * pts[1].fX + c * pts[2].fX + d * pts[3].fX,
                                       a * pts[0].fY + b * pts[1].fY + c * pts[2].fY + d * pts[3].fY});
                }
                break;
            default: break;
        }
    }
    SkRect r;
    r.setBoundsCheck(samples.data(), int(samples.size()));
    return r;
}

// True only for exactly one move and one line; a closed line or one followed by another move does
// not count.
bool SkPath::isLine(SkPoint line[2]) const {
    if (fVerbs.size() == 2 && SkPathVerb(fVerbs[0]) == SkPathVerb::kMove && SkPathVerb(fVerbs[1]) == SkPathVerb::kLine) {
        if (line) { line[0] = fPoints[0]; line[1] = fPoints[1]; }
        return true;
    }
    return false;
}

// Leaves the fill type as it was; only the geometry and the contour state are cleared.
SkPath& SkPath::reset() {
    fVerbs.clear(); fPoints.clear(); fWeights.clear();
    fLastMoveIndex = -1;
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::moveTo(SkScalar x, SkScalar y) {
    if (!fVerbs.empty() && SkPathVerb(fVerbs.back()) == SkPathVerb::kMove) {
        fPoints.back() = {x, y};  // consecutive moves collapse
    } else {
        fVerbs.push_back(uint8_t(SkPathVerb::kMove));
        fPoints.push_back({x, y});
    }
    fLastMoveIndex = int(fPoints.size()) - 1;
    fBoundsDirty = true;
    return *this;
}

void SkPath::injectMoveIfNeeded() {
    if (fLastMoveIndex >= 0) return;
    // After a close (or on an empty path) a segment starts from the last contour's start point.
    SkPoint start{0, 0};
    if (!fPoints.empty()) {
        // Find the last move point.
        int pi = int(fPoints.size());
        for (int i = int(fVerbs.size()) - 1; i >= 0; --i) {
            // Stepping back by each verb's point count keeps pi on that verb's first point. For
            // move, line, line, close with three points, pi goes 3, 2, 1, 0 and the start is
            // fPoints[0].
            pi -= pointsForVerb(fVerbs[i]);
            if (SkPathVerb(fVerbs[i]) == SkPathVerb::kMove) { start = fPoints[pi]; break; }
        }
    }
    moveTo(start.fX, start.fY);
}

SkPath& SkPath::lineTo(SkScalar x, SkScalar y) {
    // Has to run before the verb and point are appended: the inserted move must precede the
    // segment, and moveTo takes the last point's index as the contour start.
    injectMoveIfNeeded();
    fVerbs.push_back(uint8_t(SkPathVerb::kLine));
    fPoints.push_back({x, y});
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2) {
    injectMoveIfNeeded();
    fVerbs.push_back(uint8_t(SkPathVerb::kQuad));
    fPoints.push_back({x1, y1});
    fPoints.push_back({x2, y2});
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w) {
    if (!(w > 0)) return lineTo(x2, y2);  // degenerate (or NaN) weight: a line
    // A conic of weight 1 is a plain quad, so it is stored as one and takes no entry in fWeights.
    if (w == 1) return quadTo(x1, y1, x2, y2);
    injectMoveIfNeeded();
    fVerbs.push_back(uint8_t(SkPathVerb::kConic));
    fPoints.push_back({x1, y1});
    fPoints.push_back({x2, y2});
    // Exactly one weight goes in per conic verb, in verb order. RawIter advances its weight cursor
    // only on conics, so an extra or missing entry would shift every later weight.
    fWeights.push_back(w);
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3) {
    injectMoveIfNeeded();
    fVerbs.push_back(uint8_t(SkPathVerb::kCubic));
    fPoints.push_back({x1, y1});
    fPoints.push_back({x2, y2});
    fPoints.push_back({x3, y3});
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::rMoveTo(SkScalar dx, SkScalar dy) {
    SkPoint p; getLastPt(&p);
    return moveTo(p.fX + dx, p.fY + dy);
}

SkPath& SkPath::rLineTo(SkScalar dx, SkScalar dy) {
    SkPoint p; getLastPt(&p);
    return lineTo(p.fX + dx, p.fY + dy);
}

SkPath& SkPath::close() {
    if (!fVerbs.empty()) {
        SkPathVerb last = SkPathVerb(fVerbs.back());
        // Closing twice, or straight after a move, adds no verb. The contour still counts as
        // ended; after a bare move, the next segment finds that move again and moveTo overwrites
        // it with the same point.
        if (last != SkPathVerb::kClose && last != SkPathVerb::kMove) fVerbs.push_back(uint8_t(SkPathVerb::kClose));
    }
    fLastMoveIndex = -1;
    return *this;
}

SkPath& SkPath::addPoly(const SkPoint pts[], int count, bool closeIt) {
    if (count <= 0 || !pts) return *this;
    moveTo(pts[0]);
    for (int i = 1; i < count; ++i) lineTo(pts[i]);
    if (closeIt) close();
    return *this;
}

// start picks the first corner, from 0 at top left clockwise to 3 at bottom left, and wraps modulo
// 4. Three lines are stored; the close supplies the fourth edge.
SkPath& SkPath::addRect(const SkRect& rect, SkPathDirection dir, unsigned start) {
    SkPoint q[4];
    rect.toQuad(q);  // TL, TR, BR, BL (clockwise on screen)
    start &= 3;
    SkPoint out[4];
    for (int i = 0; i < 4; ++i) {
        // Adding 4 keeps the counter-clockwise index from going negative. With start 1 it runs 5,
        // 4, 3, 2, which masks to top right, top left, bottom left, bottom right.
        int k = dir == SkPathDirection::kCW ? int(start) + i : int(start) - i + 4;
        out[i] = q[k & 3];
    }
    moveTo(out[0]);
    lineTo(out[1]); lineTo(out[2]); lineTo(out[3]);
    close();
    return *this;
}

// Draws four quarter ellipses, each a conic of weight cos 45° whose control is the corner of the
// rectangle between its two end points.
SkPath& SkPath::addOval(const SkRect& oval, SkPathDirection dir, unsigned start) {
    SkRect r = oval.makeSorted();
    float cx = r.centerX(), cy = r.centerY();
    // Points: 0 top, 1 right, 2 bottom, 3 left; corners between them are the conic controls.
    SkPoint on[4] = {{cx, r.fTop}, {r.fRight, cy}, {cx, r.fBottom}, {r.fLeft, cy}};
    SkPoint corner[4] = {{r.fRight, r.fTop}, {r.fRight, r.fBottom}, {r.fLeft, r.fBottom}, {r.fLeft, r.fTop}};
    start &= 3;
    moveTo(on[start]);
    for (int i = 0; i < 4; ++i) {
        if (dir == SkPathDirection::kCW) {
            int a = (int(start) + i) & 3;
            conicTo(corner[a], on[(a + 1) & 3], kRootHalf);
        } else {
            int a = (int(start) - i + 4) & 3;
            // corner[b] lies between on[b] and on[b + 1], so going backwards takes the control of
            // the previous point. From the right point (a = 1), b is 0: the top right corner is
            // the control and the top is the end.
            int b = (a + 3) & 3;  // previous on-point
            conicTo(corner[b], on[b], kRootHalf);
        }
    }
    close();
    return *this;
}

// A zero, negative or NaN radius adds nothing.
SkPath& SkPath::addCircle(SkScalar x, SkScalar y, SkScalar radius, SkPathDirection dir) {
    if (radius > 0) addOval(SkRect::MakeLTRB(x - radius, y - radius, x + radius, y + radius), dir);
    return *this;
}

SkPath& SkPath::addRRect(const SkRRect& rr, SkPathDirection dir) {
    if (rr.isEmpty()) return *this;
    const SkRect& r = rr.rect();
    if (rr.isRect()) return addRect(r, dir);
    if (rr.isOval()) return addOval(r, dir);
    SkVector ul = rr.radii(SkRRect::kUpperLeft_Corner), ur = rr.radii(SkRRect::kUpperRight_Corner);
    SkVector lr = rr.radii(SkRRect::kLowerRight_Corner), ll = rr.radii(SkRRect::kLowerLeft_Corner);
    // Clockwise from the end of the upper-left corner.
    struct Seg { SkPoint lineEnd, ctrl, arcEnd; };
    // Each entry is a straight edge's end followed by the corner after it, in clockwise order; the
    // last arcEnd is the contour's starting point.
    Seg cw[4] = {
        {{r.fRight - ur.fX, r.fTop}, {r.fRight, r.fTop}, {r.fRight, r.fTop + ur.fY}},
        {{r.fRight, r.fBottom - lr.fY}, {r.fRight, r.fBottom}, {r.fRight - lr.fX, r.fBottom}},
        {{r.fLeft + ll.fX, r.fBottom}, {r.fLeft, r.fBottom}, {r.fLeft, r.fBottom - ll.fY}},
        {{r.fLeft, r.fTop + ul.fY}, {r.fLeft, r.fTop}, {r.fLeft + ul.fX, r.fTop}},
    };
    if (dir == SkPathDirection::kCW) {
        moveTo(r.fLeft + ul.fX, r.fTop);
        for (const Seg& s : cw) {
            lineTo(s.lineEnd);
            // A square corner has both ends at the same point, so its conic would be degenerate
            // and is skipped.
            if (s.lineEnd != s.arcEnd) conicTo(s.ctrl, s.arcEnd, kRootHalf);
        }
    } else {
        moveTo(r.fLeft + ul.fX, r.fTop);
        // The same table is walked backwards with the ends of each arc swapped: the line goes to
        // arcEnd and the conic comes back to lineEnd. The top edge is left to the close.
        for (int i = 3; i >= 0; --i) {
            const Seg& s = cw[i];
            lineTo(s.arcEnd);
            if (s.lineEnd != s.arcEnd) conicTo(s.ctrl, s.lineEnd, kRootHalf);
        }
    }
    close();
    return *this;
}

SkPath& SkPath::addRoundRect(const SkRect& rect, SkScalar rx, SkScalar ry, SkPathDirection dir) {
    return addRRect(SkRRect::MakeRectXY(rect, rx, ry), dir);
}

// Angles are in degrees from the right-hand point, and positive ones turn clockwise on screen
// because y grows downwards. A sweep beyond a full turn is cut to 360°, and a non-finite angle
// leaves the path unchanged.
SkPath& SkPath::arcTo(const SkRect& ovalIn, SkScalar startAngle, SkScalar sweepAngle, bool forceMoveTo) {
    SkRect oval = ovalIn.makeSorted();
    if (oval.width() < 0 || oval.height() < 0 || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        return *this;
    double cx = oval.centerX(), cy = oval.centerY(), rx = oval.width() / 2, ry = oval.height() / 2;
    double sweep = std::max(-360.0, std::min(360.0, double(sweepAngle)));
    double a0 = double(startAngle) * M_PI / 180.0;
    SkPoint start{float(cx + rx * std::cos(a0)), float(cy + ry * std::sin(a0))};
    if (forceMoveTo || fVerbs.empty()) moveTo(start);
    else {
        SkPoint last; getLastPt(&last);
        // After a close the line is needed even if the last point equals start, because the
        // inserted move goes back to the old contour's beginning and the arc would otherwise set
        // off from there.
        if (last != start || fLastMoveIndex < 0) lineTo(start);
    }
    if (sweep == 0) return *this;
    // Each piece spans at most 90°: a sweep of 100° gives two of 50°. The small subtraction keeps
    // rounding just above a multiple of 90 from adding a piece.
    int segs = int(std::ceil(std::fabs(sweep) / 90.0 - 1e-9));
    double step = sweep * M_PI / 180.0 / segs;
    // An arc's conic weight is the cosine of half its angle, and its control lies at the radius
    // divided by that weight. For 0° to 90° on a unit circle w is 0.7071 and the control is (1,
    // 1). Near 180° w would approach zero and the control would run off to infinity, hence the 90°
    // limit.
    double w = std::cos(step / 2);
    double a = a0;
    for (int i = 0; i < segs; ++i) {
        double mid = a + step / 2, b = a + step;
        SkPoint ctrl{float(cx + rx * std::cos(mid) / w), float(cy + ry * std::sin(mid) / w)};
        SkPoint end{float(cx + rx * std::cos(b)), float(cy + ry * std::sin(b))};
        conicTo(ctrl, end, float(w));
        a = b;
    }
    return *this;
}

SkPath& SkPath::addArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle) {
    if (std::fabs(sweepAngle) >= 360.0f) {
        // A full turn is an oval starting at the start angle when it is a multiple of 90°.
        float s = std::fmod(startAngle, 360.0f);
        // fmod keeps the sign of its first argument, so -90 becomes 270 here.
        if (s < 0) s += 360.0f;
        if (std::fmod(s, 90.0f) == 0) {
            // Angle 0 is the right-hand point, but addOval counts from the top, hence the added 1:
            // 0° gives index 1 and 270° wraps to 0. Other start angles fall through to arcTo,
            // which leaves the contour open.
            unsigned idx = (unsigned(s / 90.0f) + 1) & 3;
            return addOval(oval, sweepAngle > 0 ? SkPathDirection::kCW : SkPathDirection::kCCW, idx);
        }
    }
    return arcTo(oval, startAngle, sweepAngle, true);
}

// Rounds the corner at (x1, y1) with an arc tangent to both legs. From (0, 0) with corner (10, 0),
// second point (10, 10) and radius 3, it draws a line to (7, 0) and a conic ending at (10, 3).
SkPath& SkPath::arcTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar radius) {
    // Comes before getLastPt so that after a close the first leg is measured from the contour's
    // start.
    injectMoveIfNeeded();
    if (radius == 0) return lineTo(x1, y1);
    SkPoint start; getLastPt(&start);
    SkVector before = SkPoint{x1, y1} - start, after = SkPoint{x2 - x1, y2 - y1};
    if (!before.normalize() || !after.normalize()) return lineTo(x1, y1);
    // These are the cosine and sine of the turn between the two legs, not hyperbolic functions.
    float cosh = SkPoint::DotProduct(before, after);
    float sinh = SkPoint::CrossProduct(before, after);
    // Legs on one line, going on or doubling back, have no corner to round, and the division by
    // the sine below would blow up.
    if (std::fabs(sinh) <= SK_ScalarNearlyZero) return lineTo(x1, y1);
    // Distance from the corner to each tangent point, r · tan(θ/2) for a turn of θ; for a right
    // angle it equals the radius.
    float dist = std::fabs(radius * (1 - cosh) / sinh);
    float xx = x1 - dist * before.fX, yy = y1 - dist * before.fY;
    SkPoint t2{x1 + dist * after.fX, y1 + dist * after.fY};
    lineTo(xx, yy);
    // Half-angle formula for cos(θ/2), the weight of an arc that turns by θ.
    float weight = std::sqrt(0.5f + cosh * 0.5f);
    return conicTo({x1, y1}, t2, weight);
}

SkPath& SkPath::addPath(const SkPath& src, SkScalar dx, SkScalar dy, AddPathMode mode) {
    return addPath(src, SkMatrix::Translate(dx, dy), mode);
}

// Replays the source through the ordinary building calls, so the contour state, weights and bounds
// flag stay right. The destination keeps its own fill type.
SkPath& SkPath::addPath(const SkPath& srcIn, const SkMatrix& m, AddPathMode mode) {
    SkPath src = srcIn.makeTransform(m);  // copy first: src may be *this
    RawIter it(src);
    SkPoint pts[4];
    bool first = true;
    for (Verb v; (v = it.next(pts)) != kDone_Verb;) {
        switch (v) {
            case kMove_Verb:
                // Extend mode turns only the source's opening move into a line; its later contours
                // still begin with moves.
                if (first && mode == kExtend_AddPathMode && !fVerbs.empty()) lineTo(pts[0]);
                else moveTo(pts[0]);
                break;
            case kLine_Verb: lineTo(pts[1]); break;
            case kQuad_Verb: quadTo(pts[1], pts[2]); break;
            case kConic_Verb: conicTo(pts[1], pts[2], it.conicWeight()); break;
            case kCubic_Verb: cubicTo(pts[1], pts[2], pts[3]); break;
            case kClose_Verb: close(); break;
            default: break;
        }
        first = false;
    }
    return *this;
}

void SkPath::offset(SkScalar dx, SkScalar dy, SkPath* dst) const {
    transform(SkMatrix::Translate(dx, dy), dst);
}

void SkPath::transform(const SkMatrix& matrix, SkPath* dst) const {
    if (!dst) return;
    if (dst != this) *dst = *this;
    matrix.mapPoints(dst->fPoints.data(), int(dst->fPoints.size()));
    // The copy brought along the source's cached bounds, which describe the points before mapping.
    dst->fBoundsDirty = true;
}

// Compares the stored data, not the outline: the same rectangle started from another corner is
// unequal. Cached bounds and contour state play no part.
bool operator==(const SkPath& a, const SkPath& b) {
    return a.fFillType == b.fFillType && a.fVerbs == b.fVerbs && a.fPoints == b.fPoints && a.fWeights == b.fWeights;
}

// Fills pts[0] with the segment's start, which the path does not store for it, so callers get
// complete segments. The array needs room for four points.
SkPath::Verb SkPath::RawIter::next(SkPoint pts[4]) {
    if (!fPath || fVerb >= fPath->fVerbs.size()) return kDone_Verb;
    SkPathVerb v = SkPathVerb(fPath->fVerbs[fVerb++]);
    const auto& P = fPath->fPoints;
    switch (v) {
        case SkPathVerb::kMove:
            pts[0] = fMoveTo = fLast = P[fPt++];
            return kMove_Verb;
        case SkPathVerb::kLine:
            pts[0] = fLast; pts[1] = P[fPt++];
            fLast = pts[1];
            return kLine_Verb;
        case SkPathVerb::kQuad:
        case SkPathVerb::kConic:
            pts[0] = fLast; pts[1] = P[fPt]; pts[2] = P[fPt + 1];
            fPt += 2;
            fLast = pts[2];
            if (v == SkPathVerb::kConic) { fConicWeight = fPath->fWeights[fW++]; return kConic_Verb; }
            return kQuad_Verb;
        case SkPathVerb::kCubic:
            pts[0] = fLast; pts[1] = P[fPt]; pts[2] = P[fPt + 1]; pts[3] = P[fPt + 2];
            fPt += 3;
            fLast = pts[3];
            return kCubic_Verb;
        // Hands out the closing edge as pts[0] to pts[1] and moves the current point back to the
        // contour's start, where a segment that follows without a move begins.
        case SkPathVerb::kClose:
            pts[0] = fLast;
            pts[1] = fMoveTo;
            fLast = fMoveTo;
            return kClose_Verb;
    }
    return kDone_Verb;
}

// ---- conics ----

SkPoint SkConic::evalAt(SkScalar t) const {
    double u = 1 - double(t), tt = t;
    double a = u * u, b = 2 * u * tt * fW, c = tt * tt;
    double d = a + b + c;
    return {float((a * fPts[0].fX + b * fPts[1].fX + c * fPts[2].fX) / d),
            float((a * fPts[0].fY + b * fPts[1].fY + c * fPts[2].fY) / d)};
}

// Splits at t = 0.5. Cases 1 and 3 give the new controls and case 2 the shared midpoint. Both
// halves get the weight sqrt((1 + w) / 2), so 0.7071 becomes 0.9239; it nears 1 with each split,
// and the pieces come closer to plain quads.
void SkConic::chop(SkConic dst[2]) const {
    double scale = 1.0 / (1.0 + fW);
    double newW = std::sqrt(0.5 + fW * 0.5);
    auto lerp = [&](double p0, double p1, double p2, int which) {
        switch (which) {
            case 1: return (p0 + fW * p1) * scale;
            case 2: return (p0 + 2 * fW * p1 + p2) * scale * 0.5;
            default: return (fW * p1 + p2) * scale;
        }
    };
    SkPoint m[3];
    for (int k = 1; k <= 3; ++k)
        m[k - 1] = {float(lerp(fPts[0].fX, fPts[1].fX, fPts[2].fX, k)), float(lerp(fPts[0].fY, fPts[1].fY, fPts[2].fY, k))};
    dst[0] = SkConic(fPts[0], m[0], m[1], float(newW));
    dst[1] = SkConic(m[1], m[2], fPts[2], float(newW));
}

// Returns how many halvings bring the estimated distance between conic and quads within tol, at
// most 5, or 32 quads. A quarter circle of radius 100 starts at about 6.07; with tol 0.25 it falls
// to 1.52, 0.38, 0.09, so the result is 3. An unusable tol gives 0, a single quad.
int SkConic::computeQuadPOW2(SkScalar tol) const {
    if (!(tol > 0) || !std::isfinite(tol)) return 0;
    double a = double(fW) - 1;
    double k = a / (4 * (2 + a));
    double x = k * (fPts[0].fX - 2.0 * fPts[1].fX + fPts[2].fX);
    double y = k * (fPts[0].fY - 2.0 * fPts[1].fY + fPts[2].fY);
    double error = std::sqrt(x * x + y * y);
    int pow2 = 0;
    for (; pow2 < 5; ++pow2) {
        if (error <= tol) break;
        error *= 0.25;
    }
    return pow2;
}

// Writes the pieces in curve order and returns the next free slot. At level 0 the weight is
// dropped and only control and end are written, as the start is already in place as the previous
// piece's end.
static SkPoint* subdivideConic(const SkConic& c, SkPoint* pts, int level) {
    if (level == 0) {
        pts[0] = c.fPts[1];
        pts[1] = c.fPts[2];
        return pts + 2;
    }
    SkConic dst[2];
    c.chop(dst);
    pts = subdivideConic(dst[0], pts, level - 1);
    return subdivideConic(dst[1], pts, level - 1);
}

// pts must hold 1 + 2 · 2^pow2 points, 17 for pow2 = 3, since neighbouring quads share an end
// point.
int SkConic::chopIntoQuadsPOW2(SkPoint pts[], int pow2) const {
    pts[0] = fPts[0];
    subdivideConic(*this, pts + 1, pow2);
    return 1 << pow2;
}

// Quad i uses points 2i to 2i + 2 of the result. The pointer refers to fStorage, so the next call
// may invalidate it. A non-positive or non-finite weight gives null and a count of 0.
const SkPoint* SkAutoConicToQuads::computeQuads(const SkConic& conic, SkScalar tol) {
    if (!(conic.fW > 0) || !std::isfinite(conic.fW)) { fQuadCount = 0; return nullptr; }
    int pow2 = conic.computeQuadPOW2(tol);
    fQuadCount = 1 << pow2;
    fStorage.resize(size_t(1 + 2 * fQuadCount));
    conic.chopIntoQuadsPOW2(fStorage.data(), pow2);
    return fStorage.data();
}
