#pragma once
// Font kinds, the process-wide typeface cache, the text style record and the paragraph font
// collection that maps the kinds' family names to our typefaces.

#include "platform/skia/SkFont.h"
#include "platform/skia/SkParagraph.h"

#include <array>
#include <utility>
#include <vector>

namespace juce
{
using KVLFontKind = int32_t;
inline constexpr int kKVLNumFontKinds = 14;
// The narrow numbers kind: the numbers font drawn at this horizontal scale.
inline constexpr KVLFontKind kKVLNumbersNarrowKind = 5;
inline constexpr float kKVLNumbersNarrowScaleX = 0.8f;

// Family names by font kind; built at load, read-only afterwards.
extern const std::array<SkString, kKVLNumFontKinds> kFontFamilyNames;
// The family name of a kind; kinds outside 0..13 take kind 0's.
const SkString& fontFamilyName (KVLFontKind kind) noexcept;

// The cached typeface of a kind (null when its font could not be loaded; not retried).
sk_sp<SkTypeface> getTypefaceForFontKind (KVLFontKind kind);
// The variable text font cloned at (wght, wdth, slnt).
sk_sp<SkTypeface> makeVariableTypeface (float wght, float wdth, float slnt);
sk_sp<SkTypeface> makeTypefaceFromData (const void* bytes, size_t size);

// Where the two variable text fonts come from: the installed file when it exists, otherwise
// the copy built into the plug-in.
sk_sp<SkData> loadVariableTextFontData (bool second);

struct KVLTextStyle
{
    using Coordinates = std::vector<std::pair<SkFourByteTag, float>>;

    KVLTextStyle();
    KVLTextStyle (KVLFontKind kind, uint32_t colour, int32_t alignment, uint32_t outlineColour, int32_t outlineWidth,
                  float size, const Coordinates& extraCoordinates = {});

    KVLFontKind kind = 0;
    SkFont font;
    float size = 24.0f;
    uint32_t colour = 0xff111111;
    int32_t alignment = 1; // 0 left, 1 centre, 2 right
    uint32_t outlineColour = 0xff111111;
    int32_t outlineWidth = 0;
};

// The paragraph font collection, built once per process on first use.
sk_sp<skia::textlayout::FontCollection> getFontCollection();
sk_sp<skia::textlayout::FontCollection> buildFontCollection();
} // namespace juce
