#pragma once
// Text to outlines for the artwork: shaped with the drawing layer's shaper (bidi, scripts,
// font fallback) in our own fonts, glyph outlines placed into one path.

#include "platform/skia/SkFont.h"
#include "platform/skia/SkShaper.h"

#include <string>

namespace artwork
{
struct TextPath
{
    SkPath path;      // baseline at y = 0, pen starting at x = 0
    float advance = 0; // total advance
    float capHeight = 0;
};

// The document stores no conic weights: conics (rounded rectangles, circles) become quadratics.
SkPath withoutConics (const SkPath& src);

// tracking: extra space after every glyph (in the text's visual order).
// fallbackWeight: the weight asked of system fonts for characters our fonts lack.
TextPath textToPath (const std::string& utf8, const SkFont& font, float tracking, int fallbackWeight = 400);
// Asemic writing: invented pen strokes that read like cursive handwriting, derived
// deterministically from the text (one stroke per word). Drawn as a stroke, not filled.
TextPath asemicPath (const std::string& utf8, float size);
} // namespace artwork
