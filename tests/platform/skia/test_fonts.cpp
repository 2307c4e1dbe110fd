// Our committed interface fonts: they load, carry the axes, features and glyphs the interface
// relies on, and the width axis, tabular figures, kerning and stylistic set behave.

#include <gtest/gtest.h>
#include <hb-ot.h>

#include <algorithm>
#include <string>

#include "GoldenImage.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlob.h"
#include "support/SourceTree.h"

namespace {

std::string fontPath(const char* name) { return lumeris::test::sourcePath(std::string("resources/fonts/") + name); }

sk_sp<SkTypeface> load(const char* name) {
    auto data = SkData::MakeFromFileName(fontPath(name).c_str());
    EXPECT_TRUE(data) << name;
    if (!data) return nullptr;
    // The embedded fonts are loaded from a copy of their bytes.
    auto tf = SkTypeface::MakeFromData(SkData::MakeWithCopy(data->data(), data->size()));
    EXPECT_TRUE(tf) << name;
    return tf;
}

constexpr SkFourByteTag kWght = SkSetFourByteTag('w', 'g', 'h', 't');
constexpr SkFourByteTag kWdth = SkSetFourByteTag('w', 'd', 't', 'h');
constexpr SkFourByteTag kSlnt = SkSetFourByteTag('s', 'l', 'n', 't');

sk_sp<SkTypeface> instance(const sk_sp<SkTypeface>& tf, float wght, float wdth, float slnt) {
    const SkFontArguments::VariationPosition::Coordinate c[] = {{kWght, wght}, {kWdth, wdth}, {kSlnt, slnt}};
    SkFontArguments args;
    args.setVariationDesignPosition({c, 3});
    return tf->makeClone(args);
}

class Advance : public SkShaper::RunHandler {
public:
    void beginLine() override {}
    void runInfo(const RunInfo& info) override { fWidth += info.fAdvance.fX; }
    void commitRunInfo() override {}
    Buffer runBuffer(const RunInfo& info) override {
        fGlyphs.resize(fGlyphs.size() + info.glyphCount);
        fPos.resize(fGlyphs.size());
        return {fGlyphs.data() + fGlyphs.size() - info.glyphCount, fPos.data() + fPos.size() - info.glyphCount,
                nullptr, nullptr, {0, 0}};
    }
    void commitRunBuffer(const RunInfo&) override {}
    void commitLine() override {}
    float fWidth = 0;
    std::vector<SkGlyphID> fGlyphs;
    std::vector<SkPoint> fPos;
};

Advance shape(const std::string& text, const SkFont& font, std::vector<SkShaper::Feature> features = {}) {
    Advance a;
    auto bidi = SkShaper::MakeBiDiRunIterator(text.c_str(), text.size(), 0xFE);
    auto lang = SkShaper::MakeStdLanguageRunIterator(text.c_str(), text.size());
    auto script = SkShaper::MakeScriptRunIterator(text.c_str(), text.size(), SkSetFourByteTag('Z', 'y', 'y', 'y'));
    auto fonts = SkShaper::MakeFontMgrRunIterator(text.c_str(), text.size(), font, nullptr);
    SkShaper::Make()->shape(text.c_str(), text.size(), *fonts, *bidi, *script, *lang, features.data(),
                            features.size(), 1e6f, &a);
    return a;
}

bool hasFeature(const SkTypeface* tf, hb_tag_t table, hb_tag_t feature) {
    hb_face_t* face = hb_font_get_face(tf->hbFont());
    hb_tag_t tags[128];
    unsigned count = 128;
    hb_ot_layout_table_get_feature_tags(face, table, 0, &count, tags);
    return std::find(tags, tags + count, feature) != tags + count;
}

TEST(SkiaFonts, VariableTextFontHasThreeAxesAndNoPrivateUse) {
    auto tf = load(".textv.1");
    ASSERT_TRUE(tf);
    SkFontArguments::VariationPosition::Coordinate c[4];
    ASSERT_EQ(tf->getVariationDesignPosition(c, 4), 3);
    EXPECT_EQ(c[0].axis, kWght);
    EXPECT_EQ(c[1].axis, kWdth);
    EXPECT_EQ(c[2].axis, kSlnt);
    EXPECT_EQ(c[1].value, 100.0f);
    SkString family;
    tf->getFamilyName(&family);
    EXPECT_STREQ(family.c_str(), "Dvn Text");
    // No private-use code point may be mapped (they would hide the symbol glyphs).
    for (SkUnichar u : {0xE000, 0xE104, 0xE800, 0xF8FF}) EXPECT_EQ(tf->unicharToGlyph(u), 0) << std::hex << u;
    EXPECT_NE(tf->unicharToGlyph('A'), 0);

    auto display = load(".text2v.1");
    ASSERT_TRUE(display);
    display->getFamilyName(&family);
    EXPECT_STREQ(family.c_str(), "Dvn Text Display");
    EXPECT_GE(display->getVariationDesignPosition(c, 4), 1);
}

// At wdth 50 everything horizontal is halved; 90 lies in between, linearly.
TEST(SkiaFonts, WidthAxisScalesAdvances) {
    auto tf = load(".textv.1");
    ASSERT_TRUE(tf);
    const std::string text = "Wow & Flutter 0.25 Hz";
    struct Case { float wght, slnt; };
    for (Case k : {Case{400, 0}, Case{800, 0}, Case{500, -10}}) {
        SkFont full(instance(tf, k.wght, 100, k.slnt), 20), w90(instance(tf, k.wght, 90, k.slnt), 20),
            w50(instance(tf, k.wght, 50, k.slnt), 20);
        // Unshaped advances come from the outlines' phantom points.
        float a100 = full.measureText(text.data(), text.size(), SkTextEncoding::kUTF8);
        float a90 = w90.measureText(text.data(), text.size(), SkTextEncoding::kUTF8);
        float a50 = w50.measureText(text.data(), text.size(), SkTextEncoding::kUTF8);
        EXPECT_NEAR(a50, 0.5f * a100, 0.02f * a100) << k.wght;
        EXPECT_NEAR(a90, 0.9f * a100, 0.02f * a100) << k.wght;
        // The outline narrows too: 'H' at 50 is half as wide, the same height.
        SkPath h100, h50;
        ASSERT_TRUE(full.getPath(full.unicharToGlyph('H'), &h100));
        ASSERT_TRUE(w50.getPath(w50.unicharToGlyph('H'), &h50));
        EXPECT_NEAR(h50.getBounds().width(), 0.5f * h100.getBounds().width(), 0.05f * h100.getBounds().width());
        EXPECT_NEAR(h50.getBounds().height(), h100.getBounds().height(), 0.01f);
        // Shaping (HarfBuzz) sees the same instance.
        EXPECT_NEAR(shape("HHHH", w50).fWidth, 0.5f * shape("HHHH", full).fWidth, 0.6f);
    }
    // Weight still works alongside width: bold is wider than regular at the same width.
    SkFont reg(instance(tf, 400, 60, 0), 20), bold(instance(tf, 800, 60, 0), 20);
    EXPECT_GT(bold.measureText("mmmm", 4, SkTextEncoding::kUTF8), reg.measureText("mmmm", 4, SkTextEncoding::kUTF8));
}

// Kerning of a pair in font units per 100 px: the shaped width with kerning minus without.
float kerning(const sk_sp<SkTypeface>& tf, const std::string& pair) {
    SkFont font(tf, 100);
    const SkShaper::Feature noKern{SkSetFourByteTag('k', 'e', 'r', 'n'), 0, 0, 100};
    return shape(pair, font).fWidth - shape(pair, font, {noKern}).fWidth;
}

// Positioning narrows with the outlines: kerning and mark attachment at width w are w/100 of
// their full-width values, at every weight and slant.
TEST(SkiaFonts, WidthAxisScalesKerningAndMarkPositions) {
    auto tf = load(".textv.1");
    ASSERT_TRUE(tf);
    struct Style { float wght, slnt; };
    for (Style k : {Style{400, 0}, Style{800, 0}, Style{500, -10}}) {
        const float kernFull = kerning(instance(tf, k.wght, 100, k.slnt), "AV");
        ASSERT_LT(kernFull, -5) << k.wght;  // "AV" is kerned
        // A combining macron attached to 'x' (no precomposed form): its offset from the base's origin.
        auto markOffset = [&](float wdth) {
            Advance a = shape("x\xCC\x84", SkFont(instance(tf, k.wght, wdth, k.slnt), 100));
            return a.fPos.size() == 2 ? a.fPos[1].fX - a.fPos[0].fX : 0.0f;
        };
        const float markFull = markOffset(100);
        ASSERT_GT(markFull, 10) << k.wght;
        for (float wdth : {50.0f, 60.0f, 75.0f, 90.0f}) {
            SCOPED_TRACE(testing::Message() << "wght " << k.wght << " slnt " << k.slnt << " wdth " << wdth);
            EXPECT_NEAR(kerning(instance(tf, k.wght, wdth, k.slnt), "AV") / kernFull, wdth / 100, 0.02);
            EXPECT_NEAR(markOffset(wdth) / markFull, wdth / 100, 0.02);
        }
    }
    // The numbers font is the instance at wght 600, wdth 75: its kerning is three quarters of
    // the full-width font's.
    auto numbers = load("DvnNumbersCompressed.ttf");
    ASSERT_TRUE(numbers);
    EXPECT_NEAR(kerning(numbers, "AV") / kerning(instance(tf, 600, 100, 0), "AV"), 0.75, 0.02);
}

TEST(SkiaFonts, CapHeightOfTheTextAndNumbersFonts) {
    for (const char* name : {".textv.1", "DvnNumbersCompressed.ttf", "CustomEmbedFont.ttf"}) {
        auto tf = load(name);
        ASSERT_TRUE(tf);
        SkFont font(tf, 40);
        SkFontMetrics m;
        font.getMetrics(&m);
        SkPath h;
        ASSERT_TRUE(font.getPath(font.unicharToGlyph('H'), &h)) << name;
        EXPECT_NEAR(m.fCapHeight, -h.getBounds().fTop, 0.3f) << name;
        EXPECT_GT(m.fCapHeight, 0.6f * 40) << name;
        EXPECT_LT(m.fCapHeight, 0.8f * 40) << name;
    }
}

TEST(SkiaFonts, NumbersFontFeatures) {
    auto tf = load("DvnNumbersCompressed.ttf");
    ASSERT_TRUE(tf);
    EXPECT_EQ(tf->getVariationDesignPosition(nullptr, 0), 0);  // a static instance
    for (hb_tag_t f : {HB_TAG('t', 'n', 'u', 'm'), HB_TAG('s', 's', '0', '1')})
        EXPECT_TRUE(hasFeature(tf.get(), HB_OT_TAG_GSUB, f));
    EXPECT_TRUE(hasFeature(tf.get(), HB_OT_TAG_GPOS, HB_TAG('k', 'e', 'r', 'n')));

    SkFont font(tf, 40);
    const SkShaper::Feature tnum{SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 100};
    const SkShaper::Feature ss01{SkSetFourByteTag('s', 's', '0', '1'), 1, 0, 100};
    const SkShaper::Feature noKern{SkSetFourByteTag('k', 'e', 'r', 'n'), 0, 0, 100};
    // Tabular figures: every digit has the same advance.
    float zeros = shape("0000", font, {tnum}).fWidth;
    for (const char* d : {"1111", "4444", "7777"}) EXPECT_NEAR(shape(d, font, {tnum}).fWidth, zeros, 0.01f) << d;
    EXPECT_LT(shape("1111", font).fWidth, zeros - 1);
    // Kerning tightens "AV" pairs.
    EXPECT_LT(shape("AVAVAV", font).fWidth, shape("AVAVAV", font, {noKern}).fWidth - 1);
    // The stylistic set swaps at least one digit for an alternate glyph.
    auto plain = shape("0123456789", font), alt = shape("0123456789", font, {ss01});
    EXPECT_NE(plain.fGlyphs, alt.fGlyphs);
}

// Every icon code point the interface draws as text has a glyph with an outline.
TEST(SkiaFonts, NumbersFontCarriesTheIconsAndUnitLabels) {
    auto tf = load("DvnNumbersCompressed.ttf");
    ASSERT_TRUE(tf);
    std::vector<SkUnichar> cps = {0xE104, 0xE110, 0xE111, 0xE113, 0xE114, 0xE118, 0xE11B, 0xE11C, 0xE11D,
                                  0xE11E, 0xE11F, 0xE120, 0xE207, 0xE208, 0xE238, 0xE23A, 0xE23B, 0xE80A,
                                  0xE80B, 0xE80C, 0xE80D, 0xE906, 0xE907, 0xE808, 0xE809, 0x266F, 0x266D,
                                  0x2713, 0x2714};  // the menus' tick marks
    for (int i = 0; i <= 6; ++i) {
        cps.push_back(0xE800 + i);
        cps.push_back(0xEB00 + i);
        cps.push_back(0xEC00 + i);
    }
    SkFont font(tf, 20);
    for (SkUnichar u : cps) {
        SkGlyphID g = tf->unicharToGlyph(u);
        ASSERT_NE(g, 0) << std::hex << u;
        SkPath p;
        EXPECT_TRUE(font.getPath(g, &p)) << std::hex << u;
        EXPECT_FALSE(p.isEmpty()) << std::hex << u;
    }
    // Digits and Latin survive the subset; other scripts do not.
    for (SkUnichar u : {SkUnichar('0'), SkUnichar('9'), SkUnichar('z'), SkUnichar(0xE9), SkUnichar(0x2026)})
        EXPECT_NE(tf->unicharToGlyph(u), 0) << std::hex << u;
    EXPECT_EQ(tf->unicharToGlyph(0x0416), 0);
}

TEST(SkiaFonts, SymbolAndCustomFonts) {
    auto sym = load("PluginSymbols.otf");
    ASSERT_TRUE(sym);
    hb_face_t* face = hb_font_get_face(sym->hbFont());
    hb_blob_t* cff = hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
    EXPECT_GT(hb_blob_get_length(cff), 0u);  // CFF outlines
    hb_blob_destroy(cff);
    SkFont f(sym, 40);
    // Real outlines; "A" (the task column's settings icon, set over its whole button) is drawn
    // small in the middle of its em, "D" (the options dots) across it.
    struct Icon { SkUnichar letter; float minWidth, maxWidth; };
    for (const Icon icon : {Icon{'A', 8, 20}, Icon{'D', 20, 40}}) {
        SkPath p;
        ASSERT_TRUE(f.getPath(sym->unicharToGlyph(icon.letter), &p));
        EXPECT_GT(p.getBounds().width(), icon.minWidth) << char(icon.letter);
        EXPECT_LT(p.getBounds().width(), icon.maxWidth) << char(icon.letter);
    }
    auto custom = load("CustomEmbedFont.ttf");
    ASSERT_TRUE(custom);
    SkString family;
    custom->getFamilyName(&family);
    EXPECT_STREQ(family.c_str(), "Dvn Custom Embed");
    EXPECT_NE(custom->unicharToGlyph('g'), 0);
}

TEST(SkiaGolden, InterfaceFonts) {
    auto textv = load(".textv.1");
    auto numbers = load("DvnNumbersCompressed.ttf");
    auto symbols = load("PluginSymbols.otf");
    auto custom = load("CustomEmbedFont.ttf");
    ASSERT_TRUE(textv && numbers && symbols && custom);
    skiatest::checkGolden("fonts", 420, 250, [&](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        SkPaint ink;
        ink.setAntiAlias(true);
        auto line = [&](const sk_sp<SkTypeface>& tf, float size, const std::string& s, float x, float y) {
            SkFont f(tf, size);
            f.setSubpixel(true);
            f.setHinting(SkFontHinting::kNone);
            c->drawSimpleText(s.data(), s.size(), SkTextEncoding::kUTF8, x, y, f, ink);
        };
        struct Inst { float wght, wdth, slnt; };
        float y = 22;
        for (Inst k : {Inst{600, 90, 0}, Inst{500, 90, -10}, Inst{800, 100, 0}, Inst{800, 60, 0}, Inst{800, 50, 0},
                       Inst{500, 50, -10}}) {
            line(instance(textv, k.wght, k.wdth, k.slnt), 18, "Wow & Flutter 0.25 Hz", 4, y);
            y += 22;
        }
        // Every icon and unit label of the numbers font.
        std::string icons;
        for (SkUnichar u : {0xE104, 0xE110, 0xE111, 0xE113, 0xE114, 0xE118, 0xE11B, 0xE11C, 0xE11D, 0xE11E,
                            0xE11F, 0xE120, 0xE207, 0xE208, 0xE238, 0xE23A, 0xE23B, 0xE80A, 0xE80B, 0xE80C,
                            0xE80D, 0xE906, 0xE907, 0x266F, 0x266D, 0x2713, 0x2714}) {
            icons += char(0xE0 | (u >> 12));
            icons += char(0x80 | ((u >> 6) & 0x3F));
            icons += char(0x80 | (u & 0x3F));
        }
        line(numbers, 15, icons, 4, y + 4);
        std::string units[2];
        for (int base : {0xE800, 0xEB00, 0xEC00})
            for (int i = 0; i <= (base == 0xE800 ? 9 : 6); ++i) {
                if (base + i == 0xE807) continue;
                int u = base + i;
                std::string& out = units[base == 0xE800 ? 0 : 1];
                out += char(0xE0 | (u >> 12));
                out += char(0x80 | ((u >> 6) & 0x3F));
                out += char(0x80 | (u & 0x3F));
                out += ' ';
            }
        line(numbers, 15, "12.5" + units[0], 4, y + 26);
        line(numbers, 15, "12.5" + units[1], 4, y + 46);
        line(symbols, 28, "AD", 4, y + 80);
        line(custom, 16, "Custom embed font 0123", 80, y + 74);
    });
}

}  // namespace
