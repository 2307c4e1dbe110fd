/*
 * Checks the parameter table kParamSpecs, record by record, against expected values held in local
 * tables. In the dense tables row i stands for record i, so their rows have to stay in index
 * order. The sparse maps are keyed by index and list only records that hold something; a record
 * absent from such a map is expected to be empty. Further tests check relations inside the table,
 * such as step counts against ranges, tick positions against the value mapping, and flat disable
 * lists against their per-value maps. The tests only read the table and pass nothing to one
 * another, so they can run in any order.
 */
#include "product/DVNParamValues.h"
#include "product/KVLParamSpec.h"
#include "product/ProductTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// ---------------------------------------------------------------------------
// Identity, ranges and texts of every record, written out here on purpose rather
// than read from the table under test: hosts' sessions and automation address a
// parameter by its key and short ids, presets store values on its range and steps,
// and users see its texts, so any change to one of them must show up as a failing
// row here, not pass silently along with the table.

struct IdentityRow
{
    const char* name;
    const char* key;
    // Order counts: the first entry must equal the single short id of the compact record. Analog
    // Noise Gain is the one row with two, "ang" and then "ng".
    std::vector<std::string> shortIds;
    // Position in the focus sequence, which is not the record index: Master On/Off is record 0 but
    // has position 13.
    int focusOrder;
    // Number of legal values, both ends included, so a 0 to 100 range in whole steps has 101.
    float numSteps;
    // 0 marks a continuous parameter and 1 a choice parameter; the value selects which step-count
    // rule is applied further down.
    int valueKind;
    const char* unit; // nullptr: none
    int unitKind;
    const char* format;
    int displayMode;
    bool extraPrecision;
    // Labels in value order, so the label at position n belongs to value n. Empty for continuous
    // parameters.
    std::vector<std::string> choices;
};

// The rows are built on the first call and kept for the rest of the run, so references into the
// returned vector stay valid.
const std::vector<IdentityRow>& expectedIdentity()
{
    static const std::vector<IdentityRow> rows = {
        { "Master On/Off", "MasterOnOff", { "power" }, 13, 2, 1, nullptr, 2, "%1.0f", 0, false, { "Off", "On" } },
        { "Rate Mode", "RateMode", { "rm" }, 0, 2, 1, nullptr, 0, "%1.0f", 0, false, { "Hz", "BPM" } },
        { "Speed", "Speed", { "wfs" }, 1, 1991, 0, "Hz", 5, "%0.2f", 0, false, {} },
        { "Note", "Note", { "n" }, 2, 16, 1, nullptr, 10, "%1.0f", 0, false,
          { "1", "1/2 D", "1 T", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T", "1/8", "1/16 D", "1/8 T",
            "1/16", "1/32 D", "1/16 T", "1/32" } },
        { "BPM", "BPM", { "tmp" }, 3, 2701, 0, nullptr, 6, "%0.1f", 6, false, {} },
        { "Tempo Sync", "TempoSync", { "ts" }, 4, 2, 1, nullptr, 0, "%1.0f", 0, false, { "Manual", "Synced" } },
        { "Amount", "Amount", { "a" }, 5, 101, 0, "%", 1, "%1.0f", 0, true, {} },
        { "Amount Multiplier", "AmountMultiplier", { "am" }, 6, 9, 1, "x", 0, "%1.0f", 0, false,
          { "1", "2", "4", "8", "16", "32", "64", "128", "256" } },
        { "Shape", "Shape", { "s" }, 7, 101, 0, "%", 1, "%1.0f", 0, false, {} },
        { "Wet/Dry", "WetDry", { "wd" }, 8, 101, 0, "%", 1, "%1.0f", 0, false, {} },
        { "Analog On/Off", "AnalogOnOff", { "aoo" }, 9, 2, 1, nullptr, 0, "%1.0f", 0, false, { "Off", "On" } },
        { "Analog Color", "AnalogColor", { "aco" }, 10, 201, 0, "%", 1, "%1.0f", 0, false, {} },
        { "Analog Saturation", "AnalogSaturation", { "asa" }, 11, 201, 0, "%", 1, "%1.0f", 0, false, {} },
        { "Analog Mode", "AnalogMode", { "amo" }, 12, 3, 1, nullptr, 0, "%1.0f", 0, false,
          { "15 IPS", "7.5 IPS", "Cassette" } },
        { "Input Gain", "InputGain", { "ig" }, 14, 361, 0, "dB", 4, "%0.1f", 0, false, {} },
        { "Output Gain", "OutputGain", { "og" }, 15, 361, 0, "dB", 4, "%0.1f", 0, false, {} },
        { "Stereo Phase", "StereoPhase", { "sp" }, 16, 361, 0, "\xc2\xb0", 3, "%1.0f", 0, false, {} },
        { "Phase Offset", "PhaseOffset", { "po" }, 17, 361, 0, "\xc2\xb0", 3, "%1.0f", 0, false, {} },
        { "Flutter Amount", "FlutterAmount", { "fa" }, 19, 101, 0, "%", 1, "%1.0f", 0, true, {} },
        { "Analog Noise Gain", "AnalogNoiseGain", { "ang", "ng" }, 20, 1201, 0, "dB", 4, "%0.1f", 0, false, {} },
        { "HQ Mode", "HQMode", { "hq" }, 26, 2, 1, nullptr, 0, "%1.0f", 0, false, { "Off", "On" } },
        { "Random Mode", "RandomMode", { "rmo" }, 21, 8, 1, nullptr, 0, "%1.0f", 0, false,
          { "Off", "Speed", "Amount", "Shape", "Stereo Phase", "Phase Offset", "Amount + Speed", "Wet Delay" } },
        { "Random Speed", "RandomSpeed", { "rsp" }, 22, 991, 0, "Hz", 5, "%0.2f", 3, false, {} },
        { "Random Amount", "RandomAmount", { "ram" }, 23, 201, 0, "%", 1, "%1.0f", 0, false, {} },
        { "Random Smoothing", "RandomSmoothing", { "rsm" }, 24, 176, 0, "%", 1, "%1.0f", 0, false, {} },
        { "Wet Delay", "WetDelay", { "wdly" }, 18, 501, 0, "ms", 8, "%1.0f", 3, false, {} },
        { "Random Seed", "RandomSeed", { "rsd" }, 25, 10000, 0, nullptr, 9, "%1.0f", 0, false, {} },
        { "Preprocess Input Gain", "PreprocessInputGain", { "ppig" }, 27, 601, 0, nullptr, 4, "+%0.1f", 0, false, {} },
        { "Postprocess Output Gain", "PostprocessOutputGain", { "ppog" }, 28, 601, 0, nullptr, 4, "+%0.1f", 0, false, {} },
    };
    return rows;
}

TEST (ParamSpecs, IdentityRangesAndTextsOfEveryRecord)
{
    // A fatal check, because the loop indexes the expected rows with operator[], which does no
    // bounds checking.
    ASSERT_EQ (expectedIdentity().size(), kNumParameters);
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        // Adds the record index to the message of each failure in this pass, since the checks
        // below do not print it themselves.
        SCOPED_TRACE ("index " + std::to_string (i));
        const KVLParamSpec& s = kParamSpecs.at (i);
        const IdentityRow& e = expectedIdentity()[i];
        EXPECT_EQ (s.index, static_cast<int> (i));
        EXPECT_STREQ (s.name, e.name);
        EXPECT_STREQ (s.key, e.key);
        // Both sides become std::string vectors so that the comparison is by text; comparing C
        // strings directly would compare their addresses.
        EXPECT_EQ (std::vector<std::string> (s.shortIds.begin(), s.shortIds.end()), e.shortIds);
        EXPECT_EQ (s.focusOrder, e.focusOrder);
        EXPECT_EQ (s.numSteps, e.numSteps);
        EXPECT_EQ (s.valueKind, e.valueKind);
        // A parameter without a unit must hold a null pointer, so an empty string in its place
        // fails here.
        if (e.unit == nullptr)
        {
            EXPECT_EQ (s.unit, nullptr);
        }
        else
        {
            EXPECT_STREQ (s.unit, e.unit);
        }
        EXPECT_EQ (s.unitKind, e.unitKind);
        EXPECT_STREQ (s.format, e.format);
        EXPECT_EQ (s.displayMode, e.displayMode);
        EXPECT_EQ (s.extraPrecisionBelowTen, e.extraPrecision);
        EXPECT_EQ (std::vector<std::string> (s.choiceLabels.begin(), s.choiceLabels.end()), e.choices);

        // Each display text is the name, ": " and the label.
        ASSERT_EQ (s.choiceDisplayTexts.size(), e.choices.size());
        // For Rate Mode with the label "Hz" the expected text is "Rate Mode: Hz". The fatal size
        // check before the loop keeps the index within both lists.
        for (size_t c = 0; c < e.choices.size(); ++c)
            EXPECT_EQ (std::string (s.choiceDisplayTexts[c]), std::string (e.name) + ": " + e.choices[c]);

        // Range, default and steps repeat the compact record.
        const DVNParamDescriptor& d = kDSPParamDescriptors[i];
        // The long and the compact record hold these numbers separately, so a range or step
        // changed in one has to be changed in the other. Equality is exact, with no tolerance.
        EXPECT_EQ (s.minValue, d.minValue);
        EXPECT_EQ (s.maxValue, d.maxValue);
        EXPECT_EQ (s.defaultValue, d.defaultValue);
        EXPECT_EQ (s.stepNum, d.stepNum);
        EXPECT_EQ (s.stepDen, d.stepDen);
        EXPECT_EQ (s.altStepNum, d.altStepNum);
        EXPECT_EQ (s.altStepDen, d.altStepDen);
        EXPECT_EQ (s.largeStepNum, d.largeStepNum);
        EXPECT_EQ (s.largeStepDen, d.largeStepDen);
        // Only the first short id has a counterpart in the compact record; any further one exists
        // in the long record alone.
        EXPECT_STREQ (s.shortIds.front(), d.shortId);

        // Legal values: (max - min) / step + 1 for continuous, the choices for discrete.
        if (s.valueKind == 0)
        {
            // The step is the fraction stepNum / stepDen. Speed runs from 0.1 to 20 in hundredths:
            // 19.9 * 100 / 1 is 1990 intervals, plus one for the starting value gives 1991.
            // Rounding is needed because decimals such as 0.1 have no exact float form.
            EXPECT_EQ (std::lround ((s.maxValue - s.minValue) * s.stepDen / s.stepNum) + 1, std::lround (s.numSteps));
        }
        else
        {
            // For choices the count comes from the labels, so adding a label without raising
            // numSteps fails here.
            EXPECT_EQ (static_cast<float> (s.choiceLabels.size()), s.numSteps);
        }

        // Records 27 and 28 carry a different hint from records 0 to 26, so the boundary in this
        // condition is part of the expected data.
        EXPECT_EQ (s.versionHint, i >= 27 ? 199680 : 197889);
        // Record 20, HQ Mode, lies between the two zero ranges but is expected at -1, as are 0 to
        // 13, 27 and 28.
        const bool groupZero = (i >= 14 && i <= 19) || (i >= 21 && i <= 26);
        EXPECT_EQ (s.reservedGroup, groupZero ? 0 : -1);
    }
}

TEST (ParamSpecs, ChoiceValuesExclusionsAndLabels)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const KVLParamSpec& s = kParamSpecs.at (i);
        // Five of the choice parameters carry an exclusion list. The other four, at 0, 3, 10 and
        // 20, have choices but an empty list, so having labels does not imply having this list.
        const bool hasExclusionList = i == 1 || i == 5 || i == 7 || i == 13 || i == 21;
        EXPECT_EQ (s.excludedIntegers.size(), hasExclusionList ? s.choiceLabels.size() : 0u) << i;
        // Where the list exists it has one flag per choice and no flag is set; for an empty list
        // none_of is true without testing anything.
        EXPECT_TRUE (std::none_of (s.excludedIntegers.begin(), s.excludedIntegers.end(), [] (bool b) { return b; }));
        EXPECT_EQ (s.choiceValues.empty(), i != 7) << i;
    }
    // Amount Multiplier has values 0 to 8 that differ from the factors they select, so it alone
    // needs this table: value 3 selects factor 8.
    EXPECT_EQ (kParamSpecs.at (7).choiceValues,
               (std::vector<float> { 1, 2, 4, 8, 16, 32, 64, 128, 256 }));

    // Copies the labels into plain pairs, so that a whole list, including its order and length,
    // can be compared in one expectation.
    const auto labels = [] (unsigned i)
    {
        std::vector<std::pair<float, std::string>> out;
        for (const auto& l : kParamSpecs.at (i).valueLabels)
            out.emplace_back (l.value, l.text);
        return out;
    };
    using Labels = std::vector<std::pair<float, std::string>>;
    // These three records show a word in place of a number at one value, which is the lower end
    // for the gain: -96 reads "Off".
    EXPECT_EQ (labels (19), (Labels { { -96.0f, "Off" } }));
    EXPECT_EQ (labels (25), (Labels { { 0.0f, "Off" } }));
    EXPECT_EQ (labels (26), (Labels { { 0.0f, "None" } }));
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        if (i != 19 && i != 25 && i != 26)
        {
            EXPECT_TRUE (kParamSpecs.at (i).valueLabels.empty()) << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Controls and presentation.

struct ControlRow
{
    // Rows are filled by position, so the order of the members here must match the order of the
    // columns below. Reordering members of compatible types would still compile and shift the
    // expected values.
    int kind, style, pane;
    bool horizontal;
    float radius;
    int width, align, fontKind;
    // The tap column is nonzero in four rows: 1 for Speed and Random Speed, both in Hz, 60 for
    // BPM, and 1000 for Wet Delay in ms.
    float fontSize, tap;
    bool menu;
    float x, y, w, h; // bounds
};

// Row i describes record i, 29 rows in all. The bounds of all rows share one coordinate system,
// whereas the value and background areas further down are measured from each control's own corner.
const ControlRow kExpectedControls[] = {
    { 1, 5, 1, true, 23, 46, 0, 4, 18, 0, false, 489, 213, 52, 52 },
    { 7, 1, 0, true, 2, 142, 0, 0, 15, 0, false, 0, 36, 170, 50 },
    { 0, 0, 0, true, 4, 53, 0, 4, 17, 1, false, 0, 86, 170, 76 },
    { 8, 0, 0, true, 6, 150, 0, 3, 21, 0, false, 0, 162, 170, 118 },
    { 6, 1, 0, true, 4, 42, 0, 4, 18, 60, true, 0, 280, 85, 66 },
    { 1, 2, 0, true, 13, 65, 0, 4, 18, 0, true, 85, 280, 85, 66 },
    { 0, 0, 0, false, 4, 40, 0, 4, 17, 0, false, 170, 36, 64, 244 },
    { 0, 0, 0, false, 4, 37, 0, 4, 17, 0, false, 234, 36, 65, 244 },
    { 0, 0, 0, false, 4, 40, 0, 4, 17, 0, false, 299, 36, 65, 244 },
    { 0, 0, 0, true, 4, 40, 0, 4, 17, 0, false, 170, 280, 194, 66 },
    { 7, 7, 0, true, 6, 17, 0, 3, 14, 0, false, 364, 0, 120, 36 },
    { 0, 0, 0, false, 4, 41, 0, 4, 17, 0, false, 364, 36, 60, 244 },
    { 0, 0, 0, false, 4, 41, 0, 4, 17, 0, false, 424, 36, 60, 244 },
    { 3, 2, 0, true, 13, 86, 0, 4, 18, 0, true, 364, 280, 120, 66 },
    { 0, 11, 2, false, 0, 70, 2, 4, 17, 0, false, 546, 36, 70, 170 },
    { 0, 11, 2, false, 0, 70, 2, 4, 17, 0, false, 546, 206, 70, 170 },
    { 0, 1, 2, true, 4, 35, 0, 4, 17, 0, false, 616, 36, 140, 68 },
    { 0, 1, 2, true, 4, 35, 0, 4, 17, 0, false, 616, 104, 140, 68 },
    { 6, 1, 2, true, 4, 42, 0, 4, 18, 0, true, 616, 240, 140, 68 },
    { 6, 1, 2, true, 4, 52, 0, 4, 18, 0, true, 616, 308, 140, 68 },
    { 2, 0, 2, true, 1, 30, 0, 4, 18, 0, true, 550, 376, 30, 22 },
    { 3, 1, 2, true, 4, 90, 0, 4, 18, 0, true, 756, 36, 120, 68 },
    { 6, 1, 2, true, 4, 55, 0, 4, 18, 1, true, 756, 104, 120, 68 },
    { 6, 1, 2, true, 4, 42, 0, 4, 18, 0, true, 756, 172, 120, 68 },
    { 6, 1, 2, true, 4, 42, 0, 4, 18, 0, true, 756, 240, 120, 68 },
    { 0, 1, 2, true, 4, 43, 0, 4, 17, 1000, false, 616, 172, 140, 68 },
    { 6, 1, 2, true, 4, 38, 0, 4, 18, 0, true, 756, 308, 120, 68 },
    { 6, 9, 2, false, 0, 38, 2, 5, 18, 0, true, 681, 376, 42, 21 },
    { 6, 9, 2, false, 0, 38, 2, 5, 18, 0, true, 723, 376, 42, 21 },
};

TEST (ParamSpecs, ControlsOfEveryRecord)
{
    // Indexed directly by controlKind, which leaves room for kinds 0 to 13.
    int kindCounts[14] = {};
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const KVLParamSpec& s = kParamSpecs.at (i);
        const ControlRow& e = kExpectedControls[i];
        EXPECT_EQ (s.controlKind, e.kind);
        EXPECT_EQ (s.controlStyle, e.style);
        EXPECT_EQ (s.pane, e.pane);
        EXPECT_EQ (s.horizontal, e.horizontal);
        EXPECT_EQ (s.cornerRadius, e.radius);
        EXPECT_EQ (s.valueTextWidth, e.width);
        EXPECT_EQ (s.valueTextAlign, e.align);
        // Fatal, because the next lines read element 0 of the list.
        ASSERT_EQ (s.textStyles.size(), 1u);
        EXPECT_EQ (s.textStyles[0].fontKind, e.fontKind);
        EXPECT_EQ (s.textStyles[0].size, e.fontSize);
        EXPECT_EQ (s.textStyles[0].variations, (std::map<std::string, int32_t> { { "", 0 } }));
        EXPECT_EQ (s.tapConstant, e.tap);
        EXPECT_EQ (s.menuUsesThemeText, e.menu);
        EXPECT_EQ (s.bounds, juce::Rectangle<float> (e.x, e.y, e.w, e.h));
        // Advanced-pane controls lie right of the closed layout, all others left of it.
        EXPECT_EQ (s.pane == 2, s.bounds.getX() >= 546.0f);
        EXPECT_TRUE (controlKindBuildsControl (s.controlKind));
        ++kindCounts[s.controlKind];

        // Shared constants.
        EXPECT_EQ (s.pairedParam, -1);
        EXPECT_EQ (s.upperLinkedParam, -1);
        EXPECT_EQ (s.linkRatio, -1.0f);
        EXPECT_EQ (s.reservedInt, -1);
        EXPECT_EQ (s.passesPreviousValue, 0);
        EXPECT_TRUE (s.linkedParams.empty());
        EXPECT_TRUE (s.metaLinks.empty());
        EXPECT_FALSE (s.hasPresetRule);
    }
    // 12 sliders, 2 halves, 1 cycling, 2 arrows, 9 number boxes, 2 toggles, 1 grid.
    EXPECT_EQ (kindCounts[0], 12);
    // With the 12 sliders these counts add up to 29, the number of records, so no record can have
    // a kind that is not listed here.
    EXPECT_EQ (kindCounts[1], 2);
    EXPECT_EQ (kindCounts[2], 1);
    EXPECT_EQ (kindCounts[3], 2);
    EXPECT_EQ (kindCounts[6], 9);
    EXPECT_EQ (kindCounts[7], 2);
    EXPECT_EQ (kindCounts[8], 1);
}

TEST (ParamSpecs, ColoursAndChoiceHitAreas)
{
    // The packed form is alpha, red, green, blue with alpha always ff: components 161, 24 and 31
    // give a1, 18 and 1f.
    EXPECT_EQ (kParamSpecs.at (1).lightThemeColour.toARGB(), 0xffa1181fu);
    EXPECT_EQ (kParamSpecs.at (1).darkThemeColour.toARGB(), 0xffe96970u);
    EXPECT_EQ (kParamSpecs.at (0).darkThemeColour.toARGB(), 0xffffffffu);
    EXPECT_EQ (kParamSpecs.at (10).darkThemeColour.toARGB(), 0xffe3656bu);
    EXPECT_EQ (kParamSpecs.at (25).lightThemeColour.toARGB(), 0xffba3a44u);
    EXPECT_EQ (kParamSpecs.at (26).darkThemeColour.toARGB(), 0xffec8085u);
    // 1.5 is limited to ff and -0.2 to 00, while 0.5 * 255 is 127.5, which rounds up to 128, or 80
    // in hexadecimal.
    EXPECT_EQ ((KVLColourRGB { 1.5f, -0.2f, 0.5f }.toARGB()), 0xffff0080u); // limited to 0..255
    // Nearest integer: a component just below half a step rounds down.
    const float justBelowHalf = std::nextafter (0.5f, 0.0f) / 255.0f;
    // Dividing by 255 and multiplying again can round, so this first confirms that the input still
    // lands below one half; otherwise the next check would prove nothing.
    ASSERT_LT (justBelowHalf * 255.0f, 0.5f);
    // Catches rounding done by adding 0.5 and truncating: in float the largest value below one
    // half plus 0.5 rounds to 1.0, which would give red 01 where 00 is expected.
    EXPECT_EQ ((KVLColourRGB { justBelowHalf, 0.0f, 0.0f }.toARGB()), 0xff000000u);
    // The other side of the boundary: exactly half a step rounds up to 1.
    EXPECT_EQ ((KVLColourRGB { 0.5f / 255.0f, 0.0f, 0.0f }.toARGB()), 0xff010000u);

    // One hit area per choice for the choice parameters, none for the others.
    for (unsigned i = 0; i < kNumParameters; ++i)
        EXPECT_EQ (kParamSpecs.at (i).choiceHitAreas.size(), kParamSpecs.at (i).choiceLabels.size()) << i;

    // Note: straight, dotted and triplet rows by value modulo 3.
    const auto& note = kParamSpecs.at (3).choiceHitAreas;
    // The remainder picks the row and the integer quotient the column. Value 7, "1/8 D", has
    // remainder 1 and quotient 2, so it lies in the dotted row at y 205 and x 21 + 2 * 70 / 3,
    // about 67.67.
    for (int v = 0; v < 16; ++v)
    {
        const float rowY[] = { 235.0f, 205.0f, 175.0f };
        const float rowX[] = { 14.0f, 21.0f, 31.0f };
        EXPECT_EQ (note[v].getY(), rowY[v % 3]) << v;
        EXPECT_NEAR (note[v].getX(), rowX[v % 3] + (v / 3) * 70.0f / 3.0f, 1e-4) << v;
        // Areas are 25.33 wide on a column spacing of 23.33, and 32 high on a row spacing of 30,
        // so neighbours overlap by 2 in both directions.
        EXPECT_NEAR (note[v].getWidth(), 76.0f / 3.0f, 1e-5);
        EXPECT_EQ (note[v].getHeight(), 32.0f);
    }
    // Value 1, "On", takes the upper of the two squares; value 0 lies lower, at y 16.5.
    EXPECT_EQ (kParamSpecs.at (10).choiceHitAreas[1], juce::Rectangle<float> (465.0f, 3.5f, 17.0f, 17.0f));
    EXPECT_EQ (kParamSpecs.at (21).choiceHitAreas[7], juce::Rectangle<float> (771.0f, 51.0f, 90.0f, 26.0f));
}

// Every scale tick is a 16-pixel span centred where the value mapping puts its value.
TEST (ParamSpecs, ScaleTicksFollowTheValueMapping)
{
    size_t tickCount = 0;
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const KVLParamSpec& s = kParamSpecs.at (i);
        for (const auto& tick : s.scaleTicks)
        {
            // The position is computed by the same mapping that normalises parameter values, so
            // changing a range or a skew there requires new tick positions in the table.
            const float n = paramValueTo0to1 (i, tick.value);
            // Vertical areas grow upwards from the bottom edge. Amount at 25 has an area from y 18
            // with height 193, so its centre is 211 - 0.25 * 193 = 162.75 and the tick starts at
            // 154.75.
            const float centre = s.horizontal ? s.valueArea.getX() + n * s.valueArea.getWidth()
                                              : s.valueArea.getBottom() - n * s.valueArea.getHeight();
            EXPECT_NEAR (tick.start, centre - 8.0f, 1e-3) << "index " << i << " tick " << tick.value;
            EXPECT_NEAR (tick.end, centre + 8.0f, 1e-3) << "index " << i << " tick " << tick.value;
            ++tickCount;
        }
    }
    // The terms are the tick counts of the records that have ticks, in index order, 58 together.
    // Without this total, records that lost their ticks would pass, since the inner loop would
    // have nothing to check.
    EXPECT_EQ (tickCount, 3u + 5 + 9 + 5 + 5 + 5 + 5 + 4 + 4 + 5 + 5 + 3);
    // Wet Delay's 100 ms sits in the middle of its value area.
    EXPECT_EQ (kParamSpecs.at (25).scaleTicks[2].value, 100.0f);
    // Shows that the mapping is not linear: 100 out of 500 would be 0.2 on a linear scale and
    // start at 35, while a start of 62 means a centre of 70, halfway along the area from 25 to
    // 115.
    EXPECT_EQ (kParamSpecs.at (25).scaleTicks[2].start, 62.0f);
}

TEST (ParamSpecs, DisableListsAreTheUnionOfTheirMaps)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const KVLParamSpec& s = kParamSpecs.at (i);
        // A set, because one parameter may be disabled by several values and must still count
        // once, and because this comparison ignores order.
        std::set<int> fromMap;
        for (const auto& entry : s.disables)
            fromMap.insert (entry.second.begin(), entry.second.end());
        const std::set<int> listed (s.disabledParams.begin(), s.disabledParams.end());
        EXPECT_EQ (fromMap, listed) << i;
        // Building the set drops duplicates, so equal sizes mean that the flat list had none.
        EXPECT_EQ (listed.size(), s.disabledParams.size()) << i; // no repeats
        EXPECT_EQ (fromMap.count (static_cast<int> (i)), 0u) << "disables itself: " << i;
    }
    // Master Off disables all 28 others and the sidebar layer.
    EXPECT_EQ (kParamSpecs.at (0).disables.at (0.0f).size(), 28u);
    // The 4 here is a layer number, not the parameter index 4. Looking up 0.0f with at() throws if
    // the map has no entry for Off, which also fails the test.
    EXPECT_EQ (kParamSpecs.at (0).disablesLayers.at (0.0f), (std::vector<int32_t> { 4 }));
    EXPECT_EQ (kParamSpecs.at (0).disabledLayers, (std::vector<int32_t> { 4 }));
    // Rate Mode leaves exactly one of Speed and Note enabled.
    EXPECT_EQ (kParamSpecs.at (1).disables.at (0.0f), (std::vector<int32_t> { 3 }));
    // Value 0, "Hz", disables Note at index 3, and value 1, "BPM", disables Speed at index 2.
    EXPECT_EQ (kParamSpecs.at (1).disables.at (1.0f), (std::vector<int32_t> { 2 }));
    // With Tempo Sync at "Synced" the BPM control is disabled; "Manual" has no entry in the map.
    EXPECT_EQ (kParamSpecs.at (5).disables.at (1.0f), (std::vector<int32_t> { 4 }));
    EXPECT_EQ (kParamSpecs.at (9).disables.at (0.0f).size(), 17u);
    // Fully wet has no entry at all, rather than an entry with an empty list; code that looks up a
    // value has to allow for its absence.
    EXPECT_EQ (kParamSpecs.at (9).disables.count (100.0f), 0u);
    // Compared as a vector, so the stored order matters here, and it is neither ascending nor the
    // order used in the map.
    EXPECT_EQ (kParamSpecs.at (10).disabledParams, (std::vector<int32_t> { 11, 13, 19, 12 }));
    EXPECT_EQ (kParamSpecs.at (21).disabledParams, (std::vector<int32_t> { 23, 26, 24, 22 }));
    for (unsigned i = 1; i < kNumParameters; ++i)
        EXPECT_TRUE (kParamSpecs.at (i).disablesLayers.empty()) << i;
}

TEST (ParamSpecs, ChannelRules)
{
    // Stereo Phase is held at 0 for mono in, mono out only.
    const KVLParamSpec& stereoPhase = kParamSpecs.at (16);
    // In these arguments 0 stands for mono, whereas isChoiceAllowedForChannels below is called
    // with channel counts, where mono is 1.
    const auto* held = findHostOverride (stereoPhase, 0, 0);
    // Fatal, because held is dereferenced next and a null result means that no override was found.
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->mode, 0);
    EXPECT_EQ (held->value.get(), 0.0f);
    EXPECT_EQ (findHostOverride (stereoPhase, 0, 1), nullptr);
    EXPECT_EQ (findHostOverride (stereoPhase, 1, 1), nullptr);

    // Random Mode's "Stereo Phase" needs two output channels.
    const KVLParamSpec& randomMode = kParamSpecs.at (21);
    // Choice 4 is "Stereo Phase". Only the output count decides: one input with two outputs is
    // allowed on the next line.
    EXPECT_FALSE (isChoiceAllowedForChannels (randomMode, 4, 1, 1));
    EXPECT_TRUE (isChoiceAllowedForChannels (randomMode, 4, 1, 2));
    EXPECT_TRUE (isChoiceAllowedForChannels (randomMode, 4, 2, 2));
    // Goes through the other seven choices and leaves out 4, to show that the mono restriction
    // touches nothing else.
    for (int v : { 0, 1, 2, 3, 5, 6, 7 })
        EXPECT_TRUE (isChoiceAllowedForChannels (randomMode, v, 1, 1)) << v;

    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        // The two channel rules belong to one record each, overrides to 16 and allowed
        // configurations to 21; both lists must be empty everywhere else.
        EXPECT_EQ (kParamSpecs.at (i).hostOverrides.empty(), i != 16) << i;
        EXPECT_EQ (kParamSpecs.at (i).allowedChannelConfigs.empty(), i != 21) << i;
    }

    // An override without a value reports it when read.
    KVLParamSpec::HostOverride empty;
    // Reading a default-constructed override throws instead of returning 0, which would be
    // indistinguishable from the real held value of Stereo Phase.
    EXPECT_THROW (empty.value.get(), std::runtime_error);
}

TEST (ParamSpecs, FocusOrderIsAPermutationAndTheFocusListItsInverse)
{
    std::vector<int> seen (kNumParameters, 0);
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const int order = kParamSpecs.at (i).focusOrder;
        // The range checks are fatal because order becomes an index into seen on the line after
        // them.
        ASSERT_GE (order, 0);
        ASSERT_LT (order, static_cast<int> (kNumParameters));
        ++seen[static_cast<size_t> (order)];
    }
    // A repeated position would give a count of 2 and leave another position at 0, so all ones
    // means that each position is used exactly once.
    EXPECT_TRUE (std::all_of (seen.begin(), seen.end(), [] (int c) { return c == 1; }));

    ASSERT_EQ (kParamsInFocusOrder.size(), kNumParameters);
    // Goes from position to record and back. Rate Mode has focus order 0, so position 0 of the
    // list must hold index 1, and position 13 must hold index 0, Master On/Off.
    for (size_t position = 0; position < kParamsInFocusOrder.size(); ++position)
        EXPECT_EQ (kParamSpecs.at (static_cast<size_t> (kParamsInFocusOrder[position])).focusOrder,
                   static_cast<int> (position));
}

TEST (ParamSpecs, CheckedAccessAndCopies)
{
    // 29 is one past the last record. It is a literal here, so a change in the number of records
    // also has to be made on this line.
    EXPECT_THROW (kParamSpecs.at (29), std::out_of_range);
    // A signed -1, which several fields use for no linked parameter, turns into the largest size_t
    // and must be refused rather than wrap into the table.
    EXPECT_THROW (kParamSpecs.at (static_cast<size_t> (-1)), std::out_of_range);

    // A copy is independent of the table and equal to it.
    KVLParamSpec copy = kParamSpecs.at (0);
    // Changes two containers of the copy; the table must still have its one disable entry and two
    // labels, so the copy cannot share their storage.
    copy.disables.clear();
    copy.choiceLabels.push_back ("Extra");
    EXPECT_EQ (kParamSpecs.at (0).disables.size(), 1u);
    EXPECT_EQ (kParamSpecs.at (0).choiceLabels.size(), 2u);
}
} // namespace

namespace
{
// ---------------------------------------------------------------------------
// Presentation values of every record, transcribed from the product's tables.

using R = juce::Rectangle<float>;

struct PresentationRow
{
    // Red, green and blue as bytes from 0 to 255, while the table stores each component as a
    // fraction.
    int light[3], dark[3];
    // Both rectangles are relative to the control: Master On/Off sits at 489, 213 with a value
    // area at 3, 3, which puts that area at 492, 216 in the coordinates of the bounds.
    R valueArea, backgroundArea;
};

const PresentationRow kExpectedPresentation[] = {
    { { 255, 255, 255 }, { 255, 255, 255 }, { 3, 3, 46, 46 }, { 1.5f, 1.5f, 49, 49 } },
    { { 161, 24, 31 }, { 233, 105, 112 }, { 14, 11, 142, 28 }, { 1.5f, 2, 166.5f, 46 } },
    { { 161, 24, 31 }, { 226, 61, 69 }, { 25, 0, 120, 66 }, { 1.5f, 2, 166.5f, 72 } },
    { { 161, 24, 31 }, { 233, 105, 112 }, { 10, 14, 150, 90 }, { 1.5f, 2, 166.5f, 114 } },
    { { 161, 24, 31 }, { 233, 105, 112 }, { 12, 14, 61, 26 }, { 1.5f, 2, 81.5f, 62 } },
    { { 161, 24, 31 }, { 226, 61, 69 }, { 10, 14, 65, 26 }, { 2, 2, 81, 62 } },
    { { 161, 24, 31 }, { 226, 61, 69 }, { 0, 18, 64, 193 }, { 2, 2, 60, 240 } },
    { { 161, 24, 31 }, { 226, 61, 69 }, { 0, 18, 65, 193 }, { 2, 2, 61, 240 } },
    { { 161, 24, 31 }, { 226, 61, 69 }, { 0, 18, 65, 193 }, { 2, 2, 61, 240 } },
    { { 161, 24, 31 }, { 226, 61, 69 }, { 25, 0, 144, 56 }, { 2, 2, 190, 62 } },
    { { 105, 19, 23 }, { 227, 101, 107 }, { 101, 1, 17, 34 }, { 2, 2, 116.5f, 32 } },
    { { 105, 19, 23 }, { 219, 58, 65 }, { 0, 18, 60, 193 }, { 2, 2, 56, 240 } },
    { { 105, 19, 23 }, { 219, 58, 65 }, { 0, 18, 60, 193 }, { 2, 2, 56.5f, 240 } },
    { { 105, 19, 23 }, { 219, 58, 65 }, { 17, 14, 86, 26 }, { 2, 2, 116.5f, 62 } },
    { { 186, 58, 68 }, { 216, 130, 137 }, { 8, 18, 56, 122 }, { 1.5f, 2, 66.5f, 166 } },
    { { 186, 58, 68 }, { 216, 130, 137 }, { 8, 18, 56, 122 }, { 1.5f, 2, 66.5f, 166.5f } },
    { { 186, 58, 68 }, { 216, 130, 137 }, { 25, 0, 90, 58 }, { 2, 2, 136, 64 } },
    { { 186, 58, 68 }, { 216, 130, 137 }, { 25, 0, 90, 58 }, { 2, 2, 136, 64 } },
    { { 186, 58, 68 }, { 216, 130, 137 }, { 12, 15, 116, 26 }, { 2, 2, 136, 64 } },
    { { 186, 58, 68 }, { 216, 130, 137 }, { 12, 15, 116, 26 }, { 2, 2, 136, 64.5f } },
    { { 255, 255, 255 }, { 255, 255, 255 }, { 0, 2, 30, 18 }, { 0, 4, 30, 14 } },
    { { 161, 24, 31 }, { 236, 128, 133 }, { 15, 15, 90, 26 }, { 2, 2, 116.5f, 64 } },
    { { 161, 24, 31 }, { 236, 128, 133 }, { 12, 15, 96, 26 }, { 2, 2, 116.5f, 64 } },
    { { 161, 24, 31 }, { 236, 128, 133 }, { 12, 15, 96, 26 }, { 2, 2, 116.5f, 64 } },
    { { 161, 24, 31 }, { 236, 128, 133 }, { 12, 15, 96, 26 }, { 2, 2, 116.5f, 64 } },
    { { 186, 58, 68 }, { 216, 130, 137 }, { 25, 0, 90, 58 }, { 2, 2, 136, 64 } },
    { { 161, 24, 31 }, { 236, 128, 133 }, { 12, 15, 96, 26 }, { 2, 2, 116.5f, 64.5f } },
    { { 255, 255, 255 }, { 255, 255, 255 }, { 3, 3, 36, 15 }, { 1.5f, 1.5f, 39, 18 } },
    { { 255, 255, 255 }, { 255, 255, 255 }, { 3, 3, 36, 15 }, { 1.5f, 1.5f, 39, 18 } },
};
// The test below indexes the rows by record number, so a missing row must stop the build rather
// than lead to a read past the end.
static_assert (sizeof (kExpectedPresentation) / sizeof (kExpectedPresentation[0]) == kNumParameters);

TEST (ParamSpecs, ColoursAndAreasOfEveryRecord)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const KVLParamSpec& s = kParamSpecs.at (i);
        const PresentationRow& e = kExpectedPresentation[i];
        // Each component is exactly the byte divided by 255.
        EXPECT_EQ (s.lightThemeColour, (KVLColourRGB { e.light[0] / 255.0f, e.light[1] / 255.0f, e.light[2] / 255.0f }));
        EXPECT_EQ (s.darkThemeColour, (KVLColourRGB { e.dark[0] / 255.0f, e.dark[1] / 255.0f, e.dark[2] / 255.0f }));
        // Converts each byte to unsigned before shifting it, then adds full alpha. Comparing this
        // with toARGB shows that every stored fraction returns to the byte it came from.
        const auto argb = [] (const int* c)
        { return 0xff000000u | (uint32_t (c[0]) << 16) | (uint32_t (c[1]) << 8) | uint32_t (c[2]); };
        EXPECT_EQ (s.lightThemeColour.toARGB(), argb (e.light));
        EXPECT_EQ (s.darkThemeColour.toARGB(), argb (e.dark));
        EXPECT_EQ (s.valueArea, e.valueArea);
        EXPECT_EQ (s.backgroundArea, e.backgroundArea);
    }
}

TEST (ParamSpecs, ChoiceHitAreasOfEveryRecord)
{
    const auto repeated = [] (R r, size_t n) { return std::vector<R> (n, r); };
    // The repeated rectangles equal the control's value area moved by its bounds: Tempo Sync has
    // bounds at 85, 280 and a value area at 10, 14, giving 95, 294. Moving such a control
    // therefore means updating its hit areas too. The counts match the number of choices.
    std::map<unsigned, std::vector<R>> expected = {
        { 0, repeated ({ 492, 216, 46, 46 }, 2) },
        { 1, { { 18, 50, 64, 22 }, { 88, 50, 64, 22 } } },
        { 5, repeated ({ 95, 294, 65, 26 }, 2) },
        { 7, repeated ({ 234, 54, 65, 193 }, 9) },
        { 10, { { 465, 16.5f, 17, 17 }, { 465, 3.5f, 17, 17 } } },
        { 13, repeated ({ 381, 294, 86, 26 }, 3) },
        { 20, repeated ({ 550, 378, 30, 18 }, 2) },
        { 21, repeated ({ 771, 51, 90, 26 }, 8) },
    };
    // Note: straight values at y 235, dotted at 205, triplets at 175.
    const float straightX[] = { 14.0f, 37.333332f, 60.666668f, 84.0f, 107.333336f, 130.666672f };
    // Positions are spelled out as float literals because this test compares exactly;
    // ColoursAndChoiceHitAreas checks the same positions by formula, with a tolerance.
    const float dottedX[] = { 21.0f, 44.333332f, 67.666664f, 91.0f, 114.333336f };
    const float tripletX[] = { 31.0f, 54.333332f, 77.666664f, 101.0f, 124.333336f };
    // Indexing a missing key creates an empty list, and the reference stays valid while the loop
    // fills it with 16 areas.
    std::vector<R>& note = expected[3];
    for (int v = 0; v < 16; ++v)
    {
        // Values 0 to 15 give six straight notes but five dotted and five triplet ones, so
        // quotient 5 occurs only for value 15, in the straight row.
        const float x = v % 3 == 0 ? straightX[v / 3] : (v % 3 == 1 ? dottedX[v / 3] : tripletX[v / 3]);
        const float y = v % 3 == 0 ? 235.0f : (v % 3 == 1 ? 205.0f : 175.0f);
        note.push_back ({ x, y, 25.333334f, 32.0f });
    }
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const auto it = expected.find (i);
        EXPECT_EQ (kParamSpecs.at (i).choiceHitAreas, it == expected.end() ? std::vector<R>() : it->second) << i;
    }
}

TEST (ParamSpecs, ScaleTicksOfEveryRecordInStoredOrder)
{
    using Ticks = std::vector<std::array<float, 3>>;
    // Each entry is value, start and end. Both ends of the scale come first, then the middle and
    // the quarters, and vector equality checks that order. Shape has the same ticks in another
    // order, so it has its own list below.
    const Ticks vertical100 = { { 0, 203, 219 }, { 100, 10, 26 }, { 50, 106.5f, 122.5f }, { 25, 154.75f, 170.75f }, { 75, 58.25f, 74.25f } };
    const Ticks vertical200 = { { 0, 203, 219 }, { 200, 10, 26 }, { 100, 106.5f, 122.5f }, { 50, 154.75f, 170.75f }, { 150, 58.25f, 74.25f } };
    // The range is -24 to 12 over an area from y 18 to 140. Value 0 lies at 24 / 36, so its centre
    // is 140 - 2 / 3 * 122, about 58.67, and the tick starts about 8 above that. Start and end are
    // rounded separately, so their last digits need not agree.
    const Ticks gains = { { -24, 132, 148 }, { 12, 10, 26 }, { 0, 50.666668f, 66.666664f }, { -12, 91.333336f, 107.333336f } };
    const Ticks phases = { { 0, 17, 33 }, { 360, 107, 123 }, { 180, 62, 78 }, { 90, 39.5f, 55.5f }, { 270, 84.5f, 100.5f } };
    const std::map<unsigned, Ticks> expected = {
        { 2, { { 0.1f, 17, 33 }, { 20, 137, 153 }, { 10, 76.698494f, 92.698494f } } },
        { 6, vertical100 },
        { 7, { { 0, 203, 219 }, { 8, 10, 26 }, { 1, 178.875f, 194.875f }, { 2, 154.75f, 170.75f }, { 3, 130.625f, 146.625f },
               { 4, 106.5f, 122.5f }, { 5, 82.375f, 98.375f }, { 6, 58.25f, 74.25f }, { 7, 34.125f, 50.125f } } },
        { 8, { { 0, 203, 219 }, { 50, 106.5f, 122.5f }, { 100, 10, 26 }, { 25, 154.75f, 170.75f }, { 75, 58.25f, 74.25f } } },
        { 9, { { 0, 17, 33 }, { 100, 161, 177 }, { 50, 89, 105 }, { 25, 53, 69 }, { 75, 125, 141 } } },
        { 11, vertical200 }, { 12, vertical200 }, { 14, gains }, { 15, gains }, { 16, phases }, { 17, phases },
        { 25, { { 0, 17, 33 }, { 500, 107, 123 }, { 100, 62, 78 } } },
    };
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        // Rebuilt as arrays in stored order so that one comparison covers values, positions, order
        // and count, all exactly.
        Ticks actual;
        for (const auto& t : kParamSpecs.at (i).scaleTicks)
            actual.push_back ({ t.value, t.start, t.end });
        const auto it = expected.find (i);
        EXPECT_EQ (actual, it == expected.end() ? Ticks() : it->second) << i;
    }
}

TEST (ParamSpecs, DisableMapsAndListsOfEveryRecord)
{
    using Map = std::map<float, std::vector<int32_t>>;
    using List = std::vector<int32_t>;
    // Both forms are kept because the table stores them separately: the map answers what one value
    // disables, the flat list names everything any value can disable.
    struct Expected
    {
        Map disables;
        List disabledParams;
    };
    const std::map<unsigned, Expected> expected = {
        { 0, { { { 0.0f, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28 } } },
               { 6, 7, 11, 13, 19, 10, 12, 4, 18, 20, 14, 3, 15, 17, 28, 27, 23, 21, 26, 24, 22, 1, 8, 2, 16, 5, 25, 9 } } },
        { 1, { { { 0.0f, { 3 } }, { 1.0f, { 2 } } }, { 3, 2 } } },
        { 5, { { { 1.0f, { 4 } } }, { 4 } } },
        { 9, { { { 0.0f, { 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 25, 18, 21, 22, 23, 24, 26 } } },
               { 6, 7, 4, 18, 3, 17, 23, 21, 26, 24, 22, 1, 8, 2, 16, 5, 25 } } },
        { 10, { { { 0.0f, { 11, 12, 13, 19 } } }, { 11, 13, 19, 12 } } },
        { 21, { { { 0.0f, { 23, 22, 24, 26 } } }, { 23, 26, 24, 22 } } },
    };
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const KVLParamSpec& s = kParamSpecs.at (i);
        const auto it = expected.find (i);
        EXPECT_EQ (s.disables, it == expected.end() ? Map() : it->second.disables) << i;
        // Order is checked here too, while DisableListsAreTheUnionOfTheirMaps compares only the
        // contents; a new entry therefore has to go into the map, the flat list and this
        // expectation.
        EXPECT_EQ (s.disabledParams, it == expected.end() ? List() : it->second.disabledParams) << i;
        // Only Master On/Off disables a layer, so record 0 is handled in place instead of through
        // a field that would be empty in every other row.
        EXPECT_EQ (s.disablesLayers, i == 0 ? (Map { { 0.0f, { 4 } } }) : Map()) << i;
        EXPECT_EQ (s.disabledLayers, i == 0 ? (List { 4 }) : List()) << i;
    }
}

// The fields every record holds at one constant value.
TEST (ParamSpecs, SharedConstantFieldsOfEveryRecord)
{
    // These fields have no expected row. Giving one record its own value for any of them means
    // taking that field out of this loop and listing it per record.
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const KVLParamSpec& s = kParamSpecs.at (i);
        EXPECT_TRUE (s.reservedIndexList.empty());
        EXPECT_EQ (s.reservedArea, (std::array<int32_t, 4> {}));
        EXPECT_FALSE (s.reservedFlag);
        EXPECT_TRUE (s.hitExclusions.empty());
        EXPECT_EQ (s.explicitDisablers, 0);
        EXPECT_TRUE (s.disablerExclusions.empty());
        EXPECT_TRUE (s.showLists.empty());
        EXPECT_TRUE (s.hideLists.empty());
        EXPECT_TRUE (s.localizedChoiceLabels.empty());
        EXPECT_EQ (s.metaTarget, 0);
        EXPECT_FALSE (s.hasMetaList);
        EXPECT_TRUE (s.metaList.empty());
        EXPECT_EQ (s.presetSourceParam, 0);
        EXPECT_EQ (s.presetRuleSwitch, 0);
        EXPECT_EQ (s.presetRuleInverted, 0);
        EXPECT_TRUE (s.coarseSnapPoints.empty());
        EXPECT_TRUE (s.entryPatterns.empty());
        EXPECT_FALSE (s.reversed);
        EXPECT_TRUE (s.reservedRecords.empty());
        EXPECT_EQ (s.pressNotifyA, 0);
        EXPECT_EQ (s.pressNotifyB, 0);
        EXPECT_EQ (s.pressNotifyC, 0);
        EXPECT_FALSE (s.clearsElementFlag);
        EXPECT_TRUE (s.languageOffsets.empty());
    }
}
} // namespace
