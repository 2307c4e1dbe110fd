// Our artwork: the embedded drawing document's structure and the rendered panes.

#include "ArtworkTestSupport.h"
#include "GLHarness.h"
#include "GoldenCompare.h"

#include "ArtworkPreview.h"
#include "md5.h"

#include "product/KVLParamSpec.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLLayoutComponent.h"
#include "ui/toolkit/KVLLookAndFeel.h"
#include "ui/toolkit/KVLText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "support/SourceTree.h"

using namespace juce;
using json = nlohmann::json;

namespace
{
KVDrawingJSON::Document document() { return KVDrawingJSON::getShared()->current(); }

// The contrast ratio of two opaque colours (relative luminance of sRGB).
double contrast (uint32_t a, uint32_t b)
{
    const auto luminance = [] (uint32_t c)
    {
        const auto channel = [] (uint32_t v)
        {
            const double s = double (v & 0xFF) / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c >> 16) + 0.7152 * channel (c >> 8) + 0.0722 * channel (c);
    };
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The filled element of a list with the largest box (a chip, a strip); null when none is filled.
const KVLDrawingElement* largestFill (const KVLDrawingElementList& list)
{
    const KVLDrawingElement* found = nullptr;
    for (const auto& e : list.elements)
        if (e.fillColour != 0
            && (found == nullptr || e.path.getBounds().width() * e.path.getBounds().height()
                                        > found->path.getBounds().width() * found->path.getBounds().height()))
            found = &e;
    return found;
}
} // namespace

TEST (Artwork, DigestCoversEverythingElse)
{
    json doc = *document();
    const std::string md5 = doc["md5"];
    doc.erase ("md5");
    EXPECT_EQ (md5, artwork::md5Hex (doc.dump()));
    EXPECT_EQ (artwork::md5Hex (""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ (artwork::md5Hex ("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
}

// A parameter's label is drawn either by its control (its "param-labels" entry) or, when it lies
// beside the control, with the pane's static artwork (an element tagged with the parameter).
// Rate Mode has none: its choices ("Hz", "BPM") name it, and its selector leaves no room above.
TEST (Artwork, EveryParameterHasAnEnglishLabelAndABackgroundEntry)
{
    const auto doc = document();
    for (const auto& record : kParamSpecs)
    {
        const auto index = std::to_string (record.index);
        ASSERT_NE (drawingLookup (*doc, { "param-labels", index.c_str(), "en" }), nullptr) << index;
        const auto labels = artworktest::parameterLabel (*doc, record, "en");
        EXPECT_EQ (labels.elements.empty(), record.index == 1) << index;
        for (const auto& e : labels.elements)
            EXPECT_FALSE (e.path.isEmpty()) << index;
        EXPECT_NE (drawingLookup (*doc, { "param-bgs", index.c_str() }), nullptr) << index;
    }
}

// A control clips its drawing to its own area and a pane to its own part of the window, so a
// label that reaches outside them loses letters: every label of every language lies inside.
TEST (Artwork, EveryLabelLiesInsideTheAreaItIsDrawnIn)
{
    json doc = *document();
    MemoryBlock i18n;
    ASSERT_TRUE (File (lumeris::test::sourcePath ("resources/artwork/7416_i18n.gz")).loadFileAsData (i18n));
    const json translations = parseGzippedJSON (i18n.getData(), i18n.getSize());
    ASSERT_TRUE (translations.is_object());
    mergeDrawingDocuments (doc, translations);

    const auto inside = [] (const SkRect& path, const SkRect& area) {
        constexpr float slack = 0.25f; // anti-aliasing of an outline that touches the edge
        return path.fLeft >= area.fLeft - slack && path.fTop >= area.fTop - slack && path.fRight <= area.fRight + slack
               && path.fBottom <= area.fBottom + slack;
    };
    int checked = 0;
    for (const auto& spec : kParamSpecs)
    {
        const auto index = std::to_string (spec.index);
        const SkRect control = SkRect::MakeWH (spec.bounds.getWidth(), spec.bounds.getHeight());
        for (const auto& [language, elements] : doc["param-labels"][index].items())
            for (const auto& e : readDrawingElements (elements, "default", {}).elements)
            {
                EXPECT_TRUE (inside (e.path.getBounds(), control)) << "parameter " << index << " (" << language << ")";
                ++checked;
            }
    }
    const std::pair<const char*, SkRect> panes[] = { { "clump-labels", SkRect::MakeXYWH (0, 0, 546, 398) },
                                                     { "clump-labels-adv", SkRect::MakeXYWH (546, 0, 330, 398) } };
    for (const auto& [key, area] : panes)
        for (const auto& [language, elements] : doc[key].items())
            for (const auto& e : readDrawingElements (elements, "default", {}).elements)
            {
                EXPECT_TRUE (inside (e.path.getBounds(), area)) << key << " (" << language << ")";
                ++checked;
            }
    EXPECT_GT (checked, 29 * 10);
}

// The Note grid's cells carry their note values: each cell of the parameter table holds a
// text of the parameter's artwork, the fraction of its choice among it.
TEST (Artwork, NoteGridCellsAreLabelled)
{
    const auto& spec = kParamSpecs.at (3);
    ASSERT_EQ (spec.choiceHitAreas.size(), 16u);
    const auto bgs = readDrawingElements ((*document())["param-bgs"]["3"], "dark", {});
    for (size_t i = 0; i < spec.choiceHitAreas.size(); ++i)
    {
        const auto& hit = spec.choiceHitAreas[i];
        const SkRect cell = SkRect::MakeXYWH (hit.getX() - spec.bounds.getX(), hit.getY() - spec.bounds.getY(), hit.getWidth(),
                                              hit.getHeight());
        int texts = 0;
        for (const auto& e : bgs.elements)
        {
            const SkRect b = e.path.getBounds();
            if (! b.isEmpty() && cell.contains (b) && e.fillColour != 0)
                ++texts;
        }
        // Straight values are one text ("1/4"); dotted and triplet values a fraction and a mark.
        const std::string choice = spec.choiceLabels[i];
        EXPECT_EQ (texts, choice.find (' ') == std::string::npos ? 1 : 2) << choice;
    }
}

TEST (Artwork, ChoiceTextsAndHeadsUpLabels)
{
    const auto doc = document();
    const std::map<std::string, size_t> counts { { "0", 2 }, { "1", 2 }, { "5", 2 }, { "13", 3 }, { "20", 2 }, { "21", 8 } };
    const auto* translations = drawingLookup (*doc, { "param-string-translations" });
    ASSERT_NE (translations, nullptr);
    EXPECT_EQ (translations->size(), counts.size());
    for (const auto& [param, n] : counts)
    {
        const auto& choices = (*translations)[param];
        EXPECT_EQ (choices.size(), n) << param;
        for (size_t c = 0; c < n; ++c)
        {
            const auto list = readDrawingElements (choices[std::to_string (c)]["en"], "dark", {});
            ASSERT_EQ (list.elements.size(), 1u) << param << "/" << c;
            EXPECT_GT (list.bounds().width(), 0.0f);
        }
    }
    for (const char* column : { "0", "1" })
        EXPECT_NE (drawingLookup (*doc, { "hud-controls", "0", column, "en" }), nullptr);
}

TEST (Artwork, EveryElementHasADarkStyleAndTheWindowIsCovered)
{
    const auto doc = document();
    for (const char* key : { "bg", "bg-adv" })
        for (const auto& e : (*doc)[key])
        {
            EXPECT_TRUE (e.contains ("default"));
            EXPECT_TRUE (e.contains ("dark"));
            EXPECT_EQ (e["bounds"], json ({ 0, 0, 876, 398 }));
        }
    const auto basic = readDrawingElements ((*doc)["bg"], "default", {});
    EXPECT_GE (basic.elements.size(), 20u);
    EXPECT_EQ ((*doc)["clump-labels"]["en"].size(), 2u + 1u); // groups, and the power switch's label above it
    EXPECT_EQ ((*doc)["clump-labels-adv"]["en"].size(), 3u + 3u); // groups, and the bottom strip's labels
}

TEST (Artwork, PanesInBothThemesMatchTheirGoldens)
{
    const auto doc = document();
    for (int pane : { 0, 1 })
        for (int theme : { 0, 1 })
        {
            auto surface = SkSurface::MakeRasterN32Premul (artwork::paneWidth (pane), 398);
            artwork::drawPanePreview (surface->getCanvas(), *doc, pane, theme, "en");
            artwork::drawChoicePreview (surface->getCanvas(), *doc, pane, theme, "en");
            toolkittest::checkGoldenSurface (*surface, std::string (pane == 0 ? "pane_basic" : "pane_advanced") + (theme == 1 ? "_dark" : "_light"));
        }
}

TEST (Artwork, LayoutComponentDrawsThePaneBackground)
{
    // The layout component's own path (cached raster image) against the same lists drawn directly.
    KVLLayoutComponent layout (KVLLanguage::English, 1, 0);
    layout.setBounds (0, 0, 546, 398);
    const Image& image = layout.renderToImage (1.0f);
    ASSERT_TRUE (image.isValid());
    auto surface = SkSurface::MakeRasterN32Premul (546, 398);
    readDrawingElements ((*document())["bg"], "dark", {}).draw (surface->getCanvas());
    readDrawingElements ((*document())["clump-labels"]["en"], "dark", {}).draw (surface->getCanvas());
    surface->getCanvas()->flush();
    SkPixmap pm;
    surface->peekPixels (&pm);
    int bad = 0;
    for (int y = 0; y < 398; y += 3)
        for (int x = 0; x < 546; x += 3)
            bad += (image.getPixelAt (x, y).getARGB() != pm.getColor (x, y)) ? 1 : 0;
    EXPECT_EQ (bad, 0);
}

TEST (Artwork, LayoutComponentPaintsThroughGraphicsAtTheDisplayScale)
{
    KVLLayoutComponent layout (KVLLanguage::English, 0, 0);
    layout.setBounds (0, 0, 546, 398);
    Image target (Image::ARGB, 546 * 2, 398 * 2, true);
    {
        Graphics g (target);
        g.addTransform (AffineTransform::scale (2.0f));
        layout.paint (g);
    }
    EXPECT_EQ (layout.getCachedImage().getWidth(), 546 * 2); // drawn at device resolution
    const auto reference = layout.renderToImage (2.0f).createCopy();
    int bad = 0;
    for (int y = 0; y < 398 * 2; y += 5)
        for (int x = 0; x < 546 * 2; x += 5)
        {
            const auto a = target.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            bad += (std::abs (int (a.getRed()) - int (b.getRed())) > 2 || std::abs (int (a.getBlue()) - int (b.getBlue())) > 2) ? 1 : 0;
        }
    EXPECT_EQ (bad, 0);
}

TEST (Artwork, DrawableMenuItemSizesItselfFromItsPicture)
{
    auto wrapper = KVLLookAndFeelWrapper::getShared();
    const auto doc = document();
    auto picture = readDrawingElements ((*doc)["param-string-translations"]["21"]["3"]["en"], "default", {});
    const auto box = picture.bounds();
    KVLDrawableCustomComponent item (PopupMenu::Item ("Shape"), picture, picture);
    int w = 0, h = 0;
    item.getIdealSize (w, h);
    EXPECT_EQ (w, int (std::ceil (box.fRight)) + 16);
    EXPECT_EQ (h, int (std::ceil (box.fBottom)));
}

// The gain trims show their value in the record's colour, white in both themes, over their
// chip of artwork; their labels sit on the bottom strip. Every one of these texts must read
// (4.5 : 1 at least), and the widest value the trims can show keeps a margin inside the chip
// and fits the text box the control clips to.
TEST (Artwork, GainTrimsReadInBothThemesAndHoldTheirWidestValue)
{
    const auto doc = document();
    for (int theme : { 0, 1 })
    {
        const auto themeName = themeNameFor (theme);
        const auto stripList = readDrawingElements ((*doc)["bg-adv"], themeName, {});
        const KVLDrawingElement* strip = nullptr;
        for (const auto& e : stripList.elements)
            if (e.fillColour != 0 && e.path.getBounds().contains (SkRect::MakeXYWH (560, 380, 300, 16)))
                strip = &e; // the last one drawn there
        ASSERT_NE (strip, nullptr);
        for (int index : { 27, 28 })
        {
            const auto& record = kParamSpecs.at (size_t (index));
            const auto chips = readDrawingElements ((*doc)["param-bgs"][std::to_string (index)], themeName, {});
            const auto* chip = largestFill (chips);
            ASSERT_NE (chip, nullptr) << index;
            const uint32_t text = (theme == 1 ? record.darkThemeColour : record.lightThemeColour).toARGB();
            EXPECT_GE (contrast (text, chip->fillColour), 4.5) << "value of parameter " << index << ", theme " << theme;

            // The widest text of the whole range, set as the control sets it: right-aligned in
            // the value area less 2 on each side.
            const auto& style = record.textStyles.at (0);
            float widest = 0;
            std::string widestText;
            for (int step = -300; step <= 300; ++step)
            {
                char formatted[32];
                std::snprintf (formatted, sizeof (formatted), step > 0 ? "%+0.1f" : "%0.1f", double (step) / 10.0);
                KVLTextLine line;
                line.appendRun (formatted, KVLTextStyle (style.fontKind, text, 1, 0xff111111, 0, style.size));
                SkRect ink = SkRect::MakeEmpty();
                for (const auto& run : line.runs)
                    ink.join (run.bounds);
                if (ink.width() > widest)
                    widest = ink.width(), widestText = formatted;
            }
            const auto& va = record.valueArea;
            const float boxLeft = va.getX() + 2.0f, boxRight = va.getRight() - 2.0f;
            EXPECT_LE (widest, boxRight - boxLeft) << widestText << " is clipped by parameter " << index << "'s text box";
            const SkRect area = chip->path.getBounds();
            EXPECT_LE (area.fLeft, boxRight - widest - 2.0f) << widestText << " touches the chip of parameter " << index;
            EXPECT_GE (area.fRight, boxRight + 2.0f) << "parameter " << index;
            EXPECT_LE (area.fTop, va.getY()) << "parameter " << index;
            EXPECT_GE (area.fBottom, va.getBottom()) << "parameter " << index;

            const auto label = artworktest::parameterLabel (*doc, record, "en");
            ASSERT_FALSE (label.elements.empty()) << index;
            int matched = 0;
            for (const auto& e : readDrawingElements ((*doc)["clump-labels-adv"]["en"], themeName, {}).elements)
                if (e.path.getBounds() == label.elements.front().path.getBounds())
                {
                    EXPECT_GE (contrast (e.fillColour, strip->fillColour), 4.5) << "label of parameter " << index << ", theme " << theme;
                    ++matched;
                }
            EXPECT_EQ (matched, 1) << "label of parameter " << index;
        }
    }
}
