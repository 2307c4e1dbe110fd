#pragma once
// The MIDI map: which parameter a controller, a note or pitch bend drives.
//
// The map lives in three places: its saved form (the "MidiMap" attribute of
// the plug-in state, a compact JSON array such as [[[1,7],6],[[2,60],0]]), the
// copy held with the plug-in state on the message thread, and the audio
// thread's own copy. Copies cross threads only inside queued functions.
//
// Every entry of a map that these functions build or accept is valid: kind
// PitchBend with number -1, or Controller / Note with number 0..127, and a
// parameter index 0..28. Entries of another shape never reach a parameter.

#include "product/DVNParamDescriptor.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class KVLAudioParameter;

struct KVLMidi
{
    enum MidiMessageType : int32_t
    {
        PitchBend = 0,
        Controller = 1,
        Note = 2,
        Other = 3
    };

    using Key = std::pair<MidiMessageType, int32_t>;
    // Ordered by kind, then number; values are parameter indices 0..28.
    using MidiMap = std::map<Key, int32_t>;

    // One parsed MIDI message.
    struct MidiEvent
    {
        int32_t samplePosition = 0;
        MidiMessageType kind = Other;
        int32_t number = 0;
        float value = 0.0f;
        bool noteOn = false;
        bool noteOnOrOff = false;
    };

    struct PendingChange
    {
        float normalisedValue = 0.0f;
        int32_t parameterIndex = 0;
    };
    // Sample position -> changes at that position, in arrival order.
    using PendingChanges = std::map<int32_t, std::vector<PendingChange>>;

    // Whether (kind, number) -> index may stand in a map.
    static bool isValidEntry (int kind, int number, int parameterIndex) noexcept;

    // Compact JSON array of [[kind, number], index] in key order; [] when empty.
    // Invalid entries are left out.
    static std::string toJson (const MidiMap& map);

    // Parses the saved form; never throws. Unreadable text gives the empty map;
    // an element of another shape ends the reading (entries before it stay);
    // an entry with a kind, number or index out of range, or a number that is
    // not an integer, is skipped. A repeated key takes the later index.
    static MidiMap fromJson (const std::string& text);

    // Parses one raw MIDI message (status byte first). samplePosition is
    // clamped to [0, max (1, blockLength) - 1]; values are clamped to 0..1.
    static MidiEvent parseMidiMessage (const uint8_t* data, int size, int samplePosition, int blockLength) noexcept;

    // Turns a mapped event into a pending change (audio thread). parameters
    // holds the 29 parameters in index order. Returns true when a change was
    // queued; false for unmapped events, values the parameter does not allow
    // and polyphonic pressure on on/off parameters.
    static bool applyMidiMessage (const MidiEvent& event, PendingChanges& pendingChanges, const MidiMap& audioMap,
                                  KVLAudioParameter* const* parameters);

    // MIDI learn with the block's candidate (the last event that
    // applyMidiMessage did not take while learning was armed): maps
    // (kind, number) to target in audioMap and returns true, unless the
    // candidate is of kind Other, the target is HQ Mode (20) or not a
    // parameter index, or the key is not valid. The caller then hands a copy of
    // the map to the message thread and applies the candidate again.
    static bool learn (const MidiEvent& candidate, int target, MidiMap& audioMap);

    static constexpr int kHQModeIndex = 20;
};
} // namespace juce
