/*
 * Holds 2D transforms as nine values in row-major order, and the canvas transform as sixteen in
 * column-major order. Setters and factories fill a whole matrix at once, and the pre and post
 * functions build a second matrix and multiply it in through setConcat, differing only in operand
 * order. Points are column vectors, so in a product the right-hand matrix acts first. The type
 * queries are all bit tests on the result of getType. An SkM44 can be built from an SkMatrix and
 * reduced again with asM33, which loses whatever the z row and column held.
 */
#pragma once
// 3×3 matrix (used as an affine transform) and the 4×4 matrix the canvas keeps.

#include "platform/skia/SkRect.h"

class SkMatrix {
public:
    // Indices run row by row. For an affine matrix x' = m[0]·x + m[1]·y + m[2] and y' = m[3]·x +
    // m[4]·y + m[5], so kMSkewX is the share of y that goes into x.
    enum {
        kMScaleX = 0, kMSkewX = 1, kMTransX = 2,
        kMSkewY = 3, kMScaleY = 4, kMTransY = 5,
        kMPersp0 = 6, kMPersp1 = 7, kMPersp2 = 8,
    };
    // The values are bits that can be combined; identity is the absence of all of them.
    enum TypeMask { kIdentity_Mask = 0, kTranslate_Mask = 1, kScale_Mask = 2, kAffine_Mask = 4, kPerspective_Mask = 8 };

    constexpr SkMatrix() : fMat{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

    static SkMatrix I() { return SkMatrix(); }
    static SkMatrix Translate(SkScalar dx, SkScalar dy) { SkMatrix m; m.setTranslate(dx, dy); return m; }
    static SkMatrix Translate(SkVector t) { return Translate(t.fX, t.fY); }
    static SkMatrix Scale(SkScalar sx, SkScalar sy) { SkMatrix m; m.setScale(sx, sy); return m; }
    // The translation is applied after the scale and is not scaled itself: with sx 2 and tx 10, x
    // = 3 maps to 16.
    static SkMatrix ScaleTranslate(SkScalar sx, SkScalar sy, SkScalar tx, SkScalar ty) {
        return MakeAll(sx, 0, tx, 0, sy, ty, 0, 0, 1);
    }
    static SkMatrix RotateDeg(SkScalar deg) { SkMatrix m; m.setRotate(deg); return m; }
    static SkMatrix RotateDeg(SkScalar deg, SkPoint pt) { SkMatrix m; m.setRotate(deg, pt.fX, pt.fY); return m; }
    // Goes through degrees, so the result carries the rounding of that conversion as well.
    static SkMatrix RotateRad(SkScalar rad) { return RotateDeg(rad * 180.0f / SK_ScalarPI); }
    static SkMatrix MakeAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
                            SkScalar transY, SkScalar pers0, SkScalar pers1, SkScalar pers2) {
        SkMatrix m; m.setAll(scaleX, skewX, transX, skewY, scaleY, transY, pers0, pers1, pers2); return m;
    }
    static SkMatrix Concat(const SkMatrix& a, const SkMatrix& b) { SkMatrix m; m.setConcat(a, b); return m; }

    // i must be 0 to 8, normally one of the enum's indices; neither the reads nor set check it.
    SkScalar operator[](int i) const { return fMat[i]; }
    SkScalar get(int i) const { return fMat[i]; }
    void set(int i, SkScalar v) { fMat[i] = v; }
    SkScalar getScaleX() const { return fMat[kMScaleX]; }
    SkScalar getScaleY() const { return fMat[kMScaleY]; }
    SkScalar getSkewX() const { return fMat[kMSkewX]; }
    SkScalar getSkewY() const { return fMat[kMSkewY]; }
    SkScalar getTranslateX() const { return fMat[kMTransX]; }
    SkScalar getTranslateY() const { return fMat[kMTransY]; }
    void get9(SkScalar buffer[9]) const { for (int i = 0; i < 9; ++i) buffer[i] = fMat[i]; }
    void set9(const SkScalar buffer[9]) { for (int i = 0; i < 9; ++i) fMat[i] = buffer[i]; }

    unsigned getType() const;
    bool isIdentity() const { return getType() == kIdentity_Mask; }
    // Clears the permitted bit and requires that nothing else is left, so identity passes too. A
    // type of 3 (translate and scale) leaves 2 and fails here, but passes isScaleTranslate.
    bool isTranslate() const { return (getType() & ~unsigned(kTranslate_Mask)) == 0; }
    bool isScaleTranslate() const { return (getType() & ~unsigned(kTranslate_Mask | kScale_Mask)) == 0; }
    bool hasPerspective() const { return (getType() & kPerspective_Mask) != 0; }
    bool rectStaysRect() const;

    // Returns *this, as the other setters do, so that calls can be chained.
    SkMatrix& reset() { *this = SkMatrix(); return *this; }
    SkMatrix& setIdentity() { return reset(); }
    SkMatrix& setAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
                     SkScalar transY, SkScalar pers0, SkScalar pers1, SkScalar pers2) {
        fMat[0] = scaleX; fMat[1] = skewX; fMat[2] = transX; fMat[3] = skewY; fMat[4] = scaleY;
        fMat[5] = transY; fMat[6] = pers0; fMat[7] = pers1; fMat[8] = pers2;
        return *this;
    }
    SkMatrix& setTranslate(SkScalar dx, SkScalar dy) { return setAll(1, 0, dx, 0, 1, dy, 0, 0, 1); }
    SkMatrix& setScale(SkScalar sx, SkScalar sy) { return setAll(sx, 0, 0, 0, sy, 0, 0, 0, 1); }
    // The translation px - sx·px cancels the pivot's movement. With sx 2 and px 10 it is -10, so x
    // = 10 stays at 10 while x = 12 moves to 14.
    SkMatrix& setScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py) {
        return setAll(sx, 0, px - sx * px, 0, sy, py - sy * py, 0, 0, 1);
    }
    SkMatrix& setRotate(SkScalar degrees);
    SkMatrix& setRotate(SkScalar degrees, SkScalar px, SkScalar py);
    SkMatrix& setConcat(const SkMatrix& a, const SkMatrix& b);  // a × b

    // The pre functions make the new step act before the existing transform. Starting from a scale
    // of 2, preTranslate(10, 0) sends x = 1 to (1 + 10)·2 = 22, whereas postTranslate(10, 0) sends
    // it to 1·2 + 10 = 12.
    SkMatrix& preTranslate(SkScalar dx, SkScalar dy) { return preConcat(Translate(dx, dy)); }
    SkMatrix& preScale(SkScalar sx, SkScalar sy) { return preConcat(Scale(sx, sy)); }
    SkMatrix& preRotate(SkScalar deg) { return preConcat(RotateDeg(deg)); }
    // About a pivot point (px, py), which stays where it is.
    SkMatrix& preScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py) {
        SkMatrix m; m.setScale(sx, sy, px, py); return preConcat(m);
    }
    SkMatrix& preRotate(SkScalar deg, SkScalar px, SkScalar py) {
        SkMatrix m; m.setRotate(deg, px, py); return preConcat(m);
    }
    // The destination is also an operand here and in postConcat, so setConcat has to read both
    // inputs before it overwrites any of them.
    SkMatrix& preConcat(const SkMatrix& other) { return setConcat(*this, other); }
    SkMatrix& postTranslate(SkScalar dx, SkScalar dy) { return postConcat(Translate(dx, dy)); }
    SkMatrix& postScale(SkScalar sx, SkScalar sy) { return postConcat(Scale(sx, sy)); }
    SkMatrix& postRotate(SkScalar deg) { return postConcat(RotateDeg(deg)); }
    SkMatrix& postScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py) {
        SkMatrix m; m.setScale(sx, sy, px, py); return postConcat(m);
    }
    SkMatrix& postRotate(SkScalar deg, SkScalar px, SkScalar py) {
        SkMatrix m; m.setRotate(deg, px, py); return postConcat(m);
    }
    SkMatrix& postConcat(const SkMatrix& other) { return setConcat(other, *this); }

    // False (and *inverse untouched) when the matrix is singular or not finite.
    [[nodiscard]] bool invert(SkMatrix* inverse) const;

    SkPoint mapXY(SkScalar x, SkScalar y) const;
    SkPoint mapPoint(SkPoint p) const { return mapXY(p.fX, p.fY); }
    void mapPoints(SkPoint dst[], const SkPoint src[], int count) const;
    // Source and destination are the same array, so each point's x and y must both be read before
    // either is written.
    void mapPoints(SkPoint pts[], int count) const { mapPoints(pts, pts, count); }
    SkVector mapVector(SkScalar dx, SkScalar dy) const;
    // Bounds of the mapped corners; returns whether the result is still an axis-aligned rect.
    bool mapRect(SkRect* dst, const SkRect& src) const;
    bool mapRect(SkRect* rect) const { return mapRect(rect, *rect); }
    // Drops the flag that tells whether the result is still exact. After a 45° rotation a 10×10
    // square comes back as its bounding box, about 14.14 on each side.
    SkRect mapRect(const SkRect& src) const { SkRect r; mapRect(&r, src); return r; }
    // Largest and smallest factor by which the matrix stretches a vector (affine part).
    SkScalar getMaxScale() const;
    SkScalar getMinScale() const;
    bool isFinite() const;

    // Compares exactly, with no tolerance, so matrices that reach the same transform by different
    // steps may differ in the last bits. One holding a NaN is not even equal to itself.
    friend bool operator==(const SkMatrix& a, const SkMatrix& b) {
        for (int i = 0; i < 9; ++i) if (a.fMat[i] != b.fMat[i]) return false;
        return true;
    }
    friend bool operator!=(const SkMatrix& a, const SkMatrix& b) { return !(a == b); }
    friend SkMatrix operator*(const SkMatrix& a, const SkMatrix& b) { return Concat(a, b); }

private:
    SkScalar fMat[9];
};

// Column-major 4×4 matrix; the canvas keeps its transform as one.
class SkM44 {
public:
    SkM44() : fMat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // From a 3×3 matrix: x, y and w map as in the 3×3, z passes through.
    explicit SkM44(const SkMatrix& m);
    // Row-major arguments.
    static SkM44 Rows(const SkScalar r[16]);
    // The default z arguments, 0 here and 1 for Scale, leave z unchanged for plain 2D use.
    static SkM44 Translate(SkScalar x, SkScalar y, SkScalar z = 0);
    static SkM44 Scale(SkScalar x, SkScalar y, SkScalar z = 1);

    // Takes row then column, though columns are stored one after another: the x translation rc(0,
    // 3) is fMat[12]. Both indices must be 0 to 3.
    SkScalar rc(int r, int c) const { return fMat[c * 4 + r]; }
    void setRC(int r, int c, SkScalar v) { fMat[c * 4 + r] = v; }
    // Drops the z row and column.
    SkMatrix asM33() const;
    // Same order rule as in SkMatrix: pre puts m on the right, so it acts first; post puts it on
    // the left.
    SkM44& preConcat(const SkM44& m) { return setConcat(*this, m); }
    SkM44& postConcat(const SkM44& m) { return setConcat(m, *this); }
    SkM44& setConcat(const SkM44& a, const SkM44& b);
    friend SkM44 operator*(const SkM44& a, const SkM44& b) { SkM44 m; m.setConcat(a, b); return m; }
    // The z row and column count as well, so two matrices with equal asM33 results can still
    // compare as different.
    friend bool operator==(const SkM44& a, const SkM44& b) {
        for (int i = 0; i < 16; ++i) if (a.fMat[i] != b.fMat[i]) return false;
        return true;
    }

private:
    SkScalar fMat[16];
};
