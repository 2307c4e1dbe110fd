/*
 * Stores rectangles as four edges rather than an origin and a size, so width and height are
 * derived and moving a rectangle means shifting both edges of an axis. The factories and setters
 * shown inline keep the edges as given, which lets a rectangle be inverted; isEmpty treats that as
 * having no area, and the intersection and union code relies on it. SkRRect wraps one SkRect with
 * four corner radii, and its type queries all go through getType.
 */
#pragma once
// Integer and float rectangles, sizes.

#include <algorithm>

#include "platform/skia/SkPoint.h"

struct SkISize {
    int32_t fWidth = 0, fHeight = 0;
    static constexpr SkISize Make(int32_t w, int32_t h) { return {w, h}; }
    static constexpr SkISize MakeEmpty() { return {0, 0}; }
    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    // A negative dimension counts as empty too, so one test is enough before using the size as an
    // extent.
    bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
    bool operator==(const SkISize& o) const { return fWidth == o.fWidth && fHeight == o.fHeight; }
    bool operator!=(const SkISize& o) const { return !(*this == o); }
};

struct SkSize {
    SkScalar fWidth = 0, fHeight = 0;
    static constexpr SkSize Make(SkScalar w, SkScalar h) { return {w, h}; }
    SkScalar width() const { return fWidth; }
    SkScalar height() const { return fHeight; }
};

// Edges are left, top, right, bottom, with right and bottom exclusive: {2, 3, 5, 7} is 3 wide and
// 4 high. The differences, and the sums in MakeXYWH, must fit in int32_t.
struct SkIRect {
    int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
    static constexpr SkIRect MakeEmpty() { return {0, 0, 0, 0}; }
    static constexpr SkIRect MakeWH(int32_t w, int32_t h) { return {0, 0, w, h}; }
    static constexpr SkIRect MakeSize(const SkISize& s) { return {0, 0, s.fWidth, s.fHeight}; }
    static constexpr SkIRect MakeLTRB(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
    static constexpr SkIRect MakeXYWH(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, x + w, y + h}; }
    int32_t left() const { return fLeft; }
    int32_t top() const { return fTop; }
    int32_t right() const { return fRight; }
    int32_t bottom() const { return fBottom; }
    int32_t x() const { return fLeft; }
    int32_t y() const { return fTop; }
    int32_t width() const { return fRight - fLeft; }
    int32_t height() const { return fBottom - fTop; }
    SkISize size() const { return {width(), height()}; }
    bool isEmpty() const { return fLeft >= fRight || fTop >= fBottom; }
    // Shrinks this rectangle to the overlap and returns true. When there is no overlap it returns
    // false and keeps the old edges, so the caller must look at the result before using the
    // rectangle as a clipped one.
    bool intersect(const SkIRect& r) {
        SkIRect o{std::max(fLeft, r.fLeft), std::max(fTop, r.fTop), std::min(fRight, r.fRight),
                  std::min(fBottom, r.fBottom)};
        if (o.isEmpty()) return false;
        *this = o;
        return true;
    }
    // Strict comparisons mean that rectangles sharing just an edge do not intersect: {0, 0, 5, 5}
    // and {5, 0, 9, 5} give 5 < 5, which is false. An empty argument gives false as well.
    static bool Intersects(const SkIRect& a, const SkIRect& b) {
        return std::max(a.fLeft, b.fLeft) < std::min(a.fRight, b.fRight) &&
               std::max(a.fTop, b.fTop) < std::min(a.fBottom, b.fBottom);
    }
    // Grows to hold r (an empty r changes nothing; an empty rect becomes r).
    void join(const SkIRect& r) {
        if (r.isEmpty()) return;
        // Without this case the edges of an empty rectangle would leak into the union: joining
        // {10, 10, 20, 20} to a default {0, 0, 0, 0} would give {0, 0, 20, 20}.
        if (isEmpty()) { *this = r; return; }
        fLeft = std::min(fLeft, r.fLeft);
        fTop = std::min(fTop, r.fTop);
        fRight = std::max(fRight, r.fRight);
        fBottom = std::max(fBottom, r.fBottom);
    }
    bool operator==(const SkIRect& o) const {
        return fLeft == o.fLeft && fTop == o.fTop && fRight == o.fRight && fBottom == o.fBottom;
    }
    bool operator!=(const SkIRect& o) const { return !(*this == o); }
};

// Scalar counterpart of SkIRect with the same edge order. Edges may be fractional, inverted or
// non-finite; call sort or makeSorted first where code needs left <= right and top <= bottom.
struct SkRect {
    SkScalar fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;

    static constexpr SkRect MakeEmpty() { return {0, 0, 0, 0}; }
    static constexpr SkRect MakeWH(SkScalar w, SkScalar h) { return {0, 0, w, h}; }
    static constexpr SkRect MakeIWH(int w, int h) { return {0, 0, SkScalar(w), SkScalar(h)}; }
    static constexpr SkRect MakeSize(const SkSize& s) { return {0, 0, s.fWidth, s.fHeight}; }
    static constexpr SkRect MakeLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return {l, t, r, b}; }
    static constexpr SkRect MakeXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { return {x, y, x + w, y + h}; }
    static SkRect Make(const SkIRect& r) {
        return {SkScalar(r.fLeft), SkScalar(r.fTop), SkScalar(r.fRight), SkScalar(r.fBottom)};
    }
    static SkRect Make(const SkISize& s) { return {0, 0, SkScalar(s.fWidth), SkScalar(s.fHeight)}; }

    SkScalar left() const { return fLeft; }
    SkScalar top() const { return fTop; }
    SkScalar right() const { return fRight; }
    SkScalar bottom() const { return fBottom; }
    SkScalar x() const { return fLeft; }
    SkScalar y() const { return fTop; }
    SkScalar width() const { return fRight - fLeft; }
    SkScalar height() const { return fBottom - fTop; }
    SkScalar centerX() const { return 0.5f * (fLeft + fRight); }
    SkScalar centerY() const { return 0.5f * (fTop + fBottom); }
    SkPoint center() const { return {centerX(), centerY()}; }
    // Empty also when inverted or NaN.
    bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
    // Weaker than not being empty: {3, 3, 3, 8} has zero width, so it is sorted and empty at once.
    // A NaN edge makes it false.
    bool isSorted() const { return fLeft <= fRight && fTop <= fBottom; }
    bool isFinite() const {
        return std::isfinite(fLeft) && std::isfinite(fTop) && std::isfinite(fRight) && std::isfinite(fBottom);
    }

    void setEmpty() { *this = MakeEmpty(); }
    void setLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { *this = {l, t, r, b}; }
    void setXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { *this = MakeXYWH(x, y, w, h); }
    void setWH(SkScalar w, SkScalar h) { *this = MakeWH(w, h); }
    // Bounds of the points; empty when there are none. Returns false when a point is not finite.
    bool setBoundsCheck(const SkPoint pts[], int count);
    // Drops the result of setBoundsCheck; call that one directly when non-finite points have to be
    // noticed.
    void setBounds(const SkPoint pts[], int count) { setBoundsCheck(pts, count); }
    // Takes two opposite corners in either order and gives a sorted rectangle: (5, 1) and (2, 7)
    // become {2, 1, 5, 7}.
    void set(const SkPoint& a, const SkPoint& b) {
        *this = {std::min(a.fX, b.fX), std::min(a.fY, b.fY), std::max(a.fX, b.fX), std::max(a.fY, b.fY)};
    }

    void offset(SkScalar dx, SkScalar dy) { fLeft += dx; fTop += dy; fRight += dx; fBottom += dy; }
    // Moves the top-left corner to (x, y) and keeps the size. Right and bottom must be updated
    // first, because their shift is computed from the old left and top: {2, 2, 6, 5} moved to (10,
    // 10) adds 8 to both and ends as {10, 10, 14, 13}.
    void offsetTo(SkScalar x, SkScalar y) { fRight += x - fLeft; fBottom += y - fTop; fLeft = x; fTop = y; }
    // Moves each edge inwards, so the width drops by 2·dx and the height by 2·dy. Nothing is
    // clamped: insetting a width of 4 by 3 leaves left 2 past right, which isEmpty then reports.
    // Negative amounts grow the rectangle, which is how outset works.
    void inset(SkScalar dx, SkScalar dy) { fLeft += dx; fTop += dy; fRight -= dx; fBottom -= dy; }
    void outset(SkScalar dx, SkScalar dy) { inset(-dx, -dy); }
    SkRect makeOffset(SkScalar dx, SkScalar dy) const { SkRect r = *this; r.offset(dx, dy); return r; }
    SkRect makeInset(SkScalar dx, SkScalar dy) const { SkRect r = *this; r.inset(dx, dy); return r; }
    SkRect makeOutset(SkScalar dx, SkScalar dy) const { SkRect r = *this; r.outset(dx, dy); return r; }
    SkRect makeSorted() const {
        return {std::min(fLeft, fRight), std::min(fTop, fBottom), std::max(fLeft, fRight), std::max(fTop, fBottom)};
    }
    void sort() { *this = makeSorted(); }

    // Same contract as the integer version: on false the rectangle still holds its old edges, not
    // an empty overlap.
    bool intersect(const SkRect& r) {
        SkRect o{std::max(fLeft, r.fLeft), std::max(fTop, r.fTop), std::min(fRight, r.fRight),
                 std::min(fBottom, r.fBottom)};
        if (o.isEmpty()) return false;
        *this = o;
        return true;
    }
    // Tests for an overlap with positive area without changing either rectangle; touching edges do
    // not count.
    bool intersects(const SkRect& r) const {
        return std::max(fLeft, r.fLeft) < std::min(fRight, r.fRight) &&
               std::max(fTop, r.fTop) < std::min(fBottom, r.fBottom);
    }
    // Union; an empty argument changes nothing, an empty receiver takes the argument.
    void join(const SkRect& r) {
        if (r.isEmpty()) return;
        // An empty receiver is replaced outright, so its stale edges cannot stretch the result.
        // This lets a union be accumulated starting from MakeEmpty.
        if (isEmpty()) { *this = r; return; }
        fLeft = std::min(fLeft, r.fLeft); fTop = std::min(fTop, r.fTop);
        fRight = std::max(fRight, r.fRight); fBottom = std::max(fBottom, r.fBottom);
    }
    // Left and top are inside, right and bottom are not, so a point on the edge shared by two
    // adjacent rectangles belongs to just one of them.
    bool contains(SkScalar x, SkScalar y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }
    // Edges may coincide here, unlike in the point test, so a non-empty rectangle contains itself.
    // An empty rectangle neither contains nor is contained.
    bool contains(const SkRect& r) const {
        return !r.isEmpty() && !isEmpty() && fLeft <= r.fLeft && fTop <= r.fTop && fRight >= r.fRight &&
               fBottom >= r.fBottom;
    }
    // Rounds each edge to the nearest integer, with halves going up: 2.5 becomes 3 and -2.5
    // becomes -2. Edges are rounded on their own, so a thin rectangle can collapse: 0.6 to 1.4
    // becomes 1 to 1. The results must fit in int32_t.
    SkIRect round() const {
        return {int32_t(std::floor(fLeft + 0.5f)), int32_t(std::floor(fTop + 0.5f)),
                int32_t(std::floor(fRight + 0.5f)), int32_t(std::floor(fBottom + 0.5f))};
    }
    // Gives the smallest integer rectangle that covers this one: left 0.2 and right 1.1 become 0
    // and 2. Prefer it over round when no partly covered pixel may be lost.
    SkIRect roundOut() const {
        return {int32_t(std::floor(fLeft)), int32_t(std::floor(fTop)), int32_t(std::ceil(fRight)),
                int32_t(std::ceil(fBottom))};
    }
    // Corners run top-left, top-right, bottom-right, bottom-left, the same order as
    // SkRRect::Corner.
    void toQuad(SkPoint quad[4]) const {
        quad[0] = {fLeft, fTop}; quad[1] = {fRight, fTop}; quad[2] = {fRight, fBottom}; quad[3] = {fLeft, fBottom};
    }

    friend bool operator==(const SkRect& a, const SkRect& b) {
        return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
    }
    friend bool operator!=(const SkRect& a, const SkRect& b) { return !(a == b); }
};

// Rounded rectangle: a rectangle with an elliptical radius per corner.
class SkRRect {
public:
    // The values index fRadii directly, so their order must match the radii array passed to
    // setRectRadii.
    enum Corner { kUpperLeft_Corner, kUpperRight_Corner, kLowerRight_Corner, kLowerLeft_Corner };
    enum Type { kEmpty_Type, kRect_Type, kOval_Type, kSimple_Type, kNinePatch_Type, kComplex_Type };

    SkRRect() = default;
    static SkRRect MakeEmpty() { return SkRRect(); }
    static SkRRect MakeRect(const SkRect& r) { SkRRect rr; rr.setRect(r); return rr; }
    static SkRRect MakeOval(const SkRect& r) { SkRRect rr; rr.setOval(r); return rr; }
    static SkRRect MakeRectXY(const SkRect& r, SkScalar rx, SkScalar ry) {
        SkRRect rr; rr.setRectXY(r, rx, ry); return rr;
    }

    void setEmpty() { *this = SkRRect(); }
    void setRect(const SkRect& r);
    void setOval(const SkRect& r);
    void setRectXY(const SkRect& r, SkScalar rx, SkScalar ry);
    // Radii in corner order (upper-left, upper-right, lower-right, lower-left); scaled
    // down together when they do not fit.
    void setRectRadii(const SkRect& r, const SkVector radii[4]);
    void setNinePatch(const SkRect& r, SkScalar leftRad, SkScalar topRad, SkScalar rightRad, SkScalar bottomRad);

    Type getType() const;
    Type type() const { return getType(); }
    bool isEmpty() const { return fRect.isEmpty(); }
    bool isRect() const { return getType() == kRect_Type; }
    bool isOval() const { return getType() == kOval_Type; }
    bool isSimple() const { return getType() == kSimple_Type; }
    const SkRect& rect() const { return fRect; }
    const SkRect& getBounds() const { return fRect; }
    SkScalar width() const { return fRect.width(); }
    SkScalar height() const { return fRect.height(); }
    SkVector radii(Corner c) const { return fRadii[c]; }
    // Returns the upper-left radii, which describe the other corners only when all four are equal;
    // check isSimple first or use radii.
    SkVector getSimpleRadii() const { return fRadii[0]; }

    // The in-place overload and outset pass this as dst, so the implementation must cope with
    // source and destination being the same object.
    void inset(SkScalar dx, SkScalar dy, SkRRect* dst) const;
    void inset(SkScalar dx, SkScalar dy) { inset(dx, dy, this); }
    void outset(SkScalar dx, SkScalar dy) { inset(-dx, -dy, this); }
    // Shifts just the rectangle; radii are lengths, not positions, so they stay valid.
    void offset(SkScalar dx, SkScalar dy) { fRect.offset(dx, dy); }
    SkRRect makeOffset(SkScalar dx, SkScalar dy) const { SkRRect r = *this; r.offset(dx, dy); return r; }

    // Exact comparison of the four radii pairs and the edges, with no tolerance; a NaN in either
    // makes the two unequal.
    friend bool operator==(const SkRRect& a, const SkRRect& b) {
        for (int i = 0; i < 4; ++i) if (a.fRadii[i] != b.fRadii[i]) return false;
        return a.fRect == b.fRect;
    }

private:
    void scaleRadii();

    SkRect fRect = SkRect::MakeEmpty();
    // Indexed by Corner, with fX as the horizontal and fY as the vertical radius. Defaults to
    // zero, together with an empty fRect, which is the state setEmpty restores.
    SkVector fRadii[4] = {};
};
