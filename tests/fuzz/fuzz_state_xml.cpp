// Fuzz target: the saved state as a host hands it back (JUCE's binary XML
// form, or anything at all). Checks, besides not crashing: bytes that are
// refused leave the state exactly as it was; whatever is taken reads back as
// itself (restoring the state saved afterwards gives the same bytes); the MIDI
// map keeps only valid entries.

#include "framework/KVLAudioProcessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::MemoryBlock save (KVLAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "state fuzz: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // One instance for the whole run (building one per input would dominate);
    // every input starts from the defaults.
    static KVLAudioProcessor* const processor = new KVLAudioProcessor();
    static const juce::MemoryBlock defaults = save (*processor);
    auto& state = processor->pluginState;
    const auto& params = processor->getParameters();

    state.setStateInformation (defaults.getData(), static_cast<int> (defaults.getSize()), params);
    const auto before = save (*processor);
    const bool taken = state.setStateInformation (data, static_cast<int> (size), params);
    const auto after = save (*processor);
    if (! taken)
    {
        check (after == before, "a refused state changed the saved state");
    }
    else
    {
        state.setStateInformation (after.getData(), static_cast<int> (after.getSize()), params);
        check (save (*processor) == after, "a restored state does not read back as itself");
    }
    for (const auto& [key, index] : state.getMidiMap())
        check (juce::KVLMidi::isValidEntry (key.first, key.second, index), "invalid MIDI map entry kept");

    // The maps handed to the audio thread are taken by a block (before
    // preparing, a block only runs the queued functions).
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    return 0;
}
