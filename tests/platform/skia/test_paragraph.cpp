// Paragraphs: family lookup through the collection, wrapping, line limits with an ellipsis,
// alignment, hit-testing, rectangles for ranges, word boundaries and bidi order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GoldenImage.h"
#include "platform/skia/SkParagraph.h"

namespace {

using namespace skia::textlayout;

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A collection like the interface's: named families from a provider, system fonts as default.
struct Fonts {
    Fonts() {
        provider = sk_make_sp<TypefaceFontProvider>();
        mono = SkTypeface::MakeFromFile(kMono);
        sans = SkTypeface::MakeFromFile(kDejaVu);
        provider->registerTypeface(mono, SkString("TestMono"));
        provider->registerTypeface(sans, SkString("TestSans"));
        collection = sk_make_sp<FontCollection>();
        collection->setDefaultFontManager(SkFontMgr::RefDefault());
        collection->setAssetFontManager(provider);
    }
    sk_sp<TypefaceFontProvider> provider;
    sk_sp<SkTypeface> mono, sans;
    sk_sp<FontCollection> collection;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

TextStyle style(const char* family = "TestMono", float size = 20, SkColor color = SK_ColorBLACK) {
    TextStyle ts;
    ts.setFontFamilies({SkString(family)});
    ts.setFontSize(size);
    ts.setColor(color);
    return ts;
}

std::unique_ptr<Paragraph> make(const std::string& text, float width, ParagraphStyle ps = ParagraphStyle(),
                                 TextStyle ts = style()) {
    auto b = ParagraphBuilder::make(ps, fonts().collection);
    b->pushStyle(ts);
    b->addText(text.c_str(), text.size());
    b->pop();
    auto p = b->Build();
    p->layout(width);
    return p;
}

// DejaVu Sans Mono: every glyph advances 1233/2048 em.
constexpr float kMonoAdvance = 20 * 1233.0f / 2048.0f;

TEST(SkiaParagraph, CollectionFindsRegisteredFamiliesFirst) {
    auto& f = fonts();
    EXPECT_EQ(f.provider->countFamilies(), 2);
    auto found = f.collection->findTypefaces({SkString("TestMono")}, SkFontStyle());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].get(), f.mono.get());
    EXPECT_FALSE(f.provider->matchFamilyStyle("Unregistered", SkFontStyle()));
    // An unknown family falls through to the default manager.
    auto other = f.collection->findTypefaces({SkString("Unregistered")}, SkFontStyle());
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].get(), f.mono.get());
}

TEST(SkiaParagraph, SingleLineMetrics) {
    auto p = make("abcd", 1000);
    EXPECT_EQ(p->lineNumber(), 1u);
    EXPECT_NEAR(p->getLongestLine(), 4 * kMonoAdvance, 0.01);
    EXPECT_NEAR(p->getMaxIntrinsicWidth(), 4 * kMonoAdvance, 0.01);
    EXPECT_EQ(p->getMaxWidth(), 1000);
    SkFontMetrics m;
    SkFont(fonts().mono, 20).getMetrics(&m);
    EXPECT_NEAR(p->getHeight(), m.fDescent - m.fAscent, 0.01);
    EXPECT_NEAR(p->getAlphabeticBaseline(), -m.fAscent, 0.01);
    EXPECT_FALSE(p->didExceedMaxLines());
}

TEST(SkiaParagraph, WrapsAtWordsAndBreaksLongWords) {
    struct Case { const char* text; float widthInChars; std::vector<std::pair<size_t, size_t>> lines; };
    // Line ranges as (start, end excluding trailing spaces) in UTF-16 units.
    const Case cases[] = {
        {"aaa bbb ccc", 8, {{0, 7}, {8, 11}}},         // "aaa bbb " fits (trailing space hangs)
        {"aaa bbb ccc", 7, {{0, 7}, {8, 11}}},
        {"aaa bbb ccc", 6.5f, {{0, 3}, {4, 7}, {8, 11}}},
        {"aaaaaaaaaa", 4, {{0, 4}, {4, 8}, {8, 10}}},  // no break opportunity: cut between clusters
        {"ab\ncd", 100, {{0, 2}, {3, 5}}},              // a hard break
        {"one-two", 5, {{0, 4}, {4, 7}}},               // after a hyphen
    };
    for (const auto& c : cases) {
        auto p = make(c.text, c.widthInChars * kMonoAdvance + 0.01f);
        std::vector<LineMetrics> lm;
        p->getLineMetrics(lm);
        ASSERT_EQ(lm.size(), c.lines.size()) << c.text << " @ " << c.widthInChars;
        for (size_t i = 0; i < lm.size(); ++i) {
            EXPECT_EQ(lm[i].fStartIndex, c.lines[i].first) << c.text << " line " << i;
            EXPECT_EQ(lm[i].fEndExcludingWhitespaces, c.lines[i].second) << c.text << " line " << i;
        }
        EXPECT_NEAR(p->getHeight(), lm.size() * lm[0].fHeight, 0.01);
    }
    auto p = make("aaa bbbbb cc", 1000);
    EXPECT_NEAR(p->getMinIntrinsicWidth(), 5 * kMonoAdvance, 0.01);
}

TEST(SkiaParagraph, MaxLinesAndEllipsis) {
    ParagraphStyle ps;
    ps.setEllipsis(u"\u2026");
    // Unlimited lines with an ellipsis: one line, cut between clusters.
    auto p = make("abcdefghij", 6 * kMonoAdvance, ps);
    EXPECT_EQ(p->lineNumber(), 1u);
    EXPECT_TRUE(p->didExceedMaxLines());
    EXPECT_LE(p->getLongestLine(), 6 * kMonoAdvance + 0.01);
    // Five letters and the ellipsis (the mono font has "…" at the same advance).
    EXPECT_NEAR(p->getLongestLine(), 6 * kMonoAdvance, 0.01);
    auto rects = p->getRectsForRange(0, 10, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].rect.width(), 5 * kMonoAdvance, 0.01);
    // Text that fits gets no ellipsis.
    auto fits = make("abc", 6 * kMonoAdvance, ps);
    EXPECT_FALSE(fits->didExceedMaxLines());
    EXPECT_NEAR(fits->getLongestLine(), 3 * kMonoAdvance, 0.01);

    // Two lines at most, without an ellipsis: the rest is dropped.
    ParagraphStyle two;
    two.setMaxLines(2);
    auto q = make("aa bb cc dd", 3 * kMonoAdvance, two);
    EXPECT_EQ(q->lineNumber(), 2u);
    EXPECT_TRUE(q->didExceedMaxLines());
    // Two lines with an ellipsis: the second line ends in "…" although it fits.
    two.setEllipsis(SkString("\xE2\x80\xA6"));
    auto r = make("aa bb cc dd", 3 * kMonoAdvance, two);
    EXPECT_EQ(r->lineNumber(), 2u);
    std::vector<LineMetrics> lm;
    r->getLineMetrics(lm);
    EXPECT_NEAR(lm[1].fWidth, 3 * kMonoAdvance, 0.01);  // "bb…"
}

TEST(SkiaParagraph, AlignmentMovesLines) {
    struct Case { TextAlign align; float left; };
    const float w = 10 * kMonoAdvance;
    for (Case c : {Case{TextAlign::kLeft, 0}, Case{TextAlign::kRight, 7 * kMonoAdvance},
                   Case{TextAlign::kCenter, 3.5f * kMonoAdvance}, Case{TextAlign::kEnd, 7 * kMonoAdvance}}) {
        ParagraphStyle ps;
        ps.setTextAlign(c.align);
        auto p = make("abc ", w, ps);
        auto rects = p->getRectsForRange(0, 3, RectHeightStyle::kMax, RectWidthStyle::kTight);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_NEAR(rects[0].rect.fLeft, c.left, 0.01);
    }
    // updateTextAlign after layout.
    auto p = make("abc", w);
    p->updateTextAlign(TextAlign::kRight);
    EXPECT_NEAR(p->getRectsForRange(0, 1, RectHeightStyle::kMax, RectWidthStyle::kTight)[0].rect.fLeft,
                7 * kMonoAdvance, 0.01);
}

TEST(SkiaParagraph, HitTestingAndRects) {
    auto p = make("abcd efgh", 5 * kMonoAdvance + 0.01f);  // two lines
    ASSERT_EQ(p->lineNumber(), 2u);
    const float lineH = p->getHeight() / 2;
    struct Case { float x, y; int pos; Affinity aff; };
    const Case cases[] = {
        {-5, 2, 0, Affinity::kDownstream},
        {0.4f * kMonoAdvance, 2, 0, Affinity::kDownstream},
        {0.6f * kMonoAdvance, 2, 1, Affinity::kUpstream},
        {2.2f * kMonoAdvance, 2, 2, Affinity::kDownstream},
        {1000, 2, 5, Affinity::kUpstream},           // after the trailing space of line 1
        {1.2f * kMonoAdvance, lineH + 2, 6, Affinity::kDownstream},
        {1000, 1000, 9, Affinity::kUpstream},        // below everything: end of the last line
        {-1, -100, 0, Affinity::kDownstream},        // above: first line
    };
    for (const auto& c : cases) {
        auto r = p->getGlyphPositionAtCoordinate(c.x, c.y);
        EXPECT_EQ(r.position, c.pos) << c.x << "," << c.y;
        EXPECT_EQ(r.affinity, c.aff) << c.x << "," << c.y;
    }
    // A range across the line break gives one box per line.
    auto rects = p->getRectsForRange(2, 7, RectHeightStyle::kMax, RectWidthStyle::kTight);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].rect.fLeft, 2 * kMonoAdvance, 0.01);
    EXPECT_NEAR(rects[0].rect.fRight, 5 * kMonoAdvance, 0.01);  // "cd "
    EXPECT_NEAR(rects[1].rect.fLeft, 0, 0.01);
    EXPECT_NEAR(rects[1].rect.fRight, 2 * kMonoAdvance, 0.01);  // "ef"
    EXPECT_NEAR(rects[1].rect.fTop, lineH, 0.01);
    EXPECT_TRUE(p->getRectsForRange(3, 3, RectHeightStyle::kTight, RectWidthStyle::kTight).empty());
}

TEST(SkiaParagraph, WordBoundaries) {
    auto p = make("Wow and  flutter.", 1000);
    struct Case { unsigned offset; size_t start, end; };
    for (Case c : {Case{0, 0, 3}, Case{2, 0, 3}, Case{3, 3, 4}, Case{4, 4, 7}, Case{7, 7, 9}, Case{12, 9, 16},
                   Case{16, 16, 17}, Case{17, 16, 17}, Case{99, 16, 17}}) {
        auto r = p->getWordBoundary(c.offset);
        EXPECT_EQ(r.start, c.start) << c.offset;
        EXPECT_EQ(r.end, c.end) << c.offset;
    }
    auto empty = make("", 100);
    EXPECT_EQ(empty->getWordBoundary(0), (SkRange<size_t>(0, 0)));
    EXPECT_GT(empty->getHeight(), 0);  // one empty line in the paragraph's style
}

TEST(SkiaParagraph, MixedDirectionsComeOutInVisualOrder) {
    // Latin, then Hebrew "שלום", then Latin, in a left-to-right paragraph: the Hebrew letters
    // run right to left inside their box.
    std::string text = "ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D cd";  // UTF-16: a b _ ש ל ו ם _ c d
    auto p = make(text, 1000, ParagraphStyle(), style("TestSans"));
    auto shin = p->getRectsForRange(3, 4, RectHeightStyle::kTight, RectWidthStyle::kTight);
    auto mem = p->getRectsForRange(6, 7, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(shin.size(), 1u);
    ASSERT_EQ(mem.size(), 1u);
    EXPECT_EQ(shin[0].direction, TextDirection::kRtl);
    EXPECT_GT(shin[0].rect.fLeft, mem[0].rect.fLeft);  // first letter rightmost
    auto ab = p->getRectsForRange(0, 2, RectHeightStyle::kTight, RectWidthStyle::kTight);
    auto cd = p->getRectsForRange(8, 10, RectHeightStyle::kTight, RectWidthStyle::kTight);
    EXPECT_LT(ab[0].rect.fRight, mem[0].rect.fLeft + 0.01f);
    EXPECT_GT(cd[0].rect.fLeft, shin[0].rect.fRight - 0.01f);
    // Hit-testing the left half of the leftmost Hebrew letter (the last one logically) gives
    // the position after it.
    auto hit = p->getGlyphPositionAtCoordinate(mem[0].rect.fLeft + 0.5f, 5);
    EXPECT_EQ(hit.position, 7);
    EXPECT_EQ(hit.affinity, Affinity::kUpstream);

    // A right-to-left paragraph of Arabic with a Latin word: the Arabic word, first logically,
    // is rightmost; the Latin word reads left to right inside.
    std::string ar = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 abc";  // UTF-16: 5 Arabic, space, abc
    ParagraphStyle rtl;
    rtl.setTextDirection(TextDirection::kRtl);
    auto q = make(ar, 1000, rtl, style("TestSans"));
    auto arabic = q->getRectsForRange(0, 5, RectHeightStyle::kTight, RectWidthStyle::kTight);
    auto latin = q->getRectsForRange(6, 9, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(arabic.size(), 1u);
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_GT(arabic[0].rect.fLeft, latin[0].rect.fRight - 0.01f);
    EXPECT_EQ(latin[0].direction, TextDirection::kLtr);
    auto a = q->getRectsForRange(6, 7, RectHeightStyle::kTight, RectWidthStyle::kTight);
    auto c = q->getRectsForRange(8, 9, RectHeightStyle::kTight, RectWidthStyle::kTight);
    EXPECT_LT(a[0].rect.fLeft, c[0].rect.fLeft);
    // Right-aligned by default (start of a right-to-left paragraph).
    EXPECT_NEAR(arabic[0].rect.fRight, 1000, 0.01);
}

TEST(SkiaParagraph, StylesAndFallback) {
    auto b = ParagraphBuilder::make(ParagraphStyle(), fonts().collection);
    b->pushStyle(style("TestMono", 10));
    b->addText("ab");
    b->pushStyle(style("TestMono", 30));
    b->addText("cd");
    b->pop();
    b->addText("\xE4\xB8\xAD");  // CJK: not in DejaVu, found by fallback
    EXPECT_EQ(b->peekStyle().getFontSize(), 10);
    auto p = b->Build();
    p->layout(1000);
    auto big = p->getRectsForRange(2, 3, RectHeightStyle::kTight, RectWidthStyle::kTight);
    auto small = p->getRectsForRange(0, 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
    EXPECT_NEAR(big[0].rect.width(), 3 * small[0].rect.width(), 0.01);
    auto cjk = p->getRectsForRange(4, 5, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(cjk.size(), 1u);
    EXPECT_GT(cjk[0].rect.width(), 5);
    // The builder can build again (a new width lays the same text out again).
    auto again = b->Build();
    again->layout(2 * kMonoAdvance);
    EXPECT_GE(again->lineNumber(), 2u);
}

TEST(SkiaGolden, Paragraphs) {
    skiatest::checkGolden("paragraphs", 300, 200, [&](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        SkPaint frame;
        frame.setStyle(SkPaint::kStroke_Style);
        frame.setColor(0xFFCCCCCC);
        c->drawRect(SkRect::MakeXYWH(4.5f, 4.5f, 140, 90), frame);
        auto b = ParagraphBuilder::make(ParagraphStyle(), fonts().collection);
        b->pushStyle(style("TestSans", 13, 0xFF202020));
        b->addText("Wow and flutter: slow and fast ");
        b->pushStyle(style("TestSans", 13, 0xFFCC3311));
        b->addText("pitch wobble");
        b->pop();
        b->addText(" from tape.");
        auto p = b->Build();
        p->layout(140);
        p->paint(c, 5, 5);

        ParagraphStyle centred;
        centred.setTextAlign(TextAlign::kCenter);
        auto q = make("Centred\nlines", 140, centred, style("TestSans", 14, 0xFF1155AA));
        q->paint(c, 155, 5);

        ParagraphStyle ell;
        ell.setEllipsis(u"\u2026");
        auto e = make("An ellipsis cuts this long line", 140, ell, style("TestSans", 13, 0xFF000000));
        e->paint(c, 155, 60);

        auto h = make("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def", 290, ParagraphStyle(), style("TestSans", 16, 0xFF006600));
        h->paint(c, 5, 110);
        ParagraphStyle rtl;
        rtl.setTextDirection(TextDirection::kRtl);
        auto a = make("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 abc 123", 290, rtl, style("TestSans", 16, 0xFF660066));
        a->paint(c, 5, 140);
    });
}

}  // namespace

namespace {

// Text ending in a line break has an empty last line: the height counts it, and a point below
// the text lands after the break.
TEST(SkiaParagraph, TrailingLineBreakAddsAnEmptyLine) {
    auto two = make("ab\ncd", 500);
    auto trailing = make("ab\n", 500);
    auto plain = make("ab", 500);
    ASSERT_EQ(two->lineNumber(), 2u);
    EXPECT_EQ(trailing->lineNumber(), 2u);
    EXPECT_EQ(plain->lineNumber(), 1u);
    EXPECT_NEAR(trailing->getHeight(), two->getHeight(), 0.01);
    EXPECT_NEAR(trailing->getHeight(), 2 * plain->getHeight(), 0.01);
    EXPECT_NEAR(trailing->getLongestLine(), plain->getLongestLine(), 0.01);
    std::vector<LineMetrics> lm;
    trailing->getLineMetrics(lm);
    ASSERT_EQ(lm.size(), 2u);
    EXPECT_EQ(lm[1].fStartIndex, 3u);
    EXPECT_EQ(lm[1].fEndIndex, 3u);
    EXPECT_NEAR(lm[1].fWidth, 0, 0.01);
    const auto below = trailing->getGlyphPositionAtCoordinate(5, trailing->getHeight() - 1);
    EXPECT_EQ(below.position, 3);
    EXPECT_TRUE(trailing->getRectsForRange(0, 3, RectHeightStyle::kTight, RectWidthStyle::kTight).size() >= 1u);

    // With a line limit the extra line does not push the text past it.
    ParagraphStyle one;
    one.setMaxLines(1);
    auto limited = make("ab\n", 500, one);
    EXPECT_EQ(limited->lineNumber(), 1u);
    EXPECT_FALSE(limited->didExceedMaxLines());
}

// Tabs: with replacement each tab is one space of its font; without, the font's own glyph for
// it (DejaVu has none: the missing-glyph box). Either way a tab is whitespace for breaking and
// widths, and indices still count it.
TEST(SkiaParagraph, TabsAreSpacesWhenReplaced) {
    ParagraphStyle replace;
    replace.setReplaceTabCharacters(true);
    const ParagraphStyle keep;
    SkFont font(fonts().sans, 20);
    ASSERT_EQ(font.unicharToGlyph('\t'), 0);
    SkGlyphID space = font.unicharToGlyph(' '), notdef = 0;
    float spaceW = 0, notdefW = 0;
    font.getWidths(&space, 1, &spaceW);
    font.getWidths(&notdef, 1, &notdefW);
    ASSERT_NE(spaceW, notdefW);

    struct Case { const ParagraphStyle* ps; float tabWidth; bool inked; };
    for (const Case& c : {Case{&replace, spaceW, false}, Case{&keep, notdefW, true}}) {
        SCOPED_TRACE(c.inked ? "kept" : "replaced");
        auto p = make("a\tb", 1000, *c.ps, style("TestSans"));
        auto a = p->getRectsForRange(0, 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
        auto tab = p->getRectsForRange(1, 2, RectHeightStyle::kTight, RectWidthStyle::kTight);
        auto b = p->getRectsForRange(2, 3, RectHeightStyle::kTight, RectWidthStyle::kTight);
        ASSERT_EQ(tab.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NEAR(tab[0].rect.width(), c.tabWidth, 0.01);
        EXPECT_NEAR(b[0].rect.fLeft, a[0].rect.fRight + c.tabWidth, 0.01);
        EXPECT_EQ(p->getGlyphPositionAtCoordinate(b[0].rect.fLeft + 1, 5).position, 2);

        // A trailing tab hangs: right alignment and the line width leave it out.
        ParagraphStyle right = *c.ps;
        right.setTextAlign(TextAlign::kRight);
        auto r = make("abc\t", 200, right, style("TestSans"));
        std::vector<LineMetrics> lm;
        r->getLineMetrics(lm);
        ASSERT_EQ(lm.size(), 1u);
        EXPECT_NEAR(lm[0].fLeft + lm[0].fWidth, 200, 0.01);
        EXPECT_EQ(lm[0].fEndExcludingWhitespaces, 3u);

        // A line may break after a tab.
        auto w = make("aaa\tbbb", 5 * kMonoAdvance, *c.ps);
        w->getLineMetrics(lm);
        ASSERT_EQ(lm.size(), 2u);
        EXPECT_EQ(lm[1].fStartIndex, 4u);

        // Only the kept tab leaves ink.
        auto alone = make("\t", 100, *c.ps, style("TestSans", 20, SK_ColorBLACK));
        auto surface = SkSurface::MakeRasterN32Premul(40, 40);
        surface->getCanvas()->drawColor(SK_ColorWHITE);
        alone->paint(surface->getCanvas(), 5, 5);
        std::vector<uint32_t> px(40 * 40);
        ASSERT_TRUE(surface->readPixels(SkImageInfo::MakeN32Premul(40, 40), px.data(), 40 * 4, 0, 0));
        const bool inked = std::any_of(px.begin(), px.end(), [](uint32_t v) { return v != 0xFFFFFFFFu; });
        EXPECT_EQ(inked, c.inked);
    }
}

// A line's trailing whitespace is not part of its width: alignment ignores it and it hangs past
// the visual end of the line, right of the text left to right, left of it right to left
// (whatever the direction of the run it belongs to). Rectangles and hit-testing find it there.
TEST(SkiaParagraph, TrailingWhitespaceHangsAtTheVisualEnd) {
    const std::string hebrew1 = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";            // 4 letters
    const std::string hebrew2 = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";            // 4 letters
    const std::string arabic1 = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";    // 5 letters
    const std::string arabic2 = "\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85";            // 4 letters
    struct Case {
        const char* name;
        std::string first, second;  // two words, the first with one trailing space after it
        size_t firstLen;            // UTF-16 units of the first word
        TextDirection dir;
        TextAlign align;
        bool hardBreak;             // "first \nsecond" instead of wrapping
    };
    const Case cases[] = {
        {"hebrew rtl", hebrew1, hebrew2, 4, TextDirection::kRtl, TextAlign::kStart, false},
        {"arabic rtl", arabic1, arabic2, 5, TextDirection::kRtl, TextAlign::kStart, false},
        {"arabic rtl hard break", arabic1, arabic2, 5, TextDirection::kRtl, TextAlign::kStart, true},
        {"latin in rtl", "abc", "def", 3, TextDirection::kRtl, TextAlign::kRight, false},
        {"hebrew rtl left", hebrew1, hebrew2, 4, TextDirection::kRtl, TextAlign::kLeft, false},
        {"hebrew rtl centre", hebrew1, hebrew2, 4, TextDirection::kRtl, TextAlign::kCenter, false},
        {"hebrew ltr", hebrew1, hebrew2, 4, TextDirection::kLtr, TextAlign::kStart, false},
        {"latin ltr centre", "abc", "def", 3, TextDirection::kLtr, TextAlign::kCenter, false},
        {"latin ltr right", "abc", "def", 3, TextDirection::kLtr, TextAlign::kRight, false},
    };
    const TextStyle ts = style("TestSans");
    SkFont font(fonts().sans, 20);
    SkGlyphID spaceGlyph = font.unicharToGlyph(' ');
    float sw = 0;
    font.getWidths(&spaceGlyph, 1, &sw);
    ASSERT_GT(sw, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParagraphStyle ps;
        ps.setTextDirection(c.dir);
        ps.setTextAlign(c.align);
        const float w1 = make(c.first, 1000, ps, ts)->getLongestLine();
        const float w2 = make(c.second, 1000, ps, ts)->getLongestLine();
        // Room for either word but not for both: each word on its own line.
        const float W = c.hardBreak ? 300 : std::max(w1, w2) + 2;
        auto p = make(c.first + (c.hardBreak ? " \n" : " ") + c.second, W, ps, ts);
        std::vector<LineMetrics> lm;
        p->getLineMetrics(lm);
        ASSERT_EQ(lm.size(), 2u);
        EXPECT_EQ(lm[0].fEndExcludingWhitespaces, c.firstLen);
        EXPECT_NEAR(lm[0].fWidth, w1, 0.01);
        EXPECT_NEAR(p->getLongestLine(), std::max(w1, w2), 0.01);

        const TextAlign a = ps.effective_align();
        const float left = a == TextAlign::kRight ? W - w1 : a == TextAlign::kCenter ? (W - w1) / 2 : 0;
        EXPECT_NEAR(lm[0].fLeft, left, 0.01);
        auto word = p->getRectsForRange(0, unsigned(c.firstLen), RectHeightStyle::kTight, RectWidthStyle::kTight);
        ASSERT_EQ(word.size(), 1u);
        EXPECT_NEAR(word[0].rect.fLeft, left, 0.01);
        EXPECT_NEAR(word[0].rect.fRight, left + w1, 0.01);

        // The space: one box at the line's visual end, in the paragraph's direction.
        const bool rtl = c.dir == TextDirection::kRtl;
        const float s0 = rtl ? left - sw : left + w1;
        const unsigned si = unsigned(c.firstLen);
        auto space = p->getRectsForRange(si, si + 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
        ASSERT_EQ(space.size(), 1u);
        EXPECT_NEAR(space[0].rect.fLeft, s0, 0.01);
        EXPECT_NEAR(space[0].rect.fRight, s0 + sw, 0.01);
        EXPECT_EQ(space[0].direction, c.dir);
        // Word and space together make one box when they run the same way.
        auto both = p->getRectsForRange(0, si + 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
        if (word[0].direction == c.dir) {
            ASSERT_EQ(both.size(), 1u);
            EXPECT_NEAR(both[0].rect.width(), w1 + sw, 0.01);
        } else {
            EXPECT_EQ(both.size(), 2u);
        }

        // Hitting the space: the half next to the word is before the space, the far half after it.
        const float nearX = rtl ? s0 + 0.75f * sw : s0 + 0.25f * sw;
        const float farX = rtl ? s0 + 0.25f * sw : s0 + 0.75f * sw;
        auto hitNear = p->getGlyphPositionAtCoordinate(nearX, 5);
        auto hitFar = p->getGlyphPositionAtCoordinate(farX, 5);
        EXPECT_EQ(hitNear.position, int32_t(si));
        EXPECT_EQ(hitNear.affinity, Affinity::kDownstream);
        EXPECT_EQ(hitFar.position, int32_t(si + 1));
        EXPECT_EQ(hitFar.affinity, Affinity::kUpstream);

        // The second line is aligned the same way on its own width.
        const float left2 = a == TextAlign::kRight ? W - w2 : a == TextAlign::kCenter ? (W - w2) / 2 : 0;
        EXPECT_NEAR(lm[1].fLeft, left2, 0.01);
        EXPECT_NEAR(lm[1].fWidth, w2, 0.01);
    }
}

// Wrapped right-to-left paragraphs stay flush with the right edge of their frame (trailing spaces
// hang off the left), and a replaced tab is a blank where a kept one shows the missing glyph.
TEST(SkiaGolden, ParagraphsRightToLeftAndTabs) {
    skiatest::checkGolden("paragraphs_rtl", 300, 130, [&](SkCanvas* c) {
        c->drawColor(SK_ColorWHITE);
        SkPaint frame;
        frame.setStyle(SkPaint::kStroke_Style);
        frame.setColor(0xFFCCCCCC);
        c->drawRect(SkRect::MakeXYWH(4.5f, 4.5f, 120, 80), frame);
        c->drawRect(SkRect::MakeXYWH(154.5f, 4.5f, 120, 80), frame);
        ParagraphStyle rtl;
        rtl.setTextDirection(TextDirection::kRtl);
        // Hebrew: "shalom olam shalom olam", wrapped.
        auto h = make("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "
                      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
                      120, rtl, style("TestSans", 16, 0xFF006600));
        h->paint(c, 5, 5);
        // Arabic: "marhaban bil-alam marhaban", wrapped.
        auto a = make("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 "
                      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
                      120, rtl, style("TestSans", 16, 0xFF660066));
        a->paint(c, 155, 5);
        ParagraphStyle replace;
        replace.setReplaceTabCharacters(true);
        make("tab\treplaced", 290, replace, style("TestSans", 14, 0xFF202020))->paint(c, 5, 90);
        make("tab\tkept", 290, ParagraphStyle(), style("TestSans", 14, 0xFF202020))->paint(c, 155, 90);
    });
}

}  // namespace
