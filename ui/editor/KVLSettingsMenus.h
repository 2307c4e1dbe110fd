#pragma once
// The language and settings ("Preferences") submenus as menu models (entries, ticks, item ids)
// and as JUCE popup menus, and the item-id encoding every editor menu shares. The zoom
// buttons' window-size steps are in KVLWindowSize.h.
//
// Item ids carry an action number a and a value v (the Cantor pairing):
//   id(a, v) = (a + v)(a + v + 1) / 2 + v
// The editor's result handler decodes them and calls the preference setters; these menus
// only build. The language names are written in their own scripts (Korean, Japanese,
// Chinese, Arabic, Hebrew need the system's fonts for those scripts; the drawing layer finds
// them through fontconfig).
//
// Message thread; every call builds a new model.

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace juce
{
namespace KVLSettingsMenus
{
constexpr int itemId (int action, int value) noexcept
{
    return (action + value) * (action + value + 1) / 2 + value;
}
// (action, value) of an item id, decoded in single precision as the result handler does;
// (0, 0) for ids of 0 and below.
std::pair<int, int> decodeItemId (int id) noexcept;

// Actions of the settings and language items.
enum Action : int
{
    kAdvancedPane = 11,
    kKeyboardFocus = 12,
    kMetering = 13,
    kScrollInput = 14,
    kTooltips = 15,
    kGranularity = 16,
    kHoverMarkers = 17,
    kWindowSize80 = 18, // 18 to 22: 80, 100, 120, 140, 200 percent
    kLanguage = 23,
    kDarkMode = 25,
    kGPUAcceleration = 28
};

// The preference ids whose titles and labels the settings menu shows.
enum PrefId : int
{
    kPrefAlwaysOpenAdvPane = 0,
    kPrefDarkMode = 1,
    kPrefMetering = 2,
    kPrefDoubleClickKeyEntry = 3,
    kPrefScrolling = 4,
    kPrefTooltips = 5,
    kPrefUIScale = 6,
    kPrefLanguage = 7,
    kPrefHoverMarkers = 8,
    kPrefGranularity = 9,
    kPrefGPUAcceleration = 10
};

// A language's name in its own script ("한국어", "العَرَبِيَّة"); "" for an unknown code.
String languageName (int code);

// One entry of a menu model.
struct Item
{
    String text;
    int id = 0;           // the item id; -1 for disabled extras and submenu titles
    bool enabled = true;
    bool ticked = false;
    bool separator = false;
    bool subMenu = false;
    std::vector<Item> items; // a submenu's entries
};
using Model = std::vector<Item>;

// The offered languages (kSupportedLanguages, in their order), the current one ticked.
Model languageMenu (int currentLanguage);

// Titles and value labels of the preferences (the editor's user preferences answer them).
class PreferenceTexts
{
public:
    virtual ~PreferenceTexts() = default;
    virtual String getTitle (int prefId) const = 0;
    virtual String getValueLabel (int prefId, int value) const = 0;
};

// The current preference values the settings menu shows.
struct SettingsState
{
    int alwaysOpenAdvPane = 0;
    int granularity = 0;
    int doubleClickKeyEntry = 0;
    int darkMode = 2;
    int metering = 1;
    int scrolling = 1;
    int tooltips = 1;
    int hoverMarkers = 1;
    int gpuAcceleration = 1;
    int uiScale = 100;
    // The GPU mode the editor was opened with, and whether "Enabled" may be chosen (the
    // process-wide GPU default).
    int editorGpuAcceleration = 1;
    bool gpuEnabledAvailable = true;
    // Whether the system has a dark mode of its own ("Off", "On", "Auto"); else one item.
    bool systemDarkMode = false;
};

// Whether an operating system has a dark mode of its own: macOS 10.14 and later, Windows 10
// and later (macOS versions the GUI library does not number, and the plain Windows type, count
// as later). Linux has none.
bool systemHasDarkMode (SystemStats::OperatingSystemType type) noexcept;

Model settingsMenu (const SettingsState& state, const PreferenceTexts& texts);

// The JUCE menu of a model.
PopupMenu toPopupMenu (const Model& model);
} // namespace KVLSettingsMenus
} // namespace juce
