// Core value types: colours, rectangles, rounded rectangles, matrices, data, paint.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/skia/SkColor.h"
#include "platform/skia/SkData.h"
#include "platform/skia/SkImageFilter.h"
#include "platform/skia/SkImageInfo.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"

// ---- colours ----

static float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN → 0

// Dividing by 255 maps 0 to 0.0 and 255 to 1.0, so toSkColor gets back the same 8-bit values when
// it multiplies by 255 and rounds.
SkColor4f SkColor4f::FromColor(SkColor c) {
    return {SkColorGetR(c) / 255.0f, SkColorGetG(c) / 255.0f, SkColorGetB(c) / 255.0f, SkColorGetA(c) / 255.0f};
}

// Each channel is clamped before scaling, so out-of-range floats saturate and cannot spill into a
// neighbouring byte. Halves round up: 0.5 gives 127.5, which becomes 128.
SkColor SkColor4f::toSkColor() const {
    auto b = [](float v) { return unsigned(std::lround(clamp01(v) * 255.0f)); };
    return SkColorSetARGB(b(fA), b(fR), b(fG), b(fB));
}

// Only alpha is limited to 0..1; the colour channels keep values outside that range until
// toSkColor clamps them.
SkColor4f SkColor4f::pinAlpha() const { return {fR, fG, fB, clamp01(fA)}; }

sk_sp<SkColorSpace> SkColorSpace::MakeSRGB() {
    // The static pointer keeps the reference that came with new, so the count handed out by
    // sk_ref_sp never falls to zero and the object lives until the process ends.
    static SkColorSpace* srgb = new SkColorSpace;
    return sk_ref_sp(srgb);
}

// ---- rectangles ----

bool SkRect::setBoundsCheck(const SkPoint pts[], int count) {
    // No points is not an error: the result is empty and the return value is true. False is kept
    // for non-finite input.
    if (count <= 0) { setEmpty(); return true; }
    float l = pts[0].fX, t = pts[0].fY, r = l, b = t;
    // Finiteness needs its own flag because std::min and std::max drop a NaN second argument, so a
    // bad point could leave l, t, r and b looking normal.
    bool finite = pts[0].isFinite();
    for (int i = 1; i < count; ++i) {
        finite = finite && pts[i].isFinite();
        l = std::min(l, pts[i].fX); r = std::max(r, pts[i].fX);
        t = std::min(t, pts[i].fY); b = std::max(b, pts[i].fY);
    }
    if (!finite) { setEmpty(); return false; }
    setLTRB(l, t, r, b);
    return true;
}

// Common first step of the other setters: the rectangle is sorted, the radii are cleared, and a
// non-finite rectangle becomes empty. Callers test isEmpty() afterwards and then leave the radii
// at zero.
void SkRRect::setRect(const SkRect& r) {
    fRect = r.makeSorted();
    for (auto& v : fRadii) v = {0, 0};
    if (!fRect.isFinite()) fRect.setEmpty();
}

void SkRRect::setOval(const SkRect& r) {
    setRect(r);
    if (fRect.isEmpty()) return;
    // Two radii of half a side add up to exactly that side, so scaleRadii is not needed here.
    for (auto& v : fRadii) v = {fRect.width() / 2, fRect.height() / 2};
}

void SkRRect::setRectXY(const SkRect& r, SkScalar rx, SkScalar ry) {
    SkVector radii[4] = {{rx, ry}, {rx, ry}, {rx, ry}, {rx, ry}};
    setRectRadii(r, radii);
}

void SkRRect::setNinePatch(const SkRect& r, SkScalar l, SkScalar t, SkScalar rr, SkScalar b) {
    // Corner order throughout SkRRect is top left, top right, bottom right, bottom left;
    // scaleRadii and getType index fRadii by it.
    SkVector radii[4] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
    setRectRadii(r, radii);
}

// setRect has to run first, since it zeroes fRadii and would otherwise wipe the corners stored
// below. Radii may be larger than the rectangle allows; scaleRadii brings them down at the end.
void SkRRect::setRectRadii(const SkRect& r, const SkVector radii[4]) {
    setRect(r);
    if (fRect.isEmpty()) return;
    for (int i = 0; i < 4; ++i) {
        SkVector v = radii[i];
        // A corner with a zero (or bad) radius on either axis is square.
        if (!(v.fX > 0) || !(v.fY > 0) || !v.isFinite()) v = {0, 0};
        fRadii[i] = v;
    }
    scaleRadii();
}

void SkRRect::scaleRadii() {
    // Shrink all radii by one factor so that adjacent radii fit along each side.
    double scale = 1.0;
    // Lowers the shared factor if two radii overflow their side. On a side of 100 with radii 80
    // and 120 the factor is 100 / 200 = 0.5, giving 40 and 60.
    auto fit = [&scale](double limit, double a, double b) {
        if (a + b > limit && a + b > 0) scale = std::min(scale, limit / (a + b));
    };
    fit(fRect.width(), fRadii[0].fX, fRadii[1].fX);
    fit(fRect.height(), fRadii[1].fY, fRadii[2].fY);
    fit(fRect.width(), fRadii[2].fX, fRadii[3].fX);
    fit(fRect.height(), fRadii[3].fY, fRadii[0].fY);
    // The factor applies to both axes of all four corners, even on sides that already fit, so each
    // corner keeps its proportions.
    if (scale < 1.0) {
        for (auto& v : fRadii) { v.fX = float(v.fX * scale); v.fY = float(v.fY * scale); }
    }
}

// Tests run from the most special shape to the most general, and the first match wins; a shape
// with no radii is therefore a rectangle even though its corners are also all the same.
SkRRect::Type SkRRect::getType() const {
    if (fRect.isEmpty()) return kEmpty_Type;
    bool allZero = true, allSame = true;
    for (int i = 0; i < 4; ++i) {
        if (fRadii[i].fX != 0 || fRadii[i].fY != 0) allZero = false;
        if (fRadii[i] != fRadii[0]) allSame = false;
    }
    if (allZero) return kRect_Type;
    if (allSame) {
        if (fRadii[0].fX >= fRect.width() / 2 && fRadii[0].fY >= fRect.height() / 2) return kOval_Type;
        return kSimple_Type;
    }
    // Left corners share an x radius, right corners share one, top corners share a y radius and
    // bottom corners share one: the pattern that setNinePatch writes.
    if (fRadii[0].fX == fRadii[3].fX && fRadii[1].fX == fRadii[2].fX && fRadii[0].fY == fRadii[1].fY &&
        fRadii[2].fY == fRadii[3].fY)
        return kNinePatch_Type;
    return kComplex_Type;
}

// Radii shrink along with the sides: a radius of 10 inset by 3 becomes 7, and a negative inset
// grows it. Corners that drop to zero or below turn square in setRectRadii. All input is copied to
// locals before dst is written, so dst may be this object.
void SkRRect::inset(SkScalar dx, SkScalar dy, SkRRect* dst) const {
    SkRect r = fRect.makeInset(dx, dy);
    if (r.isEmpty()) { dst->setEmpty(); return; }
    SkVector radii[4];
    for (int i = 0; i < 4; ++i) {
        radii[i] = fRadii[i];
        // Square corners are left alone; otherwise a negative inset would round them.
        if (radii[i].fX != 0 || radii[i].fY != 0) { radii[i].fX -= dx; radii[i].fY -= dy; }
    }
    dst->setRectRadii(r, radii);
}

// ---- matrices ----

unsigned SkMatrix::getType() const {
    // Built from exact comparisons with the identity, which itself yields 0. Elements are stored
    // by rows, with the perspective row at indexes 6 to 8.
    unsigned mask = 0;
    if (fMat[6] != 0 || fMat[7] != 0 || fMat[8] != 1) mask |= kPerspective_Mask;
    if (fMat[kMTransX] != 0 || fMat[kMTransY] != 0) mask |= kTranslate_Mask;
    if (fMat[kMScaleX] != 1 || fMat[kMScaleY] != 1) mask |= kScale_Mask;
    if (fMat[kMSkewX] != 0 || fMat[kMSkewY] != 0) mask |= kAffine_Mask;
    return mask;
}

// Holds for scale and translate, and for quarter turns, where the skew entries carry everything
// and the scale entries are zero. A zero on the axis in use flattens the rectangle and gives
// false.
bool SkMatrix::rectStaysRect() const {
    if (hasPerspective()) return false;
    bool axisAligned = fMat[kMSkewX] == 0 && fMat[kMSkewY] == 0 && fMat[kMScaleX] != 0 && fMat[kMScaleY] != 0;
    bool swapped = fMat[kMScaleX] == 0 && fMat[kMScaleY] == 0 && fMat[kMSkewX] != 0 && fMat[kMSkewY] != 0;
    return axisAligned || swapped;
}

SkMatrix& SkMatrix::setRotate(SkScalar degrees) {
    double rad = double(degrees) * 3.14159265358979323846 / 180.0;
    float s = float(std::sin(rad)), c = float(std::cos(rad));
    // Snap values that are almost exact so right angles stay exact.
    if (std::fabs(s) < 1e-7f) s = 0;
    // The cosine of 90 degrees comes out near 6e-17; left as it is, the exact zero tests in
    // rectStaysRect would fail for quarter turns.
    if (std::fabs(c) < 1e-7f) c = 0;
    return setAll(c, -s, 0, s, c, 0, 0, 0, 1);
}

SkMatrix& SkMatrix::setRotate(SkScalar degrees, SkScalar px, SkScalar py) {
    setRotate(degrees);
    // The translation is the pivot minus the rotated pivot, which keeps the pivot fixed. For 90
    // degrees about (10, 0) it is (10, -10): the rotation sends the pivot to (0, 10), and adding
    // the translation returns it to (10, 0).
    fMat[kMTransX] = px - fMat[0] * px - fMat[1] * py;
    fMat[kMTransY] = py - fMat[3] * px - fMat[4] * py;
    return *this;
}

// Computes a × b, so a mapped point goes through b first and then a.
SkMatrix& SkMatrix::setConcat(const SkMatrix& a, const SkMatrix& b) {
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = float(double(a.fMat[i * 3 + 0]) * b.fMat[0 * 3 + j] +
                                 double(a.fMat[i * 3 + 1]) * b.fMat[1 * 3 + j] +
                                 double(a.fMat[i * 3 + 2]) * b.fMat[2 * 3 + j]);
    // Products are gathered in r first, so a or b may be this matrix.
    for (int i = 0; i < 9; ++i) fMat[i] = r[i];
    return *this;
}

// Divides the adjugate by the determinant, in double precision. A null inverse just asks whether
// the matrix can be inverted.
bool SkMatrix::invert(SkMatrix* inverse) const {
    const double* dummy = nullptr;
    (void)dummy;
    double m[9];
    for (int i = 0; i < 9; ++i) m[i] = fMat[i];
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                 m[2] * (m[3] * m[7] - m[4] * m[6]);
    // Near-zero determinants count as singular, and the finite test catches NaN or infinite
    // elements.
    if (!std::isfinite(det) || std::fabs(det) < 1e-30) return false;
    double inv[9] = {
        (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
        (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
        (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det,
    };
    SkMatrix r;
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(inv[i])) return false;
        r.fMat[i] = float(inv[i]);
    }
    // Written only after every element has passed, so a failed call leaves *inverse as it was;
    // inverse may also point to this matrix.
    if (inverse) *inverse = r;
    return true;
}

SkPoint SkMatrix::mapXY(SkScalar x, SkScalar y) const {
    float px = fMat[0] * x + fMat[1] * y + fMat[2];
    float py = fMat[3] * x + fMat[4] * y + fMat[5];
    if (hasPerspective()) {
        float w = fMat[6] * x + fMat[7] * y + fMat[8];
        // A point with w of zero has no finite image, so its undivided coordinates are returned.
        if (w != 0) { px /= w; py /= w; }
    }
    return {px, py};
}

void SkMatrix::mapPoints(SkPoint dst[], const SkPoint src[], int count) const {
    // Coordinates are passed by value before dst[i] is stored, so dst and src may be the same
    // array, as in mapRect.
    for (int i = 0; i < count; ++i) dst[i] = mapXY(src[i].fX, src[i].fY);
}

SkVector SkMatrix::mapVector(SkScalar dx, SkScalar dy) const {
    // Directions have no position, so translation is left out; the perspective row is ignored too.
    return {fMat[0] * dx + fMat[1] * dy, fMat[3] * dx + fMat[4] * dy};
}

// Maps the four corners and takes their bounds. True means dst is the exact image; on false the
// image is some other shape and dst only encloses it.
bool SkMatrix::mapRect(SkRect* dst, const SkRect& src) const {
    SkPoint q[4];
    src.makeSorted().toQuad(q);
    mapPoints(q, 4);
    dst->setBoundsCheck(q, 4);
    return rectStaysRect();
}

SkScalar SkMatrix::getMaxScale() const {
    // Singular values of the 2×2 part.
    double a = fMat[0], b = fMat[1], c = fMat[3], d = fMat[4];
    // s1 is the sum of the two squared singular values and s2 their difference, so (s1 + s2) / 2
    // is the larger square. Scaling by 3 and 2 gives s1 = 13 and s2 = 5, hence a maximum of 3.
    double s1 = a * a + b * b + c * c + d * d;
    double s2 = std::sqrt(std::max(0.0, (a * a + b * b - c * c - d * d) * (a * a + b * b - c * c - d * d) +
                                            4 * (a * c + b * d) * (a * c + b * d)));
    return float(std::sqrt(std::max(0.0, (s1 + s2) / 2)));
}

SkScalar SkMatrix::getMinScale() const {
    double a = fMat[0], b = fMat[1], c = fMat[3], d = fMat[4];
    double s1 = a * a + b * b + c * c + d * d;
    double s2 = std::sqrt(std::max(0.0, (a * a + b * b - c * c - d * d) * (a * a + b * b - c * c - d * d) +
                                            4 * (a * c + b * d) * (a * c + b * d)));
    // The smaller square is (s1 - s2) / 2, in the same example (13 - 5) / 2 = 4 and so 2. Rounding
    // can push the difference slightly below zero, hence the max before the root.
    return float(std::sqrt(std::max(0.0, (s1 - s2) / 2)));
}

bool SkMatrix::isFinite() const {
    for (float v : fMat) if (!std::isfinite(v)) return false;
    return true;
}

SkM44::SkM44(const SkMatrix& m) : SkM44() {
    // Rows x, y, w of the 3×3 go to rows 0, 1, 3; z stays identity.
    const int map[3] = {0, 1, 3};
    // Columns go through the same map as rows, so the x translation at (0, 2) lands at (0, 3).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) setRC(map[r], map[c], m.get(r * 3 + c));
}

// Input is read row by row; setRC hides that fMat itself is stored by columns.
SkM44 SkM44::Rows(const SkScalar r[16]) {
    SkM44 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.setRC(i, j, r[i * 4 + j]);
    return m;
}

SkM44 SkM44::Translate(SkScalar x, SkScalar y, SkScalar z) {
    SkM44 m; m.setRC(0, 3, x); m.setRC(1, 3, y); m.setRC(2, 3, z); return m;
}

SkM44 SkM44::Scale(SkScalar x, SkScalar y, SkScalar z) {
    SkM44 m; m.setRC(0, 0, x); m.setRC(1, 1, y); m.setRC(2, 2, z); return m;
}

// Drops the z row and column, undoing the constructor that takes an SkMatrix.
SkMatrix SkM44::asM33() const {
    return SkMatrix::MakeAll(rc(0, 0), rc(0, 1), rc(0, 3), rc(1, 0), rc(1, 1), rc(1, 3), rc(3, 0), rc(3, 1), rc(3, 3));
}

SkM44& SkM44::setConcat(const SkM44& a, const SkM44& b) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double(a.rc(i, k)) * b.rc(k, j);
            // The index is column × 4 + row, matching the layout of fMat. As in the 3×3 version,
            // the temporary lets a or b be this matrix.
            r[j * 4 + i] = float(s);
        }
    std::memcpy(fMat, r, sizeof r);
    return *this;
}

// ---- data ----

SkData::~SkData() {
    // Bytes from MakeUninitialized came from malloc and go back to free. Others go to the release
    // callback, and without one they stay the caller's.
    if (fOwned) std::free(fPtr);
    else if (fProc) fProc(fPtr, fCtx);
}

bool SkData::equals(const SkData* other) const {
    // The size test comes first so that memcmp is not handed pointers of empty objects, which may
    // be null.
    return other && other->fSize == fSize && (fSize == 0 || std::memcmp(fPtr, other->fPtr, fSize) == 0);
}

sk_sp<SkData> SkData::MakeUninitialized(size_t length) {
    // malloc(0) may return null, so at least one byte is requested and null can only mean failure.
    // fSize still records 0.
    void* p = std::malloc(length ? length : 1);
    if (!p) return nullptr;
    auto* d = new SkData(p, length, nullptr, nullptr);
    d->fOwned = true;
    return sk_sp<SkData>(d);
}

sk_sp<SkData> SkData::MakeWithCopy(const void* data, size_t length) {
    if (length && !data) return nullptr;
    auto d = MakeUninitialized(length);
    if (d && length) std::memcpy(d->writable_data(), data, length);
    return d;
}

sk_sp<SkData> SkData::MakeEmpty() { return MakeUninitialized(0); }

// Stores the pointer without copying, so the bytes must stay valid until proc is called, or for
// the object's whole life if proc is null.
sk_sp<SkData> SkData::MakeWithProc(const void* ptr, size_t length, ReleaseProc proc, void* ctx) {
    return sk_sp<SkData>(new SkData(const_cast<void*>(ptr), length, proc, ctx));
}

// The size is found by seeking to the end. result is set only if exactly that many bytes are read,
// so a short read yields null, while an empty file yields an empty object.
sk_sp<SkData> SkData::MakeFromFileName(const char path[]) {
    if (!path) return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    sk_sp<SkData> result;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            auto d = MakeUninitialized(size_t(size));
            if (d && std::fread(d->writable_data(), 1, size_t(size), f) == size_t(size)) result = d;
        }
    }
    // Reached on success and on failure alike once the file is open, so the handle is closed
    // either way.
    std::fclose(f);
    return result;
}

// ---- paint ----

SkPaint::SkPaint() = default;
SkPaint::SkPaint(const SkColor4f& color) { setColor(color); }
// Copying, moving and destroying a paint adjust the reference counts of its effects, which needs
// their complete types; the effect headers included above supply them.
SkPaint::SkPaint(const SkPaint&) = default;
SkPaint::SkPaint(SkPaint&&) noexcept = default;
SkPaint& SkPaint::operator=(const SkPaint&) = default;
SkPaint& SkPaint::operator=(SkPaint&&) noexcept = default;
SkPaint::~SkPaint() = default;
// Taken by value and moved, so a caller that passes a temporary hands over its reference with no
// extra count; null removes the effect. The next three setters work alike.
void SkPaint::setShader(sk_sp<SkShader> s) { fShader = std::move(s); }
void SkPaint::setPathEffect(sk_sp<SkPathEffect> e) { fPathEffect = std::move(e); }
void SkPaint::setMaskFilter(sk_sp<SkMaskFilter> m) { fMaskFilter = std::move(m); }
void SkPaint::setImageFilter(sk_sp<SkImageFilter> f) { fImageFilter = std::move(f); }
