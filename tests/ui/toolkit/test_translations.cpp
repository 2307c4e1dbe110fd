// The translation document of our artwork (resources/artwork/7416_i18n.gz, shipped in each
// bundle and optionally installed): every interface language, right-to-left placement,
// rendered panes, and every language the menu offers as the plug-in shows it.

#include "ArtworkTestSupport.h"
#include "GLHarness.h"
#include "GoldenCompare.h"

#include "ArtworkPreview.h"

#include "framework/KVLPresetController.h"
#include "product/KVLLanguage.h"
#include "product/KVLParamSpec.h"
#include "product/ProductIdentity.h"
#include "product/ProductTables.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLLayoutComponent.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>

#include "support/SourceTree.h"

using namespace juce;

namespace
{
const std::string kTranslations = lumeris::test::sourcePath ("resources/artwork/7416_i18n.gz");

KVDrawingJSON& withTranslations()
{
    static KVDrawingJSON doc (BinaryData::KVDrawing_json_gz, size_t (BinaryData::KVDrawing_json_gzSize), kTranslations);
    return doc;
}
} // namespace

TEST (Translations, EveryLanguageHasEveryText)
{
    const auto doc = withTranslations().forLanguage (KVLLanguage::Korean);
    for (int language = 1; language <= 11; ++language)
    {
        const char* code = KVLLanguage::languageCode (language);
        for (const char* key : { "clump-labels", "clump-labels-adv" })
        {
            const auto* labels = drawingLookup (*doc, { key, code });
            ASSERT_NE (labels, nullptr) << key << " " << code;
            EXPECT_EQ (labels->size(), (*doc)[key]["en"].size()) << code;
        }
        for (const auto& record : kParamSpecs)
        {
            const auto index = std::to_string (record.index);
            ASSERT_NE (drawingLookup (*doc, { "param-labels", index.c_str(), code }), nullptr) << index << " " << code;
            const auto list = artworktest::parameterLabel (*doc, record, code);
            if (record.index == 1) // Rate Mode: no label in any language (its choices name it)
            {
                EXPECT_TRUE (list.elements.empty()) << code;
                continue;
            }
            ASSERT_FALSE (list.elements.empty()) << index << " " << code;
            EXPECT_FALSE (list.elements[0].path.isEmpty()) << index << " " << code;
        }
        EXPECT_NE (drawingLookup (*doc, { "param-string-translations", "21", "7", code }), nullptr) << code;
        EXPECT_NE (drawingLookup (*doc, { "hud-controls", "0", "1", code }), nullptr) << code;
    }
    // English stays as embedded.
    EXPECT_EQ ((*doc)["clump-labels"]["en"], (*KVDrawingJSON::getShared()->current())["clump-labels"]["en"]);
}

// Every text of the artwork is drawn in its language's words from the translation table
// (tools/artwork/translations.json): none stays English unless its table says so. Texts are
// found by where they are drawn; each element's tag is the text it shows.
TEST (Translations, EveryTextIsDrawnInItsLanguage)
{
    std::ifstream in (lumeris::test::sourcePath ("tools/artwork/translations.json"));
    const auto tables = nlohmann::json::parse (in, nullptr, true, true);
    const auto doc = withTranslations().forLanguage (KVLLanguage::French);
    const auto tagsOf = [] (const nlohmann::json* elements)
    {
        std::string text;
        if (elements == nullptr)
            return text;
        const auto list = elements->is_array() ? *elements : nlohmann::json::array ({ *elements });
        for (const auto& e : list)
        {
            const std::string tag = e.is_object() ? e.value ("tag", "") : "";
            if (tag.rfind ("parameter ", 0) == 0)
                continue; // a label drawn beside its control: its tag names the parameter
            text += (text.empty() ? "" : " ") + tag; // a face set on two lines: one text
        }
        return text;
    };
    const auto textsOf = [&] (const std::string& code)
    {
        std::map<std::string, std::string> texts;
        for (const char* key : { "clump-labels", "clump-labels-adv" })
            if (const auto* group = drawingLookup (*doc, { key, code.c_str() }); group != nullptr && group->is_array())
                for (size_t i = 0; i < group->size(); ++i)
                    if (const auto text = tagsOf (&(*group)[i]); ! text.empty())
                        texts[std::string (key) + " " + std::to_string (i)] = text;
        for (const auto& [index, perLanguage] : (*doc)["param-labels"].items())
            texts["label " + index] = tagsOf (drawingLookup (perLanguage, { code.c_str() }));
        for (const auto& [index, choices] : (*doc)["param-string-translations"].items())
            for (const auto& [choice, perLanguage] : choices.items())
                texts["choice " + index + "/" + choice] = tagsOf (drawingLookup (perLanguage, { code.c_str() }));
        for (const auto& [row, columns] : (*doc)["hud-controls"].items())
            for (const auto& [column, perLanguage] : columns.items())
                texts["face " + row + "/" + column] = tagsOf (drawingLookup (perLanguage, { code.c_str() }));
        return texts;
    };
    const auto english = textsOf ("en");
    ASSERT_GT (english.size(), 40u);
    for (const auto& [code, table] : tables.items())
    {
        if (code.front() == '_' || code == "zxx") // Asemic writing draws the English texts as strokes
            continue;
        const auto drawn = textsOf (code);
        for (const auto& [place, text] : english)
        {
            if (text.empty())
                continue;
            const auto found = drawn.find (place);
            EXPECT_EQ (found != drawn.end() ? found->second : std::string(), table.value (text, "(no translation of " + text + ")"))
                << code << ", " << place;
        }
    }
}

TEST (Translations, RightToLeftLabelsSitFlushRight)
{
    const auto doc = withTranslations().forLanguage (KVLLanguage::Hebrew);
    // The tape section's title is set flush left in left-to-right languages. Labels are drawn
    // in their control's coordinates; the title's box starts 14 in and is 80 wide.
    const float boxLeft = 14.0f, boxRight = 94.0f;
    for (const char* code : { "ar", "he", "en" })
    {
        const auto list = readDrawingElements ((*doc)["param-labels"]["10"][code], "default", {});
        ASSERT_EQ (list.elements.size(), 1u);
        const auto& e = list.elements[0];
        const auto ink = e.path.computeTightBounds();
        if (std::string (code) == "en")
            EXPECT_NEAR (ink.fLeft, boxLeft, 2.0f) << code;
        else
            EXPECT_NEAR (ink.fRight, boxRight, 2.0f) << code;
    }
}

TEST (Translations, AsemicIsDrawnWithPenStrokes)
{
    const auto doc = withTranslations().forLanguage (KVLLanguage::Asemic);
    const auto list = readDrawingElements ((*doc)["clump-labels"]["zxx"], "dark", {});
    ASSERT_FALSE (list.elements.empty());
    for (const auto& e : list.elements)
    {
        EXPECT_TRUE (e.stroke.isValid());
        EXPECT_EQ (e.fillColour, 0u);
        EXPECT_GT (e.path.computeTightBounds().width(), 12.0f); // a word or more of strokes
    }
}

// Both panes in a right-to-left script, in a script of wide glyphs (in the dark theme) and in
// a European language with long words.
TEST (Translations, ArabicJapaneseAndFrenchPanesMatchTheirGoldens)
{
    const auto doc = withTranslations().forLanguage (KVLLanguage::Arabic);
    for (const char* code : { "ar", "ja", "fr" })
        for (int pane : { 0, 1 })
        {
            const int theme = std::string (code) == "ja" ? 1 : 0;
            auto surface = SkSurface::MakeRasterN32Premul (artwork::paneWidth (pane), 398);
            artwork::drawPanePreview (surface->getCanvas(), *doc, pane, theme, code);
            artwork::drawChoicePreview (surface->getCanvas(), *doc, pane, theme, code);
            toolkittest::checkGoldenSurface (*surface, std::string (pane == 0 ? "pane_basic_" : "pane_advanced_") + code);
        }
}

// ---- Every offered language as the plug-in shows it ----------------------------------------
// The workflow: the plug-in finds the translation document the build shipped in its bundle,
// and every language of the language menu draws the labels of both panes, each inside the
// area that clips it, apart from the others and off the artwork's outlines.
#ifdef LUMERIS_VST3_BUNDLE

namespace
{
// The bundles the build made; the Standalone's folder plays the bundle for the Standalone.
std::vector<std::string> builtBundles()
{
    std::vector<std::string> bundles { LUMERIS_VST3_BUNDLE, LUMERIS_LV2_BUNDLE };
#ifdef LUMERIS_STANDALONE_FOLDER
    bundles.push_back (LUMERIS_STANDALONE_FOLDER);
#endif
    return bundles;
}

// Makes the drawing document look for its translations as the plug-in loaded from a bundle does.
struct LoadedFromBundle
{
    explicit LoadedFromBundle (const std::string& bundle)
    {
        KVDrawingJSON::setTranslationPathForTests ("");
        KVLPresetController::setBundleFolderOverride (File (bundle));
    }
    ~LoadedFromBundle() { KVLPresetController::setBundleFolderOverride (File()); }
};

SkRect paneArea (int pane) { return pane == 0 ? SkRect::MakeXYWH (0, 0, 546, 398) : SkRect::MakeXYWH (546, 0, 330, 398); }
bool shownInPane (const KVLParamSpec& spec, int pane) { return (spec.pane == 2) == (pane == 1); }
SkRect controlArea (const KVLParamSpec& spec)
{
    return SkRect::MakeXYWH (spec.bounds.getX(), spec.bounds.getY(), spec.bounds.getWidth(), spec.bounds.getHeight());
}

// One label as drawn: its name, its outline in window coordinates and the area that clips it.
struct Label
{
    std::string name;
    SkPath path;
    SkRect area;
};

// Every label of a pane in one language: the layout component's group labels (among them the
// labels drawn beside their controls, tagged with their parameter) and each control's label.
std::vector<Label> labelsOf (const nlohmann::json& doc, int pane, const char* code)
{
    std::vector<Label> labels;
    if (const auto* group = drawingLookup (doc, { pane == 0 ? "clump-labels" : "clump-labels-adv", code }); group != nullptr && group->is_array())
        for (size_t i = 0; i < group->size(); ++i)
        {
            const std::string tag = (*group)[i].is_object() ? (*group)[i].value ("tag", "") : "";
            const std::string name = tag.rfind ("parameter ", 0) == 0 ? tag : "group label " + std::to_string (i);
            for (const auto& e : readDrawingElements (nlohmann::json::array ({ (*group)[i] }), "default", {}).elements)
                labels.push_back ({ name, e.path, paneArea (pane) });
        }
    for (const auto& spec : kParamSpecs)
    {
        const auto index = std::to_string (spec.index);
        if (! shownInPane (spec, pane))
            continue;
        if (const auto* own = drawingLookup (doc, { "param-labels", index.c_str(), code }))
            for (const auto& e : readDrawingElements (*own, "default", {}).elements)
                labels.push_back ({ "parameter " + index, e.path.makeOffset (spec.bounds.getX(), spec.bounds.getY()), controlArea (spec) });
    }
    return labels;
}

// A pane as the editor draws it before its controls' live parts: the layout component's image,
// then each control's background and (when asked) label in its own coordinates, clipped to its
// area, as the control paints them. Without labels the layout component is given a language
// the document has no labels for.
Image renderPane (const nlohmann::json& doc, int pane, int language, bool withLabels)
{
    KVLLayoutComponent layout (withLabels ? KVLLanguage::Language (language) : KVLLanguage::None, 0, pane);
    layout.setBounds (0, 0, 876, 398);
    Image image = layout.renderToImage (1.0f).createCopy();
    {
        Image::BitmapData pixels (image, Image::BitmapData::readWrite);
        auto surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (876, 398, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                    pixels.data, size_t (pixels.lineStride));
        auto* canvas = surface->getCanvas();
        for (const auto& spec : kParamSpecs)
        {
            if (! shownInPane (spec, pane))
                continue;
            const auto index = std::to_string (spec.index);
            canvas->save();
            canvas->translate (spec.bounds.getX(), spec.bounds.getY());
            canvas->clipRect (SkRect::MakeWH (spec.bounds.getWidth(), spec.bounds.getHeight()));
            if (const auto* bg = drawingLookup (doc, { "param-bgs", index.c_str() }))
                readDrawingElements (*bg, "default", {}).draw (canvas);
            if (const auto* own = drawingLookup (doc, { "param-labels", index.c_str(), KVLLanguage::languageCode (language) }); own != nullptr && withLabels)
                readDrawingElements (*own, "default", {}).draw (canvas);
            canvas->restore();
        }
        surface->getCanvas()->flush();
    }
    return image;
}

// Pixels of an area that differ between two images.
int differingPixels (const Image& a, const Image& b, const SkRect& area)
{
    const SkIRect r = area.roundOut();
    int n = 0;
    for (int y = std::max (r.fTop, 0); y < std::min (r.fBottom, a.getHeight()); ++y)
        for (int x = std::max (r.fLeft, 0); x < std::min (r.fRight, a.getWidth()); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            n += (std::abs (int (p.getRed()) - int (q.getRed())) + std::abs (int (p.getGreen()) - int (q.getGreen()))
                  + std::abs (int (p.getBlue()) - int (q.getBlue())))
                         > 24
                     ? 1
                     : 0;
        }
    return n;
}

// A coverage mask of drawing (window coordinates).
struct Mask
{
    Mask() : surface (SkSurface::MakeRasterN32Premul (876, 398)) { surface->getCanvas()->clear (0); }
    uint8_t alphaAt (int x, int y) const
    {
        SkPixmap pm;
        surface->peekPixels (&pm);
        return SkColorGetA (pm.getColor (x, y));
    }
    sk_sp<SkSurface> surface;
};

// The outlines of a pane's artwork (panels, rules, dividers, wells, rings, scale ticks): every
// element's stroke, without fills or shadows, which labels are meant to sit on.
Mask outlinesOf (const nlohmann::json& doc, int pane)
{
    Mask mask;
    auto* canvas = mask.surface->getCanvas();
    const auto strokesOnly = [canvas] (KVLDrawingElementList list)
    {
        for (auto& e : list.elements)
        {
            e.fillColour = 0;
            e.fillShader = nullptr;
            e.shadow.reset();
            if (e.stroke.isValid())
                e.draw (canvas);
        }
    };
    if (const auto* bg = drawingLookup (doc, { pane == 0 ? "bg" : "bg-adv" }))
        strokesOnly (readDrawingElements (*bg, "default", {}));
    for (const auto& spec : kParamSpecs)
        if (shownInPane (spec, pane))
            if (const auto* bg = drawingLookup (doc, { "param-bgs", std::to_string (spec.index).c_str() }))
            {
                canvas->save();
                canvas->translate (spec.bounds.getX(), spec.bounds.getY());
                canvas->clipRect (SkRect::MakeWH (spec.bounds.getWidth(), spec.bounds.getHeight()));
                strokesOnly (readDrawingElements (*bg, "default", {}));
                canvas->restore();
            }
    canvas->flush();
    return mask;
}
} // namespace

// The document the plug-in reads comes with every bundle the build makes, and a plug-in loaded
// from any of them merges it (no installed file needed).
TEST (LanguageWorkflow, EveryBundleShipsTheTranslationsThePlugInFinds)
{
    MemoryBlock source;
    ASSERT_TRUE (File (kTranslations).loadFileAsData (source));
    for (const auto& bundle : builtBundles())
    {
        LoadedFromBundle loaded (bundle);
        const auto files = KVDrawingJSON::translationFiles();
        ASSERT_EQ (files.size(), 2u);
        EXPECT_EQ (files.front(), kI18nFilePath); // an installed document comes first
        MemoryBlock shipped;
        ASSERT_TRUE (File (files.back()).loadFileAsData (shipped)) << files.back();
        EXPECT_EQ (shipped, source) << files.back();

        KVDrawingJSON drawing;
        for (int language : kSupportedLanguages)
        {
            const char* code = KVLLanguage::languageCode (language);
            EXPECT_NE (drawingLookup (*drawing.forLanguage (language), { "clump-labels", code }), nullptr) << bundle << " " << code;
            EXPECT_NE (drawingLookup (*drawing.forLanguage (language), { "hud-controls", "0", "0", code }), nullptr) << bundle << " " << code;
        }
    }
}

// Each offered language draws every label of both panes where the English ones are (or where
// its own are, right-to-left ones set flush right): the pixels there differ from the same
// pane drawn without labels.
TEST (LanguageWorkflow, EveryOfferedLanguageDrawsTheLabelsOfBothPanes)
{
    LoadedFromBundle loaded (LUMERIS_VST3_BUNDLE);
    const auto drawing = KVDrawingJSON::getShared(); // what the layout components share
    for (int pane : { 0, 1 })
    {
        const auto english = labelsOf (*drawing->current(), pane, "en");
        ASSERT_GE (english.size(), pane == 0 ? 14u : 16u);
        const Image bare = renderPane (*drawing->current(), pane, KVLLanguage::English, false);
        for (int language : kSupportedLanguages)
        {
            const char* code = KVLLanguage::languageCode (language);
            const auto doc = drawing->forLanguage (language);
            const Image drawn = renderPane (*doc, pane, language, true);
            std::map<std::string, SkRect> areas;
            for (const auto& label : english)
                areas[label.name].join (label.path.computeTightBounds());
            for (const auto& label : labelsOf (*doc, pane, code))
                if (areas.count (label.name) != 0)
                    areas[label.name].join (label.path.computeTightBounds());
            for (const auto& [name, area] : areas)
            {
                const int changed = differingPixels (drawn, bare, area);
                EXPECT_GE (changed, std::max (8, int (area.width() * area.height() * 0.08f)))
                    << code << ": " << name << " is not drawn (pane " << pane << ")";
            }
        }
    }
}

// No label of an offered language is clipped by the area it is drawn in (its control, or its
// pane), crosses another label, or runs over the artwork's outlines (a ring, a scale, a rule).
TEST (LanguageWorkflow, NoLabelIsClippedOrCrossesAnother)
{
    LoadedFromBundle loaded (LUMERIS_VST3_BUNDLE);
    const auto drawing = KVDrawingJSON::getShared();
    for (int pane : { 0, 1 })
    {
        const Mask outlines = outlinesOf (*drawing->current(), pane);
        for (int language : kSupportedLanguages)
        {
            const char* code = KVLLanguage::languageCode (language);
            const auto labels = labelsOf (*drawing->forLanguage (language), pane, code);
            for (size_t i = 0; i < labels.size(); ++i)
            {
                const auto& a = labels[i];
                const SkRect ink = a.path.computeTightBounds();
                constexpr float slack = 0.25f; // anti-aliasing of an outline that touches the edge
                EXPECT_TRUE (ink.fLeft >= a.area.fLeft - slack && ink.fTop >= a.area.fTop - slack && ink.fRight <= a.area.fRight + slack
                             && ink.fBottom <= a.area.fBottom + slack)
                    << code << ": " << a.name << " is clipped (pane " << pane << ")";
                for (size_t j = i + 1; j < labels.size(); ++j)
                {
                    const SkRect other = labels[j].path.computeTightBounds();
                    const bool crosses = labels[j].name != a.name && ink.makeInset (0.5f, 0.5f).intersects (other.makeInset (0.5f, 0.5f));
                    EXPECT_FALSE (crosses) << code << ": " << a.name << " crosses " << labels[j].name << " (pane " << pane << ")";
                }

                Mask own;
                SkPaint fill;
                fill.setAntiAlias (true);
                own.surface->getCanvas()->drawPath (a.path, fill);
                own.surface->getCanvas()->flush();
                int crossing = 0;
                const SkIRect r = ink.roundOut();
                for (int y = std::max (r.fTop, 0); y < std::min (r.fBottom, 398); ++y)
                    for (int x = std::max (r.fLeft, 0); x < std::min (r.fRight, 876); ++x)
                        crossing += (own.alphaAt (x, y) > 96 && outlines.alphaAt (x, y) > 96) ? 1 : 0;
                EXPECT_LE (crossing, 1) << code << ": " << a.name << " runs over the artwork's outlines (pane " << pane << ")";
            }
        }
    }
}
#endif // LUMERIS_VST3_BUNDLE
