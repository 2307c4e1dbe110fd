// The product's 29 parameter records. Values are constants; the containers are
// filled once, in index order, when the table is built at load.

#include "product/KVLParamSpec.h"

namespace
{
using Rect = KVLParamSpec::Rect;

// Takes components from 0 to 255. The cast comes before the division because integer division
// would give 0 for everything below 255. KVLColourRGB::toARGB() multiplies by 255 and rounds to
// nearest, so 161 is stored as about 0.6314 and comes back as 161.
KVLColourRGB rgb (int r, int g, int b)
{
    return { static_cast<float> (r) / 255.0f, static_cast<float> (g) / 255.0f, static_cast<float> (b) / 255.0f };
}

// Fields shared by every record, and those repeated from the compact descriptors.
void initRecord (KVLParamSpec& s, int32_t index, const char* name, const char* key, int32_t focusOrder)
{
    // The index goes into the array unchecked, so it must be 0 to 28. Range, default and step
    // fractions come from the compact record alone; change them there and both tables follow.
    const DVNParamDescriptor& d = kDSPParamDescriptors[index];
    s.index = index;
    s.focusOrder = focusOrder;
    s.name = name;
    s.key = key;
    s.defaultValue = d.defaultValue;
    s.minValue = d.minValue;
    s.maxValue = d.maxValue;
    // Only the fractions are copied, not the flags that refine them. A step that depends on the
    // value has to come from getParamStepFor, which reads the compact record: Amount holds 1/1
    // here but has a grid of 1/10 below 10.
    s.stepNum = d.stepNum;
    s.stepDen = d.stepDen;
    s.altStepNum = d.altStepNum;
    s.altStepDen = d.altStepDen;
    s.largeStepNum = d.largeStepNum;
    s.largeStepDen = d.largeStepDen;
    // For the links to other parameters -1 means none, since 0 is the index of a real record.
    s.pairedParam = -1;
    s.upperLinkedParam = -1;
    s.linkRatio = -1.0f;
    s.reservedInt = -1;
    // Records 27 and 28 get a higher number than the other 27. A record added later takes the
    // lower one unless this condition names it too.
    s.versionHint = (index == 27 || index == 28) ? 199680 : 197889;
}

KVLParamSpec::TextStyle textStyle (int32_t fontKind, float size)
{
    KVLParamSpec::TextStyle t;
    t.fontKind = fontKind;
    t.size = size;
    // Code that walks the variations of a style built here finds one entry, not an empty map.
    t.variations.emplace (std::string(), 0);
    return t;
}
} // namespace

// Fills the array block by block, each in its own scope so that s can be bound afresh. The number
// in table[...] and the one given to initRecord must agree: the first picks the slot, the second
// the compact record to read and the index to store. Fields that a block leaves out keep the
// member defaults of KVLParamSpec. The const char* texts point to string literals, which last as
// long as the program, so copies of a record may share them.
std::array<KVLParamSpec, kNumParameters> buildParamSpecTable()
{
    std::array<KVLParamSpec, kNumParameters> table;

    { // 0 Master On/Off
        KVLParamSpec& s = table[0];
        // The last argument is the focus order; over the table these numbers use each of 0 to 28
        // once. Master takes 13, directly after the thirteen records of pane 0, which hold 0 to
        // 12.
        initRecord (s, 0, "Master On/Off", "MasterOnOff", 13);
        // initRecord does not copy the compact record's shortId, so the text is written again. In
        // each block the first entry equals that shortId; keep the two in step when either
        // changes.
        s.shortIds = { "power" };
        // The number of grid positions with both ends counted: (max - min) / grid step + 1, here
        // (1 - 0) / 1 + 1 = 2. It is written out in each block, so a new range or grid in the
        // compact record needs a new number here.
        s.numSteps = 2.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 2;
        s.format = "%1.0f";
        // Texts are found by position, and as the minimum is 0 the position is the value: 0 is
        // Off, 1 is On. In the records with choices, numSteps, both text lists and choiceHitAreas
        // have the same length.
        s.choiceLabels = { "Off", "On" };
        s.choiceDisplayTexts = { "Master On/Off: Off", "Master On/Off: On" };
        s.reservedGroup = -1;
        s.controlKind = 1;
        s.controlStyle = 5;
        s.pane = 1;
        s.horizontal = true;
        s.cornerRadius = 23.0f;
        s.valueTextWidth = 46;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (255, 255, 255);
        s.darkThemeColour = rgb (255, 255, 255);
        s.bounds = Rect (489.0f, 213.0f, 52.0f, 52.0f);
        s.valueArea = Rect (3.0f, 3.0f, 46.0f, 46.0f);
        s.backgroundArea = Rect (1.5f, 1.5f, 49.0f, 49.0f);
        // These rectangles share the origin of bounds, whereas valueArea counts from the corner of
        // bounds: 489 + 3 = 492 and 213 + 3 = 216. If bounds moves, they have to move with it.
        // Both choices cover the same square, so the areas alone do not tell Off from On.
        s.choiceHitAreas = {
            Rect (492.0f, 216.0f, 46.0f, 46.0f),
            Rect (492.0f, 216.0f, 46.0f, 46.0f),
        };
        // The key is a value of this parameter and the list holds the indices it disables: Off
        // takes out the other 28 records. The map compares float keys exactly, which works because
        // the grid of this parameter holds just 0 and 1.
        s.disables.emplace (0.0f, std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28 });
        // The same indices as in disables, each once, without the value that triggers them. They
        // are sorted by the key text of the records (Amount, AmountMultiplier, AnalogColor and so
        // on), not by number. An index added to one list belongs in the other too.
        s.disabledParams = { 6, 7, 11, 13, 19, 10, 12, 4, 18, 20, 14, 3, 15, 17, 28, 27, 23, 21, 26, 24, 22, 1, 8, 2, 16, 5, 25, 9 };
        // Layers are numbered apart from parameters, so the 4 here is not BPM.
        s.disablesLayers.emplace (0.0f, std::vector<int32_t> { 4 });
        s.disabledLayers = { 4 };
    }

    { // 1 Rate Mode
        KVLParamSpec& s = table[1];
        initRecord (s, 1, "Rate Mode", "RateMode", 0);
        s.shortIds = { "rm" };
        s.numSteps = 2.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 0;
        s.format = "%1.0f";
        s.choiceLabels = { "Hz", "BPM" };
        s.choiceDisplayTexts = { "Rate Mode: Hz", "Rate Mode: BPM" };
        // assign takes a count and a value: one false for each of the two choices. The count has
        // to follow the number of choices.
        s.excludedIntegers.assign (2, false);
        s.reservedGroup = -1;
        s.controlKind = 7;
        s.controlStyle = 1;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 2.0f;
        s.valueTextWidth = 142;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (0, 15.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (233, 105, 112);
        s.bounds = Rect (0.0f, 36.0f, 170.0f, 50.0f);
        s.valueArea = Rect (14.0f, 11.0f, 142.0f, 28.0f);
        s.backgroundArea = Rect (1.5f, 2.0f, 166.5f, 46.0f);
        // Each choice has its own rectangle, side by side: Hz covers x 18 to 82 and BPM 88 to 152,
        // and the 6 units between belong to neither. Both lie inside valueArea, which spans x 14
        // to 156 and y 47 to 75 once the corner of bounds (0, 36) is added.
        s.choiceHitAreas = {
            Rect (18.0f, 50.0f, 64.0f, 22.0f),
            Rect (88.0f, 50.0f, 64.0f, 22.0f),
        };
        // Each value disables one record: Hz (0) takes out Note (3) and BPM (1) takes out Speed
        // (2), so by this rule one of the two is open at a time.
        s.disables.emplace (0.0f, std::vector<int32_t> { 3 });
        s.disables.emplace (1.0f, std::vector<int32_t> { 2 });
        s.disabledParams = { 3, 2 };
    }

    { // 2 Speed
        KVLParamSpec& s = table[2];
        initRecord (s, 2, "Speed", "Speed", 1);
        s.shortIds = { "wfs" };
        // (20 - 0.1) / 0.01 + 1 = 1991. Counting from 0 instead of the minimum of 0.1 would give
        // ten too many.
        s.numSteps = 1991.0f;
        s.valueKind = 0;
        s.unit = "Hz";
        s.unitKind = 5;
        // Two decimals fit the grid of 1/100; with one decimal the neighbours 0.51 and 0.52 would
        // look the same.
        s.format = "%0.2f";
        s.reservedGroup = -1;
        s.controlKind = 0;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 53;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 1.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (226, 61, 69);
        s.bounds = Rect (0.0f, 86.0f, 170.0f, 76.0f);
        s.valueArea = Rect (25.0f, 0.0f, 120.0f, 66.0f);
        s.backgroundArea = Rect (1.5f, 2.0f, 166.5f, 72.0f);
        // Each tick is a value with the start and end of a 16 unit span along the slider, measured
        // like valueArea from the corner of bounds. Its middle is the left edge plus width times
        // normalised value: for 10 that is 25 + 120 * 9.9 / 19.9 = 84.698, hence 76.698 to 92.698.
        // The numbers are stored, not computed, so a change to valueArea, the range or the curve
        // calls for new ones.
        s.scaleTicks = { { 0.1f, 17.0f, 33.0f }, { 20.0f, 137.0f, 153.0f }, { 10.0f, 76.698494f, 92.698494f } };
    }

    { // 3 Note
        KVLParamSpec& s = table[3];
        initRecord (s, 3, "Note", "Note", 2);
        s.shortIds = { "n" };
        s.numSteps = 16.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 10;
        s.format = "%1.0f";
        // The plain fractions stand at every third position and halve each time: 1 at 0, 1/2 at 3,
        // 1/4 at 6, down to 1/32 at 15. The default of 6 is therefore 1/4, and reordering the list
        // would change what it selects.
        s.choiceLabels = { "1", "1/2 D", "1 T", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T", "1/8", "1/16 D", "1/8 T", "1/16", "1/32 D", "1/16 T", "1/32" };
        s.choiceDisplayTexts = { "Note: 1", "Note: 1/2 D", "Note: 1 T", "Note: 1/2", "Note: 1/4 D", "Note: 1/2 T", "Note: 1/4", "Note: 1/8 D", "Note: 1/4 T", "Note: 1/8", "Note: 1/16 D", "Note: 1/8 T", "Note: 1/16", "Note: 1/32 D", "Note: 1/16 T", "Note: 1/32" };
        s.reservedGroup = -1;
        s.controlKind = 8;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 6.0f;
        s.valueTextWidth = 150;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (3, 21.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (233, 105, 112);
        s.bounds = Rect (0.0f, 162.0f, 170.0f, 118.0f);
        s.valueArea = Rect (10.0f, 14.0f, 150.0f, 90.0f);
        s.backgroundArea = Rect (1.5f, 2.0f, 166.5f, 114.0f);
        // Sixteen areas in three rows, the row given by the position modulo 3: 0 is the bottom row
        // at y 235 with the plain fractions, 1 the middle row at 205 with the labels ending in D,
        // 2 the top row at 175 with those ending in T. Areas in a row are 23.33 apart but 25.33
        // wide, and rows are 30 apart but 32 high, so neighbours overlap by 2 units and a point
        // there lies in more than one area.
        s.choiceHitAreas = {
            Rect (14.0f, 235.0f, 25.333334f, 32.0f),
            Rect (21.0f, 205.0f, 25.333334f, 32.0f),
            Rect (31.0f, 175.0f, 25.333334f, 32.0f),
            Rect (37.333332f, 235.0f, 25.333334f, 32.0f),
            Rect (44.333332f, 205.0f, 25.333334f, 32.0f),
            Rect (54.333332f, 175.0f, 25.333334f, 32.0f),
            Rect (60.666668f, 235.0f, 25.333334f, 32.0f),
            Rect (67.666664f, 205.0f, 25.333334f, 32.0f),
            Rect (77.666664f, 175.0f, 25.333334f, 32.0f),
            Rect (84.0f, 235.0f, 25.333334f, 32.0f),
            Rect (91.0f, 205.0f, 25.333334f, 32.0f),
            Rect (101.0f, 175.0f, 25.333334f, 32.0f),
            Rect (107.333336f, 235.0f, 25.333334f, 32.0f),
            Rect (114.333336f, 205.0f, 25.333334f, 32.0f),
            Rect (124.333336f, 175.0f, 25.333334f, 32.0f),
            Rect (130.666672f, 235.0f, 25.333334f, 32.0f),
        };
    }

    { // 4 BPM
        KVLParamSpec& s = table[4];
        initRecord (s, 4, "BPM", "BPM", 3);
        s.shortIds = { "tmp" };
        // (300 - 30) / 0.1 + 1 = 2701.
        s.numSteps = 2701.0f;
        s.valueKind = 0;
        s.unit = nullptr;
        s.unitKind = 6;
        s.format = "%0.1f";
        s.displayMode = 6;
        s.reservedGroup = -1;
        s.controlKind = 6;
        s.controlStyle = 1;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 42;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        // Above 0 in four records: 1 for Speed and Random Speed, 60 here and 1000 for Wet Delay.
        // The others hold 0.
        s.tapConstant = 60.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (233, 105, 112);
        // Shares its row with Tempo Sync, which starts at x 85 where this box ends; a wider box
        // would run into it.
        s.bounds = Rect (0.0f, 280.0f, 85.0f, 66.0f);
        s.valueArea = Rect (12.0f, 14.0f, 61.0f, 26.0f);
        s.backgroundArea = Rect (1.5f, 2.0f, 81.5f, 62.0f);
    }

    { // 5 Tempo Sync
        KVLParamSpec& s = table[5];
        initRecord (s, 5, "Tempo Sync", "TempoSync", 4);
        s.shortIds = { "ts" };
        s.numSteps = 2.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 0;
        s.format = "%1.0f";
        s.choiceLabels = { "Manual", "Synced" };
        s.choiceDisplayTexts = { "Tempo Sync: Manual", "Tempo Sync: Synced" };
        s.excludedIntegers.assign (2, false);
        s.reservedGroup = -1;
        s.controlKind = 1;
        s.controlStyle = 2;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 13.0f;
        s.valueTextWidth = 65;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (226, 61, 69);
        s.bounds = Rect (85.0f, 280.0f, 85.0f, 66.0f);
        s.valueArea = Rect (10.0f, 14.0f, 65.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 81.0f, 62.0f);
        // valueArea shifted by the corner of bounds, once per choice: 85 + 10 = 95 and 280 + 14 =
        // 294.
        s.choiceHitAreas = {
            Rect (95.0f, 294.0f, 65.0f, 26.0f),
            Rect (95.0f, 294.0f, 65.0f, 26.0f),
        };
        // Synced disables BPM; Manual has no entry and so disables nothing. As the default is 1,
        // BPM starts out disabled by this rule.
        s.disables.emplace (1.0f, std::vector<int32_t> { 4 });
        s.disabledParams = { 4 };
    }

    { // 6 Amount
        KVLParamSpec& s = table[6];
        initRecord (s, 6, "Amount", "Amount", 5);
        s.shortIds = { "a" };
        // Counts the whole steps from 0 to 100. The tenths that the grid has below 10 are not
        // included.
        s.numSteps = 101.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        // Goes with tenthStepsBelowTen in the compact record, which initRecord does not copy;
        // records 6 and 18 set both. With that flag 9.97 snaps on tenths to 100 / 10 = 10, while
        // 10.4 is already on the whole grid and also gives 10.
        s.extraPrecisionBelowTen = true;
        s.reservedGroup = -1;
        s.controlKind = 0;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = false;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 40;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (226, 61, 69);
        s.bounds = Rect (170.0f, 36.0f, 64.0f, 244.0f);
        s.valueArea = Rect (0.0f, 18.0f, 64.0f, 193.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 60.0f, 240.0f);
        // On a vertical slider the position runs backwards because y grows downwards: the middle
        // is 18 + 193 * (1 - normalised value). 0 gives 211, 100 gives 18, and 25 gives 18 +
        // 144.75 = 162.75, stored as 154.75 to 170.75.
        s.scaleTicks = { { 0.0f, 203.0f, 219.0f }, { 100.0f, 10.0f, 26.0f }, { 50.0f, 106.5f, 122.5f }, { 25.0f, 154.75f, 170.75f }, { 75.0f, 58.25f, 74.25f } };
    }

    { // 7 Amount Multiplier
        KVLParamSpec& s = table[7];
        initRecord (s, 7, "Amount Multiplier", "AmountMultiplier", 6);
        s.shortIds = { "am" };
        s.numSteps = 9.0f;
        s.valueKind = 1;
        s.unit = "x";
        s.unitKind = 0;
        s.format = "%1.0f";
        s.choiceLabels = { "1", "2", "4", "8", "16", "32", "64", "128", "256" };
        s.choiceDisplayTexts = { "Amount Multiplier: 1", "Amount Multiplier: 2", "Amount Multiplier: 4", "Amount Multiplier: 8", "Amount Multiplier: 16", "Amount Multiplier: 32", "Amount Multiplier: 64", "Amount Multiplier: 128", "Amount Multiplier: 256" };
        s.excludedIntegers.assign (9, false);
        // The parameter itself runs from 0 to 8 and entry v is 2^v: value 3 stands for 8 and the
        // default 0 for 1. choiceLabels holds the same numbers as text and must keep the same
        // order.
        s.choiceValues = { 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f, 128.0f, 256.0f };
        s.reservedGroup = -1;
        s.controlKind = 0;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = false;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 37;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (226, 61, 69);
        s.bounds = Rect (234.0f, 36.0f, 65.0f, 244.0f);
        s.valueArea = Rect (0.0f, 18.0f, 65.0f, 193.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 61.0f, 240.0f);
        // All nine are the whole track, with y at 36 + 18 = 54, so they show whether a point is on
        // the track but not which value it means.
        s.choiceHitAreas = {
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
            Rect (234.0f, 54.0f, 65.0f, 193.0f),
        };
        // Ticks go by the position 0 to 8 and not by the multiplier, so they are evenly spaced at
        // 193 / 8 = 24.125. Value 1 has its middle at 211 - 24.125 = 186.875.
        s.scaleTicks = { { 0.0f, 203.0f, 219.0f }, { 8.0f, 10.0f, 26.0f }, { 1.0f, 178.875f, 194.875f }, { 2.0f, 154.75f, 170.75f }, { 3.0f, 130.625f, 146.625f }, { 4.0f, 106.5f, 122.5f }, { 5.0f, 82.375f, 98.375f }, { 6.0f, 58.25f, 74.25f }, { 7.0f, 34.125f, 50.125f } };
    }

    { // 8 Shape
        KVLParamSpec& s = table[8];
        initRecord (s, 8, "Shape", "Shape", 7);
        s.shortIds = { "s" };
        s.numSteps = 101.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        s.reservedGroup = -1;
        s.controlKind = 0;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = false;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 40;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (226, 61, 69);
        // Amount, Amount Multiplier and Shape stand side by side from x 170 to 364, meeting at 234
        // and 299. They end at y 36 + 244 = 280, where Wet/Dry begins.
        s.bounds = Rect (299.0f, 36.0f, 65.0f, 244.0f);
        s.valueArea = Rect (0.0f, 18.0f, 65.0f, 193.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 61.0f, 240.0f);
        // The track has the height and range of Amount, so the five spans are equal. The order of
        // entries differs, which does not matter to the positions as each entry carries its own
        // value.
        s.scaleTicks = { { 0.0f, 203.0f, 219.0f }, { 50.0f, 106.5f, 122.5f }, { 100.0f, 10.0f, 26.0f }, { 25.0f, 154.75f, 170.75f }, { 75.0f, 58.25f, 74.25f } };
    }

    { // 9 Wet/Dry
        KVLParamSpec& s = table[9];
        initRecord (s, 9, "Wet/Dry", "WetDry", 8);
        s.shortIds = { "wd" };
        s.numSteps = 101.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        s.reservedGroup = -1;
        s.controlKind = 0;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 40;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (226, 61, 69);
        // 194 wide, the sum of the three sliders above it: 64 + 65 + 65.
        s.bounds = Rect (170.0f, 280.0f, 194.0f, 66.0f);
        s.valueArea = Rect (25.0f, 0.0f, 144.0f, 56.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 190.0f, 62.0f);
        // Horizontal again, so positions grow with the value: 25 has its middle at 25 + 144 * 0.25
        // = 61.
        s.scaleTicks = { { 0.0f, 17.0f, 33.0f }, { 100.0f, 161.0f, 177.0f }, { 50.0f, 89.0f, 105.0f }, { 25.0f, 53.0f, 69.0f }, { 75.0f, 125.0f, 141.0f } };
        // At 0 the records 10 to 15, 19, 20, 27 and 28 stay open, as they are not listed. Index 9
        // is left out as well: a record that listed itself would disable the very control needed
        // to leave 0.
        s.disables.emplace (0.0f, std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 25, 18, 21, 22, 23, 24, 26 });
        s.disabledParams = { 6, 7, 4, 18, 3, 17, 23, 21, 26, 24, 22, 1, 8, 2, 16, 5, 25 };
    }

    { // 10 Analog On/Off
        KVLParamSpec& s = table[10];
        initRecord (s, 10, "Analog On/Off", "AnalogOnOff", 9);
        s.shortIds = { "aoo" };
        s.numSteps = 2.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 0;
        s.format = "%1.0f";
        s.choiceLabels = { "Off", "On" };
        s.choiceDisplayTexts = { "Analog On/Off: Off", "Analog On/Off: On" };
        s.reservedGroup = -1;
        s.controlKind = 7;
        s.controlStyle = 7;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 6.0f;
        s.valueTextWidth = 17;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (3, 14.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (105, 19, 23);
        s.darkThemeColour = rgb (227, 101, 107);
        s.bounds = Rect (364.0f, 0.0f, 120.0f, 36.0f);
        s.valueArea = Rect (101.0f, 1.0f, 17.0f, 34.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 116.5f, 32.0f);
        // Listed by value, yet On lies above Off: entry 1 starts at y 3.5 and entry 0 at 16.5.
        // Each is 17 high, so both contain the strip from 16.5 to 20.5.
        s.choiceHitAreas = {
            Rect (465.0f, 16.5f, 17.0f, 17.0f),
            Rect (465.0f, 3.5f, 17.0f, 17.0f),
        };
        // Off disables Analog Color, Saturation, Mode and Noise Gain. The last of these is in pane
        // 2 and the others in pane 0, so the rule reaches across panes.
        s.disables.emplace (0.0f, std::vector<int32_t> { 11, 12, 13, 19 });
        s.disabledParams = { 11, 13, 19, 12 };
    }

    { // 11 Analog Color
        KVLParamSpec& s = table[11];
        initRecord (s, 11, "Analog Color", "AnalogColor", 10);
        s.shortIds = { "aco" };
        s.numSteps = 201.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        s.reservedGroup = -1;
        s.controlKind = 0;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = false;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 41;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (105, 19, 23);
        s.darkThemeColour = rgb (219, 58, 65);
        s.bounds = Rect (364.0f, 36.0f, 60.0f, 244.0f);
        s.valueArea = Rect (0.0f, 18.0f, 60.0f, 193.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 56.0f, 240.0f);
        // Positions depend on the normalised value: 50 of 200 is 0.25, so it gets the span that 25
        // has on the Amount slider.
        s.scaleTicks = { { 0.0f, 203.0f, 219.0f }, { 200.0f, 10.0f, 26.0f }, { 100.0f, 106.5f, 122.5f }, { 50.0f, 154.75f, 170.75f }, { 150.0f, 58.25f, 74.25f } };
    }

    { // 12 Analog Saturation
        KVLParamSpec& s = table[12];
        initRecord (s, 12, "Analog Saturation", "AnalogSaturation", 11);
        s.shortIds = { "asa" };
        s.numSteps = 201.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        s.reservedGroup = -1;
        s.controlKind = 0;
        s.controlStyle = 0;
        s.pane = 0;
        s.horizontal = false;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 41;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (105, 19, 23);
        s.darkThemeColour = rgb (219, 58, 65);
        // Starts at x 424, where Analog Color ends. Together the two are 120 wide, as are Analog
        // On/Off above and Analog Mode below them.
        s.bounds = Rect (424.0f, 36.0f, 60.0f, 244.0f);
        s.valueArea = Rect (0.0f, 18.0f, 60.0f, 193.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 56.5f, 240.0f);
        s.scaleTicks = { { 0.0f, 203.0f, 219.0f }, { 200.0f, 10.0f, 26.0f }, { 100.0f, 106.5f, 122.5f }, { 50.0f, 154.75f, 170.75f }, { 150.0f, 58.25f, 74.25f } };
    }

    { // 13 Analog Mode
        KVLParamSpec& s = table[13];
        initRecord (s, 13, "Analog Mode", "AnalogMode", 12);
        s.shortIds = { "amo" };
        s.numSteps = 3.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 0;
        s.format = "%1.0f";
        s.choiceLabels = { "15 IPS", "7.5 IPS", "Cassette" };
        s.choiceDisplayTexts = { "Analog Mode: 15 IPS", "Analog Mode: 7.5 IPS", "Analog Mode: Cassette" };
        s.excludedIntegers.assign (3, false);
        s.reservedGroup = -1;
        // Three choices need a kind that can step through a list; the toggle kind of Rate Mode and
        // Analog On/Off has two states.
        s.controlKind = 3;
        s.controlStyle = 2;
        s.pane = 0;
        s.horizontal = true;
        s.cornerRadius = 13.0f;
        s.valueTextWidth = 86;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (105, 19, 23);
        s.darkThemeColour = rgb (219, 58, 65);
        s.bounds = Rect (364.0f, 280.0f, 120.0f, 66.0f);
        s.valueArea = Rect (17.0f, 14.0f, 86.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 116.5f, 62.0f);
        // The same area for each of the three choices: 364 + 17 = 381 and 280 + 14 = 294.
        s.choiceHitAreas = {
            Rect (381.0f, 294.0f, 86.0f, 26.0f),
            Rect (381.0f, 294.0f, 86.0f, 26.0f),
            Rect (381.0f, 294.0f, 86.0f, 26.0f),
        };
    }

    { // 14 Input Gain
        KVLParamSpec& s = table[14];
        initRecord (s, 14, "Input Gain", "InputGain", 14);
        s.shortIds = { "ig" };
        // (12 + 24) / 0.1 + 1 = 361; the negative minimum adds to the span.
        s.numSteps = 361.0f;
        s.valueKind = 0;
        s.unit = "dB";
        s.unitKind = 4;
        s.format = "%0.1f";
        s.reservedGroup = 0;
        s.controlKind = 0;
        s.controlStyle = 11;
        s.pane = 2;
        s.horizontal = false;
        s.cornerRadius = 0.0f;
        s.valueTextWidth = 70;
        s.valueTextAlign = 2;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (186, 58, 68);
        s.darkThemeColour = rgb (216, 130, 137);
        s.bounds = Rect (546.0f, 36.0f, 70.0f, 170.0f);
        s.valueArea = Rect (8.0f, 18.0f, 56.0f, 122.0f);
        s.backgroundArea = Rect (1.5f, 2.0f, 66.5f, 166.0f);
        // 0 dB is not in the middle of the range: (0 + 24) / 36 is 2/3, which puts it at 18 + 122
        // / 3 = 58.667. -12 is at 1/3 and so at 99.333.
        s.scaleTicks = { { -24.0f, 132.0f, 148.0f }, { 12.0f, 10.0f, 26.0f }, { 0.0f, 50.666668f, 66.666664f }, { -12.0f, 91.333336f, 107.333336f } };
    }

    { // 15 Output Gain
        KVLParamSpec& s = table[15];
        initRecord (s, 15, "Output Gain", "OutputGain", 15);
        s.shortIds = { "og" };
        s.numSteps = 361.0f;
        s.valueKind = 0;
        s.unit = "dB";
        s.unitKind = 4;
        s.format = "%0.1f";
        s.reservedGroup = 0;
        s.controlKind = 0;
        s.controlStyle = 11;
        s.pane = 2;
        s.horizontal = false;
        s.cornerRadius = 0.0f;
        s.valueTextWidth = 70;
        s.valueTextAlign = 2;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (186, 58, 68);
        s.darkThemeColour = rgb (216, 130, 137);
        // Lies directly below Input Gain, which ends at 36 + 170 = 206. Range and valueArea are
        // the same in both records, and so are the ticks.
        s.bounds = Rect (546.0f, 206.0f, 70.0f, 170.0f);
        s.valueArea = Rect (8.0f, 18.0f, 56.0f, 122.0f);
        s.backgroundArea = Rect (1.5f, 2.0f, 66.5f, 166.5f);
        s.scaleTicks = { { -24.0f, 132.0f, 148.0f }, { 12.0f, 10.0f, 26.0f }, { 0.0f, 50.666668f, 66.666664f }, { -12.0f, 91.333336f, 107.333336f } };
    }

    { // 16 Stereo Phase
        KVLParamSpec& s = table[16];
        initRecord (s, 16, "Stereo Phase", "StereoPhase", 16);
        s.shortIds = { "sp" };
        s.numSteps = 361.0f;
        s.valueKind = 0;
        // Byte escapes keep the text the same whatever encoding the source file is read in.
        s.unit = "\xc2\xb0";
        s.unitKind = 3;
        s.format = "%1.0f";
        // findHostOverride finds this entry only for the layout pair (0, 0), because no key holds
        // a -1 that would catch other pairs: (0, 1) runs through its four tries and ends with
        // nullptr. The 0.0f is wrapped as a set DVNChecked, so get() returns it and does not
        // throw.
        s.hostOverrides.emplace (KVLParamSpec::ChannelPair { 0, 0 }, KVLParamSpec::HostOverride { 0, DVNChecked<float> (0.0f) });
        s.reservedGroup = 0;
        s.controlKind = 0;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 35;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (186, 58, 68);
        s.darkThemeColour = rgb (216, 130, 137);
        s.bounds = Rect (616.0f, 36.0f, 140.0f, 68.0f);
        s.valueArea = Rect (25.0f, 0.0f, 90.0f, 58.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 136.0f, 64.0f);
        // 360 sits at 25 + 90 = 115 and 270 at 25 + 67.5 = 92.5, each with 8 units on either side.
        s.scaleTicks = { { 0.0f, 17.0f, 33.0f }, { 360.0f, 107.0f, 123.0f }, { 180.0f, 62.0f, 78.0f }, { 90.0f, 39.5f, 55.5f }, { 270.0f, 84.5f, 100.5f } };
    }

    { // 17 Phase Offset
        KVLParamSpec& s = table[17];
        initRecord (s, 17, "Phase Offset", "PhaseOffset", 17);
        s.shortIds = { "po" };
        // 0 and 360 count as two positions, hence 361 and not 360.
        s.numSteps = 361.0f;
        s.valueKind = 0;
        s.unit = "\xc2\xb0";
        s.unitKind = 3;
        s.format = "%1.0f";
        s.reservedGroup = 0;
        s.controlKind = 0;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 35;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (186, 58, 68);
        s.darkThemeColour = rgb (216, 130, 137);
        s.bounds = Rect (616.0f, 104.0f, 140.0f, 68.0f);
        s.valueArea = Rect (25.0f, 0.0f, 90.0f, 58.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 136.0f, 64.0f);
        s.scaleTicks = { { 0.0f, 17.0f, 33.0f }, { 360.0f, 107.0f, 123.0f }, { 180.0f, 62.0f, 78.0f }, { 90.0f, 39.5f, 55.5f }, { 270.0f, 84.5f, 100.5f } };
    }

    { // 18 Flutter Amount
        KVLParamSpec& s = table[18];
        initRecord (s, 18, "Flutter Amount", "FlutterAmount", 19);
        s.shortIds = { "fa" };
        s.numSteps = 101.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        // Set together with tenthStepsBelowTen, as for Amount. format alone prints no decimals,
        // whereas getParamGridDecimals gives 1 for a value such as 9.5 and 0 from 10 up.
        s.extraPrecisionBelowTen = true;
        s.reservedGroup = 0;
        s.controlKind = 6;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 42;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (186, 58, 68);
        s.darkThemeColour = rgb (216, 130, 137);
        s.bounds = Rect (616.0f, 240.0f, 140.0f, 68.0f);
        s.valueArea = Rect (12.0f, 15.0f, 116.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 136.0f, 64.0f);
    }

    { // 19 Analog Noise Gain
        KVLParamSpec& s = table[19];
        initRecord (s, 19, "Analog Noise Gain", "AnalogNoiseGain", 20);
        // The one record with two ids; the other 28 hold one each. The first is the compact
        // record's shortId, so code that compares just the first entry will not match the second.
        s.shortIds = { "ang", "ng" };
        // (24 + 96) / 0.1 + 1 = 1201.
        s.numSteps = 1201.0f;
        s.valueKind = 0;
        s.unit = "dB";
        s.unitKind = 4;
        s.format = "%0.1f";
        // The number equals minValue, so the text names the bottom of the range. snapParamValue
        // returns the bound itself at the ends, so an exact comparison with -96 holds there. If
        // the minimum moves, this number has to move with it.
        s.valueLabels = { { -96.0f, "Off" } };
        s.reservedGroup = 0;
        s.controlKind = 6;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 52;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (186, 58, 68);
        s.darkThemeColour = rgb (216, 130, 137);
        s.bounds = Rect (616.0f, 308.0f, 140.0f, 68.0f);
        s.valueArea = Rect (12.0f, 15.0f, 116.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 136.0f, 64.5f);
    }

    { // 20 HQ Mode
        KVLParamSpec& s = table[20];
        // Focus order 26 places this after Random Seed, which has 25, although its index is lower.
        initRecord (s, 20, "HQ Mode", "HQMode", 26);
        s.shortIds = { "hq" };
        s.numSteps = 2.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 0;
        s.format = "%1.0f";
        s.choiceLabels = { "Off", "On" };
        s.choiceDisplayTexts = { "HQ Mode: Off", "HQ Mode: On" };
        s.reservedGroup = -1;
        s.controlKind = 2;
        s.controlStyle = 0;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 1.0f;
        s.valueTextWidth = 30;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (255, 255, 255);
        s.darkThemeColour = rgb (255, 255, 255);
        s.bounds = Rect (550.0f, 376.0f, 30.0f, 22.0f);
        s.valueArea = Rect (0.0f, 2.0f, 30.0f, 18.0f);
        s.backgroundArea = Rect (0.0f, 4.0f, 30.0f, 14.0f);
        // 376 + 2 = 378. One area for both choices is enough for a kind in which a press cycles.
        s.choiceHitAreas = {
            Rect (550.0f, 378.0f, 30.0f, 18.0f),
            Rect (550.0f, 378.0f, 30.0f, 18.0f),
        };
    }

    { // 21 Random Mode
        KVLParamSpec& s = table[21];
        initRecord (s, 21, "Random Mode", "RandomMode", 21);
        s.shortIds = { "rmo" };
        s.numSteps = 8.0f;
        s.valueKind = 1;
        s.unit = nullptr;
        s.unitKind = 0;
        s.format = "%1.0f";
        // The position is the parameter value, and allowedChannelConfigs below refers to it by
        // number. Moving Stereo Phase away from position 4 would leave the channel rule on another
        // choice.
        s.choiceLabels = { "Off", "Speed", "Amount", "Shape", "Stereo Phase", "Phase Offset", "Amount + Speed", "Wet Delay" };
        s.choiceDisplayTexts = { "Random Mode: Off", "Random Mode: Speed", "Random Mode: Amount", "Random Mode: Shape", "Random Mode: Stereo Phase", "Random Mode: Phase Offset", "Random Mode: Amount + Speed", "Random Mode: Wet Delay" };
        s.excludedIntegers.assign (8, false);
        // Value 4, Stereo Phase, is allowed with two outputs and one or two inputs.
        // isChoiceAllowedForChannels gives false for it with (1, 1), and true for the other seven
        // values with any counts because they have no list.
        s.allowedChannelConfigs.emplace (4, std::vector<KVLParamSpec::ChannelPair> { { 1, 2 }, { 2, 2 } });
        s.reservedGroup = 0;
        s.controlKind = 3;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 90;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (236, 128, 133);
        s.bounds = Rect (756.0f, 36.0f, 120.0f, 68.0f);
        s.valueArea = Rect (15.0f, 15.0f, 90.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 116.5f, 64.0f);
        s.choiceHitAreas = {
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
            Rect (771.0f, 51.0f, 90.0f, 26.0f),
        };
        // Off disables the four other Random records and leaves this one out, so that it can be
        // switched on again.
        s.disables.emplace (0.0f, std::vector<int32_t> { 23, 22, 24, 26 });
        s.disabledParams = { 23, 26, 24, 22 };
    }

    { // 22 Random Speed
        KVLParamSpec& s = table[22];
        initRecord (s, 22, "Random Speed", "RandomSpeed", 22);
        s.shortIds = { "rsp" };
        // (10 - 0.1) / 0.01 + 1 = 991.
        s.numSteps = 991.0f;
        s.valueKind = 0;
        s.unit = "Hz";
        s.unitKind = 5;
        s.format = "%0.2f";
        s.displayMode = 3;
        s.reservedGroup = 0;
        s.controlKind = 6;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 55;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 1.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (236, 128, 133);
        // Second of five boxes in one column, from Random Mode to Random Seed. Each is 68 high, at
        // y 36, 104, 172, 240 and 308, so a change of height in one shifts those below it.
        s.bounds = Rect (756.0f, 104.0f, 120.0f, 68.0f);
        s.valueArea = Rect (12.0f, 15.0f, 96.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 116.5f, 64.0f);
    }

    { // 23 Random Amount
        KVLParamSpec& s = table[23];
        initRecord (s, 23, "Random Amount", "RandomAmount", 23);
        s.shortIds = { "ram" };
        // 200 / 1 + 1 = 201. The default of 100 lies in the middle, at a normalised value of 0.5.
        s.numSteps = 201.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        s.reservedGroup = 0;
        s.controlKind = 6;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 42;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (236, 128, 133);
        s.bounds = Rect (756.0f, 172.0f, 120.0f, 68.0f);
        s.valueArea = Rect (12.0f, 15.0f, 96.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 116.5f, 64.0f);
    }

    { // 24 Random Smoothing
        KVLParamSpec& s = table[24];
        initRecord (s, 24, "Random Smoothing", "RandomSmoothing", 24);
        s.shortIds = { "rsm" };
        // The range starts at 25, so (200 - 25) / 1 + 1 = 176. The default of 100 is 75 steps up,
        // at 75 / 175 = 0.43 and not in the middle.
        s.numSteps = 176.0f;
        s.valueKind = 0;
        s.unit = "%";
        s.unitKind = 1;
        s.format = "%1.0f";
        s.reservedGroup = 0;
        s.controlKind = 6;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 42;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (236, 128, 133);
        s.bounds = Rect (756.0f, 240.0f, 120.0f, 68.0f);
        s.valueArea = Rect (12.0f, 15.0f, 96.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 116.5f, 64.0f);
    }

    { // 25 Wet Delay
        KVLParamSpec& s = table[25];
        // Focus order 18 puts this between Phase Offset (17) and Flutter Amount (19). That follows
        // the column they are drawn in, where y is 104, 172 and 240, and not the index.
        initRecord (s, 25, "Wet Delay", "WetDelay", 18);
        s.shortIds = { "wdly" };
        s.numSteps = 501.0f;
        s.valueKind = 0;
        s.unit = "ms";
        s.unitKind = 8;
        s.format = "%1.0f";
        s.displayMode = 3;
        // 0 is both the minimum and the default, so the record starts out with this text.
        s.valueLabels = { { 0.0f, "Off" } };
        s.reservedGroup = 0;
        s.controlKind = 0;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 43;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 17.0f) };
        s.tapConstant = 1000.0f;
        s.menuUsesThemeText = false;
        s.lightThemeColour = rgb (186, 58, 68);
        s.darkThemeColour = rgb (216, 130, 137);
        s.bounds = Rect (616.0f, 172.0f, 140.0f, 68.0f);
        s.valueArea = Rect (25.0f, 0.0f, 90.0f, 58.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 136.0f, 64.0f);
        // The curve is not linear: 0.5^log2(5) is 1/5, so the middle of the track stands for 500 /
        // 5 = 100, at 25 + 45 = 70. Placing 100 in proportion to the range would put it at 43.
        s.scaleTicks = { { 0.0f, 17.0f, 33.0f }, { 500.0f, 107.0f, 123.0f }, { 100.0f, 62.0f, 78.0f } };
    }

    { // 26 Random Seed
        KVLParamSpec& s = table[26];
        initRecord (s, 26, "Random Seed", "RandomSeed", 25);
        s.shortIds = { "rsd" };
        // 9999 / 1 + 1 = 10000. The value is whole, but valueKind stays 0 and there are no choice
        // texts.
        s.numSteps = 10000.0f;
        s.valueKind = 0;
        s.unit = nullptr;
        s.unitKind = 9;
        s.format = "%1.0f";
        // Names the value 0, which is the minimum and the default; 1 to 9999 have no label.
        s.valueLabels = { { 0.0f, "None" } };
        s.reservedGroup = 0;
        s.controlKind = 6;
        s.controlStyle = 1;
        s.pane = 2;
        s.horizontal = true;
        s.cornerRadius = 4.0f;
        s.valueTextWidth = 38;
        s.valueTextAlign = 0;
        s.textStyles = { textStyle (4, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (161, 24, 31);
        s.darkThemeColour = rgb (236, 128, 133);
        s.bounds = Rect (756.0f, 308.0f, 120.0f, 68.0f);
        s.valueArea = Rect (12.0f, 15.0f, 96.0f, 26.0f);
        s.backgroundArea = Rect (2.0f, 2.0f, 116.5f, 64.5f);
    }

    { // 27 Preprocess Input Gain
        KVLParamSpec& s = table[27];
        initRecord (s, 27, "Preprocess Input Gain", "PreprocessInputGain", 27);
        s.shortIds = { "ppig" };
        // (30 + 30) / 0.1 + 1 = 601.
        s.numSteps = 601.0f;
        s.valueKind = 0;
        // There is no unit text, while unitKind 4 still marks the value as decibels.
        s.unit = nullptr;
        s.unitKind = 4;
        s.format = "+%0.1f";
        s.reservedGroup = -1;
        s.controlKind = 6;
        s.controlStyle = 9;
        s.pane = 2;
        s.horizontal = false;
        s.cornerRadius = 0.0f;
        s.valueTextWidth = 38;
        s.valueTextAlign = 2;
        s.textStyles = { textStyle (5, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (255, 255, 255);
        s.darkThemeColour = rgb (255, 255, 255);
        // This box and Postprocess Output Gain form a row below y 376, where the columns above
        // end. It covers x 681 to 723.
        s.bounds = Rect (681.0f, 376.0f, 42.0f, 21.0f);
        s.valueArea = Rect (3.0f, 3.0f, 36.0f, 15.0f);
        s.backgroundArea = Rect (1.5f, 1.5f, 39.0f, 18.0f);
    }

    { // 28 Postprocess Output Gain
        KVLParamSpec& s = table[28];
        initRecord (s, 28, "Postprocess Output Gain", "PostprocessOutputGain", 28);
        s.shortIds = { "ppog" };
        s.numSteps = 601.0f;
        s.valueKind = 0;
        s.unit = nullptr;
        s.unitKind = 4;
        s.format = "+%0.1f";
        s.reservedGroup = -1;
        s.controlKind = 6;
        s.controlStyle = 9;
        s.pane = 2;
        s.horizontal = false;
        s.cornerRadius = 0.0f;
        s.valueTextWidth = 38;
        s.valueTextAlign = 2;
        s.textStyles = { textStyle (5, 18.0f) };
        s.tapConstant = 0.0f;
        s.menuUsesThemeText = true;
        s.lightThemeColour = rgb (255, 255, 255);
        s.darkThemeColour = rgb (255, 255, 255);
        // Starts at 681 + 42 = 723, the right edge of the Preprocess box, and has the same size.
        s.bounds = Rect (723.0f, 376.0f, 42.0f, 21.0f);
        s.valueArea = Rect (3.0f, 3.0f, 36.0f, 15.0f);
        s.backgroundArea = Rect (1.5f, 1.5f, 39.0f, 18.0f);
    }

    // Returning the local array by name lets it be built in place or moved, so the containers in
    // the records are not copied.
    return table;
}

// Tries four keys from exact to general and returns the first hit, so an entry for a given input
// layout with any output beats one for a given output layout. The pointer goes into the map of
// paramRecord: it is valid as long as that record lives and the entry is not erased, so do not
// pass a temporary record.
const KVLParamSpec::HostOverride* findHostOverride (const KVLParamSpec& paramRecord, int32_t inputLayout,
                                                    int32_t outputLayout)
{
    const KVLParamSpec::ChannelPair order[] = {
        { inputLayout, outputLayout }, { inputLayout, -1 }, { -1, outputLayout }, { -1, -1 }
    };
    for (const auto& pair : order)
    {
        // find compares whole pairs, so a -1 in a key matches nothing but -1. It acts as a
        // wildcard because the list above asks for it.
        const auto it = paramRecord.hostOverrides.find (pair);
        if (it != paramRecord.hostOverrides.end())
            return &it->second;
    }
    return nullptr;
}

// Both counts must match a listed pair exactly; unlike findHostOverride, there is no wildcard. A
// value without a key allows every pair, but a key with an empty list would refuse every pair, so
// to lift a restriction remove the key and not just its pairs.
bool isChoiceAllowedForChannels (const KVLParamSpec& paramRecord, int32_t value, int32_t inputChannels,
                                 int32_t outputChannels)
{
    const auto it = paramRecord.allowedChannelConfigs.find (value);
    if (it == paramRecord.allowedChannelConfigs.end())
        return true;
    for (const auto& pair : it->second)
        if (pair.first == inputChannels && pair.second == outputChannels)
            return true;
    return false;
}
