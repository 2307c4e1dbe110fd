// The language and settings submenus: entries, ticks and item ids, the dark-mode forms, the
// GPU "reopen" note, custom window sizes, the sorted order; the language names found in the
// system's fonts through the drawing layer's fallback; and the language menu as the look and
// feel draws it (golden image). The zoom steps are tested with the window sizes.

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "product/ProductTables.h"
#include "ui/editor/KVLSettingsMenus.h"
#include "ui/toolkit/KVLFonts.h"
#include "ui/toolkit/KVLLookAndFeel.h"

#include "platform/skia/SkParagraph.h"
#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

using namespace juce;
namespace menus = juce::KVLSettingsMenus;

namespace
{
// The preferences' English titles and labels.
struct EnglishTexts : menus::PreferenceTexts
{
    // The id indexes the table directly with no range check, so it must lie between 0 and 10, and
    // the order of the titles is the numbering of the preferences.
    String getTitle (int id) const override
    {
        static const char* titles[] = { "Advanced Pane", "Dark Mode", "Enable Metering", "Keyboard Focus",
                                        "Enable Scroll Input", "Enable Tooltips", "Window Size", "Language",
                                        "Enable Hover Markers", "Control Granularity", "GPU Acceleration" };
        return titles[id];
    }
    // The same ids as in getTitle select the label form. Preferences without a case of their own
    // share the Disabled/Enabled pair, where any value but 0 counts as enabled.
    String getValueLabel (int id, int v) const override
    {
        switch (id)
        {
            case 0: return v == 0 ? "Closed in New Instances" : "Open in New Instances";
            case 3: return v == 1 ? "Double-Click" : "Single-Click";
            case 9: return v == 1 ? "Coarse" : "Standard";
            case 6:
            {
                const String name = v == 80 ? "Small" : v == 100 ? "Standard" : v == 120 ? "Large"
                                  : v == 140 ? "Extra Large" : v == 200 ? "XXL" : "Custom";
                // The scale is a percentage shown as a factor with one decimal: 80 gives "Small
                // (0.8x)", and 110, which matches no named size, gives "Custom (1.1x)".
                return name + " (" + String (v / 100.0, 1) + "x)";
            }
            default: return v == 0 ? "Disabled" : "Enabled";
        }
    }
};

// Searches the top level only and returns the first match as a reference into the model, so the
// model must outlive the result. With no match the test is marked failed, and a static empty item
// is returned so that there is still something to refer to.
const menus::Item& find (const menus::Model& model, const String& text)
{
    for (const auto& item : model)
        if (item.text == text)
            return item;
    static const menus::Item none;
    ADD_FAILURE() << "no item " << text;
    return none;
}

std::vector<String> textsOf (const menus::Model& model)
{
    std::vector<String> texts;
    for (const auto& item : model)
        texts.push_back (item.text);
    return texts;
}
} // namespace

// The rows fit id = s(s+1)/2 + v with s = a + v. For (23, 6), s is 29, so the id is 435 + 6 = 441.
// Decoding finds the largest s whose triangle number fits into the id, takes v as the remainder
// and a as s - v. Pairs on one diagonal stay distinct: (29, 0) is 435, (28, 1) is 436.
TEST (MenuItemIds, CantorPairingBothWays)
{
    const struct { int a, v, id; } rows[] = { { 1, 0, 1 },    { 9, 0, 45 },   { 24, 0, 300 }, { 23, 0, 276 },
                                              { 23, 6, 441 }, { 23, 7, 472 }, { 28, 1, 436 }, { 25, 2, 380 },
                                              { 11, 1, 79 },  { 29, 0, 435 }, { 22, 0, 253 } };
    for (const auto& row : rows)
    {
        EXPECT_EQ (menus::itemId (row.a, row.v), row.id);
        EXPECT_EQ (menus::decodeItemId (row.id), std::make_pair (row.a, row.v)) << row.id;
    }
    // Ids that stand for no action, 0 and negative ones, decode to the pair (0, 0).
    EXPECT_EQ (menus::decodeItemId (0), std::make_pair (0, 0));
    EXPECT_EQ (menus::decodeItemId (-1), std::make_pair (0, 0));
}

TEST (LanguageMenu, NamesInTheirScriptsInProductOrderWithTheCurrentTicked)
{
    EXPECT_EQ (menus::languageName (1), String::fromUTF8 (u8"한국어"));
    EXPECT_EQ (menus::languageName (7), String::fromUTF8 (u8"العَرَبِيَّة"));
    // Code 11 has a name although the menu does not offer it, so a name alone does not mean that a
    // language can be chosen.
    EXPECT_EQ (menus::languageName (11), String::fromUTF8 (u8"עִבְרִית"));
    EXPECT_EQ (menus::languageName (9), String::fromUTF8 (u8"繁體中文"));
    EXPECT_EQ (menus::languageName (3), String::fromUTF8 (u8"Português"));
    // Codes outside the known range, on either side, give an empty name.
    EXPECT_EQ (menus::languageName (13), "");
    EXPECT_EQ (menus::languageName (-1), "");

    const auto model = menus::languageMenu (1);
    // The loop indexes the model, the product table and the expected names with the same k, so the
    // sizes must agree before it starts. A language added to the product table needs its name at
    // the same place in the expected list.
    ASSERT_EQ (model.size(), kSupportedLanguages.size());
    const char* expected[] = { u8"English", u8"Español", u8"Português", u8"Français", u8"Italiano",
                               u8"العَرَبِيَّة", u8"한국어", u8"日本語", u8"简体中文", u8"繁體中文" };
    for (size_t k = 0; k < model.size(); ++k)
    {
        EXPECT_EQ (model[k].text, String::fromUTF8 (expected[k]));
        // The id carries the language's code, not its row: Español is in row 1 but has code 6,
        // which gives 441.
        EXPECT_EQ (model[k].id, menus::itemId (23, kSupportedLanguages[k]));
        EXPECT_EQ (model[k].ticked, kSupportedLanguages[k] == 1) << k;
        EXPECT_TRUE (model[k].enabled);
    }
    // These fixed numbers pin the ids themselves; the loop above compares them with itemId and
    // would follow a change in the pairing or in the product table.
    EXPECT_EQ (model[0].id, 276);
    EXPECT_EQ (model[1].id, 441);
    EXPECT_EQ (model[5].id, 472);
    // A language that is not offered ticks nothing.
    for (const auto& item : menus::languageMenu (11))
        EXPECT_FALSE (item.ticked);
}

TEST (SettingsMenu, EntriesSortedWithTheirIdsAndTicks)
{
    // Fields not set here keep their defaults, and the expectations rely on them: scroll input and
    // hover markers ticked, the second window size chosen, and the dark mode as a single item.
    menus::SettingsState s;
    s.alwaysOpenAdvPane = 1;
    s.granularity = 0;
    s.doubleClickKeyEntry = 1;
    s.darkMode = 1;
    s.metering = 0;
    s.tooltips = 1;
    const auto model = menus::settingsMenu (s, EnglishTexts());
    // The order follows the shown text, not the preference numbers: "Control Granularity" is
    // number 9 yet comes second. "Enable Dark Mode" is not among the titles supplied above, so the
    // menu forms that text itself.
    EXPECT_EQ (textsOf (model), (std::vector<String> { "Advanced Pane", "Control Granularity", "Enable Dark Mode",
                                                       "Enable Hover Markers", "Enable Metering", "Enable Scroll Input",
                                                       "Enable Tooltips", "GPU Acceleration", "Keyboard Focus", "Window Size" }));
    const auto& pane = find (model, "Advanced Pane");
    ASSERT_TRUE (pane.subMenu);
    // The size is asserted before the entries are indexed, so a short submenu ends the test
    // instead of being read past its end.
    ASSERT_EQ (pane.items.size(), 2u);
    EXPECT_EQ (pane.items[0].text, "Closed in New Instances");
    // A choice in a submenu carries its own value: 66 is (11, 0) and 79 is (11, 1).
    EXPECT_EQ (pane.items[0].id, 66);
    EXPECT_FALSE (pane.items[0].ticked);
    EXPECT_EQ (pane.items[1].id, 79);
    EXPECT_TRUE (pane.items[1].ticked);
    const auto& granularity = find (model, "Control Granularity");
    EXPECT_EQ (granularity.items[0].id, 136);
    EXPECT_TRUE (granularity.items[0].ticked);
    EXPECT_EQ (granularity.items[1].id, 154);
    const auto& focus = find (model, "Keyboard Focus");
    EXPECT_EQ (focus.items[0].id, 78);
    EXPECT_EQ (focus.items[1].id, 92);
    EXPECT_TRUE (focus.items[1].ticked);

    // Linux: the single dark-mode item, which switches to the other value.
    const auto& dark = find (model, "Enable Dark Mode");
    EXPECT_FALSE (dark.subMenu);
    EXPECT_TRUE (dark.ticked);
    // The id holds the value to switch to. With dark mode at 1 it is (25, 0) = 325; with 2, the
    // unticked state, it is (25, 1) = 352.
    EXPECT_EQ (dark.id, 325);
    s.darkMode = 2;
    // A changed state needs a newly built menu. The model here is a temporary that lives until the
    // end of the statement, so the field is read at once and no reference is kept.
    EXPECT_EQ (find (menus::settingsMenu (s, EnglishTexts()), "Enable Dark Mode").id, 352);
    EXPECT_FALSE (find (menus::settingsMenu (s, EnglishTexts()), "Enable Dark Mode").ticked);

    // Unlike the dark-mode item, these ids have value 0 whether ticked or not: 91 is (13, 0) for
    // the unticked metering, 120 is (15, 0) for the ticked tooltips. The id therefore does not
    // tell the new state.
    const struct { const char* text; int id; bool ticked; } toggles[] = {
        { "Enable Metering", 91, false }, { "Enable Scroll Input", 105, true },
        { "Enable Tooltips", 120, true }, { "Enable Hover Markers", 153, true } };
    for (const auto& t : toggles)
    {
        EXPECT_EQ (find (model, t.text).id, t.id) << t.text;
        EXPECT_EQ (find (model, t.text).ticked, t.ticked) << t.text;
    }

    const auto& sizes = find (model, "Window Size");
    ASSERT_EQ (sizes.items.size(), 5u);
    // The five sizes are separate actions, 18 to 22, with value 0, not one action with five
    // values: 18 * 19 / 2 = 171 and 22 * 23 / 2 = 253.
    const int ids[] = { 171, 190, 210, 231, 253 };
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ (sizes.items[k].id, ids[k]);
        EXPECT_EQ (sizes.items[k].ticked, k == 1);
    }
    EXPECT_EQ (sizes.items[4].text, "XXL (2.0x)");

    // Every id decodes to a settings action.
    for (const auto& item : model)
        for (const auto& sub : item.subMenu ? item.items : menus::Model { item })
            if (sub.id > 0)
            {
                // Only the action half is checked: 11 to 22 for the panes, toggles and sizes, 25
                // for dark mode, 28 for the GPU. A new settings action must be added to this
                // range.
                const int a = menus::decodeItemId (sub.id).first;
                EXPECT_TRUE ((a >= 11 && a <= 22) || a == 25 || a == 28) << sub.text;
            }
}

TEST (SettingsMenu, SystemDarkModeCustomSizeAndGpuReopenNote)
{
    // Versioned systems change over between macOS 10.13 and 10.14 and between Windows 8.1 and 10.
    // The values that name a family without a version count as having a dark mode.
    EXPECT_FALSE (menus::systemHasDarkMode (SystemStats::Linux));
    EXPECT_TRUE (menus::systemHasDarkMode (SystemStats::MacOSX_10_14));
    EXPECT_TRUE (menus::systemHasDarkMode (SystemStats::MacOS_13));
    EXPECT_FALSE (menus::systemHasDarkMode (SystemStats::MacOSX_10_13));
    EXPECT_TRUE (menus::systemHasDarkMode (SystemStats::MacOSX));
    EXPECT_TRUE (menus::systemHasDarkMode (SystemStats::Windows10));
    EXPECT_TRUE (menus::systemHasDarkMode (SystemStats::Windows));
    EXPECT_FALSE (menus::systemHasDarkMode (SystemStats::Windows8_1));

    menus::SettingsState s;
    s.systemDarkMode = true;
    s.darkMode = 2;
    // 110 matches none of the five sizes, so none is ticked and two entries follow them: a
    // separator, and a ticked but disabled line showing the current scale. Its id of -1 decodes to
    // no action.
    s.uiScale = 110;
    s.gpuAcceleration = 0;
    s.editorGpuAcceleration = 1;
    auto model = menus::settingsMenu (s, EnglishTexts());
    const auto& dark = find (model, "Dark Mode");
    ASSERT_TRUE (dark.subMenu);
    ASSERT_EQ (dark.items.size(), 3u);
    EXPECT_EQ (dark.items[0].id, 325);
    EXPECT_EQ (dark.items[1].id, 352);
    EXPECT_EQ (dark.items[2].id, 380);
    // In the three-way form the value 2 is a choice of its own, the third entry, whereas the
    // single item shows 2 as unticked.
    EXPECT_TRUE (dark.items[2].ticked && ! dark.items[0].ticked && ! dark.items[1].ticked);

    const auto& sizes = find (model, "Window Size");
    ASSERT_EQ (sizes.items.size(), 7u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_FALSE (sizes.items[k].ticked);
    EXPECT_TRUE (sizes.items[5].separator);
    EXPECT_EQ (sizes.items[6].text, "Custom (1.1x)");
    EXPECT_EQ (sizes.items[6].id, -1);
    EXPECT_FALSE (sizes.items[6].enabled);
    EXPECT_TRUE (sizes.items[6].ticked);

    const auto& gpu = find (model, "GPU Acceleration");
    ASSERT_EQ (gpu.items.size(), 2u);
    EXPECT_EQ (gpu.items[0].text, "Enabled");
    // The enabled choice comes first although its value is the higher one, so the ids run
    // downwards: (28, 1) = 436, then (28, 0) = 406.
    EXPECT_EQ (gpu.items[0].id, 436);
    EXPECT_EQ (gpu.items[1].text, "Reduced (Reopen to Update)");
    EXPECT_EQ (gpu.items[1].id, 406);
    EXPECT_TRUE (gpu.items[1].ticked);
    // The note depends on the setting differing from what the open editor uses, and it goes to the
    // chosen entry: 0 against 1 marks "Reduced", 1 against 0 marks "Enabled", and equal values
    // leave the plain text.
    s.editorGpuAcceleration = 0;
    EXPECT_EQ (find (menus::settingsMenu (s, EnglishTexts()), "GPU Acceleration").items[1].text, "Reduced");
    s.gpuAcceleration = 1;
    EXPECT_EQ (find (menus::settingsMenu (s, EnglishTexts()), "GPU Acceleration").items[0].text,
               "Enabled (Reopen to Update)");

    // The JUCE menu carries the same structure.
    const auto menu = menus::toPopupMenu (model);
    EXPECT_EQ (menu.getNumItems(), 10);
    // The iterator stays on the top level unless told to recurse, so n keeps step with the model's
    // own entries.
    int n = 0;
    for (PopupMenu::MenuItemIterator it (menu); it.next(); ++n)
        EXPECT_EQ (it.getItem().text, model[static_cast<size_t> (n)].text);
}

// Every character of every language name (and its marks) has a glyph: in our fonts or in a
// system font the drawing layer's fallback (fontconfig) finds.
TEST (LanguageNames, EveryCharacterHasAGlyphThroughTheFallback)
{
    auto collection = getFontCollection();
    ASSERT_TRUE (collection->fontFallbackEnabled());
    const KVLTextStyle style (0, 0xff000000, 0, 0xff111111, 0, 14.0f);
    for (int code = 0; code <= 12; ++code)
    {
        const String name = menus::languageName (code);
        // The pointer advances by whole code points, not bytes, so a combining mark is checked
        // separately from its base letter.
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = static_cast<SkUnichar> (*p);
            // Glyph 0 means that the font lacks the character; only then is the fallback asked.
            if (style.font.unicharToGlyph (c) != 0)
                continue;
            const auto face = collection->defaultFallback (c, SkFontStyle(), SkString());
            ASSERT_NE (face, nullptr) << "no font for U+" << String::toHexString (static_cast<int> (c)) << " in language " << code;
            EXPECT_NE (face->unicharToGlyph (c), 0) << "U+" << String::toHexString (static_cast<int> (c)) << " in language " << code;
        }
        // Laid out, each name has a width.
        KVLParagraph paragraph;
        paragraph.reset();
        paragraph.addText (name.toStdString(), style);
        // The width of 1000 leaves room for a name on one line, and the layout has to run before
        // the longest line can be read.
        paragraph.layout (1000.0f);
        EXPECT_GT (paragraph.getLongestLine(), 5.0f) << code;
    }
}

// The language menu as the look and feel draws it (Korean current), light and dark.
TEST (LanguageNames, LanguageMenuGolden)
{
    auto wrapper = KVLLookAndFeelWrapper::getShared();
    auto& laf = wrapper->getLookAndFeel();
    for (const int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        const auto menu = menus::toPopupMenu (menus::languageMenu (1));
        int width = 30, height = 0;
        std::vector<const PopupMenu::Item*> items;
        // The first pass only measures: the surface needs the widest row, at least 30, and the sum
        // of the heights before anything is drawn. The stored pointers refer to items inside the
        // menu, which must stay alive and unchanged until the drawing pass ends.
        for (PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            int w = 0, h = 0;
            laf.getIdealPopupMenuItemSizeWithOptions (it.getItem().text, false, 22, w, h, PopupMenu::Options());
            width = std::max (width, w);
            height += h;
            items.push_back (&it.getItem());
        }
        auto surface = SkSurface::MakeRasterN32Premul (width, height);
        surface->getCanvas()->clear (laf.paletteColour (PopupMenu::backgroundColourId));
        int y = 0;
        for (size_t k = 0; k < items.size(); ++k)
        {
            int w = 0, h = 0;
            laf.getIdealPopupMenuItemSizeWithOptions (items[k]->text, false, 22, w, h, PopupMenu::Options());
            // Rows are drawn at their own origin and moved into place by the translation. Without
            // the save and restore the offsets would add up from row to row.
            surface->getCanvas()->save();
            surface->getCanvas()->translate (0.0f, static_cast<float> (y));
            // Rows get the common width rather than their own w, so that they fill the menu from
            // edge to edge. The third row alone has the flag set, so the image shows both of its
            // states.
            laf.drawPopupMenuItemSkia (surface->getCanvas(), { 0, 0, width, h }, k == 2, *items[k], PopupMenu::Options(), false);
            surface->getCanvas()->restore();
            y += h;
        }
        toolkittest::checkGoldenSurface (*surface, theme == 1 ? "language_menu_dark" : "language_menu_light", 3, 40);
    }
}
