/*
 * Builds typefaces from font files or built-in bytes and hands them out by font kind. Most kinds
 * are clones of one variable text font at fixed axis positions, while others come from embedded
 * fonts. Each typeface is made on first request and then kept in a function-local static, which
 * C++ initialises once even when threads race for it. KVLTextStyle turns a kind into a ready
 * SkFont, and the font collection registers typefaces under their family names for paragraph
 * layout.
 */
#include "ui/toolkit/KVLFonts.h"

#include "product/ProductIdentity.h"
#include "product/ProductTables.h"

#include <BinaryData.h>
#include <KVLTextFontData.h>

#include <fstream>
#include <mutex>

namespace juce
{
// Filled during static initialisation, so initialisers in other source files must not read it:
// their order relative to this one is not fixed.
const std::array<SkString, kKVLNumFontKinds> kFontFamilyNames = [] {
    std::array<SkString, kKVLNumFontKinds> names;
    for (int k = 0; k < kKVLNumFontKinds; ++k)
        names[static_cast<size_t> (k)] = SkString (fontFamilyNameForKind (k));
    return names;
}();

const SkString& fontFamilyName (KVLFontKind kind) noexcept
{
    return kFontFamilyNames[(kind >= 0 && kind < kKVLNumFontKinds) ? static_cast<size_t> (kind) : 0];
}

namespace
{
bool fileExists (const std::string& path)
{
    std::ifstream f (path, std::ios::binary);
    return f.good();
}

// The base face from which makeVariableTypeface clones. A null result is kept as well, and then
// those clones are null too.
sk_sp<SkTypeface> variableTextFont()
{
    static const sk_sp<SkTypeface> face = [] {
        auto data = loadVariableTextFontData (false);
        return data != nullptr ? SkTypeface::MakeFromData (data, 0) : nullptr;
    }();
    return face;
}

sk_sp<SkTypeface> embedded (const char* bytes, int size)
{
    return makeTypefaceFromData (bytes, static_cast<size_t> (size));
}
} // namespace

sk_sp<SkData> loadVariableTextFontData (bool second)
{
    const std::string& path = second ? kText2vFontPath : kTextvFontPath;
    // A file that opens but cannot be loaded also falls through to the built-in bytes.
    if (fileExists (path))
        if (auto data = SkData::MakeFromFileName (path.c_str()))
            return data;
    // Skia refers to these bytes without copying them, which works because the built-in arrays
    // live as long as the loaded binary.
    if (second)
        return SkData::MakeWithoutCopy (KVLTextFontData::_text2v_1, static_cast<size_t> (KVLTextFontData::_text2v_1Size));
    return SkData::MakeWithoutCopy (KVLTextFontData::_textv_1, static_cast<size_t> (KVLTextFontData::_textv_1Size));
}

sk_sp<SkTypeface> makeVariableTypeface (float wght, float wdth, float slnt)
{
    auto base = variableTextFont();
    if (base == nullptr)
        return nullptr;
    const SkFontArguments::VariationPosition::Coordinate coords[] = {
        { SkSetFourByteTag ('w', 'g', 'h', 't'), wght },
        { SkSetFourByteTag ('w', 'd', 't', 'h'), wdth },
        { SkSetFourByteTag ('s', 'l', 'n', 't'), slnt },
    };
    // The arguments only point at coords, so the array has to live until makeClone returns. The
    // count of 3 must follow the array's length.
    SkFontArguments args;
    args.setCollectionIndex (0);
    args.setVariationDesignPosition ({ coords, 3 });
    return base->makeClone (args);
}

sk_sp<SkTypeface> makeTypefaceFromData (const void* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    // Skia gets its own copy, so the caller may free the buffer as soon as this returns.
    return SkTypeface::MakeFromData (SkData::MakeWithCopy (bytes, size), 0);
}

// Kinds 3, 4 and 5 share one typeface; the narrower look of kind 5 is added in KVLTextStyle. Kinds
// outside the known range get the face of kind 0, matching fontFamilyName.
sk_sp<SkTypeface> getTypefaceForFontKind (KVLFontKind kind)
{
    switch (kind)
    {
        // A negative slnt leans the letters to the right, so -10 gives an oblique face.
        case 1: { static const auto f = makeVariableTypeface (500, 90, -10); return f; }
        case 2: { static const auto f = makeVariableTypeface (800, 100, 0); return f; }
        case 3:
        case 4:
        case 5: { static const auto f = embedded (BinaryData::DvnNumbersCompressed_ttf, BinaryData::DvnNumbersCompressed_ttfSize); return f; }
        case 6: { static const auto f = embedded (BinaryData::PluginSymbols_otf, BinaryData::PluginSymbols_otfSize); return f; }
        case 7: { static const auto f = makeVariableTypeface (800, 60, 0); return f; }
        case 8: { static const auto f = makeVariableTypeface (800, 50, 0); return f; }
        case 9: { static const auto f = makeVariableTypeface (500, 50, -10); return f; }
        case 10: { static const auto f = makeVariableTypeface (550, 80, 0); return f; }
        case 11: { static const auto f = makeVariableTypeface (700, 50, 0); return f; }
        case 12: { static const auto f = embedded (BinaryData::CustomEmbedFont_ttf, BinaryData::CustomEmbedFont_ttfSize); return f; }
        case 13:
        {
            static const auto f = [] {
                auto data = loadVariableTextFontData (true);
                return data != nullptr ? SkTypeface::MakeFromData (data, 0) : nullptr;
            }();
            return f;
        }
        default: { static const auto f = makeVariableTypeface (600, 90, 0); return f; }
    }
}

KVLTextStyle::KVLTextStyle() : KVLTextStyle (0, 0xff111111, 1, 0xff111111, 0, 24.0f) {}

KVLTextStyle::KVLTextStyle (KVLFontKind k, uint32_t c, int32_t align, uint32_t oc, int32_t ow, float sz,
                            const Coordinates& extra)
    : kind (k), size (sz), colour (c), alignment (align), outlineColour (oc), outlineWidth (ow)
{
    auto face = getTypefaceForFontKind (kind);
    // Extra coordinates produce a new clone for each style built, leaving the cached typeface of
    // the kind untouched for its other users.
    if (! extra.empty() && face != nullptr)
    {
        std::vector<SkFontArguments::VariationPosition::Coordinate> coords;
        for (const auto& [tag, value] : extra)
            coords.push_back ({ tag, value });
        SkFontArguments args;
        args.setCollectionIndex (0);
        args.setVariationDesignPosition ({ coords.data(), static_cast<int> (coords.size()) });
        face = face->makeClone (args);
    }
    // Assigning the font replaces all its settings, so the scale, edging and hinting below have to
    // come after it. At the narrow kind's 0.8 scale, an advance of 10 becomes 8.
    font = SkFont (face, size);
    // Our numbers font is not condensed: the narrow kind draws it narrower, so a value such
    // as "+30.0" fits the small boxes set in this kind (the gain trims).
    if (kind == kKVLNumbersNarrowKind)
        font.setScaleX (kKVLNumbersNarrowScaleX);
    font.setEdging (SkFont::Edging::kSubpixelAntiAlias);
    font.setHinting (SkFontHinting::kNone);
    font.setSubpixel (true);
}

sk_sp<skia::textlayout::FontCollection> buildFontCollection()
{
    auto provider = sk_make_sp<skia::textlayout::TypefaceFontProvider>();
    // A kind whose typeface failed to load is passed over, so one missing font does not keep the
    // others out of the collection.
    for (int kind : { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13, 11 })
        if (auto face = getTypefaceForFontKind (kind))
            provider->registerTypeface (face, kFontFamilyNames[static_cast<size_t> (kind)]);
    // Paragraph layout asks the asset manager before the default one, so a family registered here
    // wins over a system font of the same name.
    auto collection = sk_make_sp<skia::textlayout::FontCollection>();
    collection->setDefaultFontManager (SkFontMgr::RefDefault());
    collection->setAssetFontManager (provider);
    return collection;
}

sk_sp<skia::textlayout::FontCollection> getFontCollection()
{
    static const sk_sp<skia::textlayout::FontCollection> collection = buildFontCollection();
    return collection;
}
} // namespace juce
