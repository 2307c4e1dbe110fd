#pragma once
// Drawable elements read from the drawing document's element arrays, and their drawing.

#include "product/DVNChecked.h"

#include "platform/skia/SkCanvas.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace juce
{
struct KVLDrawingElement
{
    struct Shadow
    {
        uint32_t colour = 0; // alpha already replaced by the opacity
        int32_t radius = 0;
        bool operator== (const Shadow& o) const noexcept { return colour == o.colour && radius == o.radius; }
    };
    struct Stroke
    {
        float width = 0.0f;
        uint32_t colour = 0;
        bool operator== (const Stroke& o) const noexcept { return width == o.width && colour == o.colour; }
    };

    void draw (SkCanvas* canvas) const;

    SkRect bounds {}; // x, y as fLeft/fTop; width/height as the rect's size
    DVNChecked<Shadow> shadow;
    SkIRect shadowClip {};
    SkPath path;
    uint32_t fillColour = 0;
    DVNChecked<Stroke> stroke;
    sk_sp<SkShader> fillShader;
    sk_sp<SkPathEffect> pathEffect;
    sk_sp<SkMaskFilter> maskFilter;
};

struct KVLDrawingElementList
{
    void draw (SkCanvas* canvas) const;
    // Union of the element boxes with positive width and height; empty when none qualifies.
    SkRect bounds() const;

    std::vector<KVLDrawingElement> elements;
    float groupAlpha = 1.0f;
};

// Shadow opacity as an alpha byte (0 at or below 0, 255 at or above 1, else rounded half to even).
uint8_t shadowAlphaByte (float opacity) noexcept;

// Reads an element array (or object, or single element). A malformed element (wrong JSON
// types, short arrays, non-finite or out-of-range numbers, missing "default") is skipped;
// nothing here throws.
KVLDrawingElementList readDrawingElements (const nlohmann::json& value, const std::string& themeName,
                                           const std::set<int>& hiddenParameters);
inline const char* themeNameFor (int32_t theme) noexcept { return theme == 1 ? "dark" : "default"; }
} // namespace juce
