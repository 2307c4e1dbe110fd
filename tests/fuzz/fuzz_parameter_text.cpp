// Fuzz target: texts a host hands a parameter (getValueForText) and any float
// it may ask a text for (getText). The first byte picks the parameter; the
// rest is the text, and its first four bytes also a float. Checks, besides
// not crashing: a text gives a normalised value in 0..1; the text of a value
// gives a value in 0..1 again.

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
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 1), static_cast<int> (size - 1));

    const float value = parameter.getValueForText (text);
    check (normalised (value), "value for text outside 0..1", text);
    const auto shown = parameter.getText (value, 1024);
    check (normalised (parameter.getValueForText (shown)), "value for a shown text outside 0..1", shown);

    if (size >= 5)
    {
        float any = 0.0f;
        std::memcpy (&any, data + 1, 4);
        const auto anyText = parameter.getText (any, 64);
        check (normalised (parameter.getValueForText (anyText)), "value for the text of any float outside 0..1", anyText);
    }
    return 0;
}
