// Typefaces on FreeType and HarfBuzz, fonts, text blobs, system fonts via fontconfig, and
// drawing text as cached glyph outlines (positions stay subpixel-exact).

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <cairo.h>

#include <atomic>
#include <cmath>

#include "platform/skia/SkInternal.h"
#include "platform/skia/SkTextBlob.h"

namespace {

// FreeType library objects are not thread-safe for face creation: one library behind a lock.
std::mutex& ftLock() {
    // The mutex is built on first use, so a typeface created during another unit's static
    // initialisation still finds it ready.
    static std::mutex m;
    return m;
}
// The lambda runs once, on the first call, and later calls share its handle. Faces belong to this
// library, so it has to outlive each typeface; nothing here shuts it down.
FT_Library ftLibrary() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}
// Starts at 1 and is atomic, so typefaces created at the same time on different threads get
// different numbers. The number goes into the glyph mask key and keeps the masks of two typefaces
// apart.
std::atomic<uint32_t> gNextTypefaceID{1};

// Decodes the character that starts at s[i] and returns the bytes consumed. This is at least 1, so
// the loop in decodeText always advances. Malformed input yields U+FFFD and consumes one byte,
// which lets decoding resume at the next byte. Example: E2 82 AC has n = 3, and v goes 0x2, 0x82,
// 0x20AC.
size_t utf8Decode(const uint8_t* s, size_t len, size_t i, SkUnichar* out) {
    uint8_t c = s[i];
    // The high bits of the lead byte give the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4.
    // A stray continuation byte, or F8 and above, gives 0.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length check comes before any continuation byte is read, so a sequence cut off at the
    // end of the text does not read past it.
    if (n == 0 || i + size_t(n) > len) { *out = 0xFFFD; return 1; }
    SkUnichar v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) { *out = 0xFFFD; return 1; }
        v = (v << 6) | (s[i + k] & 0x3F);
    }
    *out = v;
    return size_t(n);
}

// Produces one entry per code point. Null text gives an empty result, and so does kGlyphID,
// because textToGlyphs copies glyph IDs itself before it would get here.
std::vector<SkUnichar> decodeText(const void* text, size_t bytes, SkTextEncoding enc) {
    std::vector<SkUnichar> out;
    if (!text) return out;
    switch (enc) {
        case SkTextEncoding::kUTF8: {
            auto* s = static_cast<const uint8_t*>(text);
            for (size_t i = 0; i < bytes;) {
                SkUnichar u;
                i += utf8Decode(s, bytes, i, &u);
                out.push_back(u);
            }
            break;
        }
        case SkTextEncoding::kUTF16: {
            auto* s = static_cast<const uint16_t*>(text);
            // Counts whole 16-bit units; an odd trailing byte is ignored.
            size_t n = bytes / 2;
            for (size_t i = 0; i < n; ++i) {
                uint32_t c = s[i];
                // A high surrogate followed by a low one becomes a single code point: D83D DE00
                // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The test on i + 1 keeps the
                // look-ahead inside the text.
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                    ++i;
                }
                out.push_back(SkUnichar(c));
            }
            break;
        }
        case SkTextEncoding::kUTF32: {
            auto* s = static_cast<const int32_t*>(text);
            out.assign(s, s + bytes / 4);
            break;
        }
        case SkTextEncoding::kGlyphID: break;
    }
    return out;
}

}  // namespace

// Owns the FreeType face. The pointer stays null until Create has opened the face, and the
// destructor checks for that.
struct SkTypeface::Impl {
    FT_Face face = nullptr;
};

sk_sp<SkTypeface> SkTypeface::MakeFromFile(const char path[], int index) {
    auto data = SkData::MakeFromFileName(path);
    return data ? MakeFromData(std::move(data), index) : nullptr;
}

// Turns away missing or empty data here, because Create dereferences data without checking it.
sk_sp<SkTypeface> SkTypeface::MakeFromData(sk_sp<SkData> data, int index) {
    if (!data || data->size() == 0) return nullptr;
    return Create(std::move(data), index, nullptr);
}

// Builds a separate typeface over the same font bytes; this one is left unchanged. An instance at
// wght 400, wdth 100 cloned with wght 700 asks Create for wght 700, wdth 100.
sk_sp<SkTypeface> SkTypeface::makeClone(const SkFontArguments& args) const {
    auto var = args.getVariationDesignPosition();
    // Coordinates not given keep this instance's values.
    std::vector<SkFontArguments::VariationPosition::Coordinate> merged = fCoords;
    for (int i = 0; i < var.coordinateCount && var.coordinates; ++i) {
        bool found = false;
        for (auto& c : merged)
            if (c.axis == var.coordinates[i].axis) { c.value = var.coordinates[i].value; found = true; }
        // Axes unknown to this instance are passed along too. Create looks values up by the font's
        // own axes, so a tag the font lacks has no effect.
        if (!found) merged.push_back(var.coordinates[i]);
    }
    // pos only points into merged. That is enough because Create reads the coordinates during the
    // call and stores its own values.
    SkFontArguments::VariationPosition pos{merged.data(), int(merged.size())};
    int index = args.getCollectionIndex();
    return Create(fData, index, &pos);
}

// Opens the face and derives everything else from it. The order matters: the variation and the
// character size must be set before the first glyphPath call, because glyphPath caches outlines
// and would keep ones from the wrong instance or scale.
sk_sp<SkTypeface> SkTypeface::Create(sk_sp<SkData> data, int index, const SkFontArguments::VariationPosition* var) {
    sk_sp<SkTypeface> tf(new SkTypeface);
    // FT_New_Memory_Face does not copy the font bytes, and the HarfBuzz blob below borrows them as
    // well. The typeface must therefore hold the data for as long as it lives.
    tf->fData = data;
    tf->fIndex = index;
    tf->fImpl.reset(new Impl);
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> lock(ftLock());
        // On failure fImpl->face is still null, so destroying tf does not try to release a face.
        if (FT_New_Memory_Face(ftLibrary(), data->bytes(), FT_Long(data->size()), index, &face) != 0) return nullptr;
    }
    tf->fImpl->face = face;
    // The fallback keeps the value above zero, since SkFont divides by it.
    tf->fUnitsPerEm = face->units_per_EM ? face->units_per_EM : 1000;
    tf->fGlyphCount = int(face->num_glyphs);
    tf->fFamily = SkString(face->family_name ? face->family_name : "");
    tf->fID = gNextTypefaceID++;
    // The style flags can only tell bold from not bold. A weight in the OS/2 table replaces this
    // guess, and a wght axis in turn replaces that.
    bool bold = face->style_flags & FT_STYLE_FLAG_BOLD, italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    int weight = bold ? 700 : 400;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) weight = os2->usWeightClass;
    }

    // Variation instance: design coordinates, clamped to each axis.
    std::vector<hb_variation_t> hbVars;
    FT_MM_Var* mm = nullptr;
    // FT_Get_MM_Var allocates mm, and FT_Done_MM_Var below releases it. Fonts without axes skip
    // the block and leave fCoords and hbVars empty.
    if ((face->face_flags & FT_FACE_FLAG_MULTIPLE_MASTERS) && FT_Get_MM_Var(face, &mm) == 0) {
        std::vector<FT_Fixed> coords(mm->num_axis);
        for (FT_UInt a = 0; a < mm->num_axis; ++a) {
            const FT_Var_Axis& ax = mm->axis[a];
            // Axis values are 16.16 fixed point, so 26214400 / 65536 is 400. The axis default
            // stands unless the caller gave a finite value for this tag.
            double v = ax.def / 65536.0;
            if (var) {
                // There is no early exit, so when a tag is given twice the last finite value wins.
                for (int i = 0; i < var->coordinateCount; ++i)
                    if (var->coordinates[i].axis == SkFourByteTag(ax.tag) && std::isfinite(var->coordinates[i].value))
                        v = var->coordinates[i].value;
            }
            // A request outside the axis is moved to its nearest end: wght 1200 on an axis of 100
            // to 900 becomes 900.
            v = std::max(ax.minimum / 65536.0, std::min(ax.maximum / 65536.0, v));
            coords[a] = FT_Fixed(std::lround(v * 65536.0));
            // Records the clamped value, not the requested one, so getVariationDesignPosition and
            // makeClone work from the position really in use. Each axis gets an entry, even if the
            // caller did not mention it.
            tf->fCoords.push_back({SkFourByteTag(ax.tag), float(v)});
            // HarfBuzz gets the same coordinates as FreeType; otherwise shaping would use the
            // advances of a different instance than the outlines drawn.
            hbVars.push_back({hb_tag_t(ax.tag), float(v)});
            if (ax.tag == FT_MAKE_TAG('w', 'g', 'h', 't')) weight = int(std::lround(v));
        }
        // Without requested coordinates the face stays as it was opened.
        if (var) FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
        FT_Done_MM_Var(ftLibrary(), mm);
    }
    tf->fStyle = SkFontStyle(weight, SkFontStyle::kNormal_Width, italic ? SkFontStyle::kItalic_Slant : SkFontStyle::kUpright_Slant);
    // Outlines are read at one unit per font unit (26.6 fixed point), without hinting.
    FT_Set_Char_Size(face, FT_F26Dot6(tf->fUnitsPerEm) * 64, 0, 72, 72);

    // These metrics are in font units with y pointing up, so a descender below the baseline is
    // negative. SkFont::getMetrics scales them and flips the signs.
    UnitMetrics& m = tf->fMetrics;
    m.ascender = face->ascender;
    m.descender = face->descender;
    // The gap is what the line height leaves after ascender and descender: height 1200, ascender
    // 900 and descender -250 give 50.
    m.lineGap = float(face->height - face->ascender + face->descender);
    m.xMin = face->bbox.xMin; m.yMin = face->bbox.yMin; m.xMax = face->bbox.xMax; m.yMax = face->bbox.yMax;
    m.underlinePos = face->underline_position;
    m.underlineThickness = face->underline_thickness;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType uses version 0xFFFF to mark an OS/2 table that is not there.
    if (os2 && os2->version != 0xFFFF) {
        if (os2->fsSelection & (1 << 7)) {  // USE_TYPO_METRICS
            m.ascender = os2->sTypoAscender;
            m.descender = os2->sTypoDescender;
            m.lineGap = os2->sTypoLineGap;
        }
        // The cap height and x-height fields exist only from version 2 of the table; for older
        // ones the values are measured below.
        if (os2->version >= 2) { m.capHeight = os2->sCapHeight; m.xHeight = os2->sxHeight; }
    }
    // Measures the height of a letter from its outline. Paths have y pointing down, so the top
    // edge is negative and is negated here. A character without a glyph gives 0.
    auto glyphTop = [&](SkUnichar c) {
        SkGlyphID g = SkGlyphID(FT_Get_Char_Index(face, FT_ULong(c)));
        return g ? -tf->glyphPath(g).getBounds().fTop : 0.0f;
    };
    if (m.capHeight <= 0) m.capHeight = glyphTop('H');
    if (m.xHeight <= 0) m.xHeight = glyphTop('x');

    // No destroy callback is passed because the blob does not own the bytes; fData keeps them
    // alive.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data->bytes()), unsigned(data->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hbFace = hb_face_create(blob, unsigned(index));
    // Drops only the local reference, since the HarfBuzz face holds its own. The same goes for
    // hbFace once the font exists.
    hb_blob_destroy(blob);
    tf->fHbFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // With this scale HarfBuzz reports positions in font units, the same units as glyphPath and
    // glyphAdvance.
    hb_font_set_scale(tf->fHbFont, tf->fUnitsPerEm, tf->fUnitsPerEm);
    if (!hbVars.empty()) hb_font_set_variations(tf->fHbFont, hbVars.data(), unsigned(hbVars.size()));
    // From here on the font can be shared between threads; HarfBuzz ignores attempts to change an
    // immutable object.
    hb_font_make_immutable(tf->fHbFont);
    return tf;
}

// Both the HarfBuzz font and the FreeType face read from fData, which is a member and so is
// released only after this body has run.
SkTypeface::~SkTypeface() {
    if (fHbFont) hb_font_destroy(fHbFont);
    if (fImpl && fImpl->face) {
        // Closing a face changes the shared library object, so it takes the same lock as opening
        // one.
        std::lock_guard<std::mutex> lock(ftLock());
        FT_Done_Face(fImpl->face);
    }
}

// Returns 0 when the font has no glyph for the character. The per-typeface lock is needed because
// a FreeType face must not be used by two threads at once.
SkGlyphID SkTypeface::unicharToGlyph(SkUnichar c) const {
    std::lock_guard<std::mutex> lock(fMutex);
    return SkGlyphID(FT_Get_Char_Index(fImpl->face, FT_ULong(c)));
}

// Takes the lock once for the whole array. Calling unicharToGlyph in the loop instead would lock
// the same mutex twice and deadlock.
void SkTypeface::unicharsToGlyphs(const SkUnichar uni[], int count, SkGlyphID glyphs[]) const {
    std::lock_guard<std::mutex> lock(fMutex);
    for (int i = 0; i < count; ++i) glyphs[i] = SkGlyphID(FT_Get_Char_Index(fImpl->face, FT_ULong(uni[i])));
}

// Returns the full number of axes however many were copied, so a caller can pass null first to
// learn the size it needs.
int SkTypeface::getVariationDesignPosition(SkFontArguments::VariationPosition::Coordinate coords[], int count) const {
    if (coords) for (int i = 0; i < count && i < int(fCoords.size()); ++i) coords[i] = fCoords[size_t(i)];
    return int(fCoords.size());
}

// Returns the outline in font units with y pointing down, loading it on first use. The reference
// is used after the lock is released, so entries in fPaths must not be moved, changed or erased
// while the typeface lives.
const SkPath& SkTypeface::glyphPath(SkGlyphID glyph) const {
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fPaths.find(glyph);
    if (it != fPaths.end()) return it->second;
    // The entry is made before loading. A glyph that fails to load or has no outline stays cached
    // as an empty path and is not tried again.
    SkPath& path = fPaths[glyph];
    FT_Face face = fImpl->face;
    // Without hinting the points keep their design positions at any size. Excluding bitmaps stops
    // FreeType from returning an embedded bitmap where an outline is wanted.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        struct Ctx { SkPath* p; };
        Ctx ctx{&path};
        auto pt = [](const FT_Vector* v) { return SkPoint{v->x / 64.0f, -v->y / 64.0f}; };
        FT_Outline_Funcs funcs{};
        // FreeType does not report the end of a contour, so each new one first closes the one
        // before. Coordinates are 26.6 fixed point with y up: a y of 44800 becomes -700. Returning
        // 0 lets the decomposition continue.
        funcs.move_to = [](const FT_Vector* to, void* u) {
            auto* c = static_cast<Ctx*>(u);
            c->p->close();
            c->p->moveTo(SkPoint{to->x / 64.0f, -to->y / 64.0f});
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* u) {
            static_cast<Ctx*>(u)->p->lineTo(SkPoint{to->x / 64.0f, -to->y / 64.0f});
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c1, const FT_Vector* to, void* u) {
            static_cast<Ctx*>(u)->p->quadTo(SkPoint{c1->x / 64.0f, -c1->y / 64.0f}, SkPoint{to->x / 64.0f, -to->y / 64.0f});
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
            static_cast<Ctx*>(u)->p->cubicTo(SkPoint{c1->x / 64.0f, -c1->y / 64.0f}, SkPoint{c2->x / 64.0f, -c2->y / 64.0f},
                                             SkPoint{to->x / 64.0f, -to->y / 64.0f});
            return 0;
        };
        (void)pt;
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &ctx);
        // Closes the last contour, which no further move_to follows.
        path.close();
        // The advance is stored along with the outline, while the glyph is still loaded in the
        // face's slot; the next load overwrites it.
        fAdvances[glyph] = face->glyph->advance.x / 64.0f;
    }
    return path;
}

// Looks for a cached advance, lets glyphPath load the glyph if there is none, then looks again. A
// glyph that could not be loaded has no entry and gives 0.
float SkTypeface::glyphAdvance(SkGlyphID glyph) const {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = fAdvances.find(glyph);
        if (it != fAdvances.end()) return it->second;
    }
    // The first lock ends with its block because glyphPath takes the same mutex.
    glyphPath(glyph);
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fAdvances.find(glyph);
    return it != fAdvances.end() ? it->second : 0.0f;
}

// ---- fonts ----

SkFont::SkFont() = default;

// The default face is looked up once and kept for the life of the process. A null result, when no
// system font matches, is kept too, so callers must allow for it.
sk_sp<SkTypeface> SkTypeface::MakeDefault() {
    static const sk_sp<SkTypeface> face = SkFontMgr::RefDefault()->legacyMakeTypeface(nullptr, SkFontStyle());
    return face;
}
SkTypeface* SkFont::DefaultFace() {
    // The raw pointer stays valid because the static reference inside MakeDefault is never
    // dropped.
    static SkTypeface* const face = SkTypeface::MakeDefault().get();
    return face;
}
SkFont::SkFont(sk_sp<SkTypeface> typeface, SkScalar size) : fTypeface(std::move(typeface)) { setSize(size); }
SkFont::SkFont(sk_sp<SkTypeface> typeface, SkScalar size, SkScalar scaleX, SkScalar skewX)
    : fTypeface(std::move(typeface)), fScaleX(scaleX), fSkewX(skewX) {
    setSize(size);
}

// Maps font units to text space. Size 16 with 2048 units per em gives s = 1/128, so 1024 units
// become 8. There is no y flip, since glyphPath already points down, and a negative skew leans
// glyphs to the right. Without a face the scale is 0 and everything collapses to a point.
SkMatrix SkFont::unitsToSize() const {
    SkTypeface* const face = getTypefaceOrDefault();
    float s = face ? fSize / float(face->getUnitsPerEm()) : 0.0f;
    return SkMatrix::MakeAll(s * fScaleX, fSkewX * s, 0, 0, s, 0, 0, 0, 1);
}

// Signs flip because text space has y pointing down, so the ascent comes out negative. At size 16
// with 2048 units per em, ascender 1900, descender -500 and no gap give about -14.84 and 3.91, and
// a returned line spacing of 18.75. The return value does not depend on metrics being given.
SkScalar SkFont::getMetrics(SkFontMetrics* metrics) const {
    SkTypeface* const face = getTypefaceOrDefault();
    SkFontMetrics m;
    if (face) {
        const auto& u = face->unitMetrics();
        float s = fSize / float(face->getUnitsPerEm());
        m.fAscent = -u.ascender * s;
        m.fDescent = -u.descender * s;
        m.fLeading = u.lineGap * s;
        m.fTop = -u.yMax * s;
        m.fBottom = -u.yMin * s;
        m.fXMin = u.xMin * s * fScaleX;
        m.fXMax = u.xMax * s * fScaleX;
        m.fMaxCharWidth = m.fXMax - m.fXMin;
        m.fCapHeight = u.capHeight * s;
        m.fXHeight = u.xHeight * s;
        m.fUnderlineThickness = u.underlineThickness * s;
        m.fUnderlinePosition = -u.underlinePos * s;
        m.fFlags = SkFontMetrics::kUnderlinePositionIsValid_Flag | SkFontMetrics::kUnderlineThicknessIsValid_Flag;
    }
    if (metrics) *metrics = m;
    return m.fDescent - m.fAscent + m.fLeading;
}

// Returns how many glyphs the text needs, which may be more than maxGlyphCount allows to be
// written. With null glyphs it only counts.
int SkFont::textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[],
                         int maxGlyphCount) const {
    SkTypeface* const face = getTypefaceOrDefault();
    // Text that is already glyph IDs is copied as is, two bytes each, without asking the typeface.
    if (encoding == SkTextEncoding::kGlyphID) {
        int n = int(byteLength / 2);
        if (glyphs && text) std::memcpy(glyphs, text, size_t(std::min(n, maxGlyphCount)) * 2);
        return n;
    }
    auto uni = decodeText(text, byteLength, encoding);
    // Without a face nothing is written. The callers in this file pass zeroed buffers, so they
    // then see glyph 0.
    if (glyphs && face) {
        int n = std::min(int(uni.size()), maxGlyphCount);
        face->unicharsToGlyphs(uni.data(), n, glyphs);
    }
    return int(uni.size());
}

// Either output may be null. Widths use only the horizontal scale, while bounds go through the
// whole matrix: a skewed font has slanted bounds but unchanged advances.
void SkFont::getWidths(const SkGlyphID glyphs[], int count, SkScalar widths[], SkRect bounds[]) const {
    SkTypeface* const face = getTypefaceOrDefault();
    SkMatrix m = unitsToSize();
    for (int i = 0; i < count; ++i) {
        if (widths) widths[i] = face ? face->glyphAdvance(glyphs[i]) * m.getScaleX() : 0;
        if (bounds) bounds[i] = face ? m.mapRect(face->glyphPath(glyphs[i]).getBounds()) : SkRect();
    }
}

// Each position is the origin plus the widths before it: origin 10 with widths 5, 6, 7 gives 10,
// 15, 21. The end of the last glyph is not reported.
void SkFont::getXPos(const SkGlyphID glyphs[], int count, SkScalar xpos[], SkScalar origin) const {
    std::vector<SkScalar> w(size_t(std::max(count, 0)));
    getWidths(glyphs, count, w.data());
    for (int i = 0; i < count; ++i) { xpos[i] = origin; origin += w[size_t(i)]; }
}

// Returns the total advance, which can differ from the width of the bounds because ink may stop
// short of the advance or reach past it. The bounds join each glyph's box, shifted to its pen
// position, with the baseline at y = 0.
SkScalar SkFont::measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds,
                             const SkPaint*) const {
    int n = countText(text, byteLength, encoding);
    std::vector<SkGlyphID> glyphs(size_t(std::max(n, 0)));
    textToGlyphs(text, byteLength, encoding, glyphs.data(), n);
    std::vector<SkScalar> w(glyphs.size());
    std::vector<SkRect> b(glyphs.size());
    getWidths(glyphs.data(), n, w.data(), b.data());
    float x = 0;
    SkRect total = SkRect::MakeEmpty();
    for (int i = 0; i < n; ++i) {
        total.join(b[size_t(i)].makeOffset(x, 0));
        x += w[size_t(i)];
    }
    if (bounds) *bounds = total;
    return x;
}

// A glyph without an outline, such as a space, still returns true, with an empty path.
bool SkFont::getPath(SkGlyphID glyph, SkPath* path) const {
    SkTypeface* const face = getTypefaceOrDefault();
    if (!face || !path) return false;
    face->glyphPath(glyph).transform(unitsToSize(), path);
    return true;
}

// Passes the cached path in font units together with the matrix, which proc has to apply itself.
// Glyphs without an outline are reported as null and not skipped, so proc runs once per glyph and
// can keep count.
void SkFont::getPaths(const SkGlyphID glyphs[], int count,
                      void (*proc)(const SkPath*, const SkMatrix&, void*), void* ctx) const {
    SkTypeface* const face = getTypefaceOrDefault();
    SkMatrix m = unitsToSize();
    for (int i = 0; i < count; ++i) {
        const SkPath* p = face ? &face->glyphPath(glyphs[i]) : nullptr;
        proc(p && !p->isEmpty() ? p : nullptr, m, ctx);
    }
}

// ---- font manager ----

namespace {
std::mutex& fcLock() {
    static std::mutex m;
    return m;
}
// Fontconfig has its own weight scale, so the weight is rounded down to a named step: 650 becomes
// demibold and 350 light. Everything below 300 becomes thin.
int fcWeight(int w) {
    return w >= 900 ? FC_WEIGHT_BLACK : w >= 800 ? FC_WEIGHT_EXTRABOLD : w >= 700 ? FC_WEIGHT_BOLD
         : w >= 600 ? FC_WEIGHT_DEMIBOLD : w >= 500 ? FC_WEIGHT_MEDIUM : w >= 400 ? FC_WEIGHT_REGULAR
         : w >= 300 ? FC_WEIGHT_LIGHT : FC_WEIGHT_THIN;
}
}  // namespace

sk_sp<SkFontMgr> SkFontMgr::RefDefault() {
    // The static pointer keeps the first reference for good, so the manager is never deleted;
    // callers each get a reference of their own.
    static SkFontMgr* mgr = [] {
        std::lock_guard<std::mutex> lock(fcLock());
        FcInit();
        return new SkFontMgr;
    }();
    return sk_ref_sp(mgr);
}

// Opens the font a fontconfig pattern names, or returns the cached typeface. The file string
// belongs to the pattern, so callers may destroy the pattern only after this returns.
sk_sp<SkTypeface> SkFontMgr::fromPattern(void* p) const {
    FcPattern* pat = static_cast<FcPattern*>(p);
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pat, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(pat, FC_INDEX, 0, &index);
    std::string key = std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index);
    // Held while the file loads, so two threads asking for the same font open it once. Loading
    // takes the FreeType lock inside this one; code holding that lock must not call in here.
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fCache.find(key);
    if (it != fCache.end()) return it->second;
    // The upper 16 bits of a fontconfig index number a named instance, and the lower ones the face
    // in the collection: 0x20001 opens face 1.
    auto tf = SkTypeface::MakeFromFile(reinterpret_cast<const char*>(file), index & 0xFFFF);
    // A failed load is stored as null as well, so a file that cannot be opened is not read again
    // on each request.
    fCache[key] = tf;
    return tf;
}

// Fontconfig returns the closest font it has, so the result may belong to another family than the
// one asked for. A null family leaves the choice to the configuration.
sk_sp<SkTypeface> SkFontMgr::matchFamilyStyle(const char familyName[], const SkFontStyle& style) const {
    FcPattern* match = nullptr;
    {
        std::lock_guard<std::mutex> lock(fcLock());
        FcPattern* pat = FcPatternCreate();
        if (familyName) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName));
        FcPatternAddInteger(pat, FC_WEIGHT, fcWeight(style.weight()));
        FcPatternAddInteger(pat, FC_SLANT, style.slant() == SkFontStyle::kUpright_Slant ? FC_SLANT_ROMAN : FC_SLANT_ITALIC);
        // FcFontMatch expects both substitutions to have been applied, the configuration's rules
        // first and then the defaults for whatever is still unset.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult r;
        match = FcFontMatch(nullptr, pat, &r);
        FcPatternDestroy(pat);
    }
    if (!match) return nullptr;
    // The fontconfig lock is already released here, so loading the file does not hold up other
    // lookups.
    auto tf = fromPattern(match);
    FcPatternDestroy(match);
    return tf;
}

// Picks the first font, in fontconfig's order of preference, that covers the character. The
// languages only influence that order.
sk_sp<SkTypeface> SkFontMgr::matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style,
                                                       const char* bcp47[], int bcp47Count, SkUnichar character) const {
    FcPattern* match = nullptr;
    {
        std::lock_guard<std::mutex> lock(fcLock());
        FcPattern* pat = FcPatternCreate();
        if (familyName) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName));
        FcPatternAddInteger(pat, FC_WEIGHT, fcWeight(style.weight()));
        FcCharSet* cs = FcCharSetCreate();
        FcCharSetAddChar(cs, FcChar32(character));
        FcPatternAddCharSet(pat, FC_CHARSET, cs);
        // The pattern keeps what it needs of the set, so the local reference can go.
        FcCharSetDestroy(cs);
        for (int i = 0; i < bcp47Count && bcp47; ++i)
            if (bcp47[i]) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(bcp47[i]));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult r;
        // Sorting only ranks fonts by closeness, so coverage is checked one by one below. FcFalse
        // turns trimming off and keeps fonts in the list even if they add no new characters.
        FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &r);
        FcPatternDestroy(pat);
        if (set) {
            for (int i = 0; i < set->nfont && !match; ++i) {
                FcCharSet* fcs = nullptr;
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &fcs) == FcResultMatch &&
                    FcCharSetHasChar(fcs, FcChar32(character))) {
                    match = set->fonts[i];
                    // The set owns its patterns and drops them when destroyed just below. This
                    // extra reference keeps the match alive until the FcPatternDestroy after
                    // fromPattern.
                    FcPatternReference(match);
                }
            }
            FcFontSetDestroy(set);
        }
    }
    if (!match) return nullptr;
    auto tf = fromPattern(match);
    FcPatternDestroy(match);
    // Checks the opened face itself, because the coverage recorded by fontconfig need not agree
    // with it. Glyph 0 means the character is missing.
    if (tf && tf->unicharToGlyph(character) == 0) return nullptr;
    return tf;
}

sk_sp<SkTypeface> SkFontMgr::legacyMakeTypeface(const char familyName[], SkFontStyle style) const {
    return matchFamilyStyle(familyName, style);
}
sk_sp<SkTypeface> SkFontMgr::makeFromFile(const char path[], int index) const { return SkTypeface::MakeFromFile(path, index); }
sk_sp<SkTypeface> SkFontMgr::makeFromData(sk_sp<SkData> data, int index) const {
    return SkTypeface::MakeFromData(std::move(data), index);
}

// ---- text blobs ----

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRun(const SkFont& font, int count, SkScalar x, SkScalar y,
                                                                 const SkRect* bounds) {
    const RunBuffer& b = allocRunPos(font, count, bounds);
    // allocRunPos has just appended the run, so back() is the right one. The flag tells make to
    // compute the positions from the advances; the caller fills in only the glyphs, and anything
    // written to pos is overwritten.
    fRuns.back().horizontal = true;
    fRuns.back().origin = {x, y};
    return b;
}

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunPos(const SkFont& font, int count, const SkRect* bounds) {
    return allocRunTextPos(font, count, 0, bounds);
}

// Adds a zero-filled run and hands out pointers into it for the caller to fill before calling
// make. The returned reference is to one shared buffer description, which the next allocation
// overwrites. Negative counts are treated as 0.
const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunTextPos(const SkFont& font, int count, int textByteCount,
                                                                       const SkRect*) {
    count = std::max(count, 0);
    textByteCount = std::max(textByteCount, 0);
    Pending p;
    p.run.font = font;
    p.run.glyphs.assign(size_t(count), 0);
    p.run.positions.assign(size_t(count), SkPoint{});
    p.run.text.assign(size_t(textByteCount), 0);
    // Clusters tie glyphs to text, so they are allocated only when there is text.
    p.run.clusters.assign(textByteCount > 0 ? size_t(count) : 0, 0);
    fRuns.push_back(std::move(p));
    SkTextBlob::Run& r = fRuns.back().run;
    fBuffer.glyphs = r.glyphs.data();
    // Exposes the points as a flat list: glyph i has its x at pos[2 * i] and its y at pos[2 * i +
    // 1].
    fBuffer.pos = reinterpret_cast<SkScalar*>(r.positions.data());
    fBuffer.utf8text = textByteCount > 0 ? r.text.data() : nullptr;
    fBuffer.clusters = textByteCount > 0 ? r.clusters.data() : nullptr;
    return fBuffer;
}

// Turns the pending runs into a blob, or returns null if none of them has a glyph. Empty runs are
// left out.
sk_sp<SkTextBlob> SkTextBlobBuilder::make() {
    std::vector<Pending> runs;
    // Taking the runs out first leaves the builder empty and ready for reuse, even when the result
    // is null. Pointers handed out earlier must not be used after this.
    runs.swap(fRuns);
    fBuffer = RunBuffer();
    bool any = false;
    for (const auto& p : runs) any = any || !p.run.glyphs.empty();
    if (!any) return nullptr;
    sk_sp<SkTextBlob> blob(new SkTextBlob);
    SkRect bounds = SkRect::MakeEmpty();
    for (auto& p : runs) {
        if (p.run.glyphs.empty()) continue;
        // Lays the glyphs along one baseline, each starting where the previous advance ended. This
        // has to wait until now because the glyph IDs were not known when the run was allocated.
        if (p.horizontal) {
            std::vector<SkScalar> w(p.run.glyphs.size());
            p.run.font.getWidths(p.run.glyphs.data(), int(w.size()), w.data());
            float x = p.origin.fX;
            for (size_t i = 0; i < w.size(); ++i) { p.run.positions[i] = {x, p.origin.fY}; x += w[i]; }
        }
        // Bounds from the font's extents at each position (cheap and conservative).
        SkFontMetrics m;
        p.run.font.getMetrics(&m);
        for (size_t i = 0; i < p.run.glyphs.size(); ++i) {
            const SkPoint& pt = p.run.positions[i];
            bounds.join(SkRect::MakeLTRB(pt.fX + m.fXMin, pt.fY + m.fTop, pt.fX + m.fXMax, pt.fY + m.fBottom));
        }
        blob->fRuns.push_back(std::move(p.run));
    }
    blob->fBounds = bounds;
    return blob;
}

// The glyph IDs are written straight into the run's storage. The run starts at (0, 0), and
// drawTextBlob adds the real position later. Text without characters gives null.
sk_sp<SkTextBlob> SkTextBlob::MakeFromText(const void* text, size_t byteLength, const SkFont& font,
                                           SkTextEncoding encoding) {
    int n = font.countText(text, byteLength, encoding);
    if (n <= 0) return nullptr;
    SkTextBlobBuilder b;
    const auto& run = b.allocRun(font, n, 0, 0);
    font.textToGlyphs(text, byteLength, encoding, run.glyphs, n);
    return b.make();
}

// ---- drawing text ----

namespace {

// Glyphs larger than this on the device are filled as outlines (a mask would cost more
// memory than it saves time).
constexpr float kMaxMaskTextSize = 256;

// Renders a glyph's coverage with its origin at (phaseX, phaseY) quarter pixels.
std::shared_ptr<const skinternal::GlyphMask> renderGlyphMask(const SkPath& path, const SkMatrix& unitsToDevice,
                                                             const skinternal::GlyphMaskKey& key,
                                                             void (*append)(cairo_t*, const SkPath&, const SkMatrix&)) {
    // Returned as it is when there is nothing to draw or no surface can be made. It is not null,
    // and drawGlyphMasks skips masks of width 0.
    auto mask = std::make_shared<skinternal::GlyphMask>();
    if (path.isEmpty()) return mask;
    const float fx = key.phaseX * 0.25f, fy = key.phaseY * 0.25f;
    SkRect b = unitsToDevice.mapRect(path.getBounds()).makeOffset(fx, fy);
    if (!b.isFinite()) return mask;
    // Rounding outwards keeps partly covered edge pixels: a box from 0.6 to 5.2 becomes pixels 0
    // to 6. Each side is at least 1, so a flat outline still gets a usable surface.
    const int left = int(std::floor(b.fLeft)), top = int(std::floor(b.fTop));
    const int right = std::max(int(std::ceil(b.fRight)), left + 1), bottom = std::max(int(std::ceil(b.fBottom)), top + 1);
    const int w = right - left, h = bottom - top;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return mask;
    }
    cairo_t* cr = cairo_create(surface);
    // Scales the outline first, then moves it so that the corner (left, top) lands on pixel (0, 0)
    // of the surface.
    const SkMatrix dev = SkMatrix::Concat(SkMatrix::Translate(fx - float(left), fy - float(top)), unitsToDevice);
    cairo_matrix_t cm;
    // Cairo takes the matrix column by column, so the y skew comes before the x skew.
    cairo_matrix_init(&cm, dev.getScaleX(), dev.getSkewY(), dev.getSkewX(), dev.getScaleY(), dev.getTranslateX(),
                      dev.getTranslateY());
    cairo_set_matrix(cr, &cm);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_antialias(cr, key.antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    const bool evenOdd = path.getFillType() == SkPathFillType::kEvenOdd;
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    append(cr, path, dev);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo must finish its pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);
    // left and top are offsets from the glyph's whole-pixel origin, so the same mask can be placed
    // anywhere by adding that origin.
    mask->left = left;
    mask->top = top;
    mask->width = w;
    mask->height = h;
    mask->stride = w;
    mask->pixels.resize(size_t(w) * size_t(h));
    const uint8_t* src = cairo_image_surface_get_data(surface);
    const int srcStride = cairo_image_surface_get_stride(surface);
    // Copied row by row because cairo pads its rows while the mask packs them: a width of 5 has a
    // cairo stride of 8.
    for (int y = 0; y < h; ++y) std::memcpy(&mask->pixels[size_t(y) * size_t(w)], src + size_t(y) * size_t(srcStride), size_t(w));
    cairo_surface_destroy(surface);
    return mask;
}

// One glyph waiting to be composited. Sharing ownership keeps the mask alive until then, even if
// the cache lets go of it.
struct PlacedMask {
    std::shared_ptr<const skinternal::GlyphMask> mask;
    int x, y;  // device position of the mask's top-left
};

}  // namespace

// Draws the blob from cached masks and returns true, also when nothing is visible. False is
// returned only before anything has been drawn, so drawTextBlob can fall back to outlines without
// painting twice.
bool SkCanvas::drawGlyphMasks(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) {
    if (!skinternal::glyphMaskCacheEnabled()) return false;
    // Masks hold plain coverage: strokes, path effects and mask filters need the outlines.
    if (paint.getStyle() != SkPaint::kFill_Style || paint.getPathEffect() || paint.getMaskFilter()) return false;
    // Only a translation with a uniform positive scale keeps a glyph's shape the same wherever it lands.
    const SkMatrix& m = fStack.back().matrix;
    if (!m.isFinite() || !m.isScaleTranslate() || !(m.getScaleX() > 0) || m.getScaleX() != m.getScaleY()) return false;
    const float scale = m.getScaleX();
    // One run that is too large sends the whole blob to the outline path; size 40 at scale 8 is
    // 320, above the limit of 256.
    for (const auto& run : blob->runs())
        if (run.font.getTypefaceOrDefault() && run.font.getSize() * scale > kMaxMaskTextSize) return false;

    const SkIRect clip = getDeviceClipBounds();
    if (clip.isEmpty()) return true;
    const bool aa = paint.isAntiAlias();
    // Kept per thread to reuse its storage. It is emptied before each return that follows, so it
    // does not hold on to masks between calls.
    thread_local std::vector<PlacedMask> placed;
    placed.clear();
    SkIRect area = SkIRect::MakeEmpty();
    for (const auto& run : blob->runs()) {
        const SkTypeface* tf = run.font.getTypefaceOrDefault();
        const float deviceSize = run.font.getSize() * scale;
        if (!tf || !(deviceSize > 0)) continue;
        // Contains no translation, as the position goes into the whole pixels and the phase below.
        // The key holds what else shapes the mask, so size 12 at scale 2 and size 24 at scale 1
        // share entries.
        const SkMatrix unitsToDevice = SkMatrix::Concat(SkMatrix::Scale(scale, scale), run.font.unitsToSize());
        skinternal::GlyphMaskKey key;
        key.typefaceID = tf->uniqueID();
        key.deviceSize = deviceSize;
        key.scaleX = run.font.getScaleX();
        key.skewX = run.font.getSkewX();
        key.antiAlias = aa;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            // Origin on the device, rounded to a quarter pixel: whole pixels plus a phase 0..3.
            const double ox = double(scale) * (double(x) + run.positions[i].fX) + m.getTranslateX();
            const double oy = double(scale) * (double(y) + run.positions[i].fY) + m.getTranslateY();
            // Skips positions far off the device, and NaN, which fails both comparisons. What
            // remains fits the integer conversions below.
            if (!(std::fabs(ox) < 1e7 && std::fabs(oy) < 1e7)) continue;
            // Example: 10.3 gives qx = 41, so phase 1 and pixel 10, meaning 10.25.
            const int64_t qx = int64_t(std::floor(ox * 4 + 0.5)), qy = int64_t(std::floor(oy * 4 + 0.5));
            // Removing the phase first makes the division exact for negative values too: -0.3
            // gives qx = -1, phase 3 and pixel -1, meaning -0.25. Dividing -1 by 4 directly would
            // give pixel 0.
            const int64_t ix = (qx - (qx & 3)) / 4, iy = (qy - (qy & 3)) / 4;
            key.glyph = run.glyphs[i];
            key.phaseX = uint8_t(qx & 3);
            key.phaseY = uint8_t(qy & 3);
            auto mask = skinternal::findGlyphMask(key);
            if (!mask) {
                const SkPath& outline = tf->glyphPath(key.glyph);
                mask = skinternal::addGlyphMask(key, renderGlyphMask(outline, unitsToDevice, key, &SkCanvas::appendPath));
            }
            if (!mask || mask->width == 0) continue;
            const SkIRect r = SkIRect::MakeXYWH(int(ix) + mask->left, int(iy) + mask->top, mask->width, mask->height);
            // Glyphs outside the clip neither enlarge the area nor get composited.
            if (!SkIRect::Intersects(r, clip)) continue;
            area.join(r);
            placed.push_back({std::move(mask), r.fLeft, r.fTop});
        }
    }
    // Trims area to the clip, so the coverage buffer is no larger than the visible part of the
    // text.
    if (placed.empty() || !area.intersect(clip)) {
        placed.clear();
        return true;
    }

    // All glyphs into one coverage mask, each laid over the others as if drawn one after the
    // other, then one paint of the source through it (blend modes and shaders apply once).
    const int w = area.width(), h = area.height();
    // Cairo accepts caller memory only with a stride it has chosen, which may be larger than w.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    thread_local std::vector<uint8_t> coverage;
    coverage.assign(size_t(stride) * size_t(h), 0);
    for (const auto& p : placed) {
        const skinternal::GlyphMask& g = *p.mask;
        // Cuts the glyph to the area on each side; the source offsets below skip what was cut off.
        const int x0 = std::max(p.x, area.fLeft), x1 = std::min(p.x + g.width, area.fRight);
        const int y0 = std::max(p.y, area.fTop), y1 = std::min(p.y + g.height, area.fBottom);
        for (int yy = y0; yy < y1; ++yy) {
            const uint8_t* src = &g.pixels[size_t(yy - p.y) * size_t(g.stride) + size_t(x0 - p.x)];
            uint8_t* dst = &coverage[size_t(yy - area.fTop) * size_t(stride) + size_t(x0 - area.fLeft)];
            for (int xx = 0; xx < x1 - x0; ++xx) {
                const unsigned d = dst[xx], a = src[xx];
                // Combines the two coverages as d + a - d * a / 255, rounded: 128 over 128 gives
                // 192. The result cannot exceed 255, so the cast loses nothing.
                dst[xx] = uint8_t(d + a - (d * a + 127) / 255);
            }
        }
    }
    placed.clear();
    // The surface uses the coverage buffer directly, without a copy, so the buffer must stay
    // unchanged until the surface is destroyed.
    cairo_surface_t* maskSurface = cairo_image_surface_create_for_data(coverage.data(), CAIRO_FORMAT_A8, w, h, stride);
    if (cairo_surface_status(maskSurface) == CAIRO_STATUS_SUCCESS) {
        markDirty();
        // Cairo ties a source pattern to the matrix in force when it is set. The canvas matrix
        // therefore has to be applied before setSource, and the identity set only afterwards,
        // because the mask is placed in device pixels.
        applyMatrix();
        setSource(paint);
        setBlend(paint.getBlendMode());
        cairo_identity_matrix(fCr);
        cairo_mask_surface(fCr, maskSurface, area.fLeft, area.fTop);
        // Restores the usual operator so that the blend mode does not carry over to later drawing
        // on this context.
        cairo_set_operator(fCr, CAIRO_OPERATOR_OVER);
    }
    // Has to come before the buffer may be freed, since the surface points into it.
    cairo_surface_destroy(maskSurface);
    // A very large blob should not keep its buffer for the life of the thread.
    if (coverage.capacity() > (8u << 20)) std::vector<uint8_t>().swap(coverage);
    return true;
}

// Tries the cached masks first and fills outlines only when they cannot be used.
void SkCanvas::drawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) {
    if (!blob) return;
    if (drawGlyphMasks(blob, x, y, paint)) return;
    // One path for the whole blob: overlapping glyphs are filled once and strokes outline all.
    SkPath all;
    for (const auto& run : blob->runs()) {
        const SkTypeface* tf = run.font.getTypefaceOrDefault();
        if (!tf) continue;
        // Takes glyphs from font units to text space; the translation added below puts each one at
        // its place in the blob. The canvas matrix is not included here.
        SkMatrix units = run.font.unitsToSize();
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            const SkPath& g = tf->glyphPath(run.glyphs[i]);
            if (g.isEmpty()) continue;
            SkMatrix m = SkMatrix::Concat(SkMatrix::Translate(x + run.positions[i].fX, y + run.positions[i].fY), units);
            all.addPath(g, m);
        }
    }
    if (!all.isEmpty()) drawPath(all, paint);
}

// A null blob, as for empty text, is passed on and ignored by drawTextBlob.
void SkCanvas::drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                              const SkFont& font, const SkPaint& paint) {
    auto blob = SkTextBlob::MakeFromText(text, byteLength, font, encoding);
    drawTextBlob(blob.get(), x, y, paint);
}

void SkCanvas::drawString(const char str[], SkScalar x, SkScalar y, const SkFont& font, const SkPaint& paint) {
    if (str) drawSimpleText(str, std::strlen(str), SkTextEncoding::kUTF8, x, y, font, paint);
}
