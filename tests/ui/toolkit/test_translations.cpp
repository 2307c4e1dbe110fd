// The translation document of our artwork (resources/artwork/7416_i18n.gz, an optional
// installed file): every interface language, right-to-left placement, and rendered panes.

#include "ArtworkTestSupport.h"
#include "GLHarness.h"
#include "GoldenCompare.h"

#include "ArtworkPreview.h"

#include "product/KVLLanguage.h"
#include "product/KVLParamSpec.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

using namespace juce;

namespace
{
const std::string kTranslations = std::string (LUMERIS_SOURCE_DIR) + "/resources/artwork/7416_i18n.gz";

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
        for (const auto& spec : kParamSpecs)
        {
            const auto index = std::to_string (spec.index);
            ASSERT_NE (drawingLookup (*doc, { "param-labels", index.c_str(), code }), nullptr) << index << " " << code;
            const auto list = artworktest::parameterLabel (*doc, spec, code);
            ASSERT_FALSE (list.elements.empty()) << index << " " << code;
            EXPECT_FALSE (list.elements[0].path.isEmpty()) << index << " " << code;
        }
        EXPECT_NE (drawingLookup (*doc, { "param-string-translations", "21", "7", code }), nullptr) << code;
        EXPECT_NE (drawingLookup (*doc, { "hud-controls", "0", "1", code }), nullptr) << code;
    }
    // English stays as embedded.
    EXPECT_EQ ((*doc)["clump-labels"]["en"], (*KVDrawingJSON::getShared()->current())["clump-labels"]["en"]);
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
        EXPECT_GT (e.path.computeTightBounds().width(), 20.0f);
    }
}

TEST (Translations, ArabicAndJapanesePanesMatchTheirGoldens)
{
    const auto doc = withTranslations().forLanguage (KVLLanguage::Arabic);
    for (const char* code : { "ar", "ja" })
    {
        auto surface = SkSurface::MakeRasterN32Premul (876, 398);
        artwork::drawPanePreview (surface->getCanvas(), *doc, 1, std::string (code) == "ja" ? 1 : 0, code);
        artwork::drawChoicePreview (surface->getCanvas(), *doc, 1, std::string (code) == "ja" ? 1 : 0, code);
        toolkittest::checkGoldenSurface (*surface, std::string ("pane_advanced_") + code);
    }
}
