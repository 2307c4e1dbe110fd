// Parameter value texts: the value, its unit and the host's text round trip.

#include "framework/KVLAudioParameter.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace juce
{
namespace
{
const KVLParamSpec& recordAt (unsigned index)
{
    if (index >= kNumParameters)
        throw std::out_of_range ("array::at");
    return kParamSpecs[index];
}

// A choice value as a list position (v truncated); out_of_range for values
// that no list holds.
size_t choicePosition (float v)
{
    if (! (v >= 0.0f) || ! (v < 4294967296.0f))
        throw std::out_of_range ("vector::_M_range_check");
    return static_cast<size_t> (static_cast<uint32_t> (v));
}

String formatNumber (const std::string& format, float v)
{
    return String::formatted (String (format), static_cast<double> (v));
}

String fromUTF8 (const char* text) { return text != nullptr ? String::fromUTF8 (text) : String(); }

// The number a text starts with, the way JUCE's String::getDoubleValue reads
// it: leading white space, a sign, digits with at most one decimal point, an
// exponent only when digits follow the 'e'; "nan" and "inf" as such; no
// number reads as 0 ("abc" is 0, "12 dB" is 12). Unlike JUCE 7.0.5's reader
// it takes texts of any length: at most 18 significant digits are kept and
// the exponent saturates (JUCE's overflows an int on a long exponent, and
// more than 999 integer digits make it write a non-digit into its buffer and
// read a small finite number). The decimal point is '.', whatever the locale.
double readLeadingNumber (const String& text)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr long long saturation = 1000000000LL;
    constexpr size_t maxSignificantDigits = 18;

    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';

    const auto startsWithWord = [p] (const char* word) {
        auto q = p;
        for (; *word != '\0'; ++word, ++q)
            if (CharacterFunctions::toLowerCase (*q) != static_cast<juce_wchar> (*word))
                return false;
        return true;
    };
    if (startsWithWord ("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (startsWithWord ("inf"))
        return negative ? -inf : inf;

    // value = significant digits (as an integer) * 10^scale
    std::string digits;
    long long scale = 0;
    bool anyDigit = false, pointSeen = false;
    for (;; ++p)
    {
        const juce_wchar c = *p;
        if (c >= '0' && c <= '9')
        {
            anyDigit = true;
            if (digits.empty() && c == '0')
            {
                if (pointSeen)
                    --scale;
            }
            else if (digits.size() < maxSignificantDigits)
            {
                digits += static_cast<char> (c);
                if (pointSeen)
                    --scale;
            }
            else if (! pointSeen)
            {
                ++scale;
            }
        }
        else if (c == '.' && ! pointSeen)
        {
            pointSeen = true;
        }
        else
        {
            break;
        }
    }
    if (! anyDigit)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        bool negativeExponent = false;
        if (*q == '-' || *q == '+')
            negativeExponent = *q++ == '-';
        long long exponent = 0;
        for (; *q >= '0' && *q <= '9'; ++q)
            exponent = std::min (saturation, exponent * 10 + (*q - '0'));
        scale += negativeExponent ? -exponent : exponent;
    }

    if (digits.empty())
        return negative ? -0.0 : 0.0;
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const long long magnitude = static_cast<long long> (digits.size()) + scale;
    if (magnitude > std::numeric_limits<double>::max_exponent10 + 2)
        return negative ? -inf : inf;
    if (magnitude < std::numeric_limits<double>::min_exponent10 - 20)
        return negative ? -0.0 : 0.0;

    const std::string number = (negative ? "-" : "") + digits + "e" + std::to_string (scale);
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
    return strtod_l (number.c_str(), nullptr, cLocale);
}

const KVLParamSpec::ValueLabel* specialLabelFor (const KVLParamSpec& paramRecord, float v)
{
    for (const auto& label : paramRecord.valueLabels)
        if (std::fabs (static_cast<double> (v) - static_cast<double> (label.value)) < 0.01)
            return &label;
    return nullptr;
}

bool hasText (const char* text) { return text != nullptr && *text != '\0'; }

// ceiling (-log10 (N / D)), at least 0, for the grid step at v.
int gridDecimals (unsigned index, float v)
{
    const DVNParamStep step = getParamStep (index, kStepModeGrid, v);
    const double x = -std::log10 (static_cast<double> (step.num) / static_cast<double> (step.den));
    const double d = std::ceil (x - 1.0e-9); // log10 of a power of ten may miss by an ulp
    return d > 0.0 ? static_cast<int> (d) : 0;
}
} // namespace

std::pair<String, bool> KVLAudioParameter::valueToText (unsigned index, bool singleLabelAsText,
                                                        KVLLanguage::Language language, bool keepZeroFormat,
                                                        float v)
{
    const KVLParamSpec& paramRecord = recordAt (index);

    // Translated choice labels.
    if (! paramRecord.localizedChoiceLabels.empty())
    {
        const auto found = paramRecord.localizedChoiceLabels.find (KVLLanguage::languageCode (language));
        if (found != paramRecord.localizedChoiceLabels.end())
            return { String::fromUTF8 (found->second.at (choicePosition (v)).c_str()), false };
    }

    // Choice labels.
    if (paramRecord.choiceLabels.size() == 1)
    {
        if (paramRecord.controlKind == 1 && ! singleLabelAsText)
            return { v > 0.0f ? "On" : "Off", false };
        return { fromUTF8 (paramRecord.choiceLabels.front()), false };
    }
    if (paramRecord.choiceLabels.size() >= 2)
        return { fromUTF8 (paramRecord.choiceLabels.at (choicePosition (v))), false };

    // Special value labels.
    if (const auto* label = specialLabelFor (paramRecord, v); label != nullptr && hasText (label->text))
        return { fromUTF8 (label->text), true };

    // A number.
    std::string format = paramRecord.format != nullptr ? paramRecord.format : "%1.0f";
    if (v <= 0.0f && ! format.empty() && format.front() == '+')
        format.erase (0, 1);

    if (paramRecord.displayMode == 1 && paramRecord.unitKind == kUnitHertz && v >= 1000.0f)
        return { formatNumber (v < 10000.0f ? "%0.2f" : "%0.1f", v / 1000.0f), false };

    if (paramRecord.displayMode == 7)
    {
        float base = 0.0f;
        switch (index)
        {
            case 2: case 22: base = 0.1f; break;
            case 4: base = 30.0f; break;
            case 14: case 15: base = -24.0f; break;
            case 19: base = -96.0f; break;
            case 24: base = 25.0f; break;
            case 27: case 28: base = -30.0f; break;
            default: break;
        }
        const DVNParamDescriptor& d = kDSPParamDescriptors[index];
        double den = d.stepDen;
        if (d.tenthStepsBelowTen && std::fabs (base) < 10.0f)
            den *= 10.0;
        const double decimals = std::round (std::log10 (den));
        const int n = decimals > 0.0 ? static_cast<int> (decimals) : 0;
        return { formatNumber ("%0." + std::to_string (n) + "f", v), false };
    }

    const int decimals = gridDecimals (index, v);

    if (v != 0.0f && paramRecord.extraPrecisionBelowTen && std::fabs (v) < 10.0f)
    {
        static const std::regex decimalsPattern ("\\.(\\d+)f");
        const std::string raised =
            std::regex_replace (format, decimalsPattern, "." + std::to_string (decimals) + "f");
        return { formatNumber (raised, v), false };
    }
    if (paramRecord.unitKind == kUnitMilliseconds)
    {
        if (v >= 1000.0f)
            return { formatNumber ("%0." + std::to_string (decimals + 3) + "f", v / 1000.0f), false };
        return { formatNumber ("%0." + std::to_string (decimals) + "f", v), false };
    }
    if (v == 0.0f && ! keepZeroFormat && paramRecord.controlStyle == 10)
        return { formatNumber ("%0.0f", v), false };
    return { formatNumber (format, v), false };
}

String KVLAudioParameter::unitText (unsigned index, bool alwaysUnit, float v)
{
    const KVLParamSpec& paramRecord = recordAt (index);

    if (const auto* label = specialLabelFor (paramRecord, v); label != nullptr && hasText (label->text))
        return {};
    if (paramRecord.displayMode == 1 && v >= 1000.0f && paramRecord.unitKind == kUnitHertz)
        return "kHz";
    if (v >= 1000.0f && paramRecord.unitKind == kUnitMilliseconds)
        return "s";
    if (! alwaysUnit && paramRecord.controlStyle == 10)
    {
        const String text = valueToText (index, true, KVLLanguage::English, false, v).first;
        if (text.length() > 1)
            return {};
    }
    return fromUTF8 (paramRecord.unit);
}

String KVLAudioParameter::valueAndUnitText (const KVLAudioParameter& parameter, KVLLanguage::Language language,
                                            float v)
{
    if (v == 0.0f)
        v = 0.0f; // -0 shows as 0
    const auto index = static_cast<unsigned> (parameter.getIndex());
    return valueToText (index, false, language, true, v).first + " " + unitText (index, true, v);
}

String KVLAudioParameter::getText (float normalisedValue, int /*maximumStringLength*/) const
{
    const auto index = static_cast<unsigned> (paramIndex);
    float v = paramValueFrom0to1 (index, normalisedValue);
    if (v == 0.0f)
        v = 0.0f;

    String text = valueToText (index, false, KVLLanguage::English, true, v).first;
    const String unit = unitText (index, true, v);
    if (unit.isNotEmpty())
        text << " " << unit;

    if (excludedIndicesFlag && std::isfinite (v))
    {
        const long long i = std::llround (v);
        if (i >= 0 && static_cast<unsigned long long> (i) < excludedIndices.size()
            && excludedIndices[static_cast<size_t> (i)])
            text = "(" + text + ")";
    }
    return text;
}

float KVLAudioParameter::getValueForText (const String& hostText) const
{
    const auto index = static_cast<unsigned> (paramIndex);
    const KVLParamSpec& paramRecord = kParamSpecs[index];

    String text = hostText.trim();
    if (text.startsWithChar ('(') && text.endsWithChar (')'))
        text = text.substring (1, text.length() - 1).trim();

    // getText appends the record's unit also to choice labels ("4 x").
    if (paramRecord.unit != nullptr && *paramRecord.unit != '\0')
    {
        const String unit = fromUTF8 (paramRecord.unit);
        if (text.endsWith (" " + unit))
            text = text.dropLastCharacters (unit.length() + 1).trim();
    }

    // Texts that getText makes from labels read back as their values; the
    // leading-number rule alone would turn "On" or "Off" into 0.
    if (paramRecord.choiceLabels.size() >= 2)
    {
        for (size_t i = 0; i < paramRecord.choiceLabels.size(); ++i)
            if (text.equalsIgnoreCase (fromUTF8 (paramRecord.choiceLabels[i])))
                return paramValueTo0to1 (index, static_cast<float> (i));
    }
    else if (paramRecord.choiceLabels.size() == 1 && paramRecord.controlKind == 1)
    {
        if (text.equalsIgnoreCase ("On"))
            return paramValueTo0to1 (index, 1.0f);
        if (text.equalsIgnoreCase ("Off"))
            return paramValueTo0to1 (index, 0.0f);
    }
    for (const auto& label : paramRecord.valueLabels)
        if (hasText (label.text) && text.equalsIgnoreCase (fromUTF8 (label.text)))
            return paramValueTo0to1 (index, label.value);

    // A number beyond float's range is no value either (and converting it
    // to float would be undefined).
    const double number = readLeadingNumber (text);
    if (! std::isfinite (number) || std::fabs (number) > static_cast<double> (std::numeric_limits<float>::max()))
        return getValue();
    return paramValueTo0to1 (index, static_cast<float> (number));
}
} // namespace juce
