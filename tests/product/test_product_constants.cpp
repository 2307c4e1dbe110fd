/*
 * Pins the product's fixed data: identity strings, installed paths, lookup tables, and the layout
 * of panes, toolbar items and meter elements. The first group of tests checks samples and
 * relations, such as neighbouring rectangles sharing an edge or a meter lying exactly over its
 * control. The later tests with names starting in "Every" compare whole tables with literal
 * values. An intended change to a table therefore usually has to be made in both places, and the
 * relation tests then show whether the new numbers still fit together. The tests only read the
 * constants, so their order does not matter.
 */
#include "product/ProductConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

namespace
{
// With a start position of 0, rfind can match at the very beginning only, so the rest of the
// string is not searched.
bool startsWith (const std::string& s, const std::string& prefix) { return s.rfind (prefix, 0) == 0; }
bool endsWith (const std::string& s, const std::string& suffix)
{
    // The length test has to come first. The sizes are unsigned, so subtracting a longer suffix
    // would wrap around to a huge position and compare would throw.
    return s.size() >= suffix.size() && s.compare (s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST (ProductIdentity, NamesVersionAndCodes)
{
    EXPECT_EQ (kProductName, "Lumeris");
    EXPECT_EQ (kProductVersion, "3.15.0");
    EXPECT_EQ (kCatalogueNumber, "7416");
    EXPECT_EQ (kPluginCode, "LM3X");
    EXPECT_EQ (kPluginCode.size(), 4u);

    const std::vector<std::string> names = { "Dvn Lumeris 3", "Lumeris 3", "Lumrs 3", "Lmrs 3", "L Mr 3",
                                             "LM 3", "LM3", "LM", "L" };
    // The order is part of the contract, since the names run from longest to shortest. The loop
    // below allows equal lengths because "Lmrs 3" and "L Mr 3" both have six characters.
    EXPECT_EQ (kAlternateDisplayNames, names);
    for (size_t i = 1; i < kAlternateDisplayNames.size(); ++i)
        EXPECT_LE (kAlternateDisplayNames[i].size(), kAlternateDisplayNames[i - 1].size()) << i;
    // The list must end in a single character, so that even the tightest space has a name that
    // fits.
    EXPECT_EQ (kAlternateDisplayNames.back().size(), 1u);
}

TEST (ProductIdentity, WebAddressesAndIdentifier)
{
    // An ASSERT rather than an EXPECT, because the following lines read element 0 and must not run
    // on an empty list.
    ASSERT_EQ (kProductSlugs.size(), 1u);
    EXPECT_FALSE (kProductSlugs[0].empty());
    EXPECT_TRUE (startsWith (kProductPageURL, "https://"));
    // The non-empty check above gives this one its meaning: with an empty slug, any address ending
    // in a slash would pass.
    EXPECT_TRUE (endsWith (kProductPageURL, "/" + kProductSlugs[0]));
    // The manual address carries the first two parts of the version, so 3.15.0 becomes 3.15. A new
    // minor version has to change both.
    EXPECT_EQ (kManualURL, kProductPageURL + "/manual/3.15");
    // regex_match must cover the whole string, so extra characters around the identifier fail, and
    // so do upper-case hex digits.
    EXPECT_TRUE (std::regex_match (kProductUUID,
                                   std::regex ("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
}

// One branch is compiled per platform, so a run checks the paths of its own system alone. The
// translation file's path contains both the version and the catalogue number and has to change
// along with them.
TEST (ProductIdentity, InstalledFileLocations)
{
#if defined(__APPLE__)
    EXPECT_EQ (kTextvFontPath, "/Library/Application Support/Drovane/.assets/.textv.1");
    EXPECT_EQ (kText2vFontPath, "/Library/Application Support/Drovane/.assets/.text2v.1");
    EXPECT_EQ (kI18nFilePath, "/Library/Application Support/Drovane/v3.15.0/7416_i18n.gz");
#else
    EXPECT_EQ (kTextvFontPath, "/usr/share/drovane/.assets/.textv.1");
    EXPECT_EQ (kText2vFontPath, "/usr/share/drovane/.assets/.text2v.1");
    EXPECT_EQ (kI18nFilePath, "/usr/share/drovane/v3.15.0/7416_i18n.gz");
#endif
}

TEST (ProductTables, LayoutChannelCounts)
{
    // The 26 entries are the codes -1 to 24, with -1 mapping to itself as a count.
    EXPECT_EQ (kLayoutChannelCounts.size(), 26u);
    EXPECT_EQ (kLayoutChannelCounts.at (-1), -1);
    EXPECT_EQ (kLayoutChannelCounts.at (0), 1);
    EXPECT_EQ (kLayoutChannelCounts.at (1), 2);
    EXPECT_EQ (kLayoutChannelCounts.at (8), 10);
    EXPECT_EQ (kLayoutChannelCounts.at (12), 7);
    EXPECT_EQ (kLayoutChannelCounts.at (24), 16);
    // at() throws for an unknown code, whereas operator[] on a mutable map would silently add an
    // entry with the value 0.
    EXPECT_THROW (kLayoutChannelCounts.at (25), std::out_of_range);

    // The default buses: among (0,0), (0,1), (1,1) the largest channel sum with codes below 2.
    std::pair<int, int> chosen { -1, -1 };
    // Starts at -1 * 2 = -2, below any real channel sum, so the first candidate is accepted. The
    // sums are then 1 + 1 = 2, 1 + 2 = 3 and 2 + 2 = 4, which leaves (1,1) as the choice.
    int chosenSum = kLayoutChannelCounts.at (-1) * 2;
    for (const auto& pair : { std::pair<int, int> { 0, 0 }, { 0, 1 }, { 1, 1 } })
    {
        const int sum = kLayoutChannelCounts.at (pair.first) + kLayoutChannelCounts.at (pair.second);
        // The comparison is strict, so of two pairs with equal sums the earlier one would stay
        // chosen.
        if (sum > chosenSum && pair.first < 2 && pair.second < 2)
        {
            chosen = pair;
            chosenSum = sum;
        }
    }
    EXPECT_EQ (chosen, (std::pair<int, int> { 1, 1 }));
}

TEST (ProductTables, Languages)
{
    // Numbers outside 0..12 must give an empty string and not a null pointer: EXPECT_STREQ treats
    // the two as different.
    const std::pair<int, const char*> codes[] = {
        { 0, "en" }, { 1, "ko" }, { 2, "ja" }, { 3, "pt" }, { 4, "fr" }, { 5, "it" }, { 6, "es" },
        { 7, "ar" }, { 8, "zh-Hans" }, { 9, "zh-Hant" }, { 10, "zxx" }, { 11, "he" }, { 12, "none" },
        { 13, "" }, { -1, "" }, { 1000, "" },
    };
    for (const auto& c : codes)
        EXPECT_STREQ (KVLLanguage::languageCode (c.first), c.second) << c.first;
    EXPECT_EQ (KVLLanguage::Hebrew, 11);
    EXPECT_EQ (KVLLanguage::NoLanguage, 12);

    EXPECT_EQ (std::vector<int> (kIndexOrder13.begin(), kIndexOrder13.end()),
               (std::vector<int> { 0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12 }));
    // Thirteen distinct values show that the order is a permutation, with no language listed twice
    // and none lost. If the expected list above is edited, this still catches a duplicate.
    EXPECT_EQ (std::set<int> (kIndexOrder13.begin(), kIndexOrder13.end()).size(), 13u);

    // A selection in its own order, not the full set: ten of the thirteen values, without 10, 11
    // and 12. The two counts below name the excluded languages, so that adding one by editing the
    // list alone still fails.
    EXPECT_EQ (kProductLanguages, (std::vector<int> { 0, 6, 3, 4, 5, 7, 1, 2, 8, 9 }));
    EXPECT_EQ (std::count (kProductLanguages.begin(), kProductLanguages.end(), KVLLanguage::Hebrew), 0);
    EXPECT_EQ (std::count (kProductLanguages.begin(), kProductLanguages.end(), KVLLanguage::Asemic), 0);
}

TEST (ProductTables, FontFamilies)
{
    EXPECT_STREQ (fontFamilyNameForKind (0), "KVLTextRegular");
    EXPECT_STREQ (fontFamilyNameForKind (4), "KVLNumbers");
    EXPECT_STREQ (fontFamilyNameForKind (10), "KVLTextTableNumbers");
    EXPECT_STREQ (fontFamilyNameForKind (12), "KVLCustomEmbed");
    EXPECT_STREQ (fontFamilyNameForKind (13), "KVLTextVariable");
    // 14 is the first number past the table. Unknown kinds, negative ones included, fall back to
    // the name of kind 0.
    EXPECT_STREQ (fontFamilyNameForKind (14), "KVLTextRegular");
    EXPECT_STREQ (fontFamilyNameForKind (-1), "KVLTextRegular");
    // Building strings makes the set compare the text. A set of char pointers would compare
    // addresses and could count equal names as distinct.
    std::set<std::string> distinct (kFontFamilyNameTexts.begin(), kFontFamilyNameTexts.end());
    EXPECT_EQ (distinct.size(), 14u);
}

TEST (ProductLayout, Rectangles)
{
    // The browser takes exactly the main area. From left to right the columns then meet without
    // gap or overlap: the main area ends at 484, the sidebar at 546 and the advanced pane at 876.
    // The closed width equals the pane's left edge, so the closed layout stops right where the
    // pane begins.
    EXPECT_EQ (kPresetBrowserBounds, kMainAreaBounds);
    EXPECT_EQ (kMainAreaBounds.getRight(), kSidebarBounds.getX());
    EXPECT_EQ (kSidebarBounds.getRight(), kAdvancedPaneBounds.getX());
    EXPECT_EQ (kSidebarBounds.getWidth(), 62.0f);
    EXPECT_EQ (kAdvancedPaneBounds.getRight(), kFullLayoutWidth);
    EXPECT_EQ (kAdvancedPaneBounds.getX(), kClosedLayoutWidth);
    EXPECT_EQ (kMainToolbarBounds, juce::Rectangle<float> (0.0f, 346.0f, 484.0f, 30.0f));
    EXPECT_EQ (kBannerToolbarBounds.getBottom(), kLayoutHeight);
    // The vertical stack closes in the same way: 346 + 30 = 376 is the top of the banner toolbar,
    // and 376 + 22 = 398 is the layout height.
    EXPECT_EQ (kMainToolbarBounds.getBottom(), kBannerToolbarBounds.getY());

    ASSERT_EQ (kHUDDescription.rows.size(), 1u);
    const auto& row = kHUDDescription.rows[0];
    EXPECT_EQ (kHUDDescription.bounds, juce::Rectangle<float> (492.0f, 130.0f, 46.0f, 26.0f));
    EXPECT_EQ (row.style, 1);
    EXPECT_EQ (row.parameter, 19);
    // The single row fills the whole display, so its rectangle must follow the outer one.
    EXPECT_EQ (row.bounds, kHUDDescription.bounds);
    ASSERT_EQ (row.columns.size(), 2u);
    EXPECT_EQ (row.columns[0].value, 0.0f);
    EXPECT_STREQ (row.columns[0].label, "Noise On");
    // Taken from the parameter's own specification rather than a literal, so that the "Noise Off"
    // entry keeps matching if the minimum changes.
    EXPECT_EQ (row.columns[1].value, kParamSpecs.at (19).minValue); // "Off"
    EXPECT_STREQ (row.columns[1].label, "Noise Off");
}

TEST (ProductLayout, ToolbarItems)
{
    EXPECT_EQ (kToolbarItems.size(), 19u);
    // Indexed by an item's toolbar number: 0 is the sidebar, 1 the main toolbar and 2 the banner.
    const juce::Rectangle<float> strips[] = { kSidebarBounds, kMainToolbarBounds, kBannerToolbarBounds };
    int perToolbar[3] = {};
    for (const auto& [id, item] : kToolbarItems)
    {
        EXPECT_EQ (item.id, id);
        // Both bounds are asserted because the toolbar number indexes two three-element arrays
        // right after. A bad number must end the test before that.
        ASSERT_GE (item.toolbar, 0);
        ASSERT_LE (item.toolbar, 2);
        ++perToolbar[item.toolbar];
        // The whole rectangle has to lie inside its strip, not just a corner of it.
        EXPECT_TRUE (strips[item.toolbar].contains (item.bounds)) << static_cast<int> (id);
    }
    // The counts add up to the 19 items: 3 + 8 + 8. An item moved to another strip changes two of
    // them.
    EXPECT_EQ (perToolbar[0], 3);
    EXPECT_EQ (perToolbar[1], 8);
    EXPECT_EQ (perToolbar[2], 8);
    // The identifiers have a gap: 1 has no item, so the numbers run 0, 2, 3 and on to 19.
    EXPECT_THROW (kToolbarItems.at (static_cast<KVTaskButtonId> (1)), std::out_of_range);

    const auto& options = kToolbarItems.at (KVTaskButtonId::showPluginOptions);
    // Checks the bottom edge through y plus height: 358 + 38 = 396, two units above the layout's
    // lower edge.
    EXPECT_EQ (options.bounds.getBottomLeft(), juce::Point<float> (488.0f, 396.0f));
    EXPECT_EQ (kToolbarItems.at (KVTaskButtonId::presets).bounds.getWidth(), 310.0f);
    EXPECT_EQ (kToolbarItems.at (KVTaskButtonId::advancedControls).glyphSize, 26u);
    // Settings URL sits left of Language; Zoom 18 left of 17.
    EXPECT_LT (kToolbarItems.at (KVTaskButtonId::settingsURL).bounds.getX(),
               kToolbarItems.at (KVTaskButtonId::language).bounds.getX());
    EXPECT_LT (kToolbarItems.at (KVTaskButtonId::zoomOut).bounds.getX(),
               kToolbarItems.at (KVTaskButtonId::zoomIn).bounds.getX());

    EXPECT_STREQ (toolbarItemTitle (KVTaskButtonId::previousPreset), "Prev Preset");
    EXPECT_STREQ (toolbarItemTitle (KVTaskButtonId::abArrow), "");
    EXPECT_STREQ (toolbarItemTitle (KVTaskButtonId::toggleB), "Toggle A/B");
    EXPECT_STREQ (toolbarItemTitle (KVTaskButtonId::midiLearn), "MIDI Learn");
}

TEST (ProductLayout, MeterAndIndicatorElements)
{
    ASSERT_EQ (kMeterSpecs.size(), 10u);
    int expectedId = 0;
    for (const auto& [id, m] : kMeterSpecs)
    {
        SCOPED_TRACE ("element " + std::to_string (id));
        // Requires the container to iterate in ascending key order with no gap, starting at 0.
        EXPECT_EQ (id, expectedId++);
        EXPECT_EQ (m.id, id);
        EXPECT_TRUE (m.meteringLayer);
        EXPECT_TRUE (m.hasLinkedParameter);
        EXPECT_STREQ (m.manualAnchor, "");
        EXPECT_EQ (m.reservedIndex, -1);
        EXPECT_EQ (m.linkedParameter, m.parameter);
        // Three groups by id: 0 to 3 lie in pane 0, element 4 is the sidebar drawing in pane 1,
        // and 5 to 9 are the advanced ones in pane 2.
        EXPECT_EQ (m.advanced, id >= 5);
        EXPECT_EQ (m.pane, id == 4 ? 1 : (id >= 5 ? 2 : 0));
        // Element 4 has no parameter of its own, yet its parameter field holds 0, which is also a
        // valid index. Code has to test hasParameter before it uses the number.
        EXPECT_EQ (m.hasParameter, id != 4);
        // The key is the name without spaces.
        std::string key = m.name;
        // remove only shifts the kept characters forward and returns the new end, and erase then
        // cuts off the rest. "Analog Drive Meter" becomes "AnalogDriveMeter".
        key.erase (std::remove (key.begin(), key.end(), ' '), key.end());
        EXPECT_EQ (std::string (m.key), key);
        // An element over a control covers exactly that control's rectangle.
        if (m.hasParameter)
        {
            EXPECT_EQ (m.bounds, kParamSpecs.at (static_cast<size_t> (m.parameter)).bounds);
        }
        // Only the sidebar drawing lies in the sidebar column.
        EXPECT_EQ (kSidebarBounds.contains (m.bounds), id == 4);
        // The colours change at id 7, not at 5 where the advanced group starts, so the input and
        // output meters (5 and 6) share the colours of the main elements.
        const uint32_t light = id >= 7 ? 0xffba3a44u : 0xffa1181fu;
        const uint32_t dark = id >= 7 ? 0xffd88289u : 0xffe23d45u;
        EXPECT_EQ (m.lightThemeColour.toARGB(), light);
        EXPECT_EQ (m.darkThemeColour.toARGB(), dark);
    }
    const int parameters[] = { 2, 6, 8, 12, 0, 14, 15, 16, 17, 25 };
    for (int id = 0; id < 10; ++id)
        EXPECT_EQ (kMeterSpecs.at (id).parameter, parameters[id]);
    EXPECT_STREQ (kMeterSpecs.at (3).name, "Analog Drive Meter");
    EXPECT_EQ (kMeterSpecs.at (4).bounds, juce::Rectangle<float> (488.0f, 64.0f, 54.0f, 54.0f));
    // Both neighbours of the valid range 0..9 must throw.
    EXPECT_THROW (kMeterSpecs.at (10), std::out_of_range);
    EXPECT_THROW (kMeterSpecs.at (-1), std::out_of_range);
}
} // namespace

namespace
{
using R = juce::Rectangle<float>;

TEST (ProductTables, EveryLayoutChannelCount)
{
    const std::map<int32_t, int32_t> expected = {
        { -1, -1 }, { 0, 1 },   { 1, 2 },   { 2, 3 },   { 3, 4 },   { 4, 4 },   { 5, 5 },   { 6, 6 },   { 7, 8 },
        { 8, 10 },  { 9, 6 },   { 10, 7 },  { 11, 7 },  { 12, 7 },  { 13, 9 },  { 14, 11 }, { 15, 13 }, { 16, 8 },
        { 17, 8 },  { 18, 10 }, { 19, 12 }, { 20, 14 }, { 21, 13 }, { 22, 15 }, { 23, 14 }, { 24, 16 },
    };
    // Comparing the complete map also fails on an extra or missing code, which single lookups
    // would not notice.
    EXPECT_EQ (kLayoutChannelCounts, expected);
}

TEST (ProductTables, EveryFontFamilyNameAndLanguageValue)
{
    // The position is the font kind, so a new name belongs where its number is. The loop runs to
    // kNumFontKinds and reads this array at each step, so both must grow together.
    const char* const names[] = { "KVLTextRegular",     "KVLTextItalic",       "KVLTextBold",     "KVLSymbols",
                                  "KVLNumbers",         "KVLNumbersNarrow",    "KVLPluginSymbols", "KVLTextBoldNarrow",
                                  "KVLTextBoldNumbers", "KVLTextNarrowest",    "KVLTextTableNumbers",
                                  "KVLSwissNumbers",    "KVLCustomEmbed",      "KVLTextVariable" };
    for (int kind = 0; kind < kNumFontKinds; ++kind)
    {
        // The table and the lookup function are checked separately, since the function could pick
        // a wrong entry from a correct table.
        EXPECT_STREQ (kFontFamilyNameTexts[static_cast<size_t> (kind)], names[kind]) << kind;
        EXPECT_STREQ (fontFamilyNameForKind (kind), names[kind]) << kind;
    }

    using namespace KVLLanguage;
    // Listed in numeric order, so comparing each constant with its position fixes the numbers 0 to
    // 12. Inserting a language in the middle would shift the later ones and fail.
    const int32_t values[] = { English, Korean, Japanese, Portuguese, French, Italian, Spanish,
                               Arabic, ChineseSimplified, ChineseTraditional, Asemic, Hebrew, NoLanguage };
    for (int32_t v = 0; v < kNumLanguages; ++v)
        EXPECT_EQ (values[v], v);
}

TEST (ProductLayout, EveryRectangle)
{
    // Absolute numbers, given as x, y, width and height. The relation test above would still pass
    // if neighbouring edges moved together; this one would not.
    EXPECT_EQ (kMainAreaBounds, R (0, 0, 484, 346));
    EXPECT_EQ (kAdvancedPaneBounds, R (546, 0, 330, 398));
    EXPECT_EQ (kSidebarBounds, R (484, 0, 62, 398));
    EXPECT_EQ (kPresetBrowserBounds, R (0, 0, 484, 346));
    EXPECT_EQ (kMainToolbarBounds, R (0, 346, 484, 30));
    EXPECT_EQ (kBannerToolbarBounds, R (0, 376, 484, 22));
    EXPECT_EQ (kFullLayoutWidth, 876.0f);
    EXPECT_EQ (kClosedLayoutWidth, 546.0f);
    EXPECT_EQ (kLayoutHeight, 398.0f);
}

TEST (ProductLayout, EveryToolbarItem)
{
    struct Row
    {
        // The id is a plain number here and is cast to the enumeration in the loop.
        int id, toolbar;
        R bounds;
        uint32_t glyph;
        const char* title;
    };
    // Rows must be in ascending id order, because the loop walks the container alongside them. The
    // banner positions do not follow that order: 14 ends at 124 + 19 = 143, where 16 begins, and
    // 15 comes after it at 162.
    const Row rows[] = {
        { 0, 0, { 495, 276, 40, 40 }, 26, "Advanced Controls" }, { 2, 0, { 488, 358, 54, 38 }, 46, "Show Plugin Options" },
        { 3, 0, { 484, 0, 62, 62 }, 62, "Get Current Settings" }, { 4, 1, { 5, 346, 25, 30 }, 13, "Undo" },
        { 5, 1, { 30, 346, 25, 30 }, 13, "Redo" },               { 6, 1, { 60, 346, 25, 30 }, 15, "Prev Preset" },
        { 7, 1, { 85, 346, 310, 30 }, 13, "Presets" },           { 8, 1, { 395, 346, 25, 30 }, 15, "Next Preset" },
        { 9, 1, { 424, 349, 21, 24 }, 15, "Toggle A/B" },        { 10, 1, { 445, 349, 14, 24 }, 15, "" },
        { 11, 1, { 459, 349, 21, 24 }, 15, "Toggle A/B" },       { 12, 2, { 86, 376, 19, 22 }, 14, "Preferences" },
        { 13, 2, { 105, 376, 19, 22 }, 14, "Diagnostics" },      { 14, 2, { 124, 376, 19, 22 }, 14, "Manual" },
        { 15, 2, { 162, 376, 19, 22 }, 14, "Language" },         { 16, 2, { 143, 376, 19, 22 }, 14, "Settings URL" },
        { 17, 2, { 456, 376, 24, 22 }, 14, "Zoom" },             { 18, 2, { 432, 376, 24, 22 }, 14, "Zoom" },
        { 19, 2, { 181, 376, 19, 22 }, 14, "MIDI Learn" },
    };
    // With equal sizes asserted, the iterator below cannot be dereferenced past the last item.
    ASSERT_EQ (kToolbarItems.size(), sizeof (rows) / sizeof (rows[0]));
    auto it = kToolbarItems.begin();
    for (const Row& e : rows)
    {
        SCOPED_TRACE ("item " + std::to_string (e.id));
        const auto id = static_cast<KVTaskButtonId> (e.id);
        EXPECT_EQ (it->first, id); // key order
        ++it;
        const KVToolbarItem& item = kToolbarItems.at (id);
        EXPECT_EQ (item.id, id);
        EXPECT_EQ (item.toolbar, e.toolbar);
        EXPECT_EQ (item.bounds, e.bounds);
        EXPECT_EQ (item.glyphSize, e.glyph);
        EXPECT_STREQ (toolbarItemTitle (id), e.title);
    }
}

TEST (ProductLayout, EveryMeterElement)
{
    struct Row
    {
        const char* name;
        const char* key;
        R bounds;
    };
    // A row's position is the element id. The first four and the last five rectangles must also
    // equal their controls' rectangles, which the earlier test checks, so a control cannot be
    // moved without changing its row here.
    const Row rows[] = {
        { "Random Speed", "RandomSpeed", { 0, 86, 170, 76 } },
        { "Random Amount", "RandomAmount", { 170, 36, 64, 244 } },
        { "Random Shape", "RandomShape", { 299, 36, 65, 244 } },
        { "Analog Drive Meter", "AnalogDriveMeter", { 424, 36, 60, 244 } },
        { "Sidebar", "Sidebar", { 488, 64, 54, 54 } },
        { "Input Meter", "InputMeter", { 546, 36, 70, 170 } },
        { "Output Meter", "OutputMeter", { 546, 206, 70, 170 } },
        { "Random Stereo Phase", "RandomStereoPhase", { 616, 36, 140, 68 } },
        { "Random Phase Offset", "RandomPhaseOffset", { 616, 104, 140, 68 } },
        { "Random Wet Delay", "RandomWetDelay", { 616, 172, 140, 68 } },
    };
    for (int id = 0; id < 10; ++id)
    {
        SCOPED_TRACE ("element " + std::to_string (id));
        const KVLMeterSpec& m = kMeterSpecs.at (id);
        EXPECT_STREQ (m.name, rows[id].name);
        EXPECT_STREQ (m.key, rows[id].key);
        EXPECT_EQ (m.bounds, rows[id].bounds);
        // The reserved and attached fields are expected to be empty for all ten elements; the
        // first element to fill one needs its own expectation here.
        EXPECT_TRUE (m.reservedText.empty());
        EXPECT_TRUE (m.attachedParameters.empty());
        EXPECT_TRUE (m.reservedMap.empty());
    }
}
} // namespace
