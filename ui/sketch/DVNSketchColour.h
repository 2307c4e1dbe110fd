#pragma once
// Colour helpers of the sketches: RGB <-> hue, saturation, lightness and the HSL
// interpolation the meters colour their bars with.

#include "platform/skia/SkColor.h"

namespace DVNSketchColour
{
struct HSL
{
    float h = 0.0f, s = 0.0f, l = 0.0f; // h in degrees
};

HSL toHSL (float r, float g, float b);
// Alpha 1.
SkColor4f fromHSL (const HSL& hsl);
// HSL interpolation of a towards b by x (hue the short way round; grey takes the other hue).
SkColor4f interpolate (const SkColor4f& a, const SkColor4f& b, float x);
} // namespace DVNSketchColour
