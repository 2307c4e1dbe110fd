// Text: typefaces and variations, font metrics, shaping with features, bidi order, blobs.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GoldenImage.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlob.h"

namespace {

// The expected numbers below (2048 units per em, the cap height, how digit widths behave) belong
// to these exact font files, so the tests need both installed at these paths.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kInter = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

// A missing file is recorded as a failure here but the null typeface is still returned, so callers
// that dereference it must assert first.
sk_sp<SkTypeface> load(const char* path) {
    auto tf = SkTypeface::MakeFromFile(path);
    EXPECT_TRUE(tf) << path;
    return tf;
}

// Collects shaped runs like the toolkit's blob-building handler: one line from the origin.
class Collector : public SkShaper::RunHandler {
public:
    // Keeps only the pointer, so the text must outlive the shaping call; runBuffer copies bytes
    // out of it.
    explicit Collector(const char* text) : fText(text) {}
    // Each line restarts at the origin, so a second line would overlap the first; shape() passes a
    // width that keeps its short texts on one line.
    void beginLine() override { fPen = {0, 0}; fCapHeight = 0; }
    void runInfo(const RunInfo& info) override {
        SkFontMetrics m;
        info.fFont.getMetrics(&m);
        // With fallback a line can mix fonts, so the tallest cap height wins.
        fCapHeight = std::max(fCapHeight, m.fCapHeight);
    }
    void commitRunInfo() override {}
    // Hands the shaper the blob builder's own arrays, so glyphs, positions and clusters land in
    // the blob without another copy. Passing fPen as the origin puts the positions in line
    // coordinates. The cluster pointer, offset and count are kept for commitRunBuffer, which must
    // follow for the same run before the next buffer is requested.
    Buffer runBuffer(const RunInfo& info) override {
        const auto& b = fBuilder.allocRunTextPos(info.fFont, int(info.glyphCount), int(info.utf8Range.size()));
        std::memcpy(b.utf8text, fText + info.utf8Range.begin(), info.utf8Range.size());
        fClusters = b.clusters;
        fOffset = info.utf8Range.begin();
        fCount = info.glyphCount;
        // Levels and ranges grow once per allocated run, so one index addresses the same run in
        // both lists and in the blob.
        fLevels.push_back(info.fBidiLevel);
        fRanges.push_back({info.utf8Range.begin(), info.utf8Range.end()});
        return {b.glyphs, b.points(), nullptr, b.clusters, fPen};
    }
    void commitRunBuffer(const RunInfo& info) override {
        // Clusters arrive as byte offsets into the whole text, while the blob run stores only its
        // own bytes. For a run starting at byte 4, cluster 10 becomes 6.
        for (size_t i = 0; i < fCount; ++i) fClusters[i] -= uint32_t(fOffset);
        // Moves the pen only after the run is placed, so the next run starts where this one ends
        // and the final x is the line's total advance.
        fPen.fX += info.fAdvance.fX;
    }
    void commitLine() override {}

    const char* fText;
    SkPoint fPen{};
    float fCapHeight = 0;
    SkTextBlobBuilder fBuilder;
    uint32_t* fClusters = nullptr;
    size_t fOffset = 0, fCount = 0;
    std::vector<uint8_t> fLevels;
    std::vector<std::pair<size_t, size_t>> fRanges;
};

// Result of shaping one line; entry i of levels and ranges describes run i of the blob, from left
// to right.
struct Shaped {
    float advance;
    float capHeight;
    sk_sp<SkTextBlob> blob;
    std::vector<uint8_t> levels;
    std::vector<std::pair<size_t, size_t>> ranges;
};

Shaped shape(const std::string& text, const SkFont& font, std::vector<SkShaper::Feature> features = {}) {
    Collector c(text.c_str());
    auto shaper = SkShaper::Make();
    // The paragraph direction is taken from the text rather than fixed: the bidi test gets a left
    // to right paragraph for "abc ..." and a right to left one for Arabic through this same call.
    auto bidi = SkShaper::MakeBiDiRunIterator(text.c_str(), text.size(), 0xFE);
    auto lang = SkShaper::MakeStdLanguageRunIterator(text.c_str(), text.size());
    auto script = SkShaper::MakeScriptRunIterator(text.c_str(), text.size(), SkSetFourByteTag('Z', 'y', 'y', 'y'));
    // Runs stay in the given font where it has the glyphs and switch to a fallback otherwise; the
    // family and style here only steer that fallback search.
    auto fonts = SkShaper::MakeFontMgrRunIterator(text.c_str(), text.size(), font, SkFontMgr::RefDefault(), "Times",
                                                  SkFontStyle::Bold(), lang.get());
    shaper->shape(text.c_str(), text.size(), *fonts, *bidi, *script, *lang, features.data(), features.size(), 5000, &c);
    return {c.fPen.fX, c.fCapHeight, c.fBuilder.make(), c.fLevels, c.fRanges};
}

TEST(SkiaText, TypefaceMetricsAndGlyphs) {
    auto tf = load(kDejaVu);
    ASSERT_TRUE(tf);
    EXPECT_EQ(tf->getUnitsPerEm(), 2048);
    SkString family;
    tf->getFamilyName(&family);
    EXPECT_STREQ(family.c_str(), "DejaVu Sans");
    SkFont font(tf, 20);
    SkFontMetrics m;
    float spacing = font.getMetrics(&m);
    EXPECT_LT(m.fAscent, 0);
    EXPECT_GT(m.fDescent, 0);
    // Y grows downwards, so the ascent is negative and subtracting it adds the height above the
    // baseline.
    EXPECT_NEAR(spacing, m.fDescent - m.fAscent + m.fLeading, 1e-4);
    // Cap height is the height of 'H' (1493 units in this font).
    SkPath h;
    ASSERT_TRUE(font.getPath(font.unicharToGlyph('H'), &h));
    EXPECT_NEAR(m.fCapHeight, -h.getBounds().fTop, 0.05);
    // 1493 * 20 / 2048 is about 14.58 pixels.
    EXPECT_NEAR(m.fCapHeight, 1493 * 20 / 2048.0f, 0.05);
    // A private use character the font lacks maps to glyph 0, the missing glyph.
    EXPECT_EQ(font.unicharToGlyph(0xE800), 0);
    SkGlyphID glyphs[3];
    // Four bytes give three glyphs because "é" takes two bytes in UTF-8.
    EXPECT_EQ(font.textToGlyphs("Hé!", 4, SkTextEncoding::kUTF8, glyphs, 3), 3);
    EXPECT_NE(glyphs[1], 0);
    float w = font.measureText("HH", 2, SkTextEncoding::kUTF8);
    SkScalar hw;
    font.getWidths(glyphs, 1, &hw);
    EXPECT_NEAR(w, 2 * hw, 1e-4);
    // Same data through MakeFromData.
    auto data = SkData::MakeFromFileName(kDejaVu);
    auto copy = SkTypeface::MakeFromData(SkData::MakeWithCopy(data->data(), data->size()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->countGlyphs(), tf->countGlyphs());
    EXPECT_FALSE(SkTypeface::MakeFromFile("/nonexistent.ttf"));
    EXPECT_FALSE(SkTypeface::MakeFromData(SkData::MakeWithCopy("junk", 4)));
}

TEST(SkiaText, VariationClonesChangeAdvances) {
    auto tf = load(kInter);
    ASSERT_TRUE(tf);
    // The arguments only point at this array, so it has to stay alive until makeClone returns.
    const SkFontArguments::VariationPosition::Coordinate bold[] = {{SkSetFourByteTag('w', 'g', 'h', 't'), 700}};
    SkFontArguments args;
    args.setVariationDesignPosition({bold, 1});
    auto boldTf = tf->makeClone(args);
    ASSERT_TRUE(boldTf);
    SkFontArguments::VariationPosition::Coordinate got[4];
    int n = boldTf->getVariationDesignPosition(got, 4);
    ASSERT_GE(n, 1);
    EXPECT_EQ(boldTf->fontStyle().weight(), 700);
    SkFont regular(tf, 20), heavy(boldTf, 20);
    float a = regular.measureText("mmm", 3, SkTextEncoding::kUTF8);
    float b = heavy.measureText("mmm", 3, SkTextEncoding::kUTF8);
    // The 2% margin keeps rounding noise from passing as a heavier weight.
    EXPECT_GT(b, a * 1.02f);
    // Shaping sees the same instance.
    EXPECT_NEAR(shape("mmm", heavy).advance, b, 0.01);
    EXPECT_NEAR(shape("mmm", regular).advance, a, 0.01);
}

TEST(SkiaText, FeaturesKernAndTabularFigures) {
    SkFont dejavu(load(kDejaVu), 40);
    const auto kern = SkSetFourByteTag('k', 'e', 'r', 'n');
    // A feature is tag, value, start and end; the end of 1000 lies far past the four bytes, so the
    // whole text is covered.
    float kerned = shape("AVAV", dejavu, {{kern, 1, 0, 1000}}).advance;
    float plain = shape("AVAV", dejavu, {{kern, 0, 0, 1000}}).advance;
    EXPECT_LT(kerned, plain - 1);

    SkFont inter(load(kInter), 40);
    const auto tnum = SkSetFourByteTag('t', 'n', 'u', 'm');
    float ones = shape("1111", inter, {{tnum, 1, 0, 100}}).advance;
    float zeros = shape("0000", inter, {{tnum, 1, 0, 100}}).advance;
    // Tabular figures share one width, so any two four-digit strings must advance equally; without
    // the feature "1" is narrower, as checked next.
    EXPECT_NEAR(ones, zeros, 0.01);
    float proportional = shape("1111", inter).advance;
    EXPECT_LT(proportional, ones - 1);
}

TEST(SkiaText, BidiRunsComeInVisualOrder) {
    SkFont font(load(kDejaVu), 20);
    // "abc " + Hebrew "שלום" + " def": three runs, the middle one right to left.
    std::string text = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def";
    Shaped s = shape(text, font);
    // Runs split where the level, script or font changes; exactly one is right to left and it
    // holds the Hebrew word (bytes 4 to 12), between the Latin runs.
    size_t rtlIndex = s.levels.size();
    // rtlIndex starts at size(), meaning none found: a second odd level trips the check inside the
    // loop, and finding none trips the assertion after it.
    for (size_t i = 0; i < s.levels.size(); ++i) {
        if (s.levels[i] & 1) {
            EXPECT_EQ(rtlIndex, s.levels.size()) << "second right-to-left run";
            rtlIndex = i;
        }
    }
    ASSERT_LT(rtlIndex, s.levels.size());
    EXPECT_EQ(s.ranges[rtlIndex], std::make_pair(size_t(4), size_t(12)));
    // In a left to right paragraph with a single embedded Hebrew word, visual and logical run
    // order agree, so the starts must rise.
    for (size_t i = 1; i < s.ranges.size(); ++i) EXPECT_LT(s.ranges[i - 1].first, s.ranges[i].first);
    ASSERT_TRUE(s.blob);
    const auto& rtl = s.blob->runs()[rtlIndex];
    ASSERT_EQ(rtl.glyphs.size(), 4u);
    // Right to left: the first glyph drawn (leftmost) is the last letter.
    EXPECT_GT(rtl.clusters[0], rtl.clusters[3]);
    EXPECT_LT(rtl.positions[0].fX, rtl.positions[3].fX);

    // An Arabic paragraph with Latin inside: the paragraph is right to left, so the Latin run
    // comes first on the left (visual order), after the Arabic that follows it logically.
    std::string ar = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 abc";
    Shaped a = shape(ar, font);
    ASSERT_GE(a.levels.size(), 2u);
    // The first character is strong right to left, so the paragraph is: the Arabic word (first
    // logically) ends up rightmost and the Latin word leftmost.
    EXPECT_EQ(a.levels.back() & 1, 1);
    EXPECT_EQ(a.ranges.back().first, 0u);
    // Five two-byte letters and a space precede "abc", so this run starts at byte 11.
    EXPECT_EQ(a.ranges.front().first, ar.find("abc"));
}

TEST(SkiaText, FallbackFindsFontsForMissingCharacters) {
    SkFont font(load(kInter), 20);
    std::string text = "A\xE4\xB8\xAD";  // 'A' + CJK U+4E2D (Inter has no CJK)
    Shaped s = shape(text, font);
    ASSERT_TRUE(s.blob);
    // Needs an installed font that covers the character; the non-zero glyph below shows that the
    // fallback really has it.
    ASSERT_EQ(s.blob->runs().size(), 2u);
    EXPECT_NE(s.blob->runs()[1].font.getTypeface(), font.getTypeface());
    EXPECT_NE(s.blob->runs()[1].glyphs[0], 0);
}

TEST(SkiaGolden, TextKinds) {
    auto dejavu = load(kDejaVu);
    auto inter = load(kInter);
    skiatest::checkGolden("text", 160, 110, [&](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        SkPaint black;
        black.setAntiAlias(true);
        SkFont f(inter, 16);
        // Lets the fractional x of 4.3 take effect instead of snapping to a whole pixel.
        f.setSubpixel(true);
        f.setHinting(SkFontHinting::kNone);
        c->drawString("Wow 0.25 Hz", 4.3f, 18, f, black);
        // The space after the last escape matters: a hex escape swallows every hex digit that
        // follows, so "42" directly behind it would become part of it.
        Shaped s = shape("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 42", SkFont(dejavu, 14));
        c->drawTextBlob(s.blob, 4, 40, black);
        SkPaint outline = black;
        outline.setStyle(SkPaint::kStroke_Style);
        outline.setStrokeWidth(1);
        outline.setColor(0xFF3366CC);
        c->save();
        // Scales position, glyphs and stroke alike: the baseline 46 lands at 92 and the stroke
        // becomes 2 pixels wide.
        c->scale(2, 2);
        c->drawString("Ag", 2, 46, SkFont(dejavu, 20), outline);
        c->restore();
    });
    // Every line lies inside the frame, descenders included.
    struct Line { SkFont font; const char* text; float x, y, scale; };
    // Repeats the text, size, position and scale of the drawString calls above by hand, so change
    // both together.
    const Line lines[] = {{SkFont(inter, 16), "Wow 0.25 Hz", 4.3f, 18, 1}, {SkFont(dejavu, 20), "Ag", 2, 46, 2}};
    for (const Line& l : lines) {
        SkRect b;
        l.font.measureText(l.text, std::strlen(l.text), SkTextEncoding::kUTF8, &b);
        b.offset(l.x, l.y);
        // Scaling comes after the offset because the canvas scale applies to the drawing position
        // too.
        b = SkRect::MakeLTRB(b.fLeft * l.scale, b.fTop * l.scale, b.fRight * l.scale, b.fBottom * l.scale);
        // The 2 pixel margin leaves room for the outline, which reaches 1 pixel beyond the glyph
        // edge, and for antialiasing.
        EXPECT_TRUE(SkRect::MakeWH(160, 110).contains(b.makeOutset(2, 2))) << l.text;
    }
}

}  // namespace
