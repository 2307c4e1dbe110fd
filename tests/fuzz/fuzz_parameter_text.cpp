// Fuzz target: texts a host hands a parameter (getValueForText) and any float
// it may ask a text for (getText). The first byte picks the parameter; the
// rest is the text, and its first four bytes also a float. Checks, besides
// not crashing: a text gives a finite value (not clamped: a number beyond the
// range reads as beyond 0..1, which the parameter clamps when it is set), and
// the parameter set to it holds a value in 0..1 whose text reads back finite.

#include "framework/KVLAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void check (bool ok, const char* what, const juce::String& text)
{
    if (! ok)
    {
        std::fprintf (stderr, "parameter text fuzz: %s (\"%s\")\n", what, text.toRawUTF8());
        std::abort();
    }
}

bool normalised (float v)
{
    return v >= 0.0f && v <= 1.0f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static KVLAudioProcessor* const processor = new KVLAudioProcessor();
    if (size < 1)
        return 0;
    auto& parameter = *processor->parameters[static_cast<size_t> (data[0] % kNumParameters)];
    // Hosts hand texts as valid strings (the VST3 wrapper converts from
    // UTF-16); JUCE's String itself reads past the end of invalid UTF-8, so
    // such bytes are no input here.
    const auto* utf8 = reinterpret_cast<const char*> (data + 1);
    if (! juce::CharPointer_UTF8::isValidString (utf8, static_cast<int> (size - 1)))
        return 0;
    const auto text = juce::String::fromUTF8 (utf8, static_cast<int> (size - 1));

    const float value = parameter.getValueForText (text);
    check (std::isfinite (value), "value for text not finite", text);
    parameter.setValue (value);
    check (normalised (parameter.getValue()), "parameter set from a text holds a value outside 0..1", text);
    const auto shown = parameter.getText (parameter.getValue(), 1024);
    check (std::isfinite (parameter.getValueForText (shown)), "value for a shown text not finite", shown);

    if (size >= 5)
    {
        float any = 0.0f;
        std::memcpy (&any, data + 1, 4);
        const auto anyText = parameter.getText (any, 64);
        check (std::isfinite (parameter.getValueForText (anyText)), "value for the text of any float not finite", anyText);
    }
    return 0;
}
