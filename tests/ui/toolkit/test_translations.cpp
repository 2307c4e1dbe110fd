// The translation document of our artwork (resources/artwork/7416_i18n.gz, shipped in each
// bundle and optionally installed): every interface language, right-to-left placement,
// rendered panes, and every language the menu offers as the plug-in shows it.

#include "ArtworkTestSupport.h"
#include "GLHarness.h"
#include "GoldenCompare.h"

#include "ArtworkPreview.h"
#include "ArtworkText.h"

#include "framework/KVLPresetController.h"
#include "product/KVLLanguage.h"
#include "product/KVLParamSpec.h"
#include "product/ProductIdentity.h"
#include "product/ProductTables.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLFonts.h"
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
    std::ifstream description (lumeris::test::sourcePath ("tools/artwork/artwork.json"));
    const auto artwork = nlohmann::json::parse (description, nullptr, true, true);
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
            // A choice may be translated for its control alone, under "<its label>: <text>".
            std::string expected = table.value (text, "(no translation of " + text + ")");
            if (place.rfind ("choice ", 0) == 0)
            {
                const auto index = place.substr (7, place.find ('/') - 7);
                const std::string own = artwork["params"][index].value ("label", "") + ": " + text;
                expected = table.value (own, expected);
            }
            const auto found = drawn.find (place);
            EXPECT_EQ (found != drawn.end() ? found->second : std::string(), expected) << code << ", " << place;
        }
    }
}

// Where English uses two words, a translation keeps two: one word for both the Random group and
// Randomize, or for the Power label and its button, would read as one thing. The table's entries
// are compared by their English text (a control's own "<label>: <text>" by its text; the case of
// the English word does not count).
TEST (Translations, TwoEnglishWordsKeepTwoTranslations)
{
    std::ifstream in (lumeris::test::sourcePath ("tools/artwork/translations.json"));
    const auto tables = nlohmann::json::parse (in, nullptr, true, true);
    const auto englishWord = [] (std::string text)
    {
        if (const auto colon = text.find (": "); colon != std::string::npos)
            text = text.substr (colon + 2);
        return String (text).toLowerCase().toStdString();
    };
    for (const auto& [code, table] : tables.items())
    {
        if (code.front() == '_')
            continue;
        std::map<std::string, std::string> englishOf; // translation (lower case) -> English word
        for (const auto& [english, translated] : table.items())
        {
            const auto key = String::fromUTF8 (translated.get<std::string>().c_str()).toLowerCase().toStdString();
            const auto [found, added] = englishOf.emplace (key, englishWord (english));
            EXPECT_TRUE (added || found->second == englishWord (english))
                << code << ": \"" << translated.get<std::string>() << "\" translates both \"" << found->second << "\" and \"" << english << "\"";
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

// One label as drawn: its name, its outline in window coordinates, the area that clips it and
// the text it shows (a label set on two lines is two of these, each with its line).
struct Label
{
    std::string name;
    SkPath path;
    SkRect area;
    std::string text;
};

// The artwork's description and its translation tables (tools/artwork/): the texts of the
// labels drawn with their pane, whose elements are tagged with their parameter.
const nlohmann::json& artworkSource (const char* file)
{
    static std::map<std::string, nlohmann::json> files;
    auto& j = files[file];
    if (j.is_null())
    {
        std::ifstream in (lumeris::test::sourcePath (std::string ("tools/artwork/") + file));
        j = nlohmann::json::parse (in, nullptr, true, true);
    }
    return j;
}

std::string paneLabelText (const std::string& tag, const char* code)
{
    const std::string english = artworkSource ("artwork.json")["params"][tag.substr (std::string ("parameter ").size())].value ("label", "");
    return std::string (code) == "en" ? english : artworkSource ("translations.json")[code].value (english, english);
}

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
            const std::string text = tag.rfind ("parameter ", 0) == 0 ? paneLabelText (tag, code) : tag;
            for (const auto& e : readDrawingElements (nlohmann::json::array ({ (*group)[i] }), "default", {}).elements)
                labels.push_back ({ name, e.path, paneArea (pane), text });
        }
    for (const auto& spec : kParamSpecs)
    {
        const auto index = std::to_string (spec.index);
        if (! shownInPane (spec, pane))
            continue;
        if (const auto* own = drawingLookup (doc, { "param-labels", index.c_str(), code }); own != nullptr && own->is_array())
            for (const auto& element : *own)
                for (const auto& e : readDrawingElements (nlohmann::json::array ({ element }), "default", {}).elements)
                    labels.push_back ({ "parameter " + index, e.path.makeOffset (spec.bounds.getX(), spec.bounds.getY()), controlArea (spec),
                                       element.is_object() ? element.value ("tag", "") : "" });
    }
    return labels;
}

// The texts a control draws in its value area (its choices) and the heads-up button's faces,
// each line by itself.
std::vector<Label> choiceTextsOf (const nlohmann::json& doc, const char* code)
{
    std::vector<Label> texts;
    const auto add = [&] (const std::string& name, const nlohmann::json* elements)
    {
        if (elements != nullptr && elements->is_array())
            for (const auto& element : *elements)
                for (const auto& e : readDrawingElements (nlohmann::json::array ({ element }), "default", {}).elements)
                    texts.push_back ({ name, e.path, {}, element.is_object() ? element.value ("tag", "") : "" });
    };
    for (const auto& [index, choices] : doc["param-string-translations"].items())
        for (const auto& [choice, perLanguage] : choices.items())
            add ("choice " + choice + " of parameter " + index, drawingLookup (perLanguage, { code }));
    for (const auto& [row, columns] : doc["hud-controls"].items())
        for (const auto& [column, perLanguage] : columns.items())
            add ("heads-up face " + row + "/" + column, drawingLookup (perLanguage, { code }));
    return texts;
}

// The size a text is set at: the height of its ink over the height of the same text's ink set
// at size 100 in the artwork's bold face. Comparing sizes rather than bare ink heights judges
// every script alike: an Arabic word's ink reaches from its tall letters to its descenders and
// so is taller than Latin capitals of the same size, a word of lowercase or without capitals
// is shorter.
float textSize (const Label& label)
{
    static std::map<std::string, float> atHundred;
    auto found = atHundred.find (label.text);
    if (found == atHundred.end())
    {
        const KVLTextStyle style (2, 0xFF000000, 0, 0, 0, 100.0f);
        const auto shaped = artwork::textToPath (label.text, style.font, 0.0f, 700);
        found = atHundred.emplace (label.text, shaped.path.computeTightBounds().height()).first;
    }
    return found->second > 0.0f ? 100.0f * label.path.computeTightBounds().height() / found->second : 0.0f;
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
// pane), crosses or comes close to another label, or runs over the artwork's outlines (a ring,
// a scale, a rule).
constexpr float kGapOnOneLine = 6.0f, kGapBetweenLines = 4.0f; // interface units, at 100 %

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
                // Neighbouring labels keep a visible gap. Beside each other on one line, two
                // labels closer than about two word spaces of these sizes (a word space with
                // the labels' letter spacing is about 3.5 units) read as one label of two words;
                // one above the other they keep at least as much air as between two lines of one
                // label set on two lines.
                for (size_t j = i + 1; j < labels.size(); ++j)
                {
                    if (labels[j].name == a.name)
                        continue;
                    const SkRect other = labels[j].path.computeTightBounds();
                    const bool sameLine = std::min (ink.fBottom, other.fBottom) > std::max (ink.fTop, other.fTop);
                    const bool sameColumn = std::min (ink.fRight, other.fRight) > std::max (ink.fLeft, other.fLeft);
                    const float gap = sameLine ? std::max (other.fLeft - ink.fRight, ink.fLeft - other.fRight)
                                               : std::max (other.fTop - ink.fBottom, ink.fTop - other.fBottom);
                    if (! sameLine && ! sameColumn)
                        continue;
                    EXPECT_GE (gap, sameLine ? kGapOnOneLine : kGapBetweenLines)
                        << code << ": " << a.name << " and " << labels[j].name << (gap <= 0.0f ? " cross or touch" : " are too close")
                        << " (pane " << pane << ")";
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

namespace
{
// Whether a text is written in Arabic letters.
bool isArabic (const std::string& text)
{
    const auto s = String::fromUTF8 (text.c_str());
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        if (const auto c = *p; (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFEFF))
            return true;
    return false;
}

// The height of a script's letter body at size 1 in the artwork's face: Latin capitals'
// height (the other scripts are judged by it too), or Arabic's body, its teeth over the joining
// stroke (a medial seen), without the tall letters, dots and descenders: the part of an Arabic
// word the eye weighs against Latin capitals. Arabic's is about half the capitals' height.
float letterBodyPerSize (bool arabic)
{
    static const float body[2] = { [] {
                                       const KVLTextStyle style (2, 0xFF000000, 0, 0, 0, 100.0f);
                                       return artwork::textToPath ("H", style.font, 0.0f, 700).path.computeTightBounds().height() / 100.0f;
                                   }(),
                                    [] {
                                        const KVLTextStyle style (2, 0xFF000000, 0, 0, 0, 100.0f);
                                        return artwork::textToPath ("\xd9\x80\xd8\xb3\xd9\x80", style.font, 0.0f, 700).path.computeTightBounds().height()
                                               / 100.0f;
                                    }() };
    return body[arabic ? 1 : 0];
}

// A text as the row test sees it: where English has it (the line it shares with others), its
// size and letter body in this language, and how much smaller than in English it is set.
struct RowText
{
    std::string name, text;
    SkRect englishLine; // the English ink (or a switch's value area): what decides its line
    float size = 0, body = 0, shrink = 1;
    bool arabic = false;
};
} // namespace

// Every text of an offered language is legible at 100 %: no label, choice text or button face is
// set smaller than 80 % of English's smallest label (what still reads at the smallest window
// scale), and no text reads smaller against the others of its row than English has it. A row is
// what the eye compares: the labels on one line across the pane (a card's labels beside those
// of the cards next to it, the bands outside the cards included), and a switch's texts with the
// labels of its line. What the eye weighs is a text's letter body (Latin capitals' height,
// Arabic's body without its tall letters, dots and descenders), not its whole ink: each text's
// size is found from its own ink against the same text's at a known size, so texts of one script
// stand as their letter bodies do, whatever their tall letters and dots reach (the messages give
// the bodies in pixels). A text kept in Latin letters as in English (HQ, BPM) among Arabic
// words is weighed by its size too: Arabic's body is about half the capitals' height at one
// size, a difference of script, not of setting. A text too long for its place goes on two
// lines, takes a shorter word, or its whole line is set smaller with it.
TEST (LanguageWorkflow, EveryTextIsLargeEnoughAndNoLabelShrinksAloneInItsRow)
{
    LoadedFromBundle loaded (LUMERIS_VST3_BUNDLE);
    const auto drawing = KVDrawingJSON::getShared();
    float smallestEnglish = 1000.0f;
    for (int pane : { 0, 1 })
        for (const auto& label : labelsOf (*drawing->current(), pane, "en"))
            smallestEnglish = std::min (smallestEnglish, textSize (label));
    ASSERT_GT (smallestEnglish, 7.0f); // the trims' and the power switch's labels, set at 8
    const float smallest = 0.8f * smallestEnglish;

    // A pane's texts that take part in rows, in one language: its labels, and the choice texts
    // of the controls whose value area shares a line with a label (in English).
    const auto rowTexts = [] (const nlohmann::json& doc, int pane, const char* code)
    {
        std::vector<RowText> texts;
        std::map<std::string, size_t> byName;
        for (const auto& label : labelsOf (doc, pane, code))
        {
            const float size = textSize (label);
            const auto found = byName.find (label.name);
            if (found == byName.end())
            {
                byName[label.name] = texts.size();
                texts.push_back ({ label.name, label.text, label.path.computeTightBounds(), size, 0, 1, isArabic (label.text) });
            }
            else // a label on two lines: its smaller line
            {
                auto& t = texts[found->second];
                t.size = std::min (t.size, size);
                t.englishLine.join (label.path.computeTightBounds());
                t.text += " " + label.text;
            }
        }
        for (const auto& choice : choiceTextsOf (doc, code))
        {
            if (choice.name.rfind ("choice ", 0) != 0) // the heads-up button's faces sit on no line of labels
                continue;
            const auto& record = kParamSpecs.at (std::stoul (choice.name.substr (choice.name.rfind (' ') + 1)));
            if (! shownInPane (record, pane))
                continue;
            const SkRect value = SkRect::MakeXYWH (record.bounds.getX() + record.valueArea.getX(), record.bounds.getY() + record.valueArea.getY(),
                                                   record.valueArea.getWidth(), record.valueArea.getHeight());
            texts.push_back ({ choice.name, choice.text, value, textSize (choice), 0, 1, isArabic (choice.text) });
        }
        for (auto& t : texts)
            t.body = t.size * letterBodyPerSize (t.arabic);
        return texts;
    };
    const auto oneLine = [] (const SkRect& a, const SkRect& b)
    { return std::min (a.fBottom, b.fBottom) - std::max (a.fTop, b.fTop) > 0.5f * std::min (a.height(), b.height()); };

    for (int language : kSupportedLanguages)
    {
        const char* code = KVLLanguage::languageCode (language);
        const auto doc = drawing->forLanguage (language);
        for (const auto& text : choiceTextsOf (*doc, code))
            EXPECT_GE (textSize (text), smallest) << code << ": " << text.name << " (\"" << text.text << "\") is set at " << textSize (text);
        for (int pane : { 0, 1 })
        {
            const auto english = rowTexts (*drawing->current(), pane, "en");
            std::map<std::string, const RowText*> englishByName;
            for (const auto& t : english)
                englishByName[t.name] = &t;
            auto texts = rowTexts (*doc, pane, code);
            for (auto& t : texts)
            {
                if (t.name.rfind ("choice ", 0) != 0)
                {
                    EXPECT_GE (t.size, smallest) << code << ": " << t.name << " (\"" << t.text << "\") is set at " << t.size << " (pane " << pane << ")";
                }
                const auto e = englishByName.find (t.name);
                ASSERT_NE (e, englishByName.end()) << code << ": " << t.name << " has no English text";
                t.englishLine = e->second->englishLine;
                t.shrink = t.size / e->second->size;
            }
            bool anyRow = false;
            for (const auto& a : texts)
                for (const auto& b : texts)
                {
                    const bool choiceA = a.name.rfind ("choice ", 0) == 0, choiceB = b.name.rfind ("choice ", 0) == 0;
                    // A switch's texts are weighed against the labels of their line, not
                    // against each other (one shows at a time).
                    if (&a == &b || (choiceA && choiceB) || ! oneLine (a.englishLine, b.englishLine))
                        continue;
                    anyRow = true;
                    EXPECT_GE (a.shrink, 0.92f * b.shrink)
                        << code << ": " << a.name << " (\"" << a.text << "\", " << a.body << " px of letter body) is set at "
                        << a.shrink * 100.0f << " % of its English size, " << b.name << " (\"" << b.text << "\", " << b.body
                        << " px) on its line at " << b.shrink * 100.0f << " % (pane " << pane << ")";
                }
            EXPECT_TRUE (anyRow) << code << ": no rows found in pane " << pane;
        }
    }
}
#endif // LUMERIS_VST3_BUNDLE
