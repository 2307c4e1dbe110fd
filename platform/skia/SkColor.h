/*
 * Packs and unpacks 8-bit colour channels and offers a float form with named constants for both.
 * The two forms order their channels differently: SkColor has alpha in the top byte, while
 * SkColor4f lists it last. FromColor and toSkColor convert between them.
 */
#pragma once
// Colours: 32-bit unpremultiplied ARGB (SkColor) and four floats (SkColor4f).

#include "platform/skia/SkTypes.h"

using SkColor = uint32_t;
using SkPMColor = uint32_t;

// Each channel is masked, not clamped, so 256 becomes 0. For example (0x80, 0x11, 0x22, 0x33)
// gives 0x80112233.
constexpr SkColor SkColorSetARGB(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (SkColor(a & 0xFF) << 24) | (SkColor(r & 0xFF) << 16) | (SkColor(g & 0xFF) << 8) |
           SkColor(b & 0xFF);
}
constexpr SkColor SkColorSetRGB(unsigned r, unsigned g, unsigned b) {
    return SkColorSetARGB(0xFF, r, g, b);
}
constexpr unsigned SkColorGetA(SkColor c) { return (c >> 24) & 0xFF; }
constexpr unsigned SkColorGetR(SkColor c) { return (c >> 16) & 0xFF; }
constexpr unsigned SkColorGetG(SkColor c) { return (c >> 8) & 0xFF; }
constexpr unsigned SkColorGetB(SkColor c) { return c & 0xFF; }
// Colour bits stay untouched because the format is unpremultiplied: 0xFF888888 with alpha 0x80
// becomes 0x80888888.
constexpr SkColor SkColorSetA(SkColor c, unsigned a) { return (c & 0x00FFFFFF) | (SkColor(a & 0xFF) << 24); }

constexpr SkAlpha SK_AlphaTRANSPARENT = 0x00;
constexpr SkAlpha SK_AlphaOPAQUE = 0xFF;
constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xFF000000;
constexpr SkColor SK_ColorDKGRAY = 0xFF444444;
constexpr SkColor SK_ColorGRAY = 0xFF888888;
constexpr SkColor SK_ColorLTGRAY = 0xFFCCCCCC;
constexpr SkColor SK_ColorWHITE = 0xFFFFFFFF;
constexpr SkColor SK_ColorRED = 0xFFFF0000;
constexpr SkColor SK_ColorGREEN = 0xFF00FF00;
constexpr SkColor SK_ColorBLUE = 0xFF0000FF;
constexpr SkColor SK_ColorYELLOW = 0xFFFFFF00;
constexpr SkColor SK_ColorCYAN = 0xFF00FFFF;
constexpr SkColor SK_ColorMAGENTA = 0xFFFF00FF;

// Unpremultiplied colour with float components in [0, 1].
struct SkColor4f {
    // Keep this order: the brace initialisers below and callers indexing vec() depend on it.
    float fR = 0, fG = 0, fB = 0, fA = 0;

    bool operator==(const SkColor4f& o) const { return fR == o.fR && fG == o.fG && fB == o.fB && fA == o.fA; }
    bool operator!=(const SkColor4f& o) const { return !(*this == o); }
    // Alpha is scaled too, so kRed times 0.5 gives {0.5, 0, 0, 0.5}.
    SkColor4f operator*(float s) const { return {fR * s, fG * s, fB * s, fA * s}; }
    // An exact comparison, so 0.999 does not count as opaque, and neither does a value above 1.
    bool isOpaque() const { return fA == 1.0f; }
    const float* vec() const { return &fR; }
    float* vec() { return &fR; }
    SkColor4f makeOpaque() const { return {fR, fG, fB, 1.0f}; }
    SkColor4f pinAlpha() const;

    static SkColor4f FromColor(SkColor c);
    SkColor toSkColor() const;
};

namespace SkColors {
constexpr SkColor4f kTransparent = {0, 0, 0, 0};
constexpr SkColor4f kBlack = {0, 0, 0, 1};
constexpr SkColor4f kWhite = {1, 1, 1, 1};
constexpr SkColor4f kRed = {1, 0, 0, 1};
constexpr SkColor4f kGreen = {0, 1, 0, 1};
constexpr SkColor4f kBlue = {0, 0, 1, 1};
}  // namespace SkColors
