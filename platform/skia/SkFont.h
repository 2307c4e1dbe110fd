#pragma once
// Typefaces (FreeType faces, variable instances), fonts, font metrics and the system font
// manager (fontconfig).

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkData.h"
#include "platform/skia/SkPath.h"

class SkFontStyle {
public:
    enum Weight { kThin_Weight = 100, kLight_Weight = 300, kNormal_Weight = 400, kMedium_Weight = 500,
                  kSemiBold_Weight = 600, kBold_Weight = 700, kExtraBold_Weight = 800, kBlack_Weight = 900 };
    enum Width { kCondensed_Width = 3, kNormal_Width = 5, kExpanded_Width = 7 };
    enum Slant { kUpright_Slant, kItalic_Slant, kOblique_Slant };
    constexpr SkFontStyle(int weight, int width, Slant slant) : fWeight(weight), fWidth(width), fSlant(slant) {}
    constexpr SkFontStyle() : SkFontStyle(kNormal_Weight, kNormal_Width, kUpright_Slant) {}
    static constexpr SkFontStyle Normal() { return SkFontStyle(); }
    static constexpr SkFontStyle Bold() { return SkFontStyle(kBold_Weight, kNormal_Width, kUpright_Slant); }
    static constexpr SkFontStyle Italic() { return SkFontStyle(kNormal_Weight, kNormal_Width, kItalic_Slant); }
    int weight() const { return fWeight; }
    int width() const { return fWidth; }
    Slant slant() const { return fSlant; }
    bool operator==(const SkFontStyle& o) const { return fWeight == o.fWeight && fWidth == o.fWidth && fSlant == o.fSlant; }

private:
    int fWeight, fWidth;
    Slant fSlant;
};

struct SkFontArguments {
    struct VariationPosition {
        struct Coordinate {
            SkFourByteTag axis;
            float value;
        };
        const Coordinate* coordinates = nullptr;
        int coordinateCount = 0;
    };
    struct Palette {
        struct Override { int index; SkColor color; };
        int index = 0;
        const Override* overrides = nullptr;
        int overrideCount = 0;
    };
    SkFontArguments& setCollectionIndex(int i) { fCollectionIndex = i; return *this; }
    SkFontArguments& setVariationDesignPosition(VariationPosition p) { fVariation = p; return *this; }
    SkFontArguments& setPalette(Palette p) { fPalette = p; return *this; }
    int getCollectionIndex() const { return fCollectionIndex; }
    VariationPosition getVariationDesignPosition() const { return fVariation; }

private:
    int fCollectionIndex = 0;
    VariationPosition fVariation;
    Palette fPalette;
};

struct SkFontMetrics {
    enum { kUnderlineThicknessIsValid_Flag = 1, kUnderlinePositionIsValid_Flag = 2 };
    uint32_t fFlags = 0;
    SkScalar fTop = 0;      // greatest extent above the baseline (negative)
    SkScalar fAscent = 0;   // recommended distance above the baseline (negative)
    SkScalar fDescent = 0;  // recommended distance below the baseline (positive)
    SkScalar fBottom = 0;
    SkScalar fLeading = 0;
    SkScalar fAvgCharWidth = 0;
    SkScalar fMaxCharWidth = 0;
    SkScalar fXMin = 0, fXMax = 0;
    SkScalar fXHeight = 0;
    SkScalar fCapHeight = 0;
    SkScalar fUnderlineThickness = 0, fUnderlinePosition = 0;
    SkScalar fStrikeoutThickness = 0, fStrikeoutPosition = 0;
};

struct hb_font_t;

// One face of a font file, possibly at a variation instance. Thread-safe: the FreeType face
// sits behind a lock, the HarfBuzz font is immutable, outlines are cached per glyph.
class SkTypeface : public SkRefCnt {
public:
    static sk_sp<SkTypeface> MakeFromFile(const char path[], int index = 0);
    static sk_sp<SkTypeface> MakeFromData(sk_sp<SkData> data, int index = 0);
    // The system's default face (fontconfig's best match for no family); made once per process.
    // Null only when the system has no fonts at all.
    static sk_sp<SkTypeface> MakeDefault();
    // A new instance of the same file at the given variation coordinates (axes the font lacks
    // are ignored; values are clamped to the axis range).
    sk_sp<SkTypeface> makeClone(const SkFontArguments& args) const;
    ~SkTypeface() override;

    int getUnitsPerEm() const { return fUnitsPerEm; }
    int countGlyphs() const { return fGlyphCount; }
    SkGlyphID unicharToGlyph(SkUnichar c) const;
    void unicharsToGlyphs(const SkUnichar uni[], int count, SkGlyphID glyphs[]) const;
    void getFamilyName(SkString* name) const { *name = fFamily; }
    SkFontStyle fontStyle() const { return fStyle; }
    uint32_t uniqueID() const { return fID; }
    // Returns the number of axes; fills up to count coordinates of this instance.
    int getVariationDesignPosition(SkFontArguments::VariationPosition::Coordinate coords[], int count) const;
    static bool Equal(const SkTypeface* a, const SkTypeface* b) { return a == b; }

    // Glyph outline in font units (y down); the cache makes repeated calls cheap.
    const SkPath& glyphPath(SkGlyphID glyph) const;
    // Horizontal advance in font units (variations applied).
    float glyphAdvance(SkGlyphID glyph) const;
    hb_font_t* hbFont() const { return fHbFont; }
    const SkData* data() const { return fData.get(); }
    // Raw font metrics in font units: ascender, descender (negative), line gap, cap height, x-height.
    struct UnitMetrics { float ascender, descender, lineGap, capHeight, xHeight, xMin, yMin, xMax, yMax,
                         underlinePos, underlineThickness; };
    const UnitMetrics& unitMetrics() const { return fMetrics; }

private:
    struct Impl;
    SkTypeface() = default;
    static sk_sp<SkTypeface> Create(sk_sp<SkData> data, int index, const SkFontArguments::VariationPosition* var);

    sk_sp<SkData> fData;
    int fIndex = 0;
    std::unique_ptr<Impl> fImpl;
    hb_font_t* fHbFont = nullptr;
    int fUnitsPerEm = 1000;
    int fGlyphCount = 0;
    SkString fFamily;
    SkFontStyle fStyle;
    uint32_t fID = 0;
    UnitMetrics fMetrics{};
    std::vector<SkFontArguments::VariationPosition::Coordinate> fCoords;
    mutable std::mutex fMutex;
    mutable std::unordered_map<SkGlyphID, SkPath> fPaths;
    mutable std::unordered_map<SkGlyphID, float> fAdvances;
};

enum class SkFontHinting { kNone, kSlight, kNormal, kFull };

class SkFont {
public:
    enum class Edging { kAlias, kAntiAlias, kSubpixelAntiAlias };

    SkFont();
    SkFont(sk_sp<SkTypeface> typeface, SkScalar size = 12);
    SkFont(sk_sp<SkTypeface> typeface, SkScalar size, SkScalar scaleX, SkScalar skewX);

    SkTypeface* getTypeface() const { return fTypeface.get(); }
    sk_sp<SkTypeface> refTypeface() const { return fTypeface; }
    // The face text is shaped, measured and drawn with: the one set, or the default typeface
    // when none is set.
    SkTypeface* getTypefaceOrDefault() const { return fTypeface ? fTypeface.get() : DefaultFace(); }
    sk_sp<SkTypeface> refTypefaceOrDefault() const { return sk_ref_sp(getTypefaceOrDefault()); }
    void setTypeface(sk_sp<SkTypeface> tf) { fTypeface = std::move(tf); }
    SkScalar getSize() const { return fSize; }
    void setSize(SkScalar s) { if (s >= 0 && std::isfinite(s)) fSize = s; }
    SkScalar getScaleX() const { return fScaleX; }
    void setScaleX(SkScalar s) { fScaleX = s; }
    SkScalar getSkewX() const { return fSkewX; }
    void setSkewX(SkScalar s) { fSkewX = s; }
    bool isSubpixel() const { return fSubpixel; }
    void setSubpixel(bool v) { fSubpixel = v; }
    SkFontHinting getHinting() const { return fHinting; }
    void setHinting(SkFontHinting h) { fHinting = h; }
    Edging getEdging() const { return fEdging; }
    void setEdging(Edging e) { fEdging = e; }
    bool isEmbolden() const { return fEmbolden; }
    void setEmbolden(bool v) { fEmbolden = v; }
    bool isLinearMetrics() const { return fLinear; }
    void setLinearMetrics(bool v) { fLinear = v; }
    bool isBaselineSnap() const { return false; }
    void setBaselineSnap(bool) {}

    // Fills metrics scaled to the size; returns the recommended line spacing.
    SkScalar getMetrics(SkFontMetrics* metrics) const;
    SkScalar getSpacing() const { return getMetrics(nullptr); }
    int textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[],
                     int maxGlyphCount) const;
    int countText(const void* text, size_t byteLength, SkTextEncoding encoding) const {
        return textToGlyphs(text, byteLength, encoding, nullptr, 0);
    }
    SkGlyphID unicharToGlyph(SkUnichar uni) const {
        const SkTypeface* tf = getTypefaceOrDefault();
        return tf ? tf->unicharToGlyph(uni) : 0;
    }
    // Sum of the advances (no shaping); bounds of the outlines when asked.
    SkScalar measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds = nullptr,
                         const SkPaint* paint = nullptr) const;
    void getWidths(const SkGlyphID glyphs[], int count, SkScalar widths[], SkRect bounds[] = nullptr) const;
    void getXPos(const SkGlyphID glyphs[], int count, SkScalar xpos[], SkScalar origin = 0) const;
    bool getPath(SkGlyphID glyph, SkPath* path) const;
    // Calls proc with each glyph's outline in font units and the matrix to the font's size
    // (the path is null for glyphs without one).
    void getPaths(const SkGlyphID glyphs[], int count,
                  void (*glyphPathProc)(const SkPath* pathOrNull, const SkMatrix& mx, void* ctx), void* ctx) const;
    // Font units to the font's size (x scaled and skewed as set).
    SkMatrix unitsToSize() const;

private:
    static SkTypeface* DefaultFace();
    sk_sp<SkTypeface> fTypeface;
    SkScalar fSize = 12, fScaleX = 1, fSkewX = 0;
    SkFontHinting fHinting = SkFontHinting::kNormal;
    Edging fEdging = Edging::kAntiAlias;
    bool fSubpixel = false, fEmbolden = false, fLinear = false;
};

// System fonts through fontconfig. The matching functions are virtual so that other font
// managers (the paragraph layer's typeface provider) can stand in for it.
class SkFontMgr : public SkRefCnt {
public:
    static sk_sp<SkFontMgr> RefDefault();
    // Best system face for the family and style; null when fontconfig finds nothing at all.
    virtual sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const;
    // A face that has the character, preferring the family and the languages; null if none does.
    virtual sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style,
                                                        const char* bcp47[], int bcp47Count, SkUnichar character) const;
    virtual sk_sp<SkTypeface> legacyMakeTypeface(const char familyName[], SkFontStyle style) const;
    sk_sp<SkTypeface> makeFromFile(const char path[], int index = 0) const;
    sk_sp<SkTypeface> makeFromData(sk_sp<SkData> data, int index = 0) const;

private:
    sk_sp<SkTypeface> fromPattern(void* fcPattern) const;
    mutable std::mutex fMutex;
    mutable std::unordered_map<std::string, sk_sp<SkTypeface>> fCache;
};
