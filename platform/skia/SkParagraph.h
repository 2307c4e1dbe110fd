#pragma once
// Paragraphs (skia::textlayout): styled text shaped with HarfBuzz, broken into lines at ICU
// line-break opportunities, reordered with ICU bidi, with alignment, a line limit with an
// ellipsis, hit-testing and word boundaries.
//
// Text positions in the paragraph's interface are UTF-16 code-unit indices into the whole
// text, as in the library this layer stands in for.
//
// Threads: a FontCollection may be shared between threads (its lookups lock); a builder and
// its paragraphs belong to one thread at a time.

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/skia/SkFont.h"
#include "platform/skia/SkPaint.h"

namespace skia {
namespace textlayout {

enum class TextAlign { kLeft, kRight, kCenter, kJustify, kStart, kEnd };
enum class TextDirection { kRtl, kLtr };
enum class Affinity { kUpstream, kDownstream };
enum class RectHeightStyle { kTight, kMax, kIncludeLineSpacingMiddle, kIncludeLineSpacingTop,
                             kIncludeLineSpacingBottom, kStrut };
enum class RectWidthStyle { kTight, kMax };

template <typename T>
struct SkRange {
    SkRange() : start(), end() {}
    SkRange(T s, T e) : start(s), end(e) {}
    T start, end;
    T width() const { return end - start; }
    bool empty() const { return start == end; }
    bool operator==(const SkRange& o) const { return start == o.start && end == o.end; }
};

struct TextBox {
    SkRect rect;
    TextDirection direction;
};

struct PositionWithAffinity {
    int32_t position = 0;
    Affinity affinity = Affinity::kDownstream;
};

struct FontFeature {
    SkString fName;
    int fValue;
};

struct LineMetrics {
    size_t fStartIndex = 0, fEndIndex = 0;               // UTF-16
    size_t fEndExcludingWhitespaces = 0, fEndIncludingNewline = 0;
    bool fHardBreak = false;
    double fAscent = 0, fDescent = 0, fHeight = 0, fWidth = 0, fLeft = 0, fBaseline = 0;
    size_t fLineNumber = 0;
};

// Families registered by name; a font manager that knows only those.
class TypefaceFontProvider : public SkFontMgr {
public:
    // Registers under the typeface's own family name; returns the number of families.
    size_t registerTypeface(sk_sp<SkTypeface> typeface);
    size_t registerTypeface(sk_sp<SkTypeface> typeface, const SkString& alias);
    int countFamilies() const;

    // The registered face of the family closest to the style; null for an unknown family.
    sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const override;
    sk_sp<SkTypeface> matchFamilyStyleCharacter(const char[], const SkFontStyle&, const char*[], int,
                                                SkUnichar) const override {
        return nullptr;
    }
    sk_sp<SkTypeface> legacyMakeTypeface(const char familyName[], SkFontStyle style) const override {
        return familyName ? matchFamilyStyle(familyName, style) : nullptr;
    }

private:
    mutable std::mutex fLock;
    std::map<std::string, std::vector<sk_sp<SkTypeface>>> fFamilies;
};

class FontCollection : public SkRefCnt {
public:
    FontCollection() = default;
    void setAssetFontManager(sk_sp<SkFontMgr> mgr);
    void setDynamicFontManager(sk_sp<SkFontMgr> mgr);
    void setTestFontManager(sk_sp<SkFontMgr> mgr);
    void setDefaultFontManager(sk_sp<SkFontMgr> mgr);
    void setDefaultFontManager(sk_sp<SkFontMgr> mgr, const char defaultFamilyName[]);
    sk_sp<SkFontMgr> getFallbackManager() const { return fDefault; }
    size_t getFontManagersCount() const;

    // For each family, the first manager that knows it (dynamic, asset, test, default); when no
    // family is found, the default manager's default face.
    std::vector<sk_sp<SkTypeface>> findTypefaces(const std::vector<SkString>& familyNames, SkFontStyle style);
    // A face that has the character (default manager; null when fallback is off).
    sk_sp<SkTypeface> defaultFallback(SkUnichar unicode, SkFontStyle style, const SkString& locale);
    sk_sp<SkTypeface> defaultFallback();

    void disableFontFallback() { fFallback = false; }
    void enableFontFallback() { fFallback = true; }
    bool fontFallbackEnabled() const { return fFallback; }
    void clearCaches();

private:
    std::vector<sk_sp<SkFontMgr>> managers() const;
    sk_sp<SkFontMgr> fDynamic, fAsset, fTest, fDefault;
    std::string fDefaultFamily;
    bool fFallback = true;
    std::mutex fLock;
    std::map<std::string, std::vector<sk_sp<SkTypeface>>> fCache;
};

class TextStyle {
public:
    TextStyle();
    SkColor getColor() const { return fColor; }
    void setColor(SkColor c) { fColor = c; }
    bool hasForeground() const { return fHasForeground; }
    SkPaint getForeground() const { return fForeground; }
    void setForegroundColor(const SkPaint& paint) { fForeground = paint; fHasForeground = true; }
    void clearForegroundColor() { fHasForeground = false; }

    const std::vector<SkString>& getFontFamilies() const { return fFamilies; }
    void setFontFamilies(std::vector<SkString> families) { fFamilies = std::move(families); }
    SkScalar getFontSize() const { return fSize; }
    void setFontSize(SkScalar size) { fSize = size; }
    SkFontStyle getFontStyle() const { return fStyle; }
    void setFontStyle(SkFontStyle style) { fStyle = style; }
    // A typeface used as is, before any family lookup.
    void setTypeface(sk_sp<SkTypeface> typeface) { fTypeface = std::move(typeface); }
    sk_sp<SkTypeface> refTypeface() const { return fTypeface; }

    void addFontFeature(const SkString& name, int value) { fFeatures.push_back({name, value}); }
    const std::vector<FontFeature>& getFontFeatures() const { return fFeatures; }
    void resetFontFeatures() { fFeatures.clear(); }

    // Line height as a multiple of the font size (only when the override is on).
    SkScalar getHeight() const { return fHeightOverride ? fHeight : 0; }
    void setHeight(SkScalar height) { fHeight = height; }
    bool getHeightOverride() const { return fHeightOverride; }
    void setHeightOverride(bool v) { fHeightOverride = v; }
    SkScalar getLetterSpacing() const { return fLetterSpacing; }
    void setLetterSpacing(SkScalar v) { fLetterSpacing = v; }
    const SkString& getLocale() const { return fLocale; }
    void setLocale(const SkString& locale) { fLocale = locale; }

private:
    SkColor fColor = SK_ColorWHITE;
    bool fHasForeground = false;
    SkPaint fForeground;
    std::vector<SkString> fFamilies;
    SkScalar fSize = 14;
    SkFontStyle fStyle;
    sk_sp<SkTypeface> fTypeface;
    std::vector<FontFeature> fFeatures;
    SkScalar fHeight = 1;
    bool fHeightOverride = false;
    SkScalar fLetterSpacing = 0;
    SkString fLocale;
};

class ParagraphStyle {
public:
    ParagraphStyle();
    const TextStyle& getTextStyle() const { return fTextStyle; }
    void setTextStyle(const TextStyle& style) { fTextStyle = style; }
    TextDirection getTextDirection() const { return fDirection; }
    void setTextDirection(TextDirection d) { fDirection = d; }
    TextAlign getTextAlign() const { return fAlign; }
    void setTextAlign(TextAlign a) { fAlign = a; }
    // Start/end resolved against the direction.
    TextAlign effective_align() const;
    size_t getMaxLines() const { return fMaxLines; }
    void setMaxLines(size_t n) { fMaxLines = n; }
    bool unlimited_lines() const { return fMaxLines == std::numeric_limits<size_t>::max(); }
    const std::u16string& getEllipsisUtf16() const { return fEllipsis16; }
    const SkString& getEllipsis() const { return fEllipsis; }
    void setEllipsis(const std::u16string& ellipsis);
    void setEllipsis(const SkString& ellipsis);
    bool ellipsized() const { return !fEllipsis.isEmpty(); }
    SkScalar getHeight() const { return fHeight; }
    void setHeight(SkScalar h) { fHeight = h; }
    // On: each tab is shaped as one space of its font. Off: as the font's own glyph for the tab
    // (for most fonts the missing-glyph box). A tab is whitespace for line breaking either way.
    bool getReplaceTabCharacters() const { return fReplaceTabs; }
    void setReplaceTabCharacters(bool v) { fReplaceTabs = v; }

private:
    TextStyle fTextStyle;
    TextDirection fDirection = TextDirection::kLtr;
    TextAlign fAlign = TextAlign::kStart;
    size_t fMaxLines = std::numeric_limits<size_t>::max();
    SkString fEllipsis;
    std::u16string fEllipsis16;
    SkScalar fHeight = 1;
    bool fReplaceTabs = false;
};

struct StyleBlock {
    size_t start, end;  // UTF-8 bytes
    TextStyle style;
};

class Paragraph {
public:
    Paragraph(ParagraphStyle style, sk_sp<FontCollection> fonts, std::string text, std::vector<StyleBlock> blocks);
    ~Paragraph();

    // Breaks the text into lines no wider than width (a word wider than the width is broken
    // between clusters). A line's trailing whitespace is left out of its width and alignment; it
    // hangs past the line's visual end: right of the text in a left-to-right paragraph, left of
    // it in a right-to-left one (where rectangles and hit-testing find it).
    void layout(SkScalar width);
    // Paints the laid-out lines with the paragraph's top-left corner at (x, y).
    void paint(SkCanvas* canvas, SkScalar x, SkScalar y);

    SkScalar getMaxWidth() const { return fWidth; }
    SkScalar getHeight() const { return fHeight; }
    SkScalar getMinIntrinsicWidth() const { return fMinIntrinsic; }
    SkScalar getMaxIntrinsicWidth() const { return fMaxIntrinsic; }
    SkScalar getAlphabeticBaseline() const { return fAlphabeticBaseline; }
    SkScalar getIdeographicBaseline() const { return fIdeographicBaseline; }
    SkScalar getLongestLine() const { return fLongestLine; }
    bool didExceedMaxLines() const { return fExceeded; }
    size_t lineNumber() const;
    void getLineMetrics(std::vector<LineMetrics>& metrics) const;

    void updateTextAlign(TextAlign align);
    void markDirty() { fDirty = true; }

    // Boxes covering the text range [start, end) (UTF-16), line by line in visual order;
    // neighbouring boxes of one direction on a line are merged.
    std::vector<TextBox> getRectsForRange(unsigned start, unsigned end, RectHeightStyle heightStyle,
                                          RectWidthStyle widthStyle) const;
    // The text position nearest to a point relative to the paragraph's top-left corner.
    PositionWithAffinity getGlyphPositionAtCoordinate(SkScalar dx, SkScalar dy) const;
    // The word (ICU word boundaries) holding the position.
    SkRange<size_t> getWordBoundary(unsigned offset) const;

    struct Impl;

private:
    std::unique_ptr<Impl> fImpl;
    SkScalar fWidth = 0, fHeight = 0, fMinIntrinsic = 0, fMaxIntrinsic = 0, fAlphabeticBaseline = 0,
             fIdeographicBaseline = 0, fLongestLine = 0;
    bool fExceeded = false, fDirty = true;
};

class ParagraphBuilder {
public:
    static std::unique_ptr<ParagraphBuilder> make(const ParagraphStyle& style, sk_sp<FontCollection> fontCollection);
    ParagraphBuilder(const ParagraphStyle& style, sk_sp<FontCollection> fontCollection);
    virtual ~ParagraphBuilder() = default;

    void pushStyle(const TextStyle& style);
    void pop();
    TextStyle peekStyle() const;
    void addText(const std::u16string& text);
    void addText(const char* text);
    void addText(const char* text, size_t len);
    // A paragraph of everything added so far; the builder keeps its text and can build again.
    std::unique_ptr<Paragraph> Build();
    const std::string& getText() const { return fText; }
    const ParagraphStyle& getParagraphStyle() const { return fStyle; }
    void Reset();

private:
    void startBlock();
    ParagraphStyle fStyle;
    sk_sp<FontCollection> fFonts;
    std::vector<TextStyle> fStack;
    std::string fText;
    std::vector<StyleBlock> fBlocks;
};

}  // namespace textlayout
}  // namespace skia
