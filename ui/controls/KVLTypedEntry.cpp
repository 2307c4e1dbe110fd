/*
 * Checks typed text and turns it into parameter values, without keeping any state between calls.
 * typedTextFits judges the text while it is being entered, so its patterns also accept unfinished
 * input. parseTypedValue reads the finished text as a named pattern, a note or a number, in that
 * order, and its result may lie outside the range until plainValueForCommit clamps it and puts it
 * on the grid. Choice numbers take a separate path through choiceNumberTarget, which looks for the
 * nearest allowed value.
 */
#include "ui/controls/KVLTypedEntry.h"

#include "ui/controls/KVLStepGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

namespace juce
{
namespace
{
// Each part is optional, so that a text can be typed character by character: an empty text, "-"
// and "." all match. The static is compiled on the first call and shared afterwards.
const std::regex& numberPattern()
{
    static const std::regex r (R"(^\-?\d*\.?\d*[Kk]?$)");
    return r;
}
// One separator is allowed, either a point or a slash, so "1.5" and "1/4t" match but "1.5/4" does
// not.
const std::regex& tempoNumberPattern()
{
    static const std::regex r (R"(^\-?\d*[\.\/]?\d*[KkTtDd]?$)");
    return r;
}
const std::regex& noteOrNumberPattern()
{
    static const std::regex r (R"(^\-?\d*\.?\d*[Kk]?$|^[A-Ga-g][#b]?\-?\d*$)");
    return r;
}
const std::regex& ratioPattern()
{
    static const std::regex r (R"(^\d*\/?\d*$)");
    return r;
}

// The decimal number at the start of the text (0 when there is none).
double leadingNumber (const std::string& text)
{
    return std::strtod (text.c_str(), nullptr);
}

bool hasDigit (const std::string& text)
{
    return text.find_first_of ("0123456789") != std::string::npos;
}

// The limit of 3.0e38 lies just below the largest float, so the cast cannot overflow.
DVNChecked<float> valid (double v)
{
    if (! std::isfinite (v) || std::fabs (v) > 3.0e38)
        return {};
    return DVNChecked<float> (static_cast<float> (v));
}

// Reads a ratio, a number with "k" or a plain number; "1.5k" gives 1500. With a usable host tempo
// a ratio is a note length: "1/4t" at 120 is 0.25 * 2/3 * 240 / 120, about 0.333 seconds, returned
// as 333.3 for milliseconds or 3 for hertz. Without one, the bare quotient is returned and a T or
// D suffix has no effect.
DVNChecked<double> parseNumber (const KVLParamSpec& spec, bool tempoSyncable, const DVNChecked<double>& hostTempo,
                                const std::string& text)
{
    if (! hasDigit (text))
        return {};
    const auto slash = text.find ('/');
    if (slash != std::string::npos)
    {
        // With more than one slash, just the number before the first one counts.
        const bool twoParts = text.find ('/', slash + 1) == std::string::npos;
        if (! twoParts)
            return DVNChecked<double> (leadingNumber (text));
        const std::string first = text.substr (0, slash), second = text.substr (slash + 1);
        const double numerator = leadingNumber (first), denominator = leadingNumber (second);
        // This also catches an unfinished "1/", since an empty second part reads as 0.
        if (denominator == 0.0)
            return {}; // a ratio with a zero divisor has no value
        double r = numerator / denominator;
        if (tempoSyncable && hostTempo.isValid() && *hostTempo != 0.0 && std::isfinite (*hostTempo))
        {
            if (second.find_first_of ("Tt") != std::string::npos)
                r *= 0.6666666666666666;
            else if (second.find_first_of ("Dd") != std::string::npos)
                r *= 1.5;
            const double seconds = r * 240.0 / *hostTempo; // a whole note is four beats
            if (spec.unitKind == kUnitMilliseconds)
                return DVNChecked<double> (seconds * 1000.0);
            if (spec.unitKind == kUnitHertz)
            {
                // Written as a negation so that NaN is refused along with zero and negative
                // lengths, before the division.
                if (! (seconds > 0.0))
                    return {};
                return DVNChecked<double> (1.0 / seconds);
            }
            return DVNChecked<double> (seconds);
        }
        return DVNChecked<double> (r);
    }
    const auto k = text.find_first_of ("kK");
    if (k != std::string::npos)
        return DVNChecked<double> (leadingNumber (text.substr (0, k)) * 1000.0);
    return DVNChecked<double> (leadingNumber (text));
}

// Gives the frequency of a note name in hertz. The first character must be a letter from a to g in
// either case, because it indexes the table; parseTypedValue checks this. Without an octave the
// table's own applies, so "a" gives note 69 and 440.
DVNChecked<double> parseNote (const std::string& text)
{
    static const int bases[] = { 69, 71, 60, 62, 64, 65, 67 }; // a b c d e f g
    const char letter = static_cast<char> (std::tolower (static_cast<unsigned char> (text[0])));
    int note = bases[letter - 'a'];
    // An accidental counts only at position 1. This keeps the note letter of "b3" from being read
    // as a flat, while "bb3" has its last "b" at 1 and is lowered.
    const auto sharp = text.rfind ('#');
    const auto flat = text.rfind ('b');
    if (sharp == 1)
        ++note;
    else if (flat == 1)
        --note;

    if (hasDigit (text))
    {
        size_t start = text.size();
        while (start > 0 && std::isdigit (static_cast<unsigned char> (text[start - 1])))
            --start;
        if (start < text.size())
        {
            const std::string digits = text.substr (start);
            // Long digit runs are far outside the octave range: keep the base note.
            long octave = digits.size() > 3 ? 1000 : std::strtol (digits.c_str(), nullptr, 10);
            if (start > 0 && text[start - 1] == '-')
                octave = -octave;
            // Octave 4 leaves the table value unchanged: "a3" is 69 - 48 + 36 = 57, which is 220
            // Hz. An octave outside -1 to 10 is ignored, so "a12" is still 440. Within it the note
            // can leave 0 to 143 through an accidental, as "cb-1" does with -1, and is then
            // invalid.
            if (octave >= -1 && octave <= 10)
            {
                note = note - 48 + 12 * static_cast<int> (octave);
                if (note < 0 || note > 143)
                    return {};
            }
        }
    }
    return DVNChecked<double> (440.0 * std::pow (1.0594630943592953, static_cast<double> (note - 69)));
}

// Maps a value to the index of the closest entry in choiceValues, which must be non-empty and
// ascending. With 1, 2 and 4, a value of 3.5 gives index 2, and 3, halfway between, gives the
// lower index 1.
float choiceIndexFor (const KVLParamSpec& spec, float v)
{
    const auto& values = spec.choiceValues;
    if (v < values.front())
        return spec.minValue;
    if (v > values.back())
        return spec.maxValue;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (values[i] == v)
            return static_cast<float> (i);
        if (values[i] > v)
        {
            // i is at least 1 here, since values below the first entry have already returned.
            const float below = v - values[i - 1], above = values[i] - v;
            return static_cast<float> (above < below ? i : i - 1);
        }
    }
    return spec.maxValue;
}
} // namespace

bool typedTextFits (int entryMode, bool tempoSyncable, const String& text)
{
    const std::string s = text.toStdString();
    switch (entryMode)
    {
        case kEntryNumber: return std::regex_match (s, tempoSyncable ? tempoNumberPattern() : numberPattern());
        case kEntryNumberOrNote: return std::regex_match (s, noteOrNumberPattern());
        case kEntryRatio: return std::regex_match (s, ratioPattern());
        default: return false;
    }
}

DVNChecked<float> parseTypedValue (const KVLParamSpec& spec, bool tempoSyncable, const DVNChecked<double>& hostTempo,
                                   const String& text)
{
    const std::string s = text.toStdString();
    if (s.empty())
        return {};

    // Patterns come before notes and numbers, and the first match wins; its position in the list
    // is the value.
    for (size_t i = 0; i < spec.entryPatterns.size(); ++i)
        if (std::regex_match (s, spec.entryPatterns[i]))
            return DVNChecked<float> (static_cast<float> (i));

    // The first letter alone decides between note and number; the entry mode is not consulted.
    const bool isNote = std::string ("ABCDEFGabcdefg").find (s[0]) != std::string::npos;
    const DVNChecked<double> parsed = isNote ? parseNote (s) : parseNumber (spec, tempoSyncable, hostTempo, s);
    if (! parsed.isValid())
        return {};
    DVNChecked<float> value = valid (*parsed);
    if (! value.isValid() || spec.choiceValues.empty())
        return value;
    return DVNChecked<float> (choiceIndexFor (spec, *value));
}

float plainValueForCommit (int index, float value)
{
    const auto& d = kDSPParamDescriptors[static_cast<unsigned> (index)];
    // NaN would pass through both the clamp and the grid, so it is replaced by the default first.
    if (std::isnan (value))
        return d.defaultValue;
    const float clamped = value <= d.minValue ? d.minValue : (value >= d.maxValue ? d.maxValue : value);
    return quantiseToGrid (index, kStepFine, clamped);
}

int selectableChoiceCount (const KVLParamSpec& spec)
{
    const auto& excluded = spec.excludedIntegers;
    if (! excluded.empty())
    {
        // Searches from the top for the last value that is not excluded: with 1 and 3 excluded out
        // of 0 to 3, the highest is 2 and the count 3. The count covers excluded values below it,
        // which choiceNumberTarget then steps around.
        for (size_t i = excluded.size(); i-- > 0;)
            if (! excluded[i])
                return static_cast<int> (i) + 1;
        return 0;
    }
    return static_cast<int> (std::floor (spec.maxValue) - std::ceil (spec.minValue)) + 1;
}

DVNChecked<float> choiceNumberTarget (int index, const String& text, const std::function<bool (float)>& isAllowed)
{
    const auto& d = kDSPParamDescriptors[static_cast<unsigned> (index)];
    const double n = leadingNumber (text.toStdString());
    // "3" stands for value 2. Zero and text without a number both end up at 0 instead of going
    // negative.
    const double i = n - 1.0 > 0.0 ? n - 1.0 : 0.0; // choice numbers count from 1
    const float q = quantiseToGrid (index, kStepFine, static_cast<float> (std::min (i, 3.0e38)));
    if (isAllowed (q))
        return q;
    // Looks outwards in whole steps for the closest allowed value on each side. If 3 is refused
    // while 2 and 5 are allowed, the distances are 1 and 2 and 2 is chosen; if one side has none,
    // the other is taken.
    DVNChecked<float> below, above;
    for (float v = q - 1.0f; v >= d.minValue; v -= 1.0f)
        if (isAllowed (v)) { below = v; break; }
    for (float v = q + 1.0f; v <= d.maxValue; v += 1.0f)
        if (isAllowed (v)) { above = v; break; }
    if (below.isValid() && above.isValid())
        return (q - *below) < (*above - q) ? below : above;
    return below.isValid() ? below : above;
}

String typedTextForDisplay (const String& text)
{
    String shown = text;
    if (text.length() > 1)
    {
        // The signs are replaced before upper-casing, because afterwards a flat could not be told
        // from the letter B.
        if (text.lastIndexOfChar ('#') == 1)
            shown = text.substring (0, 1) + String::charToString (juce_wchar (0x266F)) + text.substring (2);
        else if (text.lastIndexOfChar ('b') == 1)
            shown = text.substring (0, 1) + String::charToString (juce_wchar (0x266D)) + text.substring (2);
    }
    return shown.toUpperCase();
}
} // namespace juce
