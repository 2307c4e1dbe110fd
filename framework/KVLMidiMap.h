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

#include <array>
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

    // The changes that MIDI makes in one block, ordered by sample position
    // and, at equal positions, by arrival. Fixed capacity, preallocated: adding
    // never allocates or locks (audio thread).
    //
    // A block holds up to kCapacity changes as they come. Beyond that, a change
    // for a parameter that already has one in the block replaces the value of
    // that parameter's latest change (which keeps its position); a parameter
    // without one still gets its own entry (room for one per parameter is
    // kept). So no change is lost without trace: every parameter ends the
    // block at the value of its last MIDI change, only its timing within the
    // block coarsens.
    class PendingChanges
    {
    public:
        // Far above what a MIDI cable delivers in the longest host block.
        static constexpr int kCapacity = 4096;

        struct Entry
        {
            int32_t samplePosition = 0;
            PendingChange change;
        };

        PendingChanges() noexcept { clear(); }

        // Starts a new block (the sub-block at position 0 always exists).
        void clear() noexcept
        {
            count = 0;
            merged = 0;
            latest.fill (-1);
        }

        // Adds a change at a position, after those already there. Returns
        // false only for a parameter index outside 0..28 (nothing is stored).
        bool add (int32_t samplePosition, PendingChange change) noexcept;

        bool empty() const noexcept { return count == 0; }
        int size() const noexcept { return count; }
        const Entry& operator[] (int i) const noexcept { return entries[static_cast<size_t> (i)]; }
        const Entry* begin() const noexcept { return entries.data(); }
        const Entry* end() const noexcept { return entries.data() + count; }

        // Changes at one position, in order (tests and diagnostics).
        std::vector<PendingChange> at (int32_t samplePosition) const;
        // Changes that were folded into an earlier change of their parameter
        // because the block was full.
        int mergedCount() const noexcept { return merged; }

    private:
        std::array<Entry, static_cast<size_t> (kCapacity) + kNumParameters> entries {};
        // Index of each parameter's most recently added entry, or -1.
        std::array<int, kNumParameters> latest {};
        int count = 0;
        int merged = 0;
    };

    // The audio thread's copy of a map: one slot per mappable key (pitch bend,
    // controllers 0..127, notes 0..127) holding a parameter index or -1.
    // Lookups, learning and copying neither allocate nor lock; iteration is in
    // key order (kind, then number), like MidiMap.
    class AudioMidiMap
    {
    public:
        static constexpr int kNumKeys = 1 + 128 + 128;

        AudioMidiMap() noexcept { slots.fill (-1); }
        // The valid entries of map (others are left out).
        explicit AudioMidiMap (const MidiMap& map) noexcept;

        // Slot of a key, or -1 when the key cannot be mapped.
        static int slotOf (int kind, int number) noexcept;
        static Key keyOfSlot (int slot) noexcept;

        // The parameter index mapped to (kind, number), or -1.
        int find (int kind, int number) const noexcept;
        // Maps (kind, number) to parameterIndex; false (nothing changes) for
        // an entry that isValidEntry refuses.
        bool set (int kind, int number, int parameterIndex) noexcept;
        void clear() noexcept { slots.fill (-1); }
        bool empty() const noexcept;
        int size() const noexcept;

        // The ordered map (allocates: not for the audio thread).
        MidiMap toMap() const;

        bool operator== (const AudioMidiMap& other) const noexcept { return slots == other.slots; }
        bool operator!= (const AudioMidiMap& other) const noexcept { return slots != other.slots; }

    private:
        std::array<int8_t, kNumKeys> slots {};
    };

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
    static bool applyMidiMessage (const MidiEvent& event, PendingChanges& pendingChanges, const AudioMidiMap& audioMap,
                                  KVLAudioParameter* const* parameters) noexcept;

    // MIDI learn with the block's candidate (the last event that
    // applyMidiMessage did not take while learning was armed): maps
    // (kind, number) to target in audioMap and returns true, unless the
    // candidate is of kind Other, the target is HQ Mode (20) or not a
    // parameter index, or the key is not valid. The caller then hands a copy of
    // the map to the message thread and applies the candidate again.
    static bool learn (const MidiEvent& candidate, int target, AudioMidiMap& audioMap) noexcept;

    static constexpr int kHQModeIndex = 20;
};
} // namespace juce
