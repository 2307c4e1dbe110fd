/*
 * Checks the text helpers: unit names mapped to single symbol characters, text wrapped in curly
 * quotes, and the display scale reported without a component. Unit lookup matches the exact name,
 * and unknown names come back unchanged.
 */
#include "framework/KVLUnitText.h"

#include <gtest/gtest.h>

using juce::String;

TEST (UnitText, UnitsBecomeTheirSignsPerVariant)
{
    struct Case
    {
        const char* unit;
        int variant;
        juce::juce_wchar expected;
    };
    // Where a variant has its own form, only the high byte differs: "ms" is 0xE806, 0xEB06 and
    // 0xEC06 for variants 0, 1 and 2. Variants 3 and -1 fall back to 0.
    const Case cases[] = {
        { "dB/Oct", 0, 0xE800 }, { "kHz", 0, 0xE801 }, { "Hz", 0, 0xE802 }, { "dB", 0, 0xE803 },
        { "%", 0, 0xE804 },      { "s", 0, 0xE805 },   { "ms", 0, 0xE806 }, { "BPM", 0, 0xE808 },
        { "x", 0, 0xE809 },      { "#", 0, 0x266F },   { "b", 0, 0x266D },
        { "dB/Oct", 1, 0xEB00 }, { "ms", 1, 0xEB06 },  { "%", 1, 0xEB04 },
        { "dB/Oct", 2, 0xEC00 }, { "ms", 2, 0xEC06 },  { "Hz", 2, 0xEC02 },
        { "BPM", 2, 0xE808 },    { "x", 1, 0xE809 },   { "#", 2, 0x266F },   // no variant forms
        { "ms", 3, 0xE806 },     { "ms", -1, 0xE806 },
    };
    for (const auto& k : cases)
        EXPECT_EQ (juce::unitToSymbolText (k.unit, k.variant), String::charToString (k.expected))
            << k.unit << " " << k.variant;
}

TEST (UnitText, OtherUnitsComeBackUnchanged)
{
    // Case and trailing spaces count, so "MS" and "ms " are not "ms".
    for (const char* unit : { "MS", "ms ", "hz", "\xc2\xb0", "", "Oct" })
        for (int variant : { 0, 1, 2 })
            EXPECT_EQ (juce::unitToSymbolText (String::fromUTF8 (unit), variant), String::fromUTF8 (unit));
}

TEST (UnitText, CurlyQuotes)
{
    EXPECT_EQ (juce::inCurlyQuotes ({}), String::fromUTF8 ("\xe2\x80\x9c\xe2\x80\x9d"));
    EXPECT_EQ (juce::inCurlyQuotes ("Seasick"), String::fromUTF8 ("\xe2\x80\x9cSeasick\xe2\x80\x9d"));
}

TEST (UnitText, NoComponentNoScale)
{
    // Zero, not 1, so a caller dividing by the scale must handle it.
    EXPECT_EQ (juce::getDisplayScaleForComponent (nullptr), 0.0f);
}
