/*
 * Supplies the coordinate pairs that the rectangle and path code builds on, as plain aggregates
 * that start at zero. Positions and directions share one type, since SkVector is an alias of
 * SkPoint: length and the products read a pair as an offset from the origin, and Distance is the
 * length of a difference.
 */
#pragma once
// Points and vectors.

#include "platform/skia/SkTypes.h"

struct SkIPoint {
    int32_t fX = 0, fY = 0;
    static constexpr SkIPoint Make(int32_t x, int32_t y) { return {x, y}; }
    int32_t x() const { return fX; }
    int32_t y() const { return fY; }
    bool operator==(const SkIPoint& o) const { return fX == o.fX && fY == o.fY; }
};

struct SkPoint {
    SkScalar fX = 0, fY = 0;

    static constexpr SkPoint Make(SkScalar x, SkScalar y) { return {x, y}; }
    SkScalar x() const { return fX; }
    SkScalar y() const { return fY; }
    void set(SkScalar x, SkScalar y) { fX = x; fY = y; }
    void offset(SkScalar dx, SkScalar dy) { fX += dx; fY += dy; }
    SkScalar length() const { return std::sqrt(fX * fX + fY * fY); }
    SkScalar distanceToOrigin() const { return length(); }
    bool isFinite() const { return std::isfinite(fX) && std::isfinite(fY); }
    bool equals(SkScalar x, SkScalar y) const { return fX == x && fY == y; }
    // Divides both parts by the length, so (3, 4) with length 5 becomes (0.6, 0.8). On failure the
    // vector is left at zero, not at its old value.
    bool normalize() {
        SkScalar len = length();
        // The negated test also catches a NaN length, which len <= 0 would let through. An
        // infinite length can come from finite parts whose squares overflow.
        if (!(len > 0) || !std::isfinite(len)) { fX = fY = 0; return false; }
        fX /= len; fY /= len;
        return true;
    }
    static SkScalar Distance(const SkPoint& a, const SkPoint& b) { return (a - b).length(); }
    static SkScalar DotProduct(const SkPoint& a, const SkPoint& b) { return a.fX * b.fX + a.fY * b.fY; }
    // The sign tells the turn from a to b: (1, 0) with (0, 1) gives 1, the swapped pair gives -1,
    // and parallel vectors give 0.
    static SkScalar CrossProduct(const SkPoint& a, const SkPoint& b) { return a.fX * b.fY - a.fY * b.fX; }

    SkPoint operator-() const { return {-fX, -fY}; }
    SkPoint& operator+=(const SkPoint& o) { fX += o.fX; fY += o.fY; return *this; }
    SkPoint& operator-=(const SkPoint& o) { fX -= o.fX; fY -= o.fY; return *this; }
    SkPoint operator*(SkScalar s) const { return {fX * s, fY * s}; }
    friend SkPoint operator+(const SkPoint& a, const SkPoint& b) { return {a.fX + b.fX, a.fY + b.fY}; }
    friend SkPoint operator-(const SkPoint& a, const SkPoint& b) { return {a.fX - b.fX, a.fY - b.fY}; }
    friend bool operator==(const SkPoint& a, const SkPoint& b) { return a.fX == b.fX && a.fY == b.fY; }
    friend bool operator!=(const SkPoint& a, const SkPoint& b) { return !(a == b); }
};
using SkVector = SkPoint;

struct SkV2 { float x = 0, y = 0; };
struct SkV3 { float x = 0, y = 0, z = 0; };
