// The context menu: its sections with and without a target parameter, the enabled states
// (paste by the clipboard's text, preset items by the preset's state), the item ids the
// result handler decodes, and the menu as the look and feel draws it (golden image).

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/editor/KVLContextMenu.h"
#include "ui/editor/KVLSettingsMenus.h"
#include "ui/toolkit/KVLLookAndFeel.h"
#include "ui/toolkit/KVLPopupMenu.h"

#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

using namespace juce;
namespace cm = juce::KVLContextMenu;

namespace
{
// A copy of the item properties the tests check. It holds no pointer into the menu, so the entries
// can be read after a menu built in the same expression is gone.
struct Entry
{
    String text;
    int id = 0;
    bool enabled = false, ticked = false, separator = false, header = false, subMenu = false;
};

// The iterator stays on the top level, so a submenu appears as one entry with its flag set and its
// items are not listed.
std::vector<Entry> entriesOf (const PopupMenu& menu)
{
    std::vector<Entry> entries;
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        // A header is recognised by the type of its custom component; an item without such a
        // component gives false.
        entries.push_back ({ i.text, i.itemID, i.isEnabled, i.isTicked, i.isSeparator,
                             dynamic_cast<KVLPopupMenu::Header*> (i.customComponent.get()) != nullptr,
                             i.subMenu != nullptr });
    }
    return entries;
}

// Separators become "---", so one comparison of the list checks the texts, their order and the
// grouping.
std::vector<String> textsOf (const std::vector<Entry>& entries)
{
    std::vector<String> texts;
    for (const auto& e : entries)
        texts.push_back (e.separator ? String ("---") : e.text);
    return texts;
}

// Returns the first entry with this text. The reference points into the given vector, so it must
// not be used after that vector is assigned anew.
const Entry& find (const std::vector<Entry>& entries, const String& text)
{
    for (const auto& e : entries)
        if (e.text == text)
            return e;
    // Static, so the returned reference stays valid. A missing text is recorded as a failure, and
    // the test goes on with an empty, disabled entry of id 0.
    static const Entry none;
    ADD_FAILURE() << "no entry " << text;
    return none;
}

// One item in each submenu is enough, as the tests look at the entries that open them and not at
// their contents.
cm::Submenus submenus()
{
    cm::Submenus s;
    s.language.addItem (276, "English");
    s.settings.addItem (91, "Enable Metering");
    s.diagnostics.addItem (351, "report");
    s.midiLearn.addItem (435, "MIDI Learn");
    return s;
}

// The curly quotation marks around preset names, given as UTF-8 bytes. They need fromUTF8, because
// the plain String constructor expects ASCII.
const String L = String::fromUTF8 ("\xe2\x80\x9c"), R = String::fromUTF8 ("\xe2\x80\x9d");
} // namespace

// The General section belongs to the menu without a target only; the list expected in the next
// test ends at "Create New Preset".
TEST (ContextMenu, WithoutATargetTheGeneralSectionEndsTheMenu)
{
    cm::State s;
    s.presetName = "Gentle Wow";
    const auto entries = entriesOf (cm::build (s, submenus()));
    EXPECT_EQ (textsOf (entries), (std::vector<String> { "Plugin Settings", "Copy as URL to Clipboard", "Paste From Clipboard",
                                                         "Reset All to Defaults", "---", "Presets",
                                                         "Reset to " + L + "Gentle Wow" + R + " Preset",
                                                         "Update " + L + "Gentle Wow" + R + " Preset", "Create New Preset",
                                                         "---", "General", "Language", "Preferences", "Diagnostics",
                                                         "MIDI Learn", "---", "Read Lumeris Manual" }));
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].id, -1);
    // The id is checked in both directions: the action must encode to the id the item carries, and
    // decoding that id must give the action back to the result handler.
    const struct { const char* text; int action; } ids[] = { { "Copy as URL to Clipboard", 1 }, { "Paste From Clipboard", 2 },
                                                           { "Reset All to Defaults", 3 }, { "Create New Preset", 6 },
                                                           { "Read Lumeris Manual", 27 } };
    for (const auto& row : ids)
    {
        EXPECT_EQ (find (entries, row.text).id, KVLSettingsMenus::itemId (row.action, 0)) << row.text;
        EXPECT_EQ (KVLSettingsMenus::decodeItemId (find (entries, row.text).id).first, row.action) << row.text;
    }
    EXPECT_FALSE (find (entries, "Paste From Clipboard").enabled); // empty clipboard
    // Entries 6 and 7 are the reset and update items of the list above. They are reached by
    // position here, so a new item before them shifts these numbers.
    EXPECT_FALSE (entries[6].enabled); // nothing modified
    EXPECT_FALSE (entries[7].enabled);
    EXPECT_TRUE (find (entries, "Language").subMenu);

    s.offerLanguages = false;
    for (const auto& e : entriesOf (cm::build (s, submenus())))
        EXPECT_NE (e.text, "Language");
}

// A target puts its own section first. This state has no preset name, so the preset items show an
// empty pair of quotation marks.
TEST (ContextMenu, ParameterSectionForTheTarget)
{
    cm::State s;
    cm::Target master;
    master.header = "Master On/Off";
    s.target = master;
    auto entries = entriesOf (cm::build (s, submenus()));
    EXPECT_EQ (textsOf (entries), (std::vector<String> { "Master On/Off", "Show in Plugin Manual", "Reset to Factory Default Value",
                                                         "---", "Plugin Settings", "Copy as URL to Clipboard",
                                                         "Paste From Clipboard", "Reset All to Defaults", "---", "Presets",
                                                         "Reset to " + L + R + " Preset", "Update " + L + R + " Preset",
                                                         "Create New Preset" }));
    EXPECT_EQ (entries[1].id, 45);
    EXPECT_EQ (entries[2].id, KVLSettingsMenus::itemId (KVLContextMenu::kFactoryReset, 0));
    EXPECT_TRUE (entries[2].enabled);

    // The lock entry appears only for a target that offers it and is ticked while the parameter is
    // locked. A disabled control also disables its factory reset.
    cm::Target bpm;
    bpm.header = "BPM";
    bpm.offersLock = true;
    bpm.locked = true;
    bpm.controlEnabled = false;
    s.target = bpm;
    entries = entriesOf (cm::build (s, submenus()));
    const auto& lock = find (entries, "Lock When Switching Presets");
    EXPECT_EQ (lock.id, 300);
    EXPECT_TRUE (lock.ticked);
    EXPECT_FALSE (find (entries, "Reset to Factory Default Value").enabled);

    // The state was given the earlier values of bpm, so the target has to be assigned again after
    // these changes before the menu is rebuilt.
    bpm.severalParameters = true;
    bpm.locked = false;
    s.target = bpm;
    entries = entriesOf (cm::build (s, submenus()));
    EXPECT_FALSE (find (entries, "Lock When Switching Presets").ticked);
    // The call is itself the check: find records a failure if the label has not changed to the
    // plural for several parameters.
    find (entries, "Reset to Factory Default Values");
}

TEST (ContextMenu, PasteAndPresetItemsEnabledByState)
{
    // The match is case-sensitive and does not ask for a link: any text with "lumeris" in small
    // letters enables the item, while "LUMERIS" and "Lumeris" do not.
    const struct { const char* clipboard; bool enabled; } rows[] = {
        { "https://plugins.example.com/lumeris/3.15.0?wfs=2", true }, { "I like lumeris", true },
        { "LUMERIS", false }, { "", false }, { "Lumeris", false } };
    for (const auto& row : rows)
        EXPECT_EQ (cm::pasteEnabled (row.clipboard), row.enabled) << row.clipboard;

    cm::State s;
    s.presetName = "Deep Flutter";
    // A modified preset can be reset, but a factory preset cannot be updated even when modified.
    // The disabled item keeps its id, and clearing the factory flag alone enables it.
    s.presetModified = true;
    s.factoryPresetSelected = true;
    s.clipboardText = "https://plugins.example.com/lumeris/3.15.0";
    auto entries = entriesOf (cm::build (s, submenus()));
    EXPECT_TRUE (find (entries, "Paste From Clipboard").enabled);
    EXPECT_TRUE (find (entries, "Reset to " + L + "Deep Flutter" + R + " Preset").enabled);
    EXPECT_FALSE (find (entries, "Update " + L + "Deep Flutter" + R + " Preset").enabled);
    EXPECT_EQ (find (entries, "Update " + L + "Deep Flutter" + R + " Preset").id, KVLSettingsMenus::itemId (KVLContextMenu::kUpdatePreset, 0));
    s.factoryPresetSelected = false;
    entries = entriesOf (cm::build (s, submenus()));
    EXPECT_TRUE (find (entries, "Update " + L + "Deep Flutter" + R + " Preset").enabled);
}

// The menu without a target, drawn item by item as the look and feel draws it.
TEST (ContextMenu, DrawnMenuGolden)
{
    // Held for the whole test, because laf refers to an object reached through the wrapper.
    auto wrapper = KVLLookAndFeelWrapper::getShared();
    auto& laf = wrapper->getLookAndFeel();
    widgettest::ThemeScope scope (1);
    cm::State s;
    s.presetName = "Gentle Wow";
    s.presetModified = true;
    s.clipboardText = "https://plugins.example.com/lumeris/3.15.0";
    const auto menu = cm::build (s, submenus());
    // The pointers refer to items owned by menu, which therefore has to outlive the drawing loop.
    std::vector<std::pair<const PopupMenu::Item*, int>> items;
    // Two passes are needed: the surface must have its final size before anything is drawn. This
    // one takes the widest item, at least 30, and adds up the heights.
    int width = 30, height = 0;
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        // Items with a custom component, such as headers, give their own size; the look and feel
        // sizes the others from a standard height of 22.
        if (item.customComponent != nullptr)
            item.customComponent->getIdealSize (w, h);
        else
            laf.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, 22, w, h, PopupMenu::Options());
        width = std::max (width, w);
        height += h;
        items.emplace_back (&item, h);
    }
    auto surface = SkSurface::MakeRasterN32Premul (width, height);
    surface->getCanvas()->clear (laf.paletteColour (PopupMenu::backgroundColourId));
    int y = 0;
    for (const auto& [item, h] : items)
    {
        // Each item draws from its own origin at 0, 0, so the canvas is moved down to its row.
        // Without the restore the offsets would add up from row to row.
        surface->getCanvas()->save();
        surface->getCanvas()->translate (0.0f, static_cast<float> (y));
        // Only the "Preferences" row passes true as the third argument, so one image covers both
        // values of that flag.
        laf.drawPopupMenuItemSkia (surface->getCanvas(), { 0, 0, width, h }, item->text == "Preferences", *item,
                                   PopupMenu::Options(), item->customComponent != nullptr);
        surface->getCanvas()->restore();
        y += h;
    }
    toolkittest::checkGoldenSurface (*surface, "context_menu_dark", 3, 40);
}
