/*
 * Converts colours to hue, saturation and lightness and back, so that interpolate() can mix two of
 * them along the hue circle.
 */
#include "ui/sketch/DVNSketchColour.h"

#include <algorithm>
#include <cmath>

namespace DVNSketchColour
{
HSL toHSL (float r, float g, float b)
{
    const float mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b }), ch = mx - mn;
    HSL out;
    out.l = (mx + mn) * 0.5f;
    if (ch <= 0.0f)
        return out;
    if (mx == r)
        out.h = 60.0f * std::fmod ((g - b) / ch, 6.0f);
    else if (mx == g)
        out.h = 60.0f * ((b - r) / ch + 2.0f);
    else
        out.h = 60.0f * ((r - g) / ch + 4.0f);
    // fmod keeps the sign: for r 1, g 0, b 0.5 the hue comes out as -30 and becomes 330.
    if (out.h < 0.0f)
        out.h += 360.0f;
    // With channels in 0 to 1 the divisor cannot be zero here, since equal channels have already
    // returned.
    out.s = ch / (1.0f - std::fabs (mx + mn - 1.0f));
    return out;
}

SkColor4f fromHSL (const HSL& c)
{
    const float chroma = (1.0f - std::fabs (2.0f * c.l - 1.0f)) * c.s;
    const float hp = c.h / 60.0f;
    const float x = chroma * (1.0f - std::fabs (std::fmod (hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    if (hp < 1) { r = chroma; g = x; }
    else if (hp < 2) { r = x; g = chroma; }
    else if (hp < 3) { g = chroma; b = x; }
    else if (hp < 4) { g = x; b = chroma; }
    else if (hp < 5) { r = x; b = chroma; }
    else { r = chroma; b = x; }
    const float m = c.l - chroma * 0.5f;
    return { r + m, g + m, b + m, 1.0f };
}

SkColor4f interpolate (const SkColor4f& a, const SkColor4f& b, float x)
{
    HSL ha = toHSL (a.fR, a.fG, a.fB), hb = toHSL (b.fR, b.fG, b.fB);
    if (ha.s == 0.0f)
        ha.h = hb.h;
    if (hb.s == 0.0f)
        hb.h = ha.h;
    // Hues 350 and 10 lie 340 apart, so 10 becomes 370; halfway is 360, which the fmod below turns
    // into 0 instead of passing through 180.
    if (std::fabs (ha.h - hb.h) > 180.0f)
    {
        if (ha.h < hb.h)
            ha.h += 360.0f;
        else
            hb.h += 360.0f;
    }
    HSL mixed { std::fmod (ha.h + (hb.h - ha.h) * x, 360.0f), ha.s + (hb.s - ha.s) * x, ha.l + (hb.l - ha.l) * x };
    SkColor4f out = fromHSL (mixed);
    out.fA = a.fA + (b.fA - a.fA) * x;
    return out;
}
} // namespace DVNSketchColour
