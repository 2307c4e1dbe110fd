/*
 * Carries MIDI mappings between their saved JSON text, an ordered map and a flat slot table, and
 * turns raw MIDI bytes into parameter changes. On the audio path parseMidiMessage makes an event,
 * applyMidiMessage looks up its key in the slot table and converts the value, and PendingChanges
 * keeps the result in sample order. Learning writes a new key into that same slot table. Reading,
 * writing and setting entries share one validity check, so the three forms agree on what a mapping
 * may be.
 */
#include "framework/KVLMidiMap.h"

#include "framework/KVLAudioParameter.h"
#include "product/DVNParamValues.h"

#include <nlohmann/json.hpp>

namespace juce
{
// Pitch bend has no number of its own, so -1 is its one accepted number and gives it a single key.
// Kind Other falls to the default and cannot be mapped.
bool KVLMidi::isValidEntry (int kind, int number, int parameterIndex) noexcept
{
    if (parameterIndex < 0 || parameterIndex >= static_cast<int> (kNumParameters))
        return false;
    switch (kind)
    {
        case PitchBend: return number == -1;
        case Controller:
        case Note: return number >= 0 && number <= 127;
        default: return false;
    }
}

std::string KVLMidi::toJson (const MidiMap& map)
{
    // Starting from an explicit array makes an empty map come out as [] and not as null.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [key, index] : map)
        if (isValidEntry (key.first, key.second, index))
            array.push_back (nlohmann::json::array (
                { nlohmann::json::array ({ static_cast<int> (key.first), key.second }), index }));
    return array.dump();
}

namespace
{
// The integer value of a JSON number that is an integer within int range.
bool readInteger (const nlohmann::json& j, int& out)
{
    // The unsigned test comes first because is_number_integer is also true for unsigned numbers.
    // Read as int64_t, 18446744073709551615 would wrap to -1, which is a valid number for pitch
    // bend.
    if (j.is_number_unsigned())
    {
        const auto v = j.get<uint64_t>();
        if (v > 0x7fffffffu)
            return false;
        out = static_cast<int> (v);
        return true;
    }
    if (j.is_number_integer())
    {
        const auto v = j.get<int64_t>();
        if (v < -0x7fffffff || v > 0x7fffffff)
            return false;
        out = static_cast<int> (v);
        return true;
    }
    return false;
}

enum class EntryResult { Valid, Skip, Stop };

// Stop means the element has the wrong shape, Skip that the shape is right but a value is
// unusable: [[1,7],"6"] stops the reading, while [[1,200],6] and [[1,7.5],6] are only skipped. The
// map changes only on Valid.
EntryResult readEntry (const nlohmann::json& element, KVLMidi::MidiMap& map)
{
    if (! element.is_array() || element.size() != 2)
        return EntryResult::Stop;
    const nlohmann::json& key = element[0];
    const nlohmann::json& index = element[1];
    if (! key.is_array() || key.size() != 2 || ! key[0].is_number() || ! key[1].is_number()
        || ! index.is_number())
        return EntryResult::Stop;

    int kind = 0, number = 0, parameterIndex = 0;
    if (! readInteger (key[0], kind) || ! readInteger (key[1], number) || ! readInteger (index, parameterIndex)
        || ! KVLMidi::isValidEntry (kind, number, parameterIndex))
        return EntryResult::Skip;

    // Assignment, not emplace, lets a repeated key take the later index: [[1,7],6] followed by
    // [[1,7],3] leaves 3.
    map[{ static_cast<KVLMidi::MidiMessageType> (kind), number }] = parameterIndex;
    return EntryResult::Valid;
}
} // namespace

KVLMidi::MidiMap KVLMidi::fromJson (const std::string& text)
{
    MidiMap map;
    if (text.empty())
        return map;

    // The first false turns exceptions off, so malformed text comes back as a discarded value; the
    // second refuses comments in the text.
    const nlohmann::json parsed = nlohmann::json::parse (text, nullptr, false, false);
    if (parsed.is_discarded() || parsed.is_null())
        return map;

    // For an object the loop visits the member values and ignores their names.
    if (parsed.is_array() || parsed.is_object())
    {
        for (const auto& element : parsed)
            if (readEntry (element, map) == EntryResult::Stop)
                break;
    }
    else
    {
        // A lone number, string or boolean is not an array, so readEntry stops and the map stays
        // empty.
        readEntry (parsed, map);
    }
    return map;
}

KVLMidi::MidiEvent KVLMidi::parseMidiMessage (const uint8_t* data, int size, int samplePosition,
                                              int blockLength) noexcept
{
    MidiEvent e;
    // A block length of 0 or less counts as 1, so last is never negative. With 512 samples,
    // position 600 becomes 511.
    const int last = (blockLength > 1 ? blockLength : 1) - 1;
    e.samplePosition = samplePosition < 0 ? 0 : (samplePosition > last ? last : samplePosition);

    const auto clamp01 = [] (float v) { return v > 0.0f ? (v >= 1.0f ? 1.0f : v) : 0.0f; };

    // The event keeps kind Other here, which has no slot, so a later lookup finds nothing.
    if (data == nullptr || size < 1)
        return e;
    const int status = data[0];
    // A data byte that is absent from a short message reads as 0.
    const int b1 = size > 1 ? (data[1] & 0x7f) : 0;
    const int b2 = size > 2 ? (data[2] & 0x7f) : 0;

    // The status ranges span all 16 channels, so a mapping responds to its key on any channel.
    if (status >= 0xe0 && status <= 0xef)
    {
        e.kind = PitchBend;
        e.number = -1;
        // The second data byte holds the high seven bits: the centre position, bytes 0 and 64,
        // gives 8192 / 16383, just above 0.5.
        e.value = clamp01 (static_cast<float> (b2 * 128 + b1) / 16383.0f);
    }
    else if (status >= 0xb0 && status <= 0xbf)
    {
        e.kind = Controller;
        e.number = b1;
        e.value = clamp01 (static_cast<float> (b2) / 127.0f);
    }
    else if (status >= 0x80 && status <= 0x9f)
    {
        e.kind = Note;
        e.number = b1;
        e.value = clamp01 (static_cast<float> (b2) / 127.0f);
        // A note-on with velocity 0 is a note off by MIDI convention; noteOnOrOff still marks it
        // as a real key event.
        e.noteOn = status >= 0x90 && b2 != 0;
        e.noteOnOrOff = true;
    }
    else if (status >= 0xa0 && status <= 0xaf)
    {
        // Polyphonic pressure shares the key of its note. noteOnOrOff stays false, which is how
        // applyMidiMessage tells the two apart.
        e.kind = Note;
        e.number = b1;
        e.value = clamp01 (static_cast<float> (b2) / 127.0f);
    }
    return e;
}

bool KVLMidi::applyMidiMessage (const MidiEvent& e, PendingChanges& pendingChanges, const AudioMidiMap& audioMap,
                                KVLAudioParameter* const* parameters) noexcept
{
    const int i = audioMap.find (e.kind, e.number);
    if (i < 0 || i >= static_cast<int> (kNumParameters) || parameters == nullptr || parameters[i] == nullptr)
        return false;
    KVLAudioParameter& parameter = *parameters[i];

    // p is in the parameter's own units, not 0..1. On a two-step parameter any velocity above 0
    // switches on and the note off switches off, so the parameter is on while the key is held.
    float p = 0.0f;
    bool queue = true;
    if (e.kind == Note && parameter.getNumSteps() == 2)
    {
        if (e.noteOnOrOff)
            p = e.noteOn ? 1.0f : 0.0f;
        else
            queue = false; // polyphonic pressure
    }
    else if (e.kind == Note && e.noteOnOrOff && ! e.noteOn)
    {
        p = 0.0f; // note off: 0, unsnapped
    }
    else
    {
        p = paramValueFrom0to1 (static_cast<unsigned> (i), e.value);
    }

    if (! parameter.isValueAllowed (p))
        return false;

    // Converting p back, not passing e.value on, queues the value the parameter will really take
    // after snapping.
    const float n = paramValueTo0to1 (static_cast<unsigned> (i), p);
    if (! queue)
        return false;
    return pendingChanges.add (e.samplePosition, { n, i });
}

bool KVLMidi::learn (const MidiEvent& candidate, int target, AudioMidiMap& audioMap) noexcept
{
    if (candidate.kind == Other || target == kHQModeIndex)
        return false;
    // This replaces what the key drove before. Other keys mapped to the same target stay, so
    // several controllers can drive one parameter.
    return audioMap.set (candidate.kind, candidate.number, target);
}

// ---------------------------------------------------------------------------
// Pending changes

bool KVLMidi::PendingChanges::add (int32_t samplePosition, PendingChange change) noexcept
{
    if (change.parameterIndex < 0 || change.parameterIndex >= static_cast<int> (kNumParameters))
        return false;

    const auto parameter = static_cast<size_t> (change.parameterIndex);
    if (count >= kCapacity && latest[parameter] >= 0)
    {
        // Full: fold into the parameter's latest change.
        entries[static_cast<size_t> (latest[parameter])].change.normalisedValue = change.normalisedValue;
        ++merged;
        return true;
    }
    // (Past kCapacity, the room kept for one change per parameter takes it: a
    // parameter gets at most one entry there, so that room never runs out.)

    // Insert after every entry at or before this position; MIDI arrives in
    // position order, so this is nearly always the end.
    int k = count;
    // The strict comparison keeps arrival order at equal positions: adding 10 to 0, 10, 20 moves
    // only 20 and stores the new entry at index 2.
    while (k > 0 && entries[static_cast<size_t> (k - 1)].samplePosition > samplePosition)
    {
        auto& moved = entries[static_cast<size_t> (k)];
        moved = entries[static_cast<size_t> (k - 1)];
        // latest must follow an entry that moves, or a later fold would overwrite another
        // parameter's value.
        auto& movedLatest = latest[static_cast<size_t> (moved.change.parameterIndex)];
        if (movedLatest == k - 1)
            movedLatest = k;
        --k;
    }
    entries[static_cast<size_t> (k)] = { samplePosition, change };
    latest[parameter] = k;
    ++count;
    return true;
}

std::vector<KVLMidi::PendingChange> KVLMidi::PendingChanges::at (int32_t samplePosition) const
{
    std::vector<PendingChange> changes;
    for (const auto& entry : *this)
        if (entry.samplePosition == samplePosition)
            changes.push_back (entry.change);
    return changes;
}

// ---------------------------------------------------------------------------
// The audio thread's map

KVLMidi::AudioMidiMap::AudioMidiMap (const MidiMap& map) noexcept : AudioMidiMap()
{
    // The delegated constructor has already set the slots to -1; set refuses invalid entries, and
    // their result is ignored.
    for (const auto& [key, index] : map)
        set (key.first, key.second, index);
}

// Slot 0 is pitch bend, 1..128 are controllers and 129..256 are notes: controller 7 is slot 8 and
// note 60 is slot 189.
int KVLMidi::AudioMidiMap::slotOf (int kind, int number) noexcept
{
    switch (kind)
    {
        case PitchBend: return number == -1 ? 0 : -1;
        case Controller: return number >= 0 && number <= 127 ? 1 + number : -1;
        case Note: return number >= 0 && number <= 127 ? 129 + number : -1;
        default: return -1;
    }
}

// The inverse of slotOf: 189 - 129 gives note 60 again. The slot is not checked against the upper
// end, so callers pass 0 to kNumKeys - 1.
KVLMidi::Key KVLMidi::AudioMidiMap::keyOfSlot (int slot) noexcept
{
    if (slot <= 0)
        return { PitchBend, -1 };
    if (slot <= 128)
        return { Controller, slot - 1 };
    return { Note, slot - 129 };
}

int KVLMidi::AudioMidiMap::find (int kind, int number) const noexcept
{
    const int slot = slotOf (kind, number);
    return slot < 0 ? -1 : slots[static_cast<size_t> (slot)];
}

bool KVLMidi::AudioMidiMap::set (int kind, int number, int parameterIndex) noexcept
{
    if (! isValidEntry (kind, number, parameterIndex))
        return false;
    // The validity check above guarantees that slotOf gives a real slot here and that the index
    // fits in int8_t.
    slots[static_cast<size_t> (slotOf (kind, number))] = static_cast<int8_t> (parameterIndex);
    return true;
}

bool KVLMidi::AudioMidiMap::empty() const noexcept { return size() == 0; }

int KVLMidi::AudioMidiMap::size() const noexcept
{
    int n = 0;
    for (const int8_t index : slots)
        n += index >= 0 ? 1 : 0;
    return n;
}

KVLMidi::MidiMap KVLMidi::AudioMidiMap::toMap() const
{
    MidiMap map;
    // Ascending slots are already in the map's key order, and each slot yields a different key, so
    // no emplace is refused.
    for (int slot = 0; slot < kNumKeys; ++slot)
        if (const int index = slots[static_cast<size_t> (slot)]; index >= 0)
            map.emplace (keyOfSlot (slot), index);
    return map;
}
} // namespace juce
