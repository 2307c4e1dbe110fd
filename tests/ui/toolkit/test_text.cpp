// Font kinds, typefaces, the font collection, text runs, lines and paragraphs.

#include "GLHarness.h"

#include "ui/toolkit/KVLFonts.h"
#include "ui/toolkit/KVLText.h"

#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

using namespace juce;

// Kinds run from 0 to 13. A number outside that range, on either side, gets the name of kind 0.
TEST (Fonts, FamilyNamesByKind)
{
    EXPECT_STREQ (fontFamilyName (0).c_str(), "KVLTextRegular");
    EXPECT_STREQ (fontFamilyName (10).c_str(), "KVLTextTableNumbers");
    EXPECT_STREQ (fontFamilyName (13).c_str(), "KVLTextVariable");
    EXPECT_STREQ (fontFamilyName (14).c_str(), "KVLTextRegular");
    EXPECT_STREQ (fontFamilyName (-1).c_str(), "KVLTextRegular");
}

TEST (Fonts, TypefaceKindsShareSlots)
{
    // Compares the typeface pointers: kinds 3, 4 and 5 hand out the same object, not merely equal
    // faces.
    EXPECT_EQ (getTypefaceForFontKind (3), getTypefaceForFontKind (4));
    EXPECT_EQ (getTypefaceForFontKind (4), getTypefaceForFontKind (5));
    EXPECT_EQ (getTypefaceForFontKind (-1), getTypefaceForFontKind (0));
    EXPECT_EQ (getTypefaceForFontKind (14), getTypefaceForFontKind (0));
    // Each of the 14 valid kinds must yield a typeface. The kind is printed on failure, since the
    // loop alone would not show which one is absent.
    for (int kind = 0; kind < 14; ++kind)
        EXPECT_NE (getTypefaceForFontKind (kind), nullptr) << kind;
    EXPECT_NE (getTypefaceForFontKind (0), getTypefaceForFontKind (1));
    EXPECT_NE (getTypefaceForFontKind (6), getTypefaceForFontKind (12));
}

TEST (Fonts, VariableKindsSitAtTheirCoordinates)
{
    // The design coordinates expected for a kind, in the order in which the typeface reports its
    // axes: weight, width, slant.
    struct Case { int kind; float wght, wdth, slnt; };
    for (const auto& c : { Case { 0, 600, 90, 0 }, Case { 1, 500, 90, -10 }, Case { 2, 800, 100, 0 }, Case { 9, 500, 50, -10 } })
    {
        auto face = getTypefaceForFontKind (c.kind);
        SkFontArguments::VariationPosition::Coordinate coords[3] {};
        // The call returns the number of axes. It must be exactly 3 before the entries are read,
        // otherwise some would still hold zeros.
        ASSERT_EQ (face->getVariationDesignPosition (coords, 3), 3) << c.kind;
        EXPECT_FLOAT_EQ (coords[0].value, c.wght) << c.kind;
        EXPECT_FLOAT_EQ (coords[1].value, c.wdth) << c.kind;
        EXPECT_FLOAT_EQ (coords[2].value, c.slnt) << c.kind;
    }
}

TEST (Fonts, CollectionRegistersTwelveKinds)
{
    auto collection = getFontCollection();
    ASSERT_NE (collection, nullptr);
    EXPECT_EQ (getFontCollection(), collection); // once per process
    auto regular = collection->findTypefaces ({ SkString ("KVLTextRegular") }, SkFontStyle());
    // The assertion guards the index below; an empty result would make it read past the end.
    ASSERT_EQ (regular.size(), 1u);
    EXPECT_EQ (regular[0], getTypefaceForFontKind (0));
    // Kinds 10 and 12 are not registered: the default font manager resolves them.
    for (const char* unregistered : { "KVLTextTableNumbers", "KVLCustomEmbed" })
    {
        // The default font manager may find nothing or offer some substitute, depending on the
        // machine. Both are accepted, as long as a face that is found is not the one the toolkit
        // uses for that kind.
        auto found = collection->findTypefaces ({ SkString (unregistered) }, SkFontStyle());
        // The character at index 7 tells the two names apart: it is the second T in
        // KVLTextTableNumbers, giving kind 10, and an o in KVLCustomEmbed, giving kind 12.
        for (const auto& f : found)
            EXPECT_NE (f, getTypefaceForFontKind (unregistered[7] == 'T' ? 10 : 12)) << unregistered;
    }
}

TEST (TextStyle, FontSettings)
{
    // The arguments are font kind, text colour, alignment, outline colour, outline width and size.
    // Alignment 0 is centre, 1 is left and 2 is right.
    KVLTextStyle s (2, 0xFF102030, 0, 0xFF000000, 0, 17.0f);
    EXPECT_EQ (s.font.getSize(), 17.0f);
    EXPECT_EQ (s.font.getEdging(), SkFont::Edging::kSubpixelAntiAlias);
    EXPECT_EQ (s.font.getHinting(), SkFontHinting::kNone);
    EXPECT_TRUE (s.font.isSubpixel());
    // The extra axis value replaces the weight of 600 that kind 0 normally has. This needs a
    // typeface of its own, so the shared one for kind 0 is left unchanged.
    KVLTextStyle heavier (0, 0, 0, 0, 0, 12.0f, { { SkSetFourByteTag ('w', 'g', 'h', 't'), 900.0f } });
    EXPECT_NE (heavier.font.getTypeface(), getTypefaceForFontKind (0).get());
}

TEST (TextRun, EmptyTextAndAlignment)
{
    KVLTextRun run;
    // Empty text still gets valid bounds: a box of zero size at the given origin.
    shapeText (run, "", KVLTextStyle(), { 5, 7 });
    EXPECT_EQ (run.bounds, SkRect::MakeLTRB (5, 7, 5, 7));

    KVLTextStyle right (0, 0xFF000000, 2, 0, 0, 14.0f);
    shapeText (run, "Depth", right, { 0, 0 });
    EXPECT_GT (run.width(), 10.0f);
    auto surface = SkSurface::MakeRasterN32Premul (200, 40);
    const auto drawn = run.draw (surface->getCanvas(), { 0, 0 }, SkRect::MakeXYWH (20, 0, 100, 40));
    // Right alignment puts the run's right edge on that of the area, 20 + 100 = 120, whatever the
    // width of the text.
    EXPECT_FLOAT_EQ (drawn.fRight, 120.0f);
    // An area of zero width switches alignment off, even for a right-aligned style. The run is
    // then only moved by the offset.
    const auto unaligned = run.draw (surface->getCanvas(), { 3, 4 }, SkRect::MakeXYWH (20, 0, 0, 40));
    EXPECT_EQ (unaligned, run.bounds.makeOffset (3, 4));
}

TEST (TextRun, CapHeightBoundsAndOutline)
{
    KVLTextStyle s (0, 0xFF000000, 0, 0xFFFF0000, 2, 20.0f);
    KVLTextRun run;
    shapeText (run, "H", s, { 0, 30 });
    SkFontMetrics m;
    s.font.getMetrics (&m);
    // With the baseline at y = 30 the top of the bounds lies one cap height above it. The bounds
    // follow the font's metrics here and not the ink of the glyph.
    EXPECT_NEAR (run.bounds.fTop, 30 - m.fCapHeight, 1e-4);
    // Outline first, fill over it: the stroke shows around the glyph's edge.
    auto surface = SkSurface::MakeRasterN32Premul (40, 40);
    surface->getCanvas()->clear (SK_ColorWHITE);
    run.draw (surface->getCanvas(), { 5, 0 }, SkRect::MakeEmpty());
    // Drawing has to be finished before the pixels are read, because the pixmap points straight at
    // the surface's memory.
    surface->getCanvas()->flush();
    SkPixmap pm;
    surface->peekPixels (&pm);
    int reddish = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto c = pm.getColor (x, y);
            // Counts pixels that are clearly outline red. White background fails on green (255)
            // and the black fill fails on red (0), so only the stroke can pass.
            reddish += (SkColorGetR (c) > 200 && SkColorGetG (c) < 80) ? 1 : 0;
        }
    EXPECT_GT (reddish, 10);
}

TEST (TextRun, RightToLeftTextShapesAsOneRun)
{
    KVLTextRun run;
    // The letters are written as UTF-8 bytes, two for each of the four, so the text does not
    // depend on the encoding of the source.
    shapeText (run, "\xD7\xA2\xD7\x95\xD7\x9E\xD7\xA7", KVLTextStyle (0, 0xFF000000, 0, 0, 0, 16.0f), { 0, 0 }); // Hebrew
    ASSERT_NE (run.blob, nullptr);
    EXPECT_GT (run.width(), 10.0f);
}

TEST (TextLine, RunsSitSideBySideAndAlign)
{
    KVLTextLine line;
    const KVLTextStyle s (0, 0xFF000000, 0, 0, 0, 14.0f);
    // appendRun returns the width of the whole line so far and not that of the new run, so w2
    // below already includes w1.
    const float w1 = line.appendRun ("ab", s);
    const float w2 = line.appendRun ("cd", s);
    ASSERT_EQ (line.runs.size(), 2u);
    EXPECT_FLOAT_EQ (line.runs[1].bounds.fLeft, w1);
    EXPECT_FLOAT_EQ (w2, w1 + line.runs[1].width());

    auto surface = SkSurface::MakeRasterN32Premul (200, 40);
    // Draws the line with the given alignment and returns the leftmost column that holds a dark
    // pixel. The outer loop runs over x for that reason. Without any ink the result is -1, which
    // fails the checks below.
    auto firstInk = [&] (int alignment) {
        line.alignment = alignment;
        surface->getCanvas()->clear (SK_ColorWHITE);
        line.draw (surface->getCanvas(), { 10, 0 }, { 180, 40 }, 1.0f);
        surface->getCanvas()->flush();
        SkPixmap pm;
        surface->peekPixels (&pm);
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 40; ++y)
                if (SkColorGetR (pm.getColor (x, y)) < 128)
                    return x;
        return -1;
    };
    const int left = firstInk (1), centre = firstInk (0), right = firstInk (2);
    // The tolerance of 2 pixels leaves room for the gap before the first glyph and for antialiased
    // edges.
    EXPECT_NEAR (left, 10, 2);
    EXPECT_NEAR (centre, 10 + (180 - w2) / 2, 2);
    EXPECT_NEAR (right, 190 - w2, 2);
}

TEST (Paragraph, LayoutOncePerWidthAndPaintNeedsALayout)
{
    KVLParagraph p;
    p.reset();
    p.addText ("Flutter and wow, gently.", KVLTextStyle (0, 0xFF000000, 0, 0, 0, 14.0f));
    p.layout (300);
    // The width has not changed, so the layout is reused and the build count stays at 1.
    p.layout (300);
    EXPECT_EQ (p.getBuildCount(), 1);
    p.layout (120);
    EXPECT_EQ (p.getBuildCount(), 2);
    auto surface = SkSurface::MakeRasterN32Premul (300, 100);
    EXPECT_NO_THROW (p.paint (surface->getCanvas(), 0, 0, SkRect::MakeWH (300, 100)));
    // New text makes the finished layout invalid. Painting must refuse until layout is called
    // again, rather than draw the old text.
    p.addText (" More.", KVLTextStyle (0, 0xFF000000, 0, 0, 0, 14.0f));
    // The exception is caught by hand because its message is checked as well as its type.
    try
    {
        p.paint (surface->getCanvas(), 0, 0, SkRect::MakeWH (300, 100));
        FAIL() << "painting after addText without layout must throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "DVNChecked: value not valid");
    }
}

TEST (Paragraph, ComposerStartsAParagraphPerAlignment)
{
    KVLStyledTextComposer c;
    appendStyledText (c, "left", KVLTextStyle (0, 0, 0, 0, 0, 12.0f));
    // Only a change of alignment begins a new paragraph, so this text continues the first one.
    appendStyledText (c, "more left", KVLTextStyle (0, 0, 0, 0, 0, 12.0f));
    EXPECT_EQ (c.paragraphs.size(), 1u);
    appendStyledText (c, "right", KVLTextStyle (0, 0, 2, 0, 0, 12.0f));
    EXPECT_EQ (c.paragraphs.size(), 2u);
    appendStyledText (c, "", KVLTextStyle (0, 0, 1, 0, 0, 12.0f)); // empty text: a new empty paragraph waits
    EXPECT_EQ (c.paragraphs.size(), 3u);
    EXPECT_TRUE (c.paragraphs.back()->isEmpty());
    // The alignment matches that of the waiting empty paragraph, so the text goes into it and the
    // count stays at 3.
    appendStyledText (c, "centre", KVLTextStyle (0, 0, 1, 0, 0, 12.0f));
    EXPECT_EQ (c.paragraphs.size(), 3u); // reused
    EXPECT_FALSE (c.paragraphs.back()->isEmpty());
}

// Font kind 5 is the numbers face shaped with its stylistic set 1 and without
// tabular figures or kerning; every other kind gets tabular figures and
// kerning. Kinds 4 and 5 share one typeface, so only the features differ.
TEST (TextRun, FontKindFiveSwapsTabularFiguresForTheStylisticSet)
{
    const std::string digits = "0123456789";
    struct Shaped
    {
        std::vector<SkGlyphID> glyphs;
        std::vector<float> advances;
    };
    const auto shape = [&] (int kind) {
        KVLTextRun run;
        shapeText (run, digits, KVLTextStyle (kind, 0xFF000000, 0, 0, 0, 20.0f), { 0, 0 });
        Shaped s;
        for (const auto& r : run.blob->runs())
            for (size_t i = 0; i < r.glyphs.size(); ++i)
            {
                s.glyphs.push_back (r.glyphs[i]);
                // A glyph's advance is the distance to the next glyph's position. The last one has
                // no successor, so the right edge of the bounds takes that place.
                s.advances.push_back (i + 1 < r.positions.size() ? r.positions[i + 1].fX - r.positions[i].fX
                                                                 : run.bounds.fRight - r.positions[i].fX);
            }
        return s;
    };
    const Shaped tabular = shape (4), set1 = shape (5);
    // One glyph per digit is required first: the loop below reads advances[0], and with merged or
    // extra glyphs the comparison would say nothing about digits.
    ASSERT_EQ (tabular.glyphs.size(), digits.size());
    ASSERT_EQ (set1.glyphs.size(), digits.size());
    for (float a : tabular.advances)
        EXPECT_NEAR (a, tabular.advances[0], 1e-3f) << "kind 4 digits are tabular";
    EXPECT_NE (tabular.glyphs, set1.glyphs) << "kind 5 takes the stylistic set's digits";
    EXPECT_NE (tabular.advances, set1.advances) << "kind 5 has no tabular figures";
}
