#pragma once
// Paths made of lines, quadratic, conic and cubic segments, and the measure along them.

#include <vector>

#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkRefCnt.h"

class SkRRect;

// Verb numbering as stored in serialised paths: 0 move, 1 line, 2 quad, 3 conic, 4 cubic, 5 close.
enum class SkPathVerb : uint8_t { kMove = 0, kLine = 1, kQuad = 2, kConic = 3, kCubic = 4, kClose = 5 };
enum class SkPathFillType { kWinding, kEvenOdd, kInverseWinding, kInverseEvenOdd };
enum class SkPathDirection { kCW, kCCW };

class SkPath {
public:
    enum Verb { kMove_Verb, kLine_Verb, kQuad_Verb, kConic_Verb, kCubic_Verb, kClose_Verb, kDone_Verb };
    enum ArcSize { kSmall_ArcSize, kLarge_ArcSize };
    enum AddPathMode { kAppend_AddPathMode, kExtend_AddPathMode };

    SkPath() = default;
    explicit SkPath(SkPathFillType ft) : fFillType(ft) {}

    // Builds a path from points and verbs (numbered as SkPathVerb). Returns an empty path when
    // a verb is unknown, a segment comes before the first move, or the points or conic weights
    // are too few for the verbs.
    static SkPath Make(const SkPoint pts[], int pointCount, const uint8_t vbs[], int verbCount,
                       const SkScalar ws[], int wCount, SkPathFillType ft, bool isVolatile = false);
    static SkPath Polygon(const SkPoint pts[], int count, bool isClosed,
                          SkPathFillType ft = SkPathFillType::kWinding, bool isVolatile = false);
    static SkPath Polygon(std::initializer_list<SkPoint> list, bool isClosed,
                          SkPathFillType ft = SkPathFillType::kWinding, bool isVolatile = false) {
        return Polygon(list.begin(), int(list.size()), isClosed, ft, isVolatile);
    }
    static SkPath Line(SkPoint a, SkPoint b) { return Polygon({a, b}, false); }
    static SkPath Rect(const SkRect& r, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 0);
    static SkPath Oval(const SkRect& r, SkPathDirection dir = SkPathDirection::kCW);
    static SkPath Circle(SkScalar cx, SkScalar cy, SkScalar radius, SkPathDirection dir = SkPathDirection::kCW);
    static SkPath RRect(const SkRRect& rr, SkPathDirection dir = SkPathDirection::kCW);

    SkPathFillType getFillType() const { return fFillType; }
    void setFillType(SkPathFillType ft) { fFillType = ft; }
    bool isInverseFillType() const {
        return fFillType == SkPathFillType::kInverseWinding || fFillType == SkPathFillType::kInverseEvenOdd;
    }
    void toggleInverseFillType() { fFillType = SkPathFillType(int(fFillType) ^ 2); }
    SkPath& setIsVolatile(bool) { return *this; }

    bool isEmpty() const { return fVerbs.empty(); }
    bool isFinite() const;
    int countPoints() const { return int(fPoints.size()); }
    int countVerbs() const { return int(fVerbs.size()); }
    SkPoint getPoint(int index) const { return index >= 0 && index < countPoints() ? fPoints[index] : SkPoint{}; }
    bool getLastPt(SkPoint* lastPt) const;
    // Bounds of all points (control points included); empty for an empty path.
    const SkRect& getBounds() const;
    // Bounds of the curve itself (control points that lie outside are not counted).
    SkRect computeTightBounds() const;
    bool isLine(SkPoint line[2]) const;

    SkPath& reset();
    SkPath& rewind() { return reset(); }

    SkPath& moveTo(SkScalar x, SkScalar y);
    SkPath& moveTo(SkPoint p) { return moveTo(p.fX, p.fY); }
    SkPath& lineTo(SkScalar x, SkScalar y);
    SkPath& lineTo(SkPoint p) { return lineTo(p.fX, p.fY); }
    SkPath& quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2);
    SkPath& quadTo(SkPoint p1, SkPoint p2) { return quadTo(p1.fX, p1.fY, p2.fX, p2.fY); }
    SkPath& conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w);
    SkPath& conicTo(SkPoint p1, SkPoint p2, SkScalar w) { return conicTo(p1.fX, p1.fY, p2.fX, p2.fY, w); }
    SkPath& cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3);
    SkPath& cubicTo(SkPoint p1, SkPoint p2, SkPoint p3) {
        return cubicTo(p1.fX, p1.fY, p2.fX, p2.fY, p3.fX, p3.fY);
    }
    SkPath& rMoveTo(SkScalar dx, SkScalar dy);
    SkPath& rLineTo(SkScalar dx, SkScalar dy);
    SkPath& close();

    // Arc of the oval from startAngle sweeping sweepAngle degrees (clockwise for positive sweeps).
    SkPath& arcTo(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle, bool forceMoveTo);
    // Tangent arc between the lines (last point → p1) and (p1 → p2).
    SkPath& arcTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar radius);
    SkPath& addArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle);
    SkPath& addRect(const SkRect& rect, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 0);
    SkPath& addRect(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return addRect(SkRect{l, t, r, b}); }
    SkPath& addOval(const SkRect& oval, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 1);
    SkPath& addCircle(SkScalar x, SkScalar y, SkScalar radius, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRRect(const SkRRect& rrect, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRoundRect(const SkRect& rect, SkScalar rx, SkScalar ry, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addPoly(const SkPoint pts[], int count, bool close);
    SkPath& addPath(const SkPath& src, SkScalar dx, SkScalar dy, AddPathMode mode = kAppend_AddPathMode);
    SkPath& addPath(const SkPath& src, AddPathMode mode = kAppend_AddPathMode) { return addPath(src, 0, 0, mode); }
    SkPath& addPath(const SkPath& src, const SkMatrix& matrix, AddPathMode mode = kAppend_AddPathMode);

    void offset(SkScalar dx, SkScalar dy, SkPath* dst = nullptr) const;
    void offset(SkScalar dx, SkScalar dy) { offset(dx, dy, this); }
    // Maps every point; conic weights stay (exact for affine matrices).
    void transform(const SkMatrix& matrix, SkPath* dst) const;
    void transform(const SkMatrix& matrix) { transform(matrix, this); }
    SkPath makeTransform(const SkMatrix& m) const { SkPath p; transform(m, &p); return p; }
    SkPath makeOffset(SkScalar dx, SkScalar dy) const { SkPath p; offset(dx, dy, &p); return p; }

    // Raw storage: verbs (SkPathVerb numbering), points and one weight per conic.
    const std::vector<uint8_t>& verbs() const { return fVerbs; }
    const std::vector<SkPoint>& points() const { return fPoints; }
    const std::vector<SkScalar>& conicWeights() const { return fWeights; }

    // Iterates verbs with their points; pts[0] is the segment's start point.
    class RawIter {
    public:
        RawIter() = default;
        explicit RawIter(const SkPath& path) { setPath(path); }
        void setPath(const SkPath& path) { fPath = &path; fVerb = fPt = fW = 0; }
        Verb next(SkPoint pts[4]);
        SkScalar conicWeight() const { return fConicWeight; }

    private:
        const SkPath* fPath = nullptr;
        size_t fVerb = 0, fPt = 0, fW = 0;
        SkPoint fMoveTo{}, fLast{};
        SkScalar fConicWeight = 1;
    };
    using Iter = RawIter;

    friend bool operator==(const SkPath& a, const SkPath& b);
    friend bool operator!=(const SkPath& a, const SkPath& b) { return !(a == b); }

private:
    void injectMoveIfNeeded();

    std::vector<uint8_t> fVerbs;
    std::vector<SkPoint> fPoints;
    std::vector<SkScalar> fWeights;
    SkPathFillType fFillType = SkPathFillType::kWinding;
    int fLastMoveIndex = -1;  // index of the current contour's move point, -1 after close
    mutable SkRect fBounds{};
    mutable bool fBoundsDirty = true;
};

// Conic (rational quadratic) helpers.
struct SkConic {
    SkPoint fPts[3];
    SkScalar fW;
    SkConic() = default;
    SkConic(SkPoint p0, SkPoint p1, SkPoint p2, SkScalar w) : fPts{p0, p1, p2}, fW(w) {}
    SkPoint evalAt(SkScalar t) const;
    void chop(SkConic dst[2]) const;
    // Number of halvings (0..5) so that quadratics approximate the conic within tol.
    int computeQuadPOW2(SkScalar tol) const;
    // Writes 1 + 2·2^pow2 points (shared ends) of 2^pow2 quadratics; returns the quad count.
    int chopIntoQuadsPOW2(SkPoint pts[], int pow2) const;
};

// Converts conics into quadratics within a tolerance.
class SkAutoConicToQuads {
public:
    // Returns the points of the quads (count = 1 + 2·quadCount) or null for a bad weight.
    const SkPoint* computeQuads(const SkConic& conic, SkScalar tol);
    const SkPoint* computeQuads(const SkPoint pts[3], SkScalar weight, SkScalar tol) {
        return computeQuads(SkConic(pts[0], pts[1], pts[2], weight), tol);
    }
    int countQuads() const { return fQuadCount; }

private:
    std::vector<SkPoint> fStorage;
    int fQuadCount = 0;
};

// Measures contours of a path: length, position and tangent at a distance, sub-segments.
class SkPathMeasure {
public:
    SkPathMeasure() = default;
    SkPathMeasure(const SkPath& path, bool forceClosed, SkScalar resScale = 1);
    void setPath(const SkPath* path, bool forceClosed);

    // Length of the current contour (0 when there is none).
    SkScalar getLength();
    bool getPosTan(SkScalar distance, SkPoint* position, SkVector* tangent);
    // Appends the part of the current contour between the two distances (clamped) to dst.
    bool getSegment(SkScalar startD, SkScalar stopD, SkPath* dst, bool startWithMoveTo);
    bool isClosed();
    bool nextContour();

private:
    struct Contour {
        std::vector<SkPoint> pts;
        std::vector<SkScalar> dist;  // cumulative distance at each point
        bool closed = false;
    };
    void build(const SkPath& path, bool forceClosed);
    std::vector<Contour> fContours;
    size_t fIndex = 0;
    SkScalar fResScale = 1;
};
