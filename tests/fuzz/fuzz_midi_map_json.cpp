// Fuzz target: the MIDI map's saved text (a JSON array of [[kind, number],
// index]) and raw MIDI messages. Checks, besides not crashing: a parsed map
// holds only valid entries, survives its own text and the audio thread's
// table unchanged; a parsed message stays within its block and value range.

#include "framework/KVLMidiMap.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "MIDI map fuzz: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using juce::KVLMidi;
    const std::string text (reinterpret_cast<const char*> (data), size);
    const auto map = KVLMidi::fromJson (text);
    for (const auto& [key, index] : map)
        check (KVLMidi::isValidEntry (key.first, key.second, index), "invalid entry");
    check (KVLMidi::fromJson (KVLMidi::toJson (map)) == map, "map does not survive its own text");
    check (KVLMidi::AudioMidiMap (map).toMap() == map, "map does not survive the audio table");

    // The same bytes as MIDI messages of up to three bytes.
    for (size_t i = 0; i < size; i += 3)
    {
        const int length = static_cast<int> (std::min<size_t> (3, size - i));
        const int position = data[i] * 7 - 300;
        const auto event = KVLMidi::parseMidiMessage (data + i, length, position, 64);
        check (event.samplePosition >= 0 && event.samplePosition < 64, "position outside the block");
        check (event.value >= 0.0f && event.value <= 1.0f, "value outside 0..1");
    }
    return 0;
}
