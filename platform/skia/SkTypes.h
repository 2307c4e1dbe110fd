/*
 * Gives the drawing layer its shared vocabulary of scalar, glyph and tag types, small option enums
 * and float helpers, with all functions inline or constexpr so that the header needs no source
 * file.
 */
#pragma once
// Basic scalar types and helpers of the drawing layer.

#include <cmath>
#include <cstdint>
#include <cstddef>

using SkScalar = float;
using SkAlpha = uint8_t;
using SkGlyphID = uint16_t;
using SkUnichar = int32_t;
using SkFourByteTag = uint32_t;

constexpr SkScalar SK_Scalar1 = 1.0f;
constexpr SkScalar SK_ScalarHalf = 0.5f;
constexpr SkScalar SK_ScalarPI = 3.14159265358979323846f;
// 1/4096, about 0.000244; the default tolerance of both comparisons below.
constexpr SkScalar SK_ScalarNearlyZero = 1.0f / (1 << 12);
constexpr SkScalar SK_ScalarInfinity = INFINITY;
constexpr SkScalar SK_ScalarMax = 3.402823466e+38f;

// The first character lands in the top byte, so 'w','g','h','t' gives 0x77676874. Going through
// uint8_t stops a negative char from sign-extending over the other bytes.
constexpr SkFourByteTag SkSetFourByteTag(char a, char b, char c, char d) {
    return (SkFourByteTag(uint8_t(a)) << 24) | (SkFourByteTag(uint8_t(b)) << 16) |
           (SkFourByteTag(uint8_t(c)) << 8) | SkFourByteTag(uint8_t(d));
}

inline bool SkScalarNearlyZero(SkScalar x, SkScalar tol = SK_ScalarNearlyZero) {
    return std::fabs(x) <= tol;
}
inline bool SkScalarNearlyEqual(SkScalar x, SkScalar y, SkScalar tol = SK_ScalarNearlyZero) {
    return std::fabs(x - y) <= tol;
}
inline bool SkScalarIsFinite(SkScalar x) { return std::isfinite(x); }
inline SkScalar SkDegreesToRadians(SkScalar d) { return d * (SK_ScalarPI / 180.0f); }

enum class SkBudgeted : bool { kNo = false, kYes = true };
enum class SkBackingFit { kApprox, kExact };

enum class SkClipOp { kDifference, kIntersect };
enum class SkTileMode { kClamp, kRepeat, kMirror, kDecal };
