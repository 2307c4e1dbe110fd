// Paragraph layout: shaping per style/bidi/script/font run with HarfBuzz, clusters in logical
// order, greedy line breaking at ICU opportunities, visual reordering per line with ICU.

#include "platform/skia/SkParagraph.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlob.h"

namespace skia {
namespace textlayout {

// ---- font provider and collection -----------------------------------------------------

size_t TypefaceFontProvider::registerTypeface(sk_sp<SkTypeface> typeface) {
    // countFamilies() takes fLock itself, which works here because this overload holds no lock.
    if (!typeface) return countFamilies();
    SkString name;
    typeface->getFamilyName(&name);
    return registerTypeface(std::move(typeface), name);
}

// Several typefaces may share one alias; they pile up in registration order and matchFamilyStyle()
// picks among them. A null typeface or an empty alias adds nothing, and the family count comes
// back in either case.
size_t TypefaceFontProvider::registerTypeface(sk_sp<SkTypeface> typeface, const SkString& alias) {
    std::lock_guard<std::mutex> lock(fLock);
    if (typeface && !alias.isEmpty()) fFamilies[alias.str()].push_back(std::move(typeface));
    // Reads the map directly because countFamilies() would lock fLock a second time, and
    // std::mutex is not recursive.
    return fFamilies.size();
}

int TypefaceFontProvider::countFamilies() const {
    std::lock_guard<std::mutex> lock(fLock);
    return int(fFamilies.size());
}

// Finds the nearest registered style in the family by penalty score, lowest first. A known family
// gives a result however far off its styles are; null means the name is null or not registered.
sk_sp<SkTypeface> TypefaceFontProvider::matchFamilyStyle(const char familyName[], const SkFontStyle& style) const {
    if (!familyName) return nullptr;
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fFamilies.find(familyName);
    if (it == fFamilies.end() || it->second.empty()) return nullptr;
    sk_sp<SkTypeface> best;
    int bestScore = 1 << 30;
    for (const auto& tf : it->second) {
        SkFontStyle s = tf->fontStyle();
        // One width step costs as much as 100 weight units, and a different slant costs 1000. For
        // weight 400 upright, a 700 upright of the same width scores 300 and a 400 italic scores
        // 1000, so the bold upright wins.
        int score = std::abs(s.weight() - style.weight()) + 100 * std::abs(s.width() - style.width()) +
                    (s.slant() == style.slant() ? 0 : 1000);
        // The strict comparison keeps the typeface registered first when scores tie.
        if (score < bestScore) {
            bestScore = score;
            best = tf;
        }
    }
    return best;
}

// Cached lookups depend on which managers are installed, so each of these setters has to clear the
// cache after swapping its manager.
void FontCollection::setAssetFontManager(sk_sp<SkFontMgr> mgr) { fAsset = std::move(mgr); clearCaches(); }
void FontCollection::setDynamicFontManager(sk_sp<SkFontMgr> mgr) { fDynamic = std::move(mgr); clearCaches(); }
void FontCollection::setTestFontManager(sk_sp<SkFontMgr> mgr) { fTest = std::move(mgr); clearCaches(); }
void FontCollection::setDefaultFontManager(sk_sp<SkFontMgr> mgr) { fDefault = std::move(mgr); clearCaches(); }
void FontCollection::setDefaultFontManager(sk_sp<SkFontMgr> mgr, const char defaultFamilyName[]) {
    // The name is stored before the other overload clears the cache, because cached results may
    // have come from the old default family.
    fDefaultFamily = defaultFamilyName ? defaultFamilyName : "";
    setDefaultFontManager(std::move(mgr));
}

// The list order is the search priority: dynamic, asset, test, then default. Managers that are not
// set are left out, so callers need no null checks.
std::vector<sk_sp<SkFontMgr>> FontCollection::managers() const {
    std::vector<sk_sp<SkFontMgr>> out;
    for (const auto& m : {fDynamic, fAsset, fTest, fDefault})
        if (m) out.push_back(m);
    return out;
}

size_t FontCollection::getFontManagersCount() const { return managers().size(); }

void FontCollection::clearCaches() {
    std::lock_guard<std::mutex> lock(fLock);
    fCache.clear();
}

// Returns at most one typeface per requested family, in the order asked for; families nobody knows
// leave no gap. Results are cached by style and family list, and an empty result is cached too,
// until a manager changes.
std::vector<sk_sp<SkTypeface>> FontCollection::findTypefaces(const std::vector<SkString>& families, SkFontStyle style) {
    // The key joins style and names, for example "400/5/0|serif|monospace". Family order is part
    // of the key because it decides the order of the result.
    std::string key = std::to_string(style.weight()) + "/" + std::to_string(style.width()) + "/" +
                      std::to_string(int(style.slant()));
    for (const auto& f : families) key += "|" + f.str();
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fCache.find(key);
    if (it != fCache.end()) return it->second;
    std::vector<sk_sp<SkTypeface>> out;
    for (const auto& family : families)
        for (const auto& m : managers())
            if (auto tf = m->matchFamilyStyle(family.c_str(), style)) {
                out.push_back(std::move(tf));
                // The first manager that knows the family wins, so later managers are not asked
                // for it.
                break;
            }
    // The default family is a last resort, used when none of the requested families matched.
    if (out.empty() && fDefault)
        if (auto tf = fDefault->legacyMakeTypeface(fDefaultFamily.empty() ? nullptr : fDefaultFamily.c_str(), style))
            out.push_back(std::move(tf));
    fCache[key] = out;
    return out;
}

sk_sp<SkTypeface> FontCollection::defaultFallback(SkUnichar unicode, SkFontStyle style, const SkString& locale) {
    if (!fFallback || !fDefault) return nullptr;
    const char* langs[1] = {locale.c_str()};
    // A language count of 0 makes the lookup ignore the array, so an empty locale is not passed on
    // as a language hint.
    return fDefault->matchFamilyStyleCharacter(nullptr, style, langs, locale.isEmpty() ? 0 : 1, unicode);
}

sk_sp<SkTypeface> FontCollection::defaultFallback() {
    return fDefault ? fDefault->legacyMakeTypeface(fDefaultFamily.empty() ? nullptr : fDefaultFamily.c_str(),
                                                   SkFontStyle())
                    : nullptr;
}

// ---- styles ---------------------------------------------------------------------------

TextStyle::TextStyle() : fFamilies{SkString("sans-serif")} {}

ParagraphStyle::ParagraphStyle() = default;

// Turns the direction-dependent kStart and kEnd into a physical side: in right-to-left text kStart
// is right and kEnd is left. Other values pass through unchanged.
TextAlign ParagraphStyle::effective_align() const {
    if (fAlign == TextAlign::kStart) return fDirection == TextDirection::kLtr ? TextAlign::kLeft : TextAlign::kRight;
    if (fAlign == TextAlign::kEnd) return fDirection == TextDirection::kLtr ? TextAlign::kRight : TextAlign::kLeft;
    return fAlign;
}

namespace {

// Converts UTF-16 to UTF-8, joining surrogate pairs and turning a lone surrogate into U+FFFD,
// since surrogates have no valid UTF-8 form.
std::string toUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, which is written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads the character at byte i and returns how many bytes it took. The result is at least 1, even
// for malformed input, so loops that advance by it do finish. A bad lead byte, a sequence cut off
// by the end of the string or a wrong continuation byte gives U+FFFD and consumes a single byte.
size_t decode(const std::string& s, size_t i, SkUnichar* out) {
    auto c = uint8_t(s[i]);
    // The lead byte's high bits give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. A stray continuation byte gets 0 and is treated as malformed.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) { *out = 0xFFFD; return 1; }
    SkUnichar v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        if ((uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80) { *out = 0xFFFD; return 1; }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        v = (v << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
    }
    *out = v;
    return size_t(n);
}

}  // namespace

// Both setters keep the UTF-8 and UTF-16 forms in step; shaping reads the UTF-8 one.
void ParagraphStyle::setEllipsis(const std::u16string& ellipsis) {
    fEllipsis16 = ellipsis;
    fEllipsis = SkString(toUtf8(ellipsis));
}

void ParagraphStyle::setEllipsis(const SkString& ellipsis) {
    fEllipsis = ellipsis;
    fEllipsis16.clear();
    for (size_t i = 0; i < ellipsis.size();) {
        SkUnichar c;
        i += decode(ellipsis.str(), i, &c);
        if (c >= 0x10000) {
            // The reverse of the pairing in toUtf8(): 0x1F600 - 0x10000 = 0xF600, whose top bits
            // 0x3D give D83D and whose low ten bits 0x200 give DE00.
            fEllipsis16 += char16_t(0xD800 + ((c - 0x10000) >> 10));
            fEllipsis16 += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            fEllipsis16 += char16_t(c);
        }
    }
}

// ---- builder --------------------------------------------------------------------------

std::unique_ptr<ParagraphBuilder> ParagraphBuilder::make(const ParagraphStyle& style, sk_sp<FontCollection> fonts) {
    return std::make_unique<ParagraphBuilder>(style, std::move(fonts));
}

ParagraphBuilder::ParagraphBuilder(const ParagraphStyle& style, sk_sp<FontCollection> fonts)
    : fStyle(style), fFonts(std::move(fonts)) {}

// A pushed style affects text added from now on. Blocks already added keep the style they were
// created with.
void ParagraphBuilder::pushStyle(const TextStyle& style) { fStack.push_back(style); }
void ParagraphBuilder::pop() {
    if (!fStack.empty()) fStack.pop_back();
}
// With nothing pushed, the paragraph's own text style applies, so text can be added without any
// pushStyle().
TextStyle ParagraphBuilder::peekStyle() const { return fStack.empty() ? fStyle.getTextStyle() : fStack.back(); }

void ParagraphBuilder::addText(const std::u16string& text) {
    std::string s = toUtf8(text);
    addText(s.data(), s.size());
}
void ParagraphBuilder::addText(const char* text) {
    if (text) addText(text, std::strlen(text));
}
// Each call makes one block holding a byte range and the current style. Since empty text is
// skipped, blocks are non-empty, in order, and together cover fText without gaps, which shapeAll()
// relies on to produce clusters in logical order.
void ParagraphBuilder::addText(const char* text, size_t len) {
    if (!text || len == 0) return;
    size_t start = fText.size();
    fText.append(text, len);
    fBlocks.push_back({start, fText.size(), peekStyle()});
}

// Hands over copies of the text and blocks, so the builder keeps its content and stays usable
// until Reset().
std::unique_ptr<Paragraph> ParagraphBuilder::Build() {
    return std::make_unique<Paragraph>(fStyle, fFonts, fText, fBlocks);
}

// Clears text, blocks and the style stack; the paragraph style and the fonts stay for the next
// paragraph.
void ParagraphBuilder::Reset() {
    fStack.clear();
    fText.clear();
    fBlocks.clear();
}

// ---- paragraph ------------------------------------------------------------------------

struct Paragraph::Impl {
    // One shaped stretch with a single font, style block, bidi level and script. glyphs, advances
    // and offsets are parallel arrays in left-to-right drawing order, also for right-to-left text.
    // An odd level means right to left.
    struct Run {
        SkFont font;
        size_t block;
        uint8_t level;
        std::vector<SkGlyphID> glyphs;
        std::vector<float> advances;
        std::vector<SkPoint> offsets;
        float ascent = 0, descent = 0;  // positive distances
    };
    // The unit that is not split by line breaking, placement, selection or hit testing: the glyphs
    // that HarfBuzz ties to one stretch of text. An "fi" ligature is one cluster over two bytes,
    // and a letter with a combining mark may be one cluster with two glyphs. The `clusters` array
    // is in logical order.
    struct Cluster {
        size_t run;
        size_t start, end;  // UTF-8 bytes
        size_t g0, g1;      // glyphs in the run (in the run's visual order)
        float width;
        bool space, hardBreak;
    };
    // The consecutive clusters of one run that fall on one line. When ellipsis is set, the run and
    // cluster fields are placeholders and ellipsisRun is used instead.
    struct Piece {
        size_t run;
        size_t c0, c1;  // logical clusters
        bool ellipsis;
        uint8_t level;  // bidi level on this line (trailing whitespace takes the paragraph's)
    };
    // A half-open cluster range [c0, c1) that includes the trailing whitespace and the line-break
    // character; visibleEnd stops before them. An empty line has c0 == c1. The positions are
    // filled in by placeLines() and align().
    struct Line {
        size_t c0 = 0, c1 = 0, visibleEnd = 0;
        bool hard = false;
        // width: without trailing whitespace, which hangs past the line's visual end (left of
        // `left` in a right-to-left paragraph, right of left + width otherwise).
        float width = 0, left = 0, top = 0, ascent = 0, descent = 0;
        float ellipsisX = 0;
        bool ellipsis = false;
        std::vector<Piece> pieces;  // visual order
    };

    ParagraphStyle style;
    sk_sp<FontCollection> fonts;
    std::string text;
    // What is shaped: the text, with each tab as a space when the style replaces tabs (same
    // bytes otherwise, so clusters and indices stay the text's).
    std::string shapedText;
    std::vector<StyleBlock> blocks;
    // Index maps between UTF-8 bytes and UTF-16 units, each with one extra entry so that the end
    // of the text maps too. The public calls talk in UTF-16 offsets, the clusters in bytes.
    std::vector<size_t> u8to16, u16to8;
    std::u16string u16;
    std::vector<char> breakBefore;  // per byte: a line may break before it
    std::vector<Run> runs;
    std::vector<Cluster> clusters;
    // Left edge of each cluster, measured from its line's `left` and parallel to `clusters`.
    // Because alignment is not included, align() can move lines without touching it.
    std::vector<float> clusterX;
    std::vector<Line> lines;
    Run ellipsisRun;
    float ellipsisWidth = 0;
    // The width last passed to layout(), kept so that align() can run again by itself.
    float width = 0;
    SkFont defaultFont;
    float defaultAscent = 0, defaultDescent = 0;

    // Looks for a typeface in three steps: the style's own, the first match among its families,
    // then the collection's default. It may still end up null, and the shaping code then asks
    // getTypefaceOrDefault().
    SkFont fontFor(const TextStyle& ts) {
        sk_sp<SkTypeface> tf = ts.refTypeface();
        if (!tf && fonts) {
            auto found = fonts->findTypefaces(ts.getFontFamilies(), ts.getFontStyle());
            if (!found.empty()) tf = found.front();
            if (!tf) tf = fonts->defaultFallback();
        }
        SkFont f(tf, ts.getFontSize());
        // Advances are scaled linearly from font units and land on fractions of a pixel. Subpixel
        // placement without hinting lets the drawn glyphs follow those positions.
        f.setSubpixel(true);
        f.setHinting(SkFontHinting::kNone);
        f.setEdging(SkFont::Edging::kAntiAlias);
        return f;
    }

    // Gives ascent and descent as positive distances. With a height override both are scaled by
    // the same factor, so that their sum becomes height times font size and their proportion
    // stays.
    static void metricsFor(const SkFont& font, const TextStyle& ts, float* ascent, float* descent) {
        SkFontMetrics m;
        font.getMetrics(&m);
        // Skia's ascent is negative, as y grows downwards, hence the sign change.
        float a = -m.fAscent, d = m.fDescent;
        if (ts.getHeightOverride() && ts.getHeight() > 0 && a + d > 0) {
            float total = ts.getHeight() * ts.getFontSize();
            // With ascent 15, descent 5, size 16 and height 1.5, the total is 24 and k is 1.2,
            // giving 18 and 6. The a + d > 0 test above keeps this from dividing by zero.
            float k = total / (a + d);
            a *= k;
            d *= k;
        }
        *ascent = a;
        *descent = d;
    }

    // Shapes bytes [begin, end), which must share font, level and script, and appends one run plus
    // its clusters. Calls have to come in text order, because clusters are appended as they are
    // found and later code takes the array to be in logical order.
    void shapeSegment(const SkFont& font, size_t block, uint8_t level, hb_script_t script, size_t begin, size_t end,
                      hb_buffer_t* buf) {
        const TextStyle& ts = blocks[block].style;
        Run run;
        run.font = font;
        run.block = block;
        run.level = level;
        metricsFor(font, ts, &run.ascent, &run.descent);
        const SkTypeface* tf = font.getTypefaceOrDefault();
        std::vector<hb_glyph_info_t> infos;
        std::vector<hb_glyph_position_t> pos;
        if (tf) {
            std::vector<hb_feature_t> features;
            for (const auto& f : ts.getFontFeatures())
                features.push_back({hb_tag_from_string(f.fName.c_str(), int(f.fName.size())), uint32_t(f.fValue),
                                    HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
            // The buffer is shared by all segments, so the previous one's text and properties have
            // to go first.
            hb_buffer_clear_contents(buf);
            // Passes the whole text with an item range instead of a substring. HarfBuzz then sees
            // the neighbouring characters, which matters for joining scripts such as Arabic, and
            // reports cluster values as byte offsets into the full text.
            hb_buffer_add_utf8(buf, shapedText.data(), int(shapedText.size()), unsigned(begin), int(end - begin));
            hb_buffer_set_direction(buf, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(buf, script);
            if (!ts.getLocale().isEmpty())
                hb_buffer_set_language(buf, hb_language_from_string(ts.getLocale().c_str(), -1));
            // Fills in just the properties still unset, so the direction and script above stand
            // and the language is guessed when the style has no locale.
            hb_buffer_guess_segment_properties(buf);
            hb_shape(tf->hbFont(), buf, features.data(), unsigned(features.size()));
            unsigned n = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            hb_glyph_position_t* p = hb_buffer_get_glyph_positions(buf, &n);
            infos.assign(info, info + n);
            pos.assign(p, p + n);
        }
        // Converts font units to the font size: at size 16 with 1000 units per em, an advance of
        // 500 becomes 8. The horizontal stretch goes into sx alone, so y offsets do not get it.
        float scale = tf ? font.getSize() / float(tf->getUnitsPerEm()) : 0.0f;
        float sx = scale * font.getScaleX();
        const size_t runIndex = runs.size();
        // Glyph groups by cluster, in the buffer's (visual) order.
        std::vector<Cluster> found;
        for (size_t g = 0; g < infos.size(); ++g) {
            run.glyphs.push_back(SkGlyphID(infos[g].codepoint));
            run.advances.push_back(pos[g].x_advance * sx);
            // HarfBuzz has y pointing up and the canvas has it pointing down, so the y offset
            // changes sign.
            run.offsets.push_back({pos[g].x_offset * sx, -pos[g].y_offset * scale});
            size_t c = infos[g].cluster;
            // Neighbouring glyphs with the same cluster value are grouped, and their advances add
            // up to the cluster's width.
            if (!found.empty() && found.back().start == c) {
                found.back().g1 = g + 1;
                found.back().width += run.advances.back();
            } else {
                found.push_back({runIndex, c, c, g, g + 1, run.advances.back(), false, false});
            }
        }
        // HarfBuzz returns right-to-left glyphs in visual order, so reversing gives logical order.
        // The sort then makes the start offsets ascending, which the end calculation below depends
        // on. Only the groups move; g0 and g1 still point into the run's visual order.
        if (level & 1) std::reverse(found.begin(), found.end());
        std::stable_sort(found.begin(), found.end(), [](const Cluster& a, const Cluster& b) { return a.start < b.start; });
        for (size_t i = 0; i < found.size(); ++i) {
            Cluster& c = found[i];
            // A cluster reaches up to the next one's start, so it also covers characters that got
            // no glyph of their own: a ligature at byte 10 followed by a cluster at 12 spans bytes
            // 10 to 12. The last one ends with the segment.
            c.end = i + 1 < found.size() ? found[i + 1].start : end;
            bool space = true, hard = false;
            for (size_t k = c.start; k < c.end;) {
                SkUnichar u;
                k += decode(text, k, &u);
                if (u == '\n' || u == 0x2029 || u == '\r') hard = true;
                if (!u_isUWhiteSpace(u)) space = false;
            }
            c.space = space;
            c.hardBreak = hard;
            // A line-break character takes no room, whatever glyph the font has for it.
            if (hard) c.width = 0;
            clusters.push_back(c);
        }
        runs.push_back(std::move(run));
    }

    // Does all the work that does not depend on the width: index maps, break opportunities, bidi
    // levels, scripts, shaping and the ellipsis. It appends to members without clearing them, so
    // it has to run once per Impl, from the Paragraph constructor. layout() can then be repeated
    // for other widths without shaping again.
    void shapeAll() {
        // UTF-16 view and index maps.
        u8to16.assign(text.size() + 1, 0);
        for (size_t i = 0; i < text.size();) {
            SkUnichar c;
            size_t n = decode(text, i, &c);
            // Each byte of a character maps to its first UTF-16 unit. For a 1-byte, a 2-byte and a
            // 4-byte character, u8to16 becomes 0,1,1,2,2,2,2 plus the end entry 4, and u16to8
            // becomes 0,1,3,3 plus the end entry 7.
            for (size_t k = 0; k < n; ++k) u8to16[i + k] = u16.size();
            if (c >= 0x10000) {
                u16 += char16_t(0xD800 + ((c - 0x10000) >> 10));
                u16 += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
                u16to8.push_back(i);
                // Both halves of a surrogate pair point to the same byte, so an offset between
                // them falls back to the character's start.
                u16to8.push_back(i);
            } else {
                u16 += char16_t(c);
                u16to8.push_back(i);
            }
            i += n;
        }
        u8to16[text.size()] = u16.size();
        u16to8.push_back(text.size());

        // Line-break opportunities.
        breakBefore.assign(text.size() + 1, 0);
        if (!u16.empty()) {
            UErrorCode err = U_ZERO_ERROR;
            UBreakIterator* bi = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(u16.data()),
                                           int32_t(u16.size()), &err);
            // ICU reports UTF-16 offsets, which are stored per byte so that cluster starts can be
            // looked up directly. The boundaries include the end of the text, hence the extra
            // entry in breakBefore. If the iterator cannot be opened, no opportunities are marked
            // and breakLines() splits between clusters.
            if (U_SUCCESS(err)) {
                for (int32_t p = ubrk_first(bi); p != UBRK_DONE; p = ubrk_next(bi))
                    breakBefore[u16to8[size_t(p)]] = 1;
                ubrk_close(bi);
            }
        }

        // Bidi levels per byte.
        std::vector<uint8_t> levels(text.size(), style.getTextDirection() == TextDirection::kRtl ? 1 : 0);
        std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
        // The iterators report run ends. Spreading their values over per-byte arrays lets the
        // segment loop further down compare neighbouring bytes without keeping several iterators
        // in step.
        if (!text.empty()) {
            auto bidi = SkShaper::MakeBiDiRunIterator(text.data(), text.size(),
                                                      style.getTextDirection() == TextDirection::kRtl ? 1 : 0);
            size_t at = 0;
            do {
                bidi->consume();
                size_t e = std::min(bidi->endOfCurrentRun(), text.size());
                for (; at < e; ++at) levels[at] = bidi->currentLevel();
            } while (!bidi->atEnd());
            auto script = SkShaper::MakeScriptRunIterator(text.data(), text.size(), SkSetFourByteTag('Z', 'y', 'y', 'y'));
            at = 0;
            do {
                script->consume();
                size_t e = std::min(script->endOfCurrentRun(), text.size());
                for (; at < e; ++at) scripts[at] = hb_script_t(script->currentScript());
            } while (!script->atEnd());
        }

        // Without replacement a tab shapes as whatever the font maps it to (usually nothing, so
        // the missing-glyph box); it is whitespace for breaking and line widths either way.
        shapedText = text;
        // Tab and space are one byte each, so the offsets in shapedText and text still agree.
        if (style.getReplaceTabCharacters()) std::replace(shapedText.begin(), shapedText.end(), '\t', ' ');

        // These metrics give the height of an empty paragraph, which has no run to take it from.
        defaultFont = fontFor(style.getTextStyle());
        metricsFor(defaultFont, style.getTextStyle(), &defaultAscent, &defaultDescent);

        hb_buffer_t* buf = hb_buffer_create();
        sk_sp<SkFontMgr> fallback =
            fonts && fonts->fontFallbackEnabled() ? fonts->getFallbackManager() : nullptr;
        // Splits each block by font, then by level and script, and shapes each part. Ranges come
        // in ascending order, which keeps the clusters logical.
        for (size_t b = 0; b < blocks.size(); ++b) {
            const StyleBlock& blk = blocks[b];
            SkFont font = fontFor(blk.style);
            // The iterator sees just this block, so its offsets count from the block's start and
            // blk.start is added back below. With fallback turned off or no collection, the
            // fallback manager is null.
            auto fontIt = SkShaper::MakeFontMgrRunIterator(shapedText.data() + blk.start, blk.end - blk.start, font, fallback);
            size_t fontStart = blk.start;
            do {
                fontIt->consume();
                size_t fontEnd = std::min(blk.start + fontIt->endOfCurrentRun(), blk.end);
                SkFont runFont = fontIt->currentFont();
                // Split further where the level or the script changes.
                size_t s = fontStart;
                while (s < fontEnd) {
                    // Grows the segment while both properties match: levels 0,0,0,1,1 in one
                    // script give [0,3) and [3,5).
                    size_t e = s + 1;
                    while (e < fontEnd && levels[e] == levels[s] && scripts[e] == scripts[s]) ++e;
                    shapeSegment(runFont, b, levels[s], scripts[s], s, e, buf);
                    s = e;
                }
                fontStart = fontEnd;
            } while (!fontIt->atEnd() && fontStart < blk.end);
        }
        hb_buffer_destroy(buf);
        clusterX.assign(clusters.size(), 0);

        // The ellipsis, in the font of the last run.
        if (style.ellipsized()) {
            const SkFont& f = runs.empty() ? defaultFont : runs.back().font;
            ellipsisRun.font = f;
            // The block also decides the ellipsis colour in paint(). Without blocks, index 0 is
            // out of range there and the paragraph's text style applies.
            ellipsisRun.block = runs.empty() ? 0 : runs.back().block;
            ellipsisRun.level = 0;
            metricsFor(f, blocks.empty() ? style.getTextStyle() : blocks[ellipsisRun.block].style, &ellipsisRun.ascent,
                       &ellipsisRun.descent);
            // The ellipsis is shaped once and its advances are summed, so breakLines() can reserve
            // the room with a single number. With no typeface its width stays 0 and it has no
            // glyphs.
            if (const SkTypeface* tf = f.getTypefaceOrDefault()) {
                hb_buffer_t* eb = hb_buffer_create();
                const SkString& e = style.getEllipsis();
                hb_buffer_add_utf8(eb, e.c_str(), int(e.size()), 0, int(e.size()));
                hb_buffer_guess_segment_properties(eb);
                hb_shape(tf->hbFont(), eb, nullptr, 0);
                unsigned n = 0;
                hb_glyph_info_t* info = hb_buffer_get_glyph_infos(eb, &n);
                hb_glyph_position_t* p = hb_buffer_get_glyph_positions(eb, &n);
                float scale = f.getSize() / float(tf->getUnitsPerEm());
                for (unsigned g = 0; g < n; ++g) {
                    ellipsisRun.glyphs.push_back(SkGlyphID(info[g].codepoint));
                    ellipsisRun.advances.push_back(p[g].x_advance * scale * f.getScaleX());
                    ellipsisRun.offsets.push_back({p[g].x_offset * scale * f.getScaleX(), -p[g].y_offset * scale});
                    ellipsisWidth += ellipsisRun.advances.back();
                }
                hb_buffer_destroy(eb);
            }
        }
    }

    // Steps back from c1 over whitespace and line-break clusters. A range of nothing else gives
    // c0.
    size_t visibleEnd(size_t c0, size_t c1) const {
        size_t v = c1;
        while (v > c0 && (clusters[v - 1].space || clusters[v - 1].hardBreak)) --v;
        return v;
    }
    float widthOf(size_t c0, size_t c1) const {
        float w = 0;
        for (size_t i = c0; i < c1; ++i) w += clusters[i].width;
        return w;
    }

    // Greedy breaking; returns whether the text went past the line limit.
    bool breakLines(float w) {
        // Fills `lines` with cluster ranges for width w, starting afresh, so it can run again
        // after a width change. Positions come later from placeLines().
        lines.clear();
        const size_t n = clusters.size();
        // An ellipsis without a line limit means a single line that is cut where the width ends.
        const bool limitOne = style.ellipsized() && style.unlimited_lines();
        const size_t maxLines = limitOne ? 1 : style.getMaxLines();
        // Tolerance for rounding in the float sums. Without it, text laid out at exactly its own
        // measured width could wrap.
        const float eps = 1e-3f;
        size_t i = 0;
        bool exceeded = false;
        while (i < n) {
            // Clusters are left over but no more lines are allowed, so the rest is dropped and
            // reported as exceeded.
            if (lines.size() >= maxLines) {
                exceeded = true;
                break;
            }
            const bool last = lines.size() + 1 == maxLines;
            // lastBreak is the latest opportunity after start. Its initial 0 means none, which
            // cannot be mistaken for a real one since those are greater than start.
            size_t start = i, j = i, lastBreak = 0;
            float x = 0;
            bool hard = false;
            while (j < n) {
                const Cluster& c = clusters[j];
                // The break character belongs to the line it ends, so j moves past it first.
                if (c.hardBreak) {
                    ++j;
                    hard = true;
                    break;
                }
                // Recorded before the width test, so the line can also break right in front of the
                // cluster that does not fit.
                if (j > start && breakBefore[c.start]) lastBreak = j;
                float nx = x + c.width;
                // Whitespace does not cause a wrap; it hangs past the edge. The j > start
                // condition lets a line take at least one cluster, so the loop advances even at
                // width 0.
                if (!c.space && nx > w + eps && j > start) {
                    // The last allowed line with an ellipsis keeps every cluster of the text line;
                    // the ellipsis cuts it afterwards.
                    if (last && style.ellipsized()) {
                        while (j < n && !clusters[j].hardBreak) ++j;
                        // Takes in the line break as well. If text follows it, the next pass finds
                        // the line limit reached and sets exceeded.
                        if (j < n) { ++j; hard = true; }
                        break;
                    }
                    // With 10-wide clusters, "aaa bbb" and width 50, the second b would reach 60.
                    // lastBreak is 4, so the line is [0, 4) and the next starts at the first b. A
                    // word with no opportunity on its line is split at j instead.
                    if (lastBreak > start) j = lastBreak;
                    break;
                }
                x = nx;
                ++j;
            }
            Line line;
            line.c0 = start;
            line.c1 = j;
            line.hard = hard;
            lines.push_back(line);
            i = j;
        }
        // Reached for empty text or a limit of zero lines. One empty line still gives the
        // paragraph a height and a baseline.
        if (lines.empty()) {
            Line line;
            line.c0 = line.c1 = 0;
            line.hard = false;
            lines.push_back(line);
        } else if (!exceeded && lines.back().hard && lines.back().c1 == n) {
            // Text ending in a line break has an empty last line after it (where a caret goes).
            if (lines.size() < maxLines) {
                Line line;
                line.c0 = line.c1 = n;
                line.hard = false;
                lines.push_back(line);
            }
        }
        // The ellipsis: the last line loses clusters until the ellipsis fits after it.
        if (style.ellipsized() && !lines.empty() && n > 0) {
            // Lines before the last are left as they are; just the last one can carry the
            // ellipsis.
            Line& l = lines.back();
            size_t v = visibleEnd(l.c0, l.c1);
            bool overflow = widthOf(l.c0, v) > w + eps;
            if (exceeded || overflow) {
                while (v > l.c0 && widthOf(l.c0, v) + ellipsisWidth > w + eps) --v;
                // Dropping clusters may expose a space, which is stripped so that the ellipsis
                // follows the word directly. With 10-wide clusters, a 10-wide ellipsis and width
                // 50, four clusters stay, or three if the fourth is a space.
                v = visibleEnd(l.c0, v);
                // Clusters past the new c1 belong to no line, so painting, selection and hit
                // testing skip them.
                l.c1 = v;
                l.hard = false;
                l.ellipsis = true;
                exceeded = true;
            }
        }
        for (Line& l : lines) {
            // Computed after the ellipsis step, since that may have shortened the last line.
            l.visibleEnd = visibleEnd(l.c0, l.c1);
            l.width = widthOf(l.c0, l.visibleEnd) + (l.ellipsis ? ellipsisWidth : 0);
        }
        return exceeded;
    }

    // Turns the cluster ranges from breakLines() into positions: pieces in visual order, clusterX,
    // ellipsisX, line heights and tops. It finishes with align(), which needs the line widths.
    void placeLines() {
        float top = 0;
        for (Line& l : lines) {
            l.pieces.clear();
            l.ascent = 0;
            l.descent = 0;
            // Pieces: consecutive clusters of one run, without the line-break character. Trailing
            // whitespace takes the paragraph's level and goes to the line's visual end.
            size_t end = l.c1;
            while (end > l.c0 && clusters[end - 1].hardBreak) --end;
            const size_t visible = std::min(visibleEnd(l.c0, end), end);
            const bool rtlPara = style.getTextDirection() == TextDirection::kRtl;
            auto collect = [&](size_t from, size_t to, bool paragraphLevel) {
                std::vector<Piece> out;
                // Starts a new piece whenever the run changes, so a piece has one font and one
                // direction.
                for (size_t c = from; c < to; ++c) {
                    if (out.empty() || out.back().run != clusters[c].run)
                        out.push_back({clusters[c].run, c, c, false,
                                       paragraphLevel ? uint8_t(rtlPara ? 1 : 0) : runs[clusters[c].run].level});
                    out.back().c1 = c + 1;
                }
                return out;
            };
            l.pieces = collect(l.c0, visible, false);
            std::vector<Piece> trailing = collect(visible, end, true);
            // Runs up to c1, line break included, so a line holding just a break gets its height
            // from that character's run.
            for (size_t c = l.c0; c < l.c1; ++c) {
                l.ascent = std::max(l.ascent, runs[clusters[c].run].ascent);
                l.descent = std::max(l.descent, runs[clusters[c].run].descent);
            }
            if (l.c0 == l.c1 && l.c0 > 0 && l.c0 == clusters.size()) {
                // The empty line after a final line break is as tall as the text's last style.
                l.ascent = runs[clusters[l.c0 - 1].run].ascent;
                l.descent = runs[clusters[l.c0 - 1].run].descent;
            } else if (l.c0 == l.c1) {
                // No clusters at all, as in empty text or a line reduced to its ellipsis, so the
                // paragraph style's metrics apply.
                l.ascent = defaultAscent;
                l.descent = defaultDescent;
            }
            if (!l.pieces.empty()) {
                std::vector<UBiDiLevel> lv;
                for (const auto& p : l.pieces) lv.push_back(p.level);
                std::vector<int32_t> order(lv.size());
                // Gives, for each visual position, the logical piece that goes there: levels
                // 0,1,1,0 yield 0,2,1,3. This has to be done per line, as reordering before
                // breaking would mix text from different lines.
                ubidi_reorderVisual(lv.data(), int32_t(lv.size()), order.data());
                std::vector<Piece> visual;
                for (int32_t k : order) visual.push_back(l.pieces[size_t(k)]);
                l.pieces = std::move(visual);
            }
            if (l.ellipsis) {
                // Added after the reordering so that it stays at the paragraph's end side:
                // leftmost in right-to-left text, otherwise rightmost.
                Piece e{0, 0, 0, true, uint8_t(rtlPara ? 1 : 0)};
                if (rtlPara) l.pieces.insert(l.pieces.begin(), e);
                else l.pieces.push_back(e);
                l.ascent = std::max(l.ascent, ellipsisRun.ascent);
                l.descent = std::max(l.descent, ellipsisRun.descent);
            }
            // Right to left, the trailing whitespace comes first visually (its last cluster
            // leftmost) and starts left of the line's origin, so that the visible text starts at 0.
            float pen = 0;
            if (rtlPara) {
                l.pieces.insert(l.pieces.begin(), trailing.rbegin(), trailing.rend());
                // Two trailing spaces of 5 each start the pen at -10, so the visible text begins
                // at 0.
                for (const Piece& p : trailing) pen -= widthOf(p.c0, p.c1);
            } else {
                l.pieces.insert(l.pieces.end(), trailing.begin(), trailing.end());
            }
            for (const Piece& p : l.pieces) {
                if (p.ellipsis) {
                    l.ellipsisX = pen;
                    pen += ellipsisWidth;
                    continue;
                }
                if (p.level & 1) {
                    // In a right-to-left piece the last logical cluster is leftmost. For clusters
                    // 3 to 5, each 10 wide, 5 goes to the pen, 4 to pen + 10 and 3 to pen + 20.
                    for (size_t c = p.c1; c-- > p.c0;) { clusterX[c] = pen; pen += clusters[c].width; }
                } else {
                    for (size_t c = p.c0; c < p.c1; ++c) { clusterX[c] = pen; pen += clusters[c].width; }
                }
            }
            l.top = top;
            top += l.ascent + l.descent;
        }
        align();
    }

    // Sets just each line's left edge from the stored width, so it can run by itself after an
    // alignment change.
    void align() {
        TextAlign a = style.effective_align();
        for (Line& l : lines) {
            // The width leaves trailing whitespace out, so it never moves the visible text.
            float room = std::isfinite(width) ? width - l.width : 0;
            // For width 200 and a 150-wide line, right gives 50 and centre 25. A line wider than
            // the width gets negative room and sticks out on the left, or on both sides when
            // centred.
            l.left = a == TextAlign::kRight ? room : a == TextAlign::kCenter ? room / 2 : 0;
        }
    }
};

Paragraph::Paragraph(ParagraphStyle style, sk_sp<FontCollection> fonts, std::string text, std::vector<StyleBlock> blocks)
    : fImpl(std::make_unique<Impl>()) {
    fImpl->style = std::move(style);
    fImpl->fonts = std::move(fonts);
    fImpl->text = std::move(text);
    fImpl->blocks = std::move(blocks);
    // Shaping reads all four members, so they have to be set before this call.
    fImpl->shapeAll();
}

Paragraph::~Paragraph() = default;

// Breaks and places the lines for a width, then derives the totals. It can be called again with
// another width, as the shaped runs and clusters are reused.
void Paragraph::layout(SkScalar width) {
    Impl& m = *fImpl;
    m.width = width;
    fWidth = width;
    // Comparisons with NaN are false, so a NaN width would not wrap at all; 0 makes the breaking
    // well defined. m.width keeps the NaN, which align() handles.
    fExceeded = m.breakLines(std::isnan(width) ? 0 : width);
    m.placeLines();
    fHeight = 0;
    fLongestLine = 0;
    for (const auto& l : m.lines) {
        fHeight += l.ascent + l.descent;
        fLongestLine = std::max(fLongestLine, l.width);
    }
    // Both baselines describe the first line; the ideographic one is that line's bottom edge.
    fAlphabeticBaseline = m.lines.empty() ? 0 : m.lines[0].ascent;
    fIdeographicBaseline = m.lines.empty() ? 0 : m.lines[0].ascent + m.lines[0].descent;
    // Intrinsic widths: the widest text line unbroken, and the widest word.
    fMaxIntrinsic = 0;
    fMinIntrinsic = 0;
    float lineW = 0, wordW = 0;
    for (size_t c = 0; c < m.clusters.size(); ++c) {
        const auto& cl = m.clusters[c];
        if (m.breakBefore[cl.start] || cl.hardBreak) {
            fMinIntrinsic = std::max(fMinIntrinsic, wordW);
            wordW = 0;
        }
        if (cl.hardBreak) {
            fMaxIntrinsic = std::max(fMaxIntrinsic, lineW);
            lineW = 0;
            continue;
        }
        lineW += cl.width;
        // Whitespace counts towards the unbroken line but not towards the word, since it can hang
        // at a line's end.
        if (!cl.space) wordW += cl.width;
    }
    // The last word and line have no break after them, so they are folded in here.
    fMinIntrinsic = std::max(fMinIntrinsic, wordW);
    fMaxIntrinsic = std::max(fMaxIntrinsic, lineW);
    fDirty = false;
}

// Cheaper than a new layout: breaks and cluster positions do not depend on alignment, so only the
// lines' left edges change. It uses the width of the last layout().
void Paragraph::updateTextAlign(TextAlign align) {
    fImpl->style.setTextAlign(align);
    fImpl->align();
}

// 0 before the first layout(); afterwards at least 1, even for empty text.
size_t Paragraph::lineNumber() const { return fImpl->lines.size(); }

void Paragraph::getLineMetrics(std::vector<LineMetrics>& out) const {
    const Impl& m = *fImpl;
    out.clear();
    for (size_t i = 0; i < m.lines.size(); ++i) {
        const auto& l = m.lines[i];
        LineMetrics lm;
        // A line may end, or an empty last line may start, at one past the last cluster, which
        // stands for the end of the text.
        auto pos = [&](size_t c) { return c < m.clusters.size() ? m.clusters[c].start : m.text.size(); };
        lm.fStartIndex = m.u8to16[pos(l.c0)];
        lm.fEndIncludingNewline = m.u8to16[pos(l.c1)];
        size_t e = l.c1;
        while (e > l.c0 && m.clusters[e - 1].hardBreak) --e;
        // For a line "ab", a space and a line break, the start is 0, the end including the newline
        // 4, this end 3 and the end without whitespace 2.
        lm.fEndIndex = m.u8to16[pos(e)];
        lm.fEndExcludingWhitespaces = m.u8to16[pos(l.visibleEnd)];
        lm.fHardBreak = l.hard;
        lm.fAscent = l.ascent;
        lm.fDescent = l.descent;
        lm.fHeight = l.ascent + l.descent;
        lm.fWidth = l.width;
        lm.fLeft = l.left;
        lm.fBaseline = l.top + l.ascent;
        lm.fLineNumber = i;
        out.push_back(lm);
    }
}

// Draws what the last layout() placed; before that there are no lines and nothing is drawn.
void Paragraph::paint(SkCanvas* canvas, SkScalar x, SkScalar y) {
    if (!canvas) return;
    const Impl& m = *fImpl;
    auto paintFor = [&](size_t block) {
        // A foreground paint replaces the colour completely, with its own effects and settings.
        // Otherwise a plain antialiased paint is built from the style's colour.
        if (block < m.blocks.size() && m.blocks[block].style.hasForeground()) return m.blocks[block].style.getForeground();
        SkPaint p;
        p.setAntiAlias(true);
        p.setColor(block < m.blocks.size() ? m.blocks[block].style.getColor() : m.style.getTextStyle().getColor());
        return p;
    };
    for (const auto& l : m.lines) {
        const float baseline = y + l.top + l.ascent;
        const float left = x + l.left;
        for (const auto& p : l.pieces) {
            // One blob per piece, because a piece has a single font and a single style block, and
            // so a single paint.
            SkTextBlobBuilder builder;
            const Impl::Run& run = p.ellipsis ? m.ellipsisRun : m.runs[p.run];
            if (p.ellipsis) {
                const auto& b = builder.allocRunPos(run.font, int(run.glyphs.size()));
                float pen = l.ellipsisX;
                for (size_t g = 0; g < run.glyphs.size(); ++g) {
                    b.glyphs[g] = run.glyphs[g];
                    // Points are relative to the line's left edge and baseline, which are passed
                    // as the blob's origin when it is drawn.
                    b.points()[g] = {pen + run.offsets[g].fX, run.offsets[g].fY};
                    pen += run.advances[g];
                }
            } else {
                // The glyphs are counted first because the builder allocates the run at a fixed
                // size. The loop below has to skip the same clusters, or k would not match the
                // count.
                size_t count = 0;
                for (size_t c = p.c0; c < p.c1; ++c)
                    if (!m.clusters[c].hardBreak) count += m.clusters[c].g1 - m.clusters[c].g0;
                if (count == 0) continue;
                const auto& b = builder.allocRunPos(run.font, int(count));
                size_t k = 0;
                for (size_t c = p.c0; c < p.c1; ++c) {
                    const auto& cl = m.clusters[c];
                    if (cl.hardBreak) continue;
                    // Each cluster starts at its placed position, so logical order works here for
                    // right-to-left pieces too. Within a cluster the glyphs are already in
                    // left-to-right order.
                    float pen = m.clusterX[c];
                    for (size_t g = cl.g0; g < cl.g1; ++g, ++k) {
                        b.glyphs[k] = run.glyphs[g];
                        b.points()[k] = {pen + run.offsets[g].fX, run.offsets[g].fY};
                        pen += run.advances[g];
                    }
                }
            }
            auto blob = builder.make();
            if (blob) canvas->drawTextBlob(blob, left, baseline, paintFor(run.block));
        }
    }
}

// Returns boxes for a UTF-16 range, merging neighbours that touch, so one line can give several
// boxes where directions mix. An empty or reversed range gives none.
std::vector<TextBox> Paragraph::getRectsForRange(unsigned start, unsigned end, RectHeightStyle heightStyle,
                                                 RectWidthStyle) const {
    const Impl& m = *fImpl;
    std::vector<TextBox> out;
    if (start >= end || m.u16.empty()) return out;
    // Offsets past the end are clamped to the end entry of the map.
    size_t s8 = m.u16to8[std::min<size_t>(start, m.u16.size())];
    size_t e8 = m.u16to8[std::min<size_t>(end, m.u16.size())];
    for (const auto& l : m.lines) {
        size_t firstOnLine = out.size();
        const float baseline = l.top + l.ascent;
        for (const auto& p : l.pieces) {
            if (p.ellipsis) continue;
            const auto& run = m.runs[p.run];
            bool rtl = p.level & 1;
            auto add = [&](size_t c) {
                const auto& cl = m.clusters[c];
                // Any overlap selects the whole cluster, so half of a ligature gives the full
                // ligature's box.
                if (cl.hardBreak || cl.start >= e8 || cl.end <= s8) return;
                float x0 = l.left + m.clusterX[c], x1 = x0 + cl.width;
                float top = heightStyle == RectHeightStyle::kTight ? baseline - run.ascent : l.top;
                float bottom = heightStyle == RectHeightStyle::kTight ? baseline + run.descent
                                                                       : l.top + l.ascent + l.descent;
                TextDirection dir = rtl ? TextDirection::kRtl : TextDirection::kLtr;
                // Extends the previous box when it lies on the same line, has the same direction
                // and ends where this cluster starts. Three adjacent 10-wide clusters give one box
                // from 0 to 30. The tolerance absorbs float rounding.
                if (out.size() > firstOnLine && out.back().direction == dir &&
                    std::fabs(out.back().rect.fRight - x0) < 0.01f) {
                    out.back().rect.fRight = x1;
                    out.back().rect.fTop = std::min(out.back().rect.fTop, top);
                    out.back().rect.fBottom = std::max(out.back().rect.fBottom, bottom);
                } else {
                    out.push_back({SkRect::MakeLTRB(x0, top, x1, bottom), dir});
                }
            };
            if (rtl) {
                // Going backwards visits a right-to-left piece from left to right, which the
                // merging test above needs.
                for (size_t c = p.c1; c-- > p.c0;) add(c);
            } else {
                for (size_t c = p.c0; c < p.c1; ++c) add(c);
            }
        }
    }
    return out;
}

// Finds the caret position nearest to a point. Points above the text count as the first line,
// points below as the last one, and without lines or clusters the default result is returned.
PositionWithAffinity Paragraph::getGlyphPositionAtCoordinate(SkScalar dx, SkScalar dy) const {
    const Impl& m = *fImpl;
    PositionWithAffinity result;
    if (m.lines.empty() || m.clusters.empty()) return result;
    size_t li = 0;
    while (li + 1 < m.lines.size() && dy >= m.lines[li].top + m.lines[li].ascent + m.lines[li].descent) ++li;
    const auto& l = m.lines[li];
    // Clusters of the line in visual order.
    struct V { size_t c; bool rtl; };
    std::vector<V> vis;
    for (const auto& p : l.pieces) {
        if (p.ellipsis) continue;
        bool rtl = p.level & 1;
        if (rtl) {
            for (size_t c = p.c1; c-- > p.c0;) vis.push_back({c, true});
        } else {
            for (size_t c = p.c0; c < p.c1; ++c) vis.push_back({c, false});
        }
    }
    // A line without visible pieces, such as a blank one, has a single caret position: its start,
    // or the text's end for the empty last line.
    if (vis.empty()) {
        size_t at = l.c0 < m.clusters.size() ? m.clusters[l.c0].start : m.text.size();
        return {int32_t(m.u8to16[at]), Affinity::kDownstream};
    }
    const float x = dx - l.left;
    for (size_t i = 0; i < vis.size(); ++i) {
        const auto& cl = m.clusters[vis[i].c];
        float x0 = m.clusterX[vis[i].c], x1 = x0 + cl.width;
        // A point left of the line falls to the first visual cluster, and one past the right edge
        // to the last.
        if (x < x1 || i + 1 == vis.size()) {
            bool before = x < (x0 + x1) / 2;
            // The left half means the logical start in left-to-right text but the logical end in
            // right-to-left text. For a cluster from 20 to 30 and x = 23, the caret goes to
            // cl.start in the first case and to cl.end in the second.
            bool atStart = before != vis[i].rtl;
            result.position = int32_t(m.u8to16[atStart ? cl.start : cl.end]);
            // Where a line wraps, one offset is both the end of a line and the start of the next.
            // The affinity ties the caret to the cluster that was hit.
            result.affinity = atStart ? Affinity::kDownstream : Affinity::kUpstream;
            return result;
        }
    }
    return result;
}

// Returns the ICU word segment around a UTF-16 offset. Spaces and punctuation form segments too,
// so the range is not necessarily a word.
SkRange<size_t> Paragraph::getWordBoundary(unsigned offset) const {
    const Impl& m = *fImpl;
    const size_t len = m.u16.size();
    if (len == 0) return {0, 0};
    size_t off = std::min<size_t>(offset, len);
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* bi =
        ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar*>(m.u16.data()), int32_t(len), &err);
    // Without an iterator the result is an empty range at the clamped offset.
    if (U_FAILURE(err)) return {off, off};
    size_t start, end;
    if (off == len) {
        // No character starts at the end of the text, so the last segment is returned.
        int32_t p = ubrk_preceding(bi, int32_t(len));
        start = p == UBRK_DONE ? 0 : size_t(p);
        end = len;
    } else {
        int32_t e = ubrk_following(bi, int32_t(off));
        end = e == UBRK_DONE ? len : size_t(e);
        // Looking before off + 1 finds the last boundary at or before off, so an offset on a
        // word's first character stays in that word. For "ab cd" and offset 3, following gives 5
        // and preceding(4) gives 3.
        int32_t s = ubrk_preceding(bi, int32_t(off) + 1);
        start = s == UBRK_DONE ? 0 : size_t(s);
    }
    ubrk_close(bi);
    return {start, end};
}

}  // namespace textlayout
}  // namespace skia
