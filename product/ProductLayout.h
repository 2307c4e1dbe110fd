#pragma once
// Editor layout constants: the base layout's rectangles, the heads-up button
// grid of the sidebar, the toolbar items and the meter and indicator elements.
// Built once at load, read-only afterwards; any thread reads them without
// locks. Map look-ups use at(), which throws std::out_of_range for a missing key.

#include "product/KVLParamSpec.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Base layout: 876 x 398 with the advanced pane open, 546 x 398 with it closed.
inline constexpr float kFullLayoutWidth = 876.0f;
inline constexpr float kClosedLayoutWidth = 546.0f;
inline constexpr float kLayoutHeight = 398.0f;

inline const juce::Rectangle<float> kMainAreaBounds { 0.0f, 0.0f, 484.0f, 346.0f };
inline const juce::Rectangle<float> kAdvancedPaneBounds { 546.0f, 0.0f, 330.0f, 398.0f };
inline const juce::Rectangle<float> kSidebarBounds { 484.0f, 0.0f, 62.0f, 398.0f };
inline const juce::Rectangle<float> kPresetBrowserBounds { 0.0f, 0.0f, 484.0f, 346.0f };
inline const juce::Rectangle<float> kMainToolbarBounds { 0.0f, 346.0f, 484.0f, 30.0f };
inline const juce::Rectangle<float> kBannerToolbarBounds { 0.0f, 376.0f, 484.0f, 22.0f };
inline const juce::Rectangle<float>& kPresetViewBounds = kPresetBrowserBounds;

// ---------------------------------------------------------------------------
// Heads-up button grid of the sidebar.

struct KVLHUDDescription
{
    struct Column
    {
        float value = 0.0f;       // plain value the column's button sets
        const char* label = "";
    };

    struct Row
    {
        uint8_t style = 0;        // style of the row's button
        int32_t parameter = 0;
        juce::Rectangle<float> bounds;
        std::vector<Column> columns;
    };

    juce::Rectangle<float> bounds;
    std::vector<Row> rows;
};

inline const KVLHUDDescription kHUDDescription {
    { 492.0f, 130.0f, 46.0f, 26.0f },
    { KVLHUDDescription::Row { 1, 19, { 492.0f, 130.0f, 46.0f, 26.0f },
                               { { 0.0f, "Noise On" }, { -96.0f, "Noise Off" } } } }
};

// ---------------------------------------------------------------------------
// Toolbar and task-column items.

enum class KVTaskButtonId : int32_t
{
    advancedControls = 0,
    showPluginOptions = 2,
    getCurrentSettings = 3,
    undo = 4,
    redo = 5,
    previousPreset = 6,
    presets = 7,
    nextPreset = 8,
    toggleA = 9,
    abArrow = 10,
    toggleB = 11,
    preferences = 12,
    diagnostics = 13,
    manual = 14,
    language = 15,
    settingsURL = 16,
    zoomIn = 17,
    zoomOut = 18,
    midiLearn = 19
};

struct KVToolbarItem
{
    KVTaskButtonId id;
    juce::Rectangle<float> bounds; // window coordinates of the base layout
    uint32_t glyphSize;            // the task column's glyph font size
    int32_t toolbar;               // 0 task column, 1 main toolbar, 2 banner toolbar
};

// In key order, which is also the order in which the strips create their buttons.
inline const std::map<KVTaskButtonId, KVToolbarItem> kToolbarItems = [] {
    using Id = KVTaskButtonId;
    const KVToolbarItem items[] = {
        { Id::advancedControls, { 495.0f, 276.0f, 40.0f, 40.0f }, 26, 0 },
        { Id::showPluginOptions, { 488.0f, 358.0f, 54.0f, 38.0f }, 46, 0 },
        { Id::getCurrentSettings, { 484.0f, 0.0f, 62.0f, 62.0f }, 62, 0 },
        { Id::undo, { 5.0f, 346.0f, 25.0f, 30.0f }, 13, 1 },
        { Id::redo, { 30.0f, 346.0f, 25.0f, 30.0f }, 13, 1 },
        { Id::previousPreset, { 60.0f, 346.0f, 25.0f, 30.0f }, 15, 1 },
        { Id::presets, { 85.0f, 346.0f, 310.0f, 30.0f }, 13, 1 },
        { Id::nextPreset, { 395.0f, 346.0f, 25.0f, 30.0f }, 15, 1 },
        { Id::toggleA, { 424.0f, 349.0f, 21.0f, 24.0f }, 15, 1 },
        { Id::abArrow, { 445.0f, 349.0f, 14.0f, 24.0f }, 15, 1 },
        { Id::toggleB, { 459.0f, 349.0f, 21.0f, 24.0f }, 15, 1 },
        { Id::preferences, { 86.0f, 376.0f, 19.0f, 22.0f }, 14, 2 },
        { Id::diagnostics, { 105.0f, 376.0f, 19.0f, 22.0f }, 14, 2 },
        { Id::manual, { 124.0f, 376.0f, 19.0f, 22.0f }, 14, 2 },
        { Id::language, { 162.0f, 376.0f, 19.0f, 22.0f }, 14, 2 },
        { Id::settingsURL, { 143.0f, 376.0f, 19.0f, 22.0f }, 14, 2 },
        { Id::zoomIn, { 456.0f, 376.0f, 24.0f, 22.0f }, 14, 2 },
        { Id::zoomOut, { 432.0f, 376.0f, 24.0f, 22.0f }, 14, 2 },
        { Id::midiLearn, { 181.0f, 376.0f, 19.0f, 22.0f }, 14, 2 },
    };
    std::map<KVTaskButtonId, KVToolbarItem> map;
    for (const auto& item : items)
        map.emplace (item.id, item);
    return map;
}();

// The item's title as the strips give it to its button ("" for the A/B arrow
// and for values that are no item).
constexpr const char* toolbarItemTitle (KVTaskButtonId id) noexcept
{
    switch (id)
    {
        case KVTaskButtonId::advancedControls: return "Advanced Controls";
        case KVTaskButtonId::showPluginOptions: return "Show Plugin Options";
        case KVTaskButtonId::getCurrentSettings: return "Get Current Settings";
        case KVTaskButtonId::undo: return "Undo";
        case KVTaskButtonId::redo: return "Redo";
        case KVTaskButtonId::previousPreset: return "Prev Preset";
        case KVTaskButtonId::presets: return "Presets";
        case KVTaskButtonId::nextPreset: return "Next Preset";
        case KVTaskButtonId::toggleA: return "Toggle A/B";
        case KVTaskButtonId::abArrow: return "";
        case KVTaskButtonId::toggleB: return "Toggle A/B";
        case KVTaskButtonId::preferences: return "Preferences";
        case KVTaskButtonId::diagnostics: return "Diagnostics";
        case KVTaskButtonId::manual: return "Manual";
        case KVTaskButtonId::language: return "Language";
        case KVTaskButtonId::settingsURL: return "Settings URL";
        case KVTaskButtonId::zoomIn: return "Zoom";
        case KVTaskButtonId::zoomOut: return "Zoom";
        case KVTaskButtonId::midiLearn: return "MIDI Learn";
    }
    return "";
}

// ---------------------------------------------------------------------------
// Meter and indicator elements of the main display. The meter hub uses the
// same numbers for its meters.

struct KVLMeterSpec
{
    int32_t id = 0;
    int32_t parameter = 0;
    bool hasParameter = false;
    const char* name = "";
    const char* key = "";
    const char* manualAnchor = "";
    juce::Rectangle<float> bounds;
    bool meteringLayer = true;
    KVLColourRGB lightThemeColour;
    KVLColourRGB darkThemeColour;
    bool advanced = false;
    int32_t pane = 0; // 0 main, 1 always shown (sidebar), 2 advanced, 4 slides with the advanced pane
    std::string reservedText;
    std::vector<int> attachedParameters;
    int32_t reservedIndex = -1;
    std::map<int32_t, int32_t> reservedMap;
    int32_t linkedParameter = 0;
    bool hasLinkedParameter = true;
};

inline constexpr int32_t kNumMeterSpecs = 10;

inline const std::map<int32_t, KVLMeterSpec> kMeterSpecs = [] {
    const auto rgb = [] (int r, int g, int b)
    {
        return KVLColourRGB { static_cast<float> (r) / 255.0f, static_cast<float> (g) / 255.0f,
                              static_cast<float> (b) / 255.0f };
    };
    const auto make = [&] (int32_t id, const char* name, const char* key, int32_t parameter,
                           bool hasParameter, juce::Rectangle<float> bounds, bool advanced, int32_t pane)
    {
        KVLMeterSpec m;
        m.id = id;
        m.parameter = parameter;
        m.hasParameter = hasParameter;
        m.name = name;
        m.key = key;
        m.manualAnchor = "";
        m.bounds = bounds;
        m.meteringLayer = true;
        const bool advancedColours = id >= 7;
        m.lightThemeColour = advancedColours ? rgb (186, 58, 68) : rgb (161, 24, 31);
        m.darkThemeColour = advancedColours ? rgb (216, 130, 137) : rgb (226, 61, 69);
        m.advanced = advanced;
        m.pane = pane;
        m.reservedIndex = -1;
        m.linkedParameter = parameter;
        m.hasLinkedParameter = true;
        return m;
    };
    std::map<int32_t, KVLMeterSpec> map;
    const auto add = [&map] (KVLMeterSpec m) { map.emplace (m.id, std::move (m)); };
    add (make (0, "Random Speed", "RandomSpeed", 2, true, { 0.0f, 86.0f, 170.0f, 76.0f }, false, 0));
    add (make (1, "Random Amount", "RandomAmount", 6, true, { 170.0f, 36.0f, 64.0f, 244.0f }, false, 0));
    add (make (2, "Random Shape", "RandomShape", 8, true, { 299.0f, 36.0f, 65.0f, 244.0f }, false, 0));
    add (make (3, "Analog Drive Meter", "AnalogDriveMeter", 12, true, { 424.0f, 36.0f, 60.0f, 244.0f }, false, 0));
    add (make (4, "Sidebar", "Sidebar", 0, false, { 488.0f, 64.0f, 54.0f, 54.0f }, false, 1));
    add (make (5, "Input Meter", "InputMeter", 14, true, { 546.0f, 36.0f, 70.0f, 170.0f }, true, 2));
    add (make (6, "Output Meter", "OutputMeter", 15, true, { 546.0f, 206.0f, 70.0f, 170.0f }, true, 2));
    add (make (7, "Random Stereo Phase", "RandomStereoPhase", 16, true, { 616.0f, 36.0f, 140.0f, 68.0f }, true, 2));
    add (make (8, "Random Phase Offset", "RandomPhaseOffset", 17, true, { 616.0f, 104.0f, 140.0f, 68.0f }, true, 2));
    add (make (9, "Random Wet Delay", "RandomWetDelay", 25, true, { 616.0f, 172.0f, 140.0f, 68.0f }, true, 2));
    return map;
}();
