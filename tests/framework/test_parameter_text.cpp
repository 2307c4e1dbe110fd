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
    juce::String textOf (int i, float plain)
    {
        return p (i).getText (paramValueTo0to1 (static_cast<unsigned> (i), plain), 100);
    }
};

struct TextCase
{
    int index;
    float plain;
    const char* text; // UTF-8
};

TEST_F (ParameterText, HostTextsOfTheProduct)
{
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

TEST_F (ParameterText, NegativeZeroShowsNoSign)
{
    EXPECT_EQ (p (27).getText (0.5f, 100), "0.0");
    EXPECT_EQ (KVLAudioParameter::valueAndUnitText (p (27), KVLLanguage::English, -0.0f), "0.0 ");
    EXPECT_EQ (KVLAudioParameter::valueAndUnitText (p (27), KVLLanguage::English, 0.0f), "0.0 ");
}

TEST_F (ParameterText, SpecialLabelsWithinAHundredth)
{
    const auto r = KVLAudioParameter::valueToText (19, false, KVLLanguage::English, true, -95.995f);
    EXPECT_EQ (r.first, "Off");
    EXPECT_TRUE (r.second);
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
    EXPECT_THROW (KVLAudioParameter::valueToText (29, false, KVLLanguage::English, true, 0.0f), std::out_of_range);
    EXPECT_THROW (KVLAudioParameter::unitText (29, true, 0.0f), std::out_of_range);
    EXPECT_THROW (KVLAudioParameter::valueToText (3, false, KVLLanguage::English, true, 16.0f), std::out_of_range);
    EXPECT_THROW (KVLAudioParameter::valueToText (3, false, KVLLanguage::English, true, -1.0f), std::out_of_range);
}

TEST_F (ParameterText, ValueForTextReadsTheLeadingNumber)
{
    EXPECT_FLOAT_EQ (p (25).getValueForText ("250 ms"), std::pow (0.5f, 0.43067655f));
    EXPECT_FLOAT_EQ (p (14).getValueForText ("-3.5 dB"), 20.5f / 36.0f);
    EXPECT_FLOAT_EQ (p (27).getValueForText ("+2.5"), 32.5f / 60.0f);
    EXPECT_FLOAT_EQ (p (6).getValueForText ("150"), 1.5f); // neither snapped nor clamped
    EXPECT_FLOAT_EQ (p (6).getValueForText ("abc"), 0.0f);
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
            const float plain = param.getPlainValue();
            const juce::String text = param.getText (param.getValue(), 100);
            param.setValue (0.0f == n ? 1.0f : 0.0f);
            param.setValue (param.getValueForText (text));
            EXPECT_FLOAT_EQ (param.getPlainValue(), plain) << "index " << i << " text " << text;
        }
    }
}
} // namespace
