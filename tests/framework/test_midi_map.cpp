/*
 * Checks how MIDI bytes become parameter changes, and how the map from MIDI keys to parameter
 * indices is stored, learnt and applied. Bytes are parsed into an event, the event's kind and
 * number are looked up in an AudioMidiMap, and the resulting normalised value is queued in
 * PendingChanges at the event's sample position. The same map also travels as an ordered MidiMap
 * and as compact JSON text, which is the form the plugin state keeps. Parameter indices run from 0
 * to 28, and tests on both sides of that range expect other indices to be refused or dropped.
 */
#include "FrameworkTestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using juce::KVLMidi;
using lumeris::test::FrameworkTestProcessor;

// Builds an event from raw bytes through the real parser, so the tests below depend on its scaling
// and position clamping too. The defaults put the event at the first sample of a 512-sample block.
KVLMidi::MidiEvent event (std::initializer_list<uint8_t> bytes, int position = 0, int blockLength = 512)
{
    const std::vector<uint8_t> data (bytes);
    return KVLMidi::parseMidiMessage (data.data(), static_cast<int> (data.size()), position, blockLength);
}

TEST (MidiMapJson, WrittenCompactlyInKeyOrder)
{
    // The note is listed first on purpose: the text has to come out in key order, where kind 1
    // (Controller) precedes kind 2 (Note). Each entry is written as [[kind, number], index].
    KVLMidi::MidiMap map { { { KVLMidi::Note, 60 }, 0 }, { { KVLMidi::Controller, 7 }, 6 } };
    EXPECT_EQ (KVLMidi::toJson (map), "[[[1,7],6],[[2,60],0]]");
    EXPECT_EQ (KVLMidi::toJson ({}), "[]");
    EXPECT_EQ (KVLMidi::fromJson ("[[[1,7],6],[[2,60],0]]"), map);
}

struct JsonCase
{
    const char* text;
    KVLMidi::MidiMap expected;
};

TEST (MidiMapJson, ReadingIsForgiving)
{
    using M = KVLMidi::MidiMap;
    // Two kinds of failure are told apart. An entry with numbers out of range or with a fraction
    // costs only itself: after 29, -1, kind 3, number 128 and a pitch bend numbered 5, the entry
    // for controller 9 is still read. A string or a boolean in the wrong place ends the reading,
    // so [1,11] after the "true" key is lost while [1,10] before it stays. 4294967302 is 2^32 + 6,
    // which would pass for index 6 if it were cut to 32 bits.
    const JsonCase cases[] = {
        { "", M {} },
        { "not json", M {} },
        { "[[[1,7],6],[[2,60],0]", M {} },                                  // truncated
        { "[[[1,7],6],\"x\",[[1,8],9]]", M { { { KVLMidi::Controller, 7 }, 6 } } }, // stops at "x"
        { "[[[1,7],6],[[1,7],9]]", M { { { KVLMidi::Controller, 7 }, 9 } } }, // later wins
        { "null", M {} },
        { "{\"a\":[[1,7],6]}", M { { { KVLMidi::Controller, 7 }, 6 } } },   // object member values
        { "[[1,7],6]", M {} },                                               // one entry, not in an array: its elements do not convert
        { "[[[1,7],29],[[1,8],-1],[[3,0],1],[[1,128],1],[[0,5],1],[[1,9],1]]", M { { { KVLMidi::Controller, 9 }, 1 } } },
        { "[[[1,7],6.5],[[1.0,8],2],[[1,10],3],[[true,9],2],[[1,11],3]]", M { { { KVLMidi::Controller, 10 }, 3 } } },
        { "[[[1,7],4294967302]]", M {} },
        { "[[[0,-1],28]]", M { { { KVLMidi::PitchBend, -1 }, 28 } } },
        { "[[[1,7],6] ,  [[1,8],[]]]", M { { { KVLMidi::Controller, 7 }, 6 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KVLMidi::fromJson (c.text), c.expected) << c.text;
}

TEST (MidiEvents, Parsing)
{
    // Pitch bend carries 14 bits, low byte first: 127 + 127 * 128 = 16383 gives exactly 1. The
    // bytes 0x00, 0x40 give 64 * 128 = 8192, slightly above the middle of the range. Having no
    // number of its own, the bend is keyed with -1.
    auto bend = event ({ 0xe0, 0x7f, 0x7f });
    EXPECT_EQ (bend.kind, KVLMidi::PitchBend);
    EXPECT_EQ (bend.number, -1);
    EXPECT_EQ (bend.value, 1.0f);
    EXPECT_FLOAT_EQ (event ({ 0xe0, 0x00, 0x40 }).value, 8192.0f / 16383.0f);

    // Position 700 lies past the 512-sample block and is pulled back to its last sample, 511.
    // Status 0xb3 is a controller on another channel than 0xb0.
    auto cc = event ({ 0xb3, 7, 127 }, 700, 512);
    EXPECT_EQ (cc.kind, KVLMidi::Controller);
    EXPECT_EQ (cc.number, 7);
    EXPECT_EQ (cc.value, 1.0f);
    EXPECT_EQ (cc.samplePosition, 511);

    // By MIDI convention a note on with velocity 0 is a note off, so noteOn is false although the
    // status byte says 0x90.
    auto offByVelocity = event ({ 0x90, 60, 0 });
    EXPECT_EQ (offByVelocity.kind, KVLMidi::Note);
    EXPECT_FALSE (offByVelocity.noteOn);
    EXPECT_TRUE (offByVelocity.noteOnOrOff);

    // Key pressure shares the Note kind and so finds the same map entry as the key itself;
    // noteOnOrOff is what separates the two.
    auto pressure = event ({ 0xa0, 60, 64 });
    EXPECT_EQ (pressure.kind, KVLMidi::Note);
    EXPECT_FALSE (pressure.noteOnOrOff);

    auto channelPressure = event ({ 0xd0, 10 });
    EXPECT_EQ (channelPressure.kind, KVLMidi::Other);
    EXPECT_EQ (channelPressure.number, 0);
    // A negative position is raised to 0. With a block length of 0 the last sample would be -1,
    // and the result still has to be 0.
    EXPECT_EQ (event ({ 0xb0, 1, 1 }, -5, 0).samplePosition, 0);
}

class MidiApply : public ::testing::Test
{
protected:
    // Returns whether the event led to a queued change. The tests read the outcome from pending,
    // not from the processor's parameters.
    bool apply (const KVLMidi::MidiEvent& e) { return KVLMidi::applyMidiMessage (e, pending, map, processor.parameters.data()); }
    // Finds the first queued change for the index, or -1, which no normalised value can be.
    // Because the first one wins, a test has to clear pending before it looks at the next event
    // for the same parameter.
    float onlyPending (int index)
    {
        for (const auto& entry : pending)
            if (entry.change.parameterIndex == index)
                return entry.change.normalisedValue;
        return -1.0f;
    }

    FrameworkTestProcessor processor;
    KVLMidi::AudioMidiMap map;
    KVLMidi::PendingChanges pending;
};

TEST_F (MidiApply, ControllerOnSpeed)
{
    map.set (KVLMidi::Controller, 7, 2);
    EXPECT_TRUE (apply (event ({ 0xb0, 7, 127 }, 100)));
    ASSERT_EQ (pending.at (100).size(), 1u);
    EXPECT_EQ (pending.at (100)[0].normalisedValue, 1.0f);
    pending.clear();
    // Controller value 0 means the bottom of the parameter's range, here 0.1 Hz, and not a plain
    // 0. A note off differs: it asks for plain 0, which Speed refuses in the next test.
    EXPECT_TRUE (apply (event ({ 0xb0, 7, 0 })));
    EXPECT_FLOAT_EQ (paramValueFrom0to1 (2, onlyPending (2)), 0.1f);
    EXPECT_FALSE (apply (event ({ 0xb0, 8, 0 }))); // unmapped
}

TEST_F (MidiApply, NotesOnOnOffParametersAndOthers)
{
    map.set (KVLMidi::Note, 60, 20); // HQ Mode
    map.set (KVLMidi::Note, 61, 2);  // Speed
    map.set (KVLMidi::Note, 62, 6);  // Amount
    // On a two-state parameter velocity does not count: 100 gives 1.0 and not 100/127, and the
    // note off below gives 0.0 despite its release velocity of 100.
    EXPECT_TRUE (apply (event ({ 0x90, 60, 100 })));
    EXPECT_EQ (onlyPending (20), 1.0f);
    pending.clear();
    EXPECT_TRUE (apply (event ({ 0x80, 60, 100 })));
    EXPECT_EQ (onlyPending (20), 0.0f);
    pending.clear();
    EXPECT_FALSE (apply (event ({ 0xa0, 60, 100 }))); // pressure changes nothing
    EXPECT_TRUE (pending.empty());
    EXPECT_FALSE (apply (event ({ 0x80, 61, 0 })));   // 0 Hz is below Speed's minimum
    EXPECT_TRUE (apply (event ({ 0x80, 62, 0 })));    // Amount takes 0
    EXPECT_EQ (onlyPending (6), 0.0f);
}

// Note on and pressure on a parameter with more than two steps, and pitch
// bend: the curve value of the event's value, snapped.
TEST_F (MidiApply, VelocityPressureAndBendFollowTheCurveSnapped)
{
    map.set (KVLMidi::Note, 62, 6);    // Amount
    map.set (KVLMidi::PitchBend, -1, 14); // Input Gain
    EXPECT_TRUE (apply (event ({ 0x90, 62, 127 })));
    EXPECT_EQ (onlyPending (6), 1.0f);
    pending.clear();
    EXPECT_TRUE (apply (event ({ 0xa0, 62, 64 }))); // pressure: 64/127 of 100 %, snapped to 50 %
    EXPECT_FLOAT_EQ (paramValueFrom0to1 (6, onlyPending (6)), 50.0f);
    EXPECT_FLOAT_EQ (onlyPending (6), paramValueTo0to1 (6, 50.0f));
    pending.clear();
    EXPECT_TRUE (apply (event ({ 0xe0, 0x00, 0x40 }))); // centre: 36 * 8192/16383 - 24 = -5.998, snapped to -6.0 dB
    // -6 dB in the range -24 to 12 is 18/36 = 0.5. The comparison is exact, so the queued value
    // has to be the snapped one and not the raw bend value near it.
    EXPECT_EQ (onlyPending (14), paramValueTo0to1 (14, -6.0f));
    pending.clear();
    EXPECT_TRUE (apply (event ({ 0xe0, 0x7f, 0x7f })));
    EXPECT_EQ (onlyPending (14), 1.0f);
}

TEST_F (MidiApply, ExcludedValuesAndDamagedMapsNeverReachAParameter)
{
    map.set (KVLMidi::Controller, 1, 21);
    processor.parameter (21).setExcludedValues ({ 4.0f });
    // Parameter 21 has the values 0 to 7. 127 * 4 / 7 = 72.57 rounds to 73, and 73/127 * 7 = 4.02
    // snaps to 4, the excluded value, so nothing is queued.
    EXPECT_FALSE (apply (event ({ 0xb0, 1, static_cast<uint8_t> (std::lround (127.0 * 4.0 / 7.0)) })));
    // A damaged map cannot even hold other indices or keys.
    EXPECT_FALSE (map.set (KVLMidi::Controller, 2, 29));
    EXPECT_FALSE (map.set (KVLMidi::Controller, 3, -1));
    EXPECT_FALSE (map.set (KVLMidi::Other, 0, 3));
    EXPECT_FALSE (map.set (KVLMidi::PitchBend, 0, 3));
    EXPECT_FALSE (apply (event ({ 0xb0, 2, 64 })));
    EXPECT_FALSE (apply (event ({ 0xb0, 3, 64 })));
    EXPECT_TRUE (pending.empty());
    // The queue checks the index itself and does not rely on the map having done so.
    EXPECT_FALSE (pending.add (0, { 0.5f, 29 }));
    EXPECT_FALSE (pending.add (0, { 0.5f, -1 }));
    EXPECT_TRUE (pending.empty());
}

TEST (AudioMidiMap, SameEntriesAndOrderAsTheOrderedMap)
{
    const KVLMidi::MidiMap map { { { KVLMidi::Note, 127 }, 3 },
                                 { { KVLMidi::PitchBend, -1 }, 28 },
                                 { { KVLMidi::Controller, 0 }, 0 },
                                 { { KVLMidi::Controller, 127 }, 6 },
                                 { { KVLMidi::Note, 0 }, 20 } };
    const KVLMidi::AudioMidiMap audio (map);
    EXPECT_EQ (audio.size(), 5);
    EXPECT_EQ (audio.toMap(), map);
    EXPECT_EQ (KVLMidi::toJson (audio.toMap()), KVLMidi::toJson (map));
    // A missing key yields -1, since 0 is a valid parameter index. Number 128 and kind Other must
    // give the same answer instead of reaching outside the table.
    EXPECT_EQ (audio.find (KVLMidi::Controller, 127), 6);
    EXPECT_EQ (audio.find (KVLMidi::Note, 1), -1);
    EXPECT_EQ (audio.find (KVLMidi::Controller, 128), -1);
    EXPECT_EQ (audio.find (KVLMidi::Other, 0), -1);
    // Entries that a map must not hold are left out.
    KVLMidi::MidiMap damaged = map;
    damaged[{ KVLMidi::Other, 0 }] = 1;
    damaged[{ KVLMidi::Controller, 5 }] = 29;
    damaged[{ KVLMidi::Note, 200 }] = 1;
    EXPECT_EQ (KVLMidi::AudioMidiMap (damaged), audio);
    KVLMidi::AudioMidiMap cleared = audio;
    cleared.clear();
    EXPECT_TRUE (cleared.empty());
}

// Changes come out ordered by position and, at one position, by arrival, as
// the block processing applies them.
TEST (PendingChanges, OrderedByPositionThenArrival)
{
    KVLMidi::PendingChanges pending;
    pending.add (100, { 0.1f, 1 });
    pending.add (100, { 0.2f, 2 });
    pending.add (300, { 0.3f, 1 });
    pending.add (50, { 0.4f, 3 });  // a late arrival at an earlier position (a learnt event)
    pending.add (100, { 0.5f, 4 });
    std::vector<std::pair<int, int>> order;
    for (const auto& entry : pending)
        order.push_back ({ entry.samplePosition, entry.change.parameterIndex });
    // Parameter 1 appears twice, at 100 and at 300: while there is room, changes to one parameter
    // are not merged.
    EXPECT_EQ (order, (std::vector<std::pair<int, int>> { { 50, 3 }, { 100, 1 }, { 100, 2 }, { 100, 4 }, { 300, 1 } }));
    pending.clear();
    EXPECT_TRUE (pending.empty());
}

// A full block keeps every parameter's last value: later changes fold into
// the parameter's latest change, parameters without one still get an entry.
TEST (PendingChanges, FullBlockKeepsTheLatestValuePerParameter)
{
    KVLMidi::PendingChanges pending;
    const int capacity = KVLMidi::PendingChanges::kCapacity;
    // Fills the queue with parameters 0 and 1 alone, eight changes to a position, so that both
    // already have an entry to fold into when it is full.
    for (int i = 0; i < capacity; ++i)
        ASSERT_TRUE (pending.add (i / 8, { static_cast<float> (i) / capacity, i % 2 }));
    ASSERT_EQ (pending.size(), capacity);
    EXPECT_TRUE (pending.add (capacity, { 0.25f, 0 }));
    EXPECT_TRUE (pending.add (capacity, { 0.75f, 1 }));
    EXPECT_EQ (pending.size(), capacity);
    EXPECT_EQ (pending.mergedCount(), 2);
    // The first of the three adds for each parameter takes a new entry even beyond kCapacity, and
    // the two repeats fold into it. That makes 27 extra entries, and for parameter 2 the values
    // 0.02, 0.03 and 0.04 leave 0.04.
    for (int p = 2; p < 29; ++p)
        for (int repeat = 0; repeat < 3; ++repeat)
            ASSERT_TRUE (pending.add (capacity + p, { 0.01f * static_cast<float> (p + repeat), p }));
    EXPECT_EQ (pending.size(), capacity + 27);
    // Applying the changes in order leaves each parameter at its last value.
    std::vector<float> last (29, -1.0f);
    int previousPosition = -1;
    for (const auto& entry : pending)
    {
        // Folding must not disturb the order by position, or a later value could be applied before
        // an earlier one.
        EXPECT_GE (entry.samplePosition, previousPosition);
        previousPosition = entry.samplePosition;
        last[static_cast<size_t> (entry.change.parameterIndex)] = entry.change.normalisedValue;
    }
    EXPECT_EQ (last[0], 0.25f);
    EXPECT_EQ (last[1], 0.75f);
    for (int p = 2; p < 29; ++p)
        EXPECT_FLOAT_EQ (last[static_cast<size_t> (p)], 0.01f * static_cast<float> (p + 2)) << p;
}

TEST (MidiLearn, LearnsControllersButNeverHQModeOrOtherEvents)
{
    KVLMidi::AudioMidiMap map;
    // The four refusals are HQ Mode (20), an event of kind Other, and the indices just outside 0
    // to 28. They must leave the map untouched.
    EXPECT_FALSE (KVLMidi::learn (event ({ 0xb0, 1, 64 }), 20, map));
    EXPECT_FALSE (KVLMidi::learn (event ({ 0xd0, 1 }), 6, map));
    EXPECT_FALSE (KVLMidi::learn (event ({ 0xb0, 1, 64 }), -1, map));
    EXPECT_FALSE (KVLMidi::learn (event ({ 0xb0, 1, 64 }), 29, map));
    EXPECT_TRUE (map.empty());
    EXPECT_TRUE (KVLMidi::learn (event ({ 0xb0, 1, 64 }), 6, map));
    EXPECT_EQ (KVLMidi::toJson (map.toMap()), "[[[1,1],6]]");
    EXPECT_TRUE (KVLMidi::learn (event ({ 0xb0, 1, 64 }), 8, map)); // replaces the index
    EXPECT_EQ (map.find (KVLMidi::Controller, 1), 8);
    EXPECT_EQ (map.size(), 1);
}

TEST (MidiLearn, LearnedMapReachesThePluginState)
{
    FrameworkTestProcessor processor;
    KVLMidi::AudioMidiMap learnt;
    ASSERT_TRUE (KVLMidi::learn (event ({ 0xb0, 1, 64 }), 6, learnt));
    KVLMidi::MidiMap audioMap = learnt.toMap();
    processor.pluginState.setMidiMap (audioMap); // the learn store on the message thread
    EXPECT_EQ (processor.pluginState.getAttribute ("MidiMap"), "[[[1,1],6]]");
    EXPECT_EQ (processor.pluginState.getMidiMap(), audioMap);
    // A map with invalid entries is stored without them.
    audioMap[{ KVLMidi::Other, 0 }] = 3;
    audioMap[{ KVLMidi::Controller, 5 }] = 31;
    processor.pluginState.setMidiMap (audioMap);
    // The kind Other and the index 31 are filtered out on storing, so the text equals the one
    // stored before.
    EXPECT_EQ (processor.pluginState.getAttribute ("MidiMap"), "[[[1,1],6]]");
}
} // namespace
