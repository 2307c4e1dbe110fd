/*
 * Builds the language and preferences menus as plain data and turns such a model into a JUCE popup
 * menu. languageMenu() and settingsMenu() read the values passed in and give the selectable
 * entries an id that packs an action and a value; decodeItemId() takes such an id apart again.
 * toPopupMenu() walks a finished model, calling itself for submenus. No state is kept between
 * calls, so a menu has to be built anew after a preference changes.
 */
#include "ui/editor/KVLSettingsMenus.h"

#include "product/ProductTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace juce
{
namespace KVLSettingsMenus
{
std::pair<int, int> decodeItemId (int id) noexcept
{
    if (id <= 0)
        return { 0, 0 };
    // w is action + value, the largest whole number with w(w + 1) / 2 <= id; what is left over is
    // the value. For id 301, sqrt(2409) is about 49.08, so w = 24, v = 301 - 300 = 1 and the
    // action is 23, kLanguage.
    const auto w = static_cast<int> (std::floor ((std::sqrt (8.0f * static_cast<float> (id) + 1.0f) - 1.0f) * 0.5f));
    const int v = id - w * (w + 1) / 2;
    return { w - v, v };
}

String languageName (int code)
{
    // The index is the language code, so the order is fixed. The French name is split into two
    // literals because a hex escape swallows the hex digits after it, and the "a" would become
    // part of the byte before.
    static const char* const names[] = {
        "English",
        "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4",                                         // Korean
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",                                         // Japanese
        "Portugu\xc3\xaas",
        "Fran\xc3\xa7" "ais",
        "Italiano",
        "Espa\xc3\xb1ol",
        "\xd8\xa7\xd9\x84\xd8\xb9\xd9\x8e\xd8\xb1\xd9\x8e\xd8\xa8\xd9\x90\xd9\x8a\xd9\x8e\xd9\x91\xd8\xa9", // Arabic
        "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87",                             // Chinese, simplified
        "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87",                             // Chinese, traditional
        "Asemic",
        "\xd7\xa2\xd6\xb4\xd7\x91\xd6\xb0\xd7\xa8\xd6\xb4\xd7\x99\xd7\xaa",             // Hebrew
        "None",
    };
    if (code < 0 || code >= static_cast<int> (std::size (names)))
        return {};
    return String::fromUTF8 (names[code]);
}

namespace
{
Item choice (const String& text, int id, bool ticked)
{
    Item item;
    item.text = text;
    item.id = id;
    item.ticked = ticked;
    return item;
}
} // namespace

Model languageMenu (int current)
{
    Model model;
    // No entry is ticked when the current code is not among the offered ones.
    for (const int code : kSupportedLanguages)
        model.push_back (choice (languageName (code), itemId (kLanguage, code), code == current));
    return model;
}

bool systemHasDarkMode (SystemStats::OperatingSystemType type) noexcept
{
    const int t = static_cast<int> (type);
    if ((t & SystemStats::MacOSX) != 0)
    {
        // The low byte is the version: 7 to 13 (10.7 to 10.13) give false, while 0, the plain
        // macOS type, counts as later.
        const int minor = t & 0xff;
        return minor >= 14 || minor < 7;
    }
    if ((t & SystemStats::Windows) != 0)
    {
        const int version = t & 0xff;
        return version == 0 || t >= static_cast<int> (SystemStats::Windows10);
    }
    return false;
}

namespace
{
Item subMenu (const String& title, Model items)
{
    Item item = choice (title, -1, false);
    item.subMenu = true;
    item.items = std::move (items);
    return item;
}

Item separator()
{
    Item item;
    item.separator = true;
    item.id = 0;
    return item;
}
} // namespace

Model settingsMenu (const SettingsState& s, const PreferenceTexts& texts)
{
    Model model;
    const auto title = [&texts] (int pref) { return texts.getTitle (pref); };
    const auto label = [&texts] (int pref, int value) { return texts.getValueLabel (pref, value); };

    model.push_back (subMenu (title (kPrefAlwaysOpenAdvPane),
                              { choice (label (kPrefAlwaysOpenAdvPane, 0), itemId (kAdvancedPane, 0), s.alwaysOpenAdvPane == 0),
                                choice (label (kPrefAlwaysOpenAdvPane, 1), itemId (kAdvancedPane, 1), s.alwaysOpenAdvPane == 1) }));
    model.push_back (subMenu (title (kPrefGranularity),
                              { choice (label (kPrefGranularity, 0), itemId (kGranularity, 0), s.granularity == 0),
                                choice (label (kPrefGranularity, 1), itemId (kGranularity, 1), s.granularity == 1) }));
    model.push_back (subMenu (title (kPrefDoubleClickKeyEntry),
                              { choice (label (kPrefDoubleClickKeyEntry, 0), itemId (kKeyboardFocus, 0), s.doubleClickKeyEntry == 0),
                                choice (label (kPrefDoubleClickKeyEntry, 1), itemId (kKeyboardFocus, 1), s.doubleClickKeyEntry == 1) }));
    // The single entry is a switch whose id carries the value to set: with darkMode 1 it is ticked
    // and carries 0 (id 325), with 0 or 2 it is unticked and carries 1 (id 352).
    if (s.systemDarkMode)
        model.push_back (subMenu (title (kPrefDarkMode),
                                  { choice ("Off", itemId (kDarkMode, 0), s.darkMode == 0),
                                    choice ("On", itemId (kDarkMode, 1), s.darkMode == 1),
                                    choice ("Auto", itemId (kDarkMode, 2), s.darkMode == 2) }));
    else
        model.push_back (choice ("Enable " + title (kPrefDarkMode), itemId (kDarkMode, s.darkMode == 1 ? 0 : 1), s.darkMode == 1));
    // These four ids carry value 0 whether ticked or not: they name the preference, not its new
    // state.
    model.push_back (choice (title (kPrefMetering), itemId (kMetering, 0), s.metering != 0));
    model.push_back (choice (title (kPrefScrolling), itemId (kScrollInput, 0), s.scrolling != 0));
    model.push_back (choice (title (kPrefTooltips), itemId (kTooltips, 0), s.tooltips != 0));
    model.push_back (choice (title (kPrefHoverMarkers), itemId (kHoverMarkers, 0), s.hoverMarkers != 0));

    {
        const String reopen = " (Reopen to Update)";
        Item enabled = choice ("Enabled", itemId (kGPUAcceleration, 1), s.gpuAcceleration == 1);
        enabled.enabled = s.gpuEnabledAvailable;
        Item reduced = choice ("Reduced", itemId (kGPUAcceleration, 0), s.gpuAcceleration == 0);
        // The note goes on the chosen mode only, while the open editor still runs in another:
        // gpuAcceleration 0 with editorGpuAcceleration 1 marks "Reduced".
        if (s.gpuAcceleration == 1 && s.editorGpuAcceleration != 1)
            enabled.text << reopen;
        if (s.gpuAcceleration == 0 && s.editorGpuAcceleration != 0)
            reduced.text << reopen;
        model.push_back (subMenu (title (kPrefGPUAcceleration), { enabled, reduced }));
    }

    {
        Model sizes;
        bool anyTicked = false;
        const int percents[] = { 80, 100, 120, 140, 200 };
        for (int k = 0; k < 5; ++k)
        {
            // Each size has an action of its own, so k must follow the order of the actions from
            // kWindowSize80: 120 percent is k = 2, action 20, id 210.
            const bool ticked = s.uiScale == percents[k];
            anyTicked = anyTicked || ticked;
            sizes.push_back (choice (label (kPrefUIScale, percents[k]), itemId (kWindowSize80 + k, 0), ticked));
        }
        // A scale outside the list, such as 110, is shown as a ticked entry that cannot be chosen,
        // so the menu still tells the current size.
        if (! anyTicked)
        {
            sizes.push_back (separator());
            Item custom = choice (label (kPrefUIScale, s.uiScale), -1, true);
            custom.enabled = false;
            sizes.push_back (custom);
        }
        model.push_back (subMenu (title (kPrefUIScale), std::move (sizes)));
    }

    // Sorted by the shown text, ignoring case, so the order of the push_back calls matters only
    // for equal titles. Submenu entries keep their order.
    std::stable_sort (model.begin(), model.end(), [] (const Item& a, const Item& b) {
        return a.text.compareNatural (b.text, false) < 0;
    });
    return model;
}

PopupMenu toPopupMenu (const Model& model)
{
    PopupMenu menu;
    for (const auto& item : model)
    {
        if (item.separator)
            menu.addSeparator();
        else if (item.subMenu)
            menu.addSubMenu (item.text, toPopupMenu (item.items), item.enabled);
        else
            menu.addItem (item.id, item.text, item.enabled, item.ticked);
    }
    return menu;
}
} // namespace KVLSettingsMenus
} // namespace juce
