#pragma once
// The full parameter record and the table of the product's 29 records.
// kParamSpecs is built once at load and never changed; any thread reads it
// without locks. Read records with kParamSpecs.at (index): an index above 28
// throws std::out_of_range.

#include "product/DVNChecked.h"
#include "product/DVNParamDescriptor.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

// Colour as three components 0..1 (each an 8-bit value divided by 255).
struct KVLColourRGB
{
    float red = 0.0f, green = 0.0f, blue = 0.0f;

    // Opaque 0xAARRGGBB: each component times 255 to the nearest integer, limited to 0..255.
    uint32_t toARGB() const noexcept
    {
        const auto byte = [] (float c) -> uint32_t
        {
            const float scaled = c * 255.0f;
            if (! (scaled > 0.0f)) return 0;   // also NaN
            if (scaled >= 255.0f) return 255;
            return static_cast<uint32_t> (std::lround (scaled)); // adding 0.5f rounds 0.49999997 up
        };
        return 0xff000000u | (byte (red) << 16) | (byte (green) << 8) | byte (blue);
    }
    juce::Colour toColour() const noexcept { return juce::Colour (toARGB()); }

    bool operator== (const KVLColourRGB& o) const noexcept
    { return red == o.red && green == o.green && blue == o.blue; }
    bool operator!= (const KVLColourRGB& o) const noexcept { return ! (*this == o); }
};

// The control the editor builds for a parameter.
enum KVLControlKind : int32_t
{
    kControlSlider = 0,          // a range control when pairedParam >= 0
    kControlIndexedHalves = 1,   // right half next choice, left half previous
    kControlIndexedCycle = 2,    // a press cycles (or selects through a rounded hit area)
    kControlIndexedArrows = 3,   // up/down arrow areas, choice menu elsewhere
    kControlNone4 = 4,
    kControlNone5 = 5,
    kControlNumberBox = 6,
    kControlToggle = 7,          // two-state toggle
    kControlToggleGrid = 8,
    kControlNone9 = 9,
    kControlNone10 = 10,
    kControlBlank = 11,
    kControlSketchDriven = 12,
    kControlIndexedArrowsAlt = 13
};

// Whether a control kind builds a control at all.
constexpr bool controlKindBuildsControl (int32_t kind) noexcept
{
    return kind >= 0 && kind <= 13 && kind != 4 && kind != 5 && kind != 9 && kind != 10;
}

// Unit kinds (unitKind).
enum KVLUnitKind : int32_t
{
    kUnitNone = 0,
    kUnitPercent = 1,
    kUnitMasterSwitch = 2,
    kUnitDegrees = 3,
    kUnitDecibels = 4,
    kUnitHertz = 5,
    kUnitBPM = 6,
    kUnitMilliseconds = 8,
    kUnitCount = 9,
    kUnitNoteDivision = 10,
    kUnitTempoSyncable = 13
};

struct KVLParamSpec
{
    using Rect = juce::Rectangle<float>;
    using ChannelPair = std::pair<int32_t, int32_t>;

    struct TextStyle
    {
        int32_t fontKind = 0;
        float size = 0.0f;
        std::map<std::string, int32_t> variations; // axis name -> axis value
    };

    struct ValueLabel
    {
        float value = 0.0f;
        const char* text = nullptr;
    };

    struct ScaleTick
    {
        float value = 0.0f;
        float start = 0.0f;
        float end = 0.0f;
    };

    struct HostOverride
    {
        int32_t mode = 0;          // 0 and 2 hold the parameter at value and mark it unavailable
        DVNChecked<float> value;
    };

    struct ReservedRecord
    {
        int32_t words[11] = {};
    };

    int32_t index = 0;
    int32_t focusOrder = 0;
    float defaultValue = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool horizontal = true;
    int32_t altStepNum = 1, altStepDen = 1;
    int32_t stepNum = 1, stepDen = 1;
    int32_t largeStepNum = 1, largeStepDen = 1;
    const char* name = "";
    const char* key = "";
    std::vector<int32_t> linkedParams;
    std::vector<int32_t> reservedIndexList;
    KVLColourRGB lightThemeColour;
    KVLColourRGB darkThemeColour;
    Rect bounds;
    Rect valueArea;
    Rect backgroundArea;
    std::array<int32_t, 4> reservedArea {};
    bool reservedFlag = false;
    std::vector<Rect> hitExclusions;
    float cornerRadius = 0.0f;
    std::vector<const char*> shortIds;
    int32_t pairedParam = -1;
    int32_t upperLinkedParam = -1;
    float linkRatio = -1.0f;
    int32_t unitKind = 0;
    int32_t controlKind = 0;
    int32_t controlStyle = 0;
    int32_t valueTextAlign = 0;
    std::vector<TextStyle> textStyles;
    int32_t passesPreviousValue = 0;
    int32_t valueKind = 0;         // 0 continuous, 1 discrete, 2 not automatable
    int32_t displayMode = 0;
    int32_t pane = 0;              // 0 main, 1 sidebar, 2 advanced (3 like 2)
    int32_t reservedInt = -1;
    float tapConstant = 0.0f;
    bool extraPrecisionBelowTen = false;
    int32_t valueTextWidth = 0;
    std::vector<Rect> choiceHitAreas;
    std::vector<const char*> choiceLabels;
    std::map<std::string, std::vector<std::string>> localizedChoiceLabels;
    std::vector<const char*> choiceDisplayTexts;
    const char* unit = nullptr;
    const char* format = "%1.0f";
    std::vector<ValueLabel> valueLabels;
    std::vector<std::vector<uint32_t>> showLists;
    std::vector<std::vector<uint32_t>> hideLists;
    std::map<float, std::vector<int32_t>> disables;
    std::vector<int32_t> disabledParams;
    int32_t explicitDisablers = 0;
    std::vector<int32_t> disablerExclusions;
    std::map<float, std::vector<int32_t>> disablesLayers;
    std::vector<int32_t> disabledLayers;
    std::map<int32_t, std::vector<int32_t>> metaLinks;
    int32_t metaTarget = 0;
    bool hasMetaList = false;
    std::vector<int32_t> metaList;
    int32_t presetSourceParam = 0;
    bool hasPresetRule = false;
    int32_t presetRuleSwitch = 0;
    int32_t presetRuleInverted = 0;
    std::map<ChannelPair, HostOverride> hostOverrides;
    std::map<int32_t, std::vector<ChannelPair>> allowedChannelConfigs;
    std::vector<float> coarseSnapPoints;
    std::vector<ScaleTick> scaleTicks;
    float numSteps = 1.0f;
    std::vector<float> choiceValues;
    std::vector<std::regex> entryPatterns;
    bool reversed = false;
    std::vector<ReservedRecord> reservedRecords;
    std::vector<bool> excludedIntegers;
    int32_t reservedGroup = -1;
    int32_t versionHint = 0;
    bool menuUsesThemeText = false;
    int32_t pressNotifyA = 0, pressNotifyB = 0, pressNotifyC = 0;
    bool clearsElementFlag = false;
    std::map<std::string, std::pair<float, float>> languageOffsets;
};

// Builds the 29 records in index order. Called once, for kParamSpecs.
std::array<KVLParamSpec, kNumParameters> buildParamSpecTable();

// The table. Inline: one copy in the program, initialised before any static
// object defined after this header's inclusion in the same source file.
// std::array::at throws std::out_of_range for an index above 28.
inline const std::array<KVLParamSpec, kNumParameters> kParamSpecs = buildParamSpecTable();

// Host-configuration override lookup: (i, o), then (i, -1), then (-1, o),
// then (-1, -1); nullptr when the parameter has none.
const KVLParamSpec::HostOverride* findHostOverride (const KVLParamSpec& paramRecord, int32_t inputLayout,
                                                    int32_t outputLayout);

// Whether choice value may be chosen with the given channel counts
// (allowedChannelConfigs; a value without a list is always allowed).
bool isChoiceAllowedForChannels (const KVLParamSpec& paramRecord, int32_t value, int32_t inputChannels,
                                 int32_t outputChannels);

// The framework's classes live in namespace juce; make the record types
// reachable there by qualified name too.
namespace juce
{
using ::KVLColourRGB;
using ::KVLControlKind;
using ::KVLParamSpec;
} // namespace juce
