/*
 * Checks the conversion between parameter values and their texts in both directions. Tables of
 * plain values are turned into the text a host sees, through getText, and into the text the
 * controls show, through the static functions of KVLAudioParameter. The way back reads a typed
 * text with getValueForText, which yields a normalised value, and the last test joins both
 * directions for parameters 0 to 28. The host path takes normalised values and the static
 * functions take plain ones, so table values pass through paramValueTo0to1 only on the host side.
 */
#include "FrameworkTestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using juce::KVLAudioParameter;
using lumeris::test::FrameworkTestProcessor;

class ParameterText : public ::testing::Test
{
protected:
    FrameworkTestProcessor processor;
    KVLAudioParameter& p (int i) { return processor.parameter (i); }
    // getText expects a normalised value, so the plain one goes through the parameter's curve and
    // back. A curve that lost precision would therefore show up here as a wrong digit. The limit
    // of 100 characters is longer than the texts expected below.
    juce::String textOf (int i, float plain)
    {
        return p (i).getText (paramValueTo0to1 (static_cast<unsigned> (i), plain), 100);
    }
};

// The expected text is kept as UTF-8 bytes and converted with fromUTF8, because the degree sign
// takes two bytes (c2 b0) and is not ASCII.
struct TextCase
{
    int index;
    float plain;
    const char* text; // UTF-8
};

TEST_F (ParameterText, HostTextsOfTheProduct)
{
    // The rows for parameter 6 pin the decimals rule: below 10 a percentage shows one decimal (9.9
    // %), from 10 on none (10 %), and zero is a bare 0 %. Parameter 27 puts a plus sign before
    // positive values but not before zero. Choice parameters such as 3 and 21 take the choice's
    // position as their plain value.
    const TextCase cases[] = {
        { 0, 1.0f, "On" },
        { 0, 0.0f, "Off" },
        { 2, 0.55f, "0.55 Hz" },
        { 4, 120.0f, "120.0" },
        { 6, 15.0f, "15 %" },
        { 6, 5.5f, "5.5 %" },
        { 6, 9.9f, "9.9 %" },
        { 6, 10.0f, "10 %" },
        { 6, 0.0f, "0 %" },
        { 14, -3.5f, "-3.5 dB" },
        { 27, 2.5f, "+2.5" },
        { 27, 0.0f, "0.0" },
        { 27, -2.5f, "-2.5" },
        { 19, -96.0f, "Off" },
        { 19, -6.0f, "-6.0 dB" },
        { 25, 250.0f, "250 ms" },
        { 25, 0.0f, "Off" },
        { 26, 0.0f, "None" },
        { 26, 42.0f, "42" },
        { 16, 90.0f, "90 \xc2\xb0" },
        { 3, 0.0f, "1" },
        { 3, 1.0f, "1/2 D" },
        { 21, 4.0f, "Stereo Phase" },
        { 22, 1.0f, "1.00 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.index, c.plain), juce::String::fromUTF8 (c.text)) << "index " << c.index << " value " << c.plain;
}

// Every parameter at its characteristic values (range ends, default, labels,
// the decimals rule): the host's text and the controls' value-and-unit text.
struct EveryParameterCase
{
    int index;
    float plain;
    const char* hostText;     // getText; UTF-8
    // Without a unit the separating space remains, so "On" is expected as "On " with a trailing
    // blank.
    const char* controlText;  // valueAndUnitText: value, one space, unit
    // True only where a label replaces a number, as at -96 for parameter 19 or 0 for 25 and 26.
    // The "Off" of a switch or choice is its ordinary text and leaves the flag false.
    bool specialLabel;        // valueToText's flag
};

TEST_F (ParameterText, EveryParameterAtItsCharacteristicValues)
{
    // Several rows sit right beside a border: parameter 19 reads "Off" at -96 but "-95.9 dB" one
    // tenth higher, and 25 reads "Off" at 0 but "1 ms" at 1. For parameter 7 the text is a power
    // of two: the values 0, 4 and 8 show as 1, 16 and 256.
    const EveryParameterCase cases[] = {
        { 0, 0.0f, "Off", "Off ", false },
        { 0, 1.0f, "On", "On ", false },
        { 1, 0.0f, "Hz", "Hz ", false },
        { 1, 1.0f, "BPM", "BPM ", false },
        { 2, 0.1f, "0.10 Hz", "0.10 Hz", false },
        { 2, 0.55f, "0.55 Hz", "0.55 Hz", false },
        { 2, 20.0f, "20.00 Hz", "20.00 Hz", false },
        { 3, 0.0f, "1", "1 ", false },
        { 3, 6.0f, "1/4", "1/4 ", false },
        { 3, 15.0f, "1/32", "1/32 ", false },
        { 4, 30.0f, "30.0", "30.0 ", false },
        { 4, 120.0f, "120.0", "120.0 ", false },
        { 4, 300.0f, "300.0", "300.0 ", false },
        { 5, 0.0f, "Manual", "Manual ", false },
        { 5, 1.0f, "Synced", "Synced ", false },
        { 6, 0.0f, "0 %", "0 %", false },
        { 6, 0.1f, "0.1 %", "0.1 %", false },
        { 6, 7.3f, "7.3 %", "7.3 %", false },
        { 6, 10.0f, "10 %", "10 %", false },
        { 6, 100.0f, "100 %", "100 %", false },
        { 7, 0.0f, "1 x", "1 x", false },
        { 7, 4.0f, "16 x", "16 x", false },
        { 7, 8.0f, "256 x", "256 x", false },
        { 8, 0.0f, "0 %", "0 %", false },
        { 8, 100.0f, "100 %", "100 %", false },
        { 9, 0.0f, "0 %", "0 %", false },
        { 9, 100.0f, "100 %", "100 %", false },
        { 10, 0.0f, "Off", "Off ", false },
        { 10, 1.0f, "On", "On ", false },
        { 11, 0.0f, "0 %", "0 %", false },
        { 11, 200.0f, "200 %", "200 %", false },
        { 12, 100.0f, "100 %", "100 %", false },
        { 13, 0.0f, "15 IPS", "15 IPS ", false },
        { 13, 1.0f, "7.5 IPS", "7.5 IPS ", false },
        { 13, 2.0f, "Cassette", "Cassette ", false },
        { 14, -24.0f, "-24.0 dB", "-24.0 dB", false },
        { 14, 0.0f, "0.0 dB", "0.0 dB", false },
        { 14, 12.0f, "12.0 dB", "12.0 dB", false },
        { 15, -3.5f, "-3.5 dB", "-3.5 dB", false },
        { 16, 0.0f, "0 \xc2\xb0", "0 \xc2\xb0", false },
        { 16, 360.0f, "360 \xc2\xb0", "360 \xc2\xb0", false },
        { 17, 45.0f, "45 \xc2\xb0", "45 \xc2\xb0", false },
        { 18, 0.0f, "0 %", "0 %", false },
        { 18, 2.5f, "2.5 %", "2.5 %", false },
        { 18, 50.0f, "50 %", "50 %", false },
        { 19, -96.0f, "Off", "Off ", true },
        { 19, -95.9f, "-95.9 dB", "-95.9 dB", false },
        { 19, -6.0f, "-6.0 dB", "-6.0 dB", false },
        { 19, 24.0f, "24.0 dB", "24.0 dB", false },
        { 20, 0.0f, "Off", "Off ", false },
        { 20, 1.0f, "On", "On ", false },
        { 21, 0.0f, "Off", "Off ", false },
        { 21, 6.0f, "Amount + Speed", "Amount + Speed ", false },
        { 21, 7.0f, "Wet Delay", "Wet Delay ", false },
        { 22, 0.1f, "0.10 Hz", "0.10 Hz", false },
        { 22, 1.0f, "1.00 Hz", "1.00 Hz", false },
        { 22, 10.0f, "10.00 Hz", "10.00 Hz", false },
        { 23, 0.0f, "0 %", "0 %", false },
        { 23, 200.0f, "200 %", "200 %", false },
        { 24, 25.0f, "25 %", "25 %", false },
        { 24, 200.0f, "200 %", "200 %", false },
        { 25, 0.0f, "Off", "Off ", true },
        { 25, 1.0f, "1 ms", "1 ms", false },
        { 25, 250.0f, "250 ms", "250 ms", false },
        { 25, 500.0f, "500 ms", "500 ms", false },
        { 26, 0.0f, "None", "None ", true },
        { 26, 1.0f, "1", "1 ", false },
        { 26, 9999.0f, "9999", "9999 ", false },
        { 27, -30.0f, "-30.0", "-30.0 ", false },
        { 27, 0.0f, "0.0", "0.0 ", false },
        { 27, 30.0f, "+30.0", "+30.0 ", false },
        { 28, -0.1f, "-0.1", "-0.1 ", false },
        { 28, 2.5f, "+2.5", "+2.5 ", false },
    };
    for (const auto& c : cases)
    {
        const auto i = static_cast<unsigned> (c.index);
        EXPECT_EQ (textOf (c.index, c.plain), juce::String::fromUTF8 (c.hostText)) << "index " << c.index << " value " << c.plain;
        // This call gets the plain value directly, without the trip through the curve that textOf
        // makes, so a failure in just one of the two checks tells which path is wrong.
        EXPECT_EQ (KVLAudioParameter::valueAndUnitText (p (c.index), KVLLanguage::English, c.plain),
                   juce::String::fromUTF8 (c.controlText))
            << "index " << c.index << " value " << c.plain;
        EXPECT_EQ (KVLAudioParameter::valueToText (i, false, KVLLanguage::English, true, c.plain).second, c.specialLabel)
            << "index " << c.index << " value " << c.plain;
    }
}

// The controls' form (keep zero format off, unit only when asked): the same
// texts for the product, whose records use no style that drops the unit.
TEST_F (ParameterText, ControlFormMatchesTheHostForm)
{
    // Both ends and the middle of each range are compared, with only the one bool argument
    // differing between the two calls.
    for (unsigned i = 0; i < kNumParameters; ++i)
        for (float n : { 0.0f, 0.5f, 1.0f })
        {
            const float v = paramValueFrom0to1 (i, n);
            EXPECT_EQ (KVLAudioParameter::valueToText (i, false, KVLLanguage::English, false, v).first,
                       KVLAudioParameter::valueToText (i, false, KVLLanguage::English, true, v).first)
                << "index " << i;
            EXPECT_EQ (KVLAudioParameter::unitText (i, false, v), KVLAudioParameter::unitText (i, true, v))
                << "index " << i;
        }
}

TEST_F (ParameterText, NegativeZeroShowsNoSign)
{
    // 0.5 is the middle of the range -30 to 30, hence plain 0, which must show neither a plus nor
    // a minus.
    EXPECT_EQ (p (27).getText (0.5f, 100), "0.0");
    // -0.0f equals 0.0f in a comparison but keeps its sign bit, and ordinary number formatting
    // would print it as "-0.0".
    EXPECT_EQ (KVLAudioParameter::valueAndUnitText (p (27), KVLLanguage::English, -0.0f), "0.0 ");
    EXPECT_EQ (KVLAudioParameter::valueAndUnitText (p (27), KVLLanguage::English, 0.0f), "0.0 ");
}

TEST_F (ParameterText, SpecialLabelsWithinAHundredth)
{
    // -95.995 is 0.005 away from the labelled -96 and still counts as the label; -95.9 is 0.1 away
    // and is shown as a number. The tolerance absorbs small rounding errors from the curve.
    const auto r = KVLAudioParameter::valueToText (19, false, KVLLanguage::English, true, -95.995f);
    EXPECT_EQ (r.first, "Off");
    EXPECT_TRUE (r.second);
    // The unit has to vanish together with the number, or the text would read "Off dB".
    EXPECT_EQ (KVLAudioParameter::unitText (19, true, -95.995f), "");
    EXPECT_FALSE (KVLAudioParameter::valueToText (19, false, KVLLanguage::English, true, -95.9f).second);
}

TEST_F (ParameterText, ValueAndUnitKeepsTheSpace)
{
    EXPECT_EQ (KVLAudioParameter::valueAndUnitText (p (4), KVLLanguage::English, 120.0f), "120.0 ");
    EXPECT_EQ (KVLAudioParameter::valueAndUnitText (p (2), KVLLanguage::English, 0.55f), "0.55 Hz");
}

TEST_F (ParameterText, IndicesOutOfRangeThrow)
{
    // 29 is the first index past the last parameter.
    EXPECT_THROW (KVLAudioParameter::valueToText (29, false, KVLLanguage::English, true, 0.0f), std::out_of_range);
    EXPECT_THROW (KVLAudioParameter::unitText (29, true, 0.0f), std::out_of_range);
    // Parameter 3 has the choices 0 to 15, so 16 and -1 fall just outside its list. They throw and
    // are not clamped to the nearest choice.
    EXPECT_THROW (KVLAudioParameter::valueToText (3, false, KVLLanguage::English, true, 16.0f), std::out_of_range);
    EXPECT_THROW (KVLAudioParameter::valueToText (3, false, KVLLanguage::English, true, -1.0f), std::out_of_range);
}

// The number is read in plain units, the unit after it is ignored, and the curve is then inverted.
// For Input Gain "-3.5 dB" gives (-3.5 + 24) / 36 = 20.5/36, and for parameter 27 "+2.5" gives
// (2.5 + 30) / 60.
TEST_F (ParameterText, ValueForTextReadsTheLeadingNumber)
{
    // Wet Delay's curve: 100 ms is the middle, 20 ms a quarter, 500 ms the top.
    EXPECT_FLOAT_EQ (p (25).getValueForText ("100 ms"), 0.5f);
    EXPECT_FLOAT_EQ (p (25).getValueForText ("20 ms"), 0.25f);
    EXPECT_FLOAT_EQ (p (25).getValueForText ("500 ms"), 1.0f);
    EXPECT_FLOAT_EQ (p (14).getValueForText ("-3.5 dB"), 20.5f / 36.0f);
    EXPECT_FLOAT_EQ (p (27).getValueForText ("+2.5"), 32.5f / 60.0f);
    EXPECT_FLOAT_EQ (p (6).getValueForText ("150"), 1.5f); // neither snapped nor clamped
    // A text without a number reads as plain 0, which is the bottom of this parameter.
    EXPECT_FLOAT_EQ (p (6).getValueForText ("abc"), 0.0f);
}

TEST_F (ParameterText, ValueForTextReadsNumbersOfAnyLength)
{
    // Parameter 6 reads 0..100 as 0..1, unclamped. Texts that are not a
    // finite number leave the value where it is (0.3 here).
    const std::string thousandDigits (1000, '7');
    const std::string manyZeros = "0." + std::string (500, '0') + "42";
    const std::string longFraction = "12." + std::string (3000, '5');
    // Equal to 5, although its digits alone (5e40) exceed the range of a float. The exponent has
    // to be taken into account before the size is judged.
    const std::string longInteger = "5" + std::string (40, '0') + "e-40";
    // An unfinished exponent is ignored, so "1e", "1e+" and "1ex" all read as 1, giving 0.01, and
    // a comma ends the number. Overflow and underflow differ: "1e-400" becomes 0, while "1e308"
    // fits a double but not a float and so counts as not finite. The thousand digits overflow
    // likewise, and the long run of leading zeros must still yield 42.
    const struct
    {
        std::string text;
        float value;
    } cases[] = {
        { "1e1", 0.1f },           { "2.5e+1 %", 0.25f },  { "  .5", 0.005f },  { "5.", 0.05f },
        { "1e", 0.01f },           { "1e+", 0.01f },       { "1ex", 0.01f },    { "-0", 0.0f },
        { "1,5", 0.01f },          { ".", 0.0f },          { "-", 0.0f },       { "e5", 0.0f },
        { "1e99999999999", 0.3f }, { "1e-99999999999", 0.0f }, { "-1e99999999999999999999", 0.3f },
        { "1e308", 0.3f },         { "1e-400", 0.0f },     { "nan", 0.3f },     { "-inf", 0.3f },
        { thousandDigits, 0.3f },  { manyZeros, 0.0f },    { longFraction, 0.125555555f },
        { longInteger, 0.05f },    { "00000000000000000000000000000000000000042", 0.42f },
    };
    for (const auto& c : cases)
    {
        // Set anew for each text because a text that is not finite returns the current value. No
        // finite text in the table yields 0.3, so that result can only come from this rule.
        p (6).setValue (0.3f);
        // The message shows 60 characters at most, since some of the texts are thousands of
        // characters long.
        EXPECT_FLOAT_EQ (p (6).getValueForText (juce::String::fromUTF8 (c.text.c_str())), c.value)
            << c.text.substr (0, 60);
    }
}

TEST_F (ParameterText, TextsOfEveryParameterRoundTrip)
{
    // getText then getValueForText then setValue lands on the same value, for
    // labels ("On", "Off", "None", choice names) and numbers alike.
    for (int i = 0; i < 29; ++i)
    {
        for (float n : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
        {
            auto& param = p (i);
            param.setValue (n);
            // Read back after setValue, so the comparison starts from the value the parameter
            // really took, which may differ from n where the range has steps.
            const float plain = param.getPlainValue();
            const juce::String text = param.getText (param.getValue(), 100);
            // Moves the parameter away before the text is read. With n = 1 it stands at 0, so the
            // check passes only if the text itself brings it back to the top; a text that left the
            // value alone would fail.
            param.setValue (0.0f == n ? 1.0f : 0.0f);
            param.setValue (param.getValueForText (text));
            EXPECT_FLOAT_EQ (param.getPlainValue(), plain) << "index " << i << " text " << text;
        }
    }
}
} // namespace
