// Typed values: the characters each entry mode takes, the values of numbers, thousands,
// note names, ratios and tempo divisions per unit, choice values, and texts that stand for
// no finite value or one far beyond the range.

#include "ui/controls/KVLStepGrid.h"
#include "ui/controls/KVLTypedEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The tests of this file apart from the other files of a batch.
namespace typed_entry_tests
{

using namespace juce;

namespace
{
// Positions in kParamSpecs. The expected values below rest on the unit and the range of the entry
// at each position, so a reordered table needs new numbers here.
enum : int { kSpeed = 2, kNote = 3, kAmount = 6, kMultiplier = 7, kWetDelay = 25 };

// The lookup is bounds-checked: a wrong index throws and fails the test, and a negative one does
// too, as the cast turns it into a huge unsigned number.
const KVLParamSpec& spec (int index) { return kParamSpecs.at (static_cast<size_t> (index)); }

// With the defaults the text is read without tempo sync and without a tempo. The result may hold
// no value, so callers check isValid() before they dereference it.
DVNChecked<float> parse (int index, const char* text, bool tempoSyncable = false, DVNChecked<double> tempo = {})
{
    return parseTypedValue (spec (index), tempoSyncable, tempo, String (text));
}
} // namespace

// Fitting is looser than having a value. A lone "-" or "." fits, because a number passes through
// it while it is typed, yet the parser rejects both further down.
TEST (TypedEntry, CharactersEachModeTakes)
{
    struct Case { int mode; bool tempo; const char* text; bool fits; };
    // The same text changes its answer with the mode: "1/4" needs the tempo flag or the ratio
    // mode. At most one suffix letter fits after a division, and at most one accidental after a
    // note letter. The ratio mode takes neither a sign nor a point.
    const Case cases[] = {
        { kEntryNumber, false, "250", true },        { kEntryNumber, false, "-1.5k", true },
        { kEntryNumber, false, "-", true },          { kEntryNumber, false, ".", true },
        { kEntryNumber, false, "1/4", false },       { kEntryNumber, false, "1.2.3", false },
        { kEntryNumber, false, "1e9", false },       { kEntryNumber, false, "1k5", false },
        { kEntryNumber, true, "1/4T", true },        { kEntryNumber, true, "1/8d", true },
        { kEntryNumber, true, "1.5k", true },        { kEntryNumber, true, "1/4/", false },
        { kEntryNumber, true, "1/4TD", false },
        { kEntryNumberOrNote, false, "C#4", true },  { kEntryNumberOrNote, false, "bb3", true },
        { kEntryNumberOrNote, false, "C-1", true },  { kEntryNumberOrNote, false, "1.5k", true },
        { kEntryNumberOrNote, false, "H4", false },  { kEntryNumberOrNote, false, "C#b", false },
        { kEntryNumberOrNote, false, "4C", false },
        { kEntryRatio, false, "3/16", true },        { kEntryRatio, false, "-3/16", false },
        { kEntryRatio, false, "1.5", false },
        { kEntryNone, false, "1", false },           { kEntryChoiceNumber, false, "1", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << (c.tempo ? " tempo " : " ") << c.text);
        EXPECT_EQ (typedTextFits (c.mode, c.tempo, String (c.text)), c.fits);
    }
}

// Parsing does not clamp: "250" stays 250 for the amount and "1.5k" stays 1500 for the speed,
// although a commit would limit them to 100 and 20.
TEST (TypedEntry, NumbersThousandsAndRatios)
{
    struct Case { int index; const char* text; float value; };
    // A k of either case multiplies by 1000. Without a tempo the T of "1/4T" changes nothing, so
    // the plain ratio 0.25 remains.
    const Case cases[] = {
        { kAmount, "250", 250.0f },     { kAmount, "-12.5", -12.5f },   { kAmount, "15.", 15.0f },
        { kSpeed, "1.5k", 1500.0f },    { kSpeed, "2K", 2000.0f },      { kSpeed, "1/4", 0.25f },
        { kSpeed, "1/4T", 0.25f },      { kAmount, "1/4/2", 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto v = parse (c.index, c.text);
        // A fatal check, because the next line dereferences the value. A failure here also skips
        // the remaining rows.
        ASSERT_TRUE (v.isValid());
        EXPECT_FLOAT_EQ (*v, c.value);
    }
}

// One division gives a frequency or a duration, depending on the unit of the parameter. At 120 BPM
// a quarter note lasts 0.5 s, which is 2 for the speed, and a sixteenth is 125 ms for the delay.
TEST (TypedEntry, NoteDivisionsOfTheHostTempoPerUnit)
{
    const DVNChecked<double> tempo (120.0);
    struct Case { int index; const char* text; float value; };
    // T takes two thirds of the duration: 0.5 s becomes 1/3 s, hence 3 Hz. D takes one and a half:
    // an eighth of 0.25 s becomes 0.375 s, hence 2.6667 Hz or 375 ms. A duration of zero is a
    // valid delay.
    const Case cases[] = {
        { kSpeed, "1/4", 2.0f },        { kSpeed, "1/4T", 3.0f },       { kSpeed, "1/8D", 2.6666667f },
        { kSpeed, "1/4t", 3.0f },       { kWetDelay, "1/16", 125.0f },  { kWetDelay, "1/8d", 375.0f },
        { kWetDelay, "0/4", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto v = parse (c.index, c.text, true, tempo);
        ASSERT_TRUE (v.isValid());
        EXPECT_NEAR (*v, c.value, 1e-4);
    }
    // A zero duration has no frequency.
    EXPECT_FALSE (parse (kSpeed, "0/4", true, tempo).isValid());
    // Without a tempo (or with 0) a division is a plain ratio.
    EXPECT_FLOAT_EQ (*parse (kSpeed, "1/4", true), 0.25f);
    EXPECT_FLOAT_EQ (*parse (kSpeed, "1/4", true, DVNChecked<double> (0.0)), 0.25f);
}

TEST (TypedEntry, NoteNames)
{
    struct Case { const char* text; double hz; };
    // A name without an octave is in octave 4, so "A" is 440 Hz, and "A11" gives that same pitch.
    // In "bb3" the first b is the note and the second the flat. "G10" shows that notes above MIDI
    // note 127, which is G9 in this numbering, are taken.
    const Case cases[] = {
        { "A", 440.0 },   { "a", 440.0 },       { "A3", 220.0 },     { "C-1", 8.175799 },
        { "A11", 440.0 }, { "c#4", 277.182631 }, { "bb3", 233.081881 }, { "Eb", 311.126984 },
        { "G10", 25087.707903 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto v = parse (kSpeed, c.text);
        ASSERT_TRUE (v.isValid());
        // The tolerance is relative, one part in a million, because the pitches run from 8 Hz to
        // 25 kHz and one absolute limit would be too loose at one end or too tight at the other.
        EXPECT_NEAR (*v, c.hz, c.hz * 1e-6);
    }
    EXPECT_FALSE (parse (kSpeed, "Cb-1").isValid()); // below the lowest note
}

// The result is the index of a choice, not the typed number: "16" gives 4, while "0.5" and "1"
// both give 0, and "200" and "1000" both give 8.
TEST (TypedEntry, ChoiceValuesSelectTheNearestChoice)
{
    struct Case { const char* text; float index; };
    const Case cases[] = {
        { "16", 4.0f }, { "3", 1.0f }, { "1000", 8.0f }, { "0.5", 0.0f }, { "1", 0.0f }, { "200", 8.0f }, { "100", 7.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto v = parse (kMultiplier, c.text);
        ASSERT_TRUE (v.isValid());
        EXPECT_EQ (*v, c.index);
    }
    // Text without a digit must come back invalid and not as the index of some choice.
    EXPECT_FALSE (parse (kMultiplier, "-").isValid());
    EXPECT_FALSE (parse (kMultiplier, ".").isValid());
}

TEST (TypedEntry, TextsWithoutAFiniteValueAreRejected)
{
    const DVNChecked<double> tempo (120.0);
    // About 1e400, above the largest double of about 1.8e308, so the number overflows. The
    // 99999999999 of the next test is large but finite, and therefore valid.
    const std::string manyNines (400, '9');
    struct Case { int index; std::string text; bool tempo; };
    // Division by zero has to be caught on each path: as a plain ratio, as a tempo division for a
    // frequency or a delay, and for a choice, where infinity must not select an index.
    const Case cases[] = {
        { kAmount, "", false },     { kAmount, "-", false },      { kAmount, ".", false },
        { kAmount, "k", false },    { kAmount, "1/0", false },    { kAmount, "0/0", false },
        { kAmount, "3/", false }, // an empty divisor counts as 0
        { kSpeed, "1/0", true },    { kSpeed, "1/0T", true },     { kWetDelay, "0/0", true },
        { kAmount, manyNines, false },
        { kMultiplier, "1/0", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_FALSE (parseTypedValue (spec (c.index), c.tempo, c.tempo ? tempo : DVNChecked<double> {}, String (c.text))
                          .isValid());
    }
}

// The value is limited to the range first and then rounded to the grid. The grid step depends on
// the size of the value: 15.55 becomes 16, but 5.55 becomes 5.6.
TEST (TypedEntry, CommittedValuesAreClampedBeforeTheGrid)
{
    struct Case { int index; float typed, plain; };
    const Case cases[] = {
        { kAmount, 99999999999.0f, 100.0f },   // far beyond the range: the maximum, not 0
        { kAmount, 250.0f, 100.0f },
        { kAmount, -1.0e30f, 0.0f },
        { kAmount, 15.55f, 16.0f },
        { kAmount, 5.55f, 5.6f },
        { kSpeed, 1500.0f, 20.0f },
        { kSpeed, 0.004f, 0.1f },
        { kNote, 7.4f, 7.0f },
        { 4, 2.0e9f, 300.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << spec (c.index).name << " " << c.typed);
        EXPECT_FLOAT_EQ (plainValueForCommit (c.index, c.typed), c.plain);
    }
    // The whole path from text to committed value: the parser lets the large number through, and
    // only the commit brings it down to 100.
    const auto typed = parse (kAmount, "99999999999");
    ASSERT_TRUE (typed.isValid());
    EXPECT_FLOAT_EQ (plainValueForCommit (kAmount, *typed), 100.0f);
}

// Here the typed number counts the choices from 1, so "2" selects index 1, and "0" is clamped to
// the first. This differs from the multiplier above, where the number is compared with the values
// of the choices.
TEST (TypedEntry, ChoiceNumbersSelectTheNearestAllowedChoice)
{
    const auto all = [] (float) { return true; };
    const int analogMode = 13, randomMode = 21;
    EXPECT_EQ (*choiceNumberTarget (analogMode, "2", all), 1.0f);
    EXPECT_EQ (*choiceNumberTarget (analogMode, "0", all), 0.0f);
    EXPECT_EQ (*choiceNumberTarget (analogMode, "1", all), 0.0f);
    EXPECT_EQ (*choiceNumberTarget (analogMode, "9", all), 2.0f);           // clamped
    EXPECT_EQ (*choiceNumberTarget (analogMode, "99999999999", all), 2.0f); // far beyond: still the last
    // Excluded choices: the nearer allowed one, the upper one on equal distance.
    const auto notFour = [] (float v) { return v != 4.0f; };
    // A typed 5 means index 4, which is excluded. Indices 3 and 5 are both one step away, so the
    // upper one wins.
    EXPECT_EQ (*choiceNumberTarget (randomMode, "5", notFour), 5.0f);
    const auto notFive = [] (float v) { return v != 5.0f; };
    EXPECT_EQ (*choiceNumberTarget (randomMode, "6", notFive), 6.0f); // 5 excluded: 4 and 6 tie, the upper wins
    const auto notFourOrFive = [] (float v) { return v != 4.0f && v != 5.0f; };
    EXPECT_EQ (*choiceNumberTarget (randomMode, "5", notFourOrFive), 3.0f); // 4 excluded: 3 is nearer than 6
    const auto onlyLow = [] (float v) { return v <= 1.0f; };
    // The search has no distance limit: a typed 8 means index 7, and it goes all the way down to
    // 1.
    EXPECT_EQ (*choiceNumberTarget (randomMode, "8", onlyLow), 1.0f);
    // With every choice refused there is no target, so a caller has to check the result before
    // using it.
    EXPECT_FALSE (choiceNumberTarget (randomMode, "3", [] (float) { return false; }).isValid());

    EXPECT_EQ (selectableChoiceCount (kParamSpecs.at (size_t (analogMode))), 3);
    EXPECT_GE (selectableChoiceCount (kParamSpecs.at (2)), 10);  // Speed
    // A copy, so that the exclusions set below do not reach the shared table. Four flags are set,
    // for 3, 5, 6 and 7, which leaves five of nine choices.
    KVLParamSpec excluded = kParamSpecs.at (size_t (randomMode));
    excluded.excludedIntegers = { false, false, false, true, false, true, true, true };
    EXPECT_EQ (selectableChoiceCount (excluded), 5);
}

// Only the shown text gets the music signs. The accidental is replaced after a note letter, so the
// first b of "bb3" becomes a capital and the second a flat sign.
TEST (TypedEntry, TypedCharactersAsShown)
{
    const String sharp = String::charToString (juce_wchar (0x266F)), flat = String::charToString (juce_wchar (0x266D));
    EXPECT_EQ (typedTextForDisplay ("bb3"), "B" + flat + "3");
    EXPECT_EQ (typedTextForDisplay ("c#4"), "C" + sharp + "4");
    EXPECT_EQ (typedTextForDisplay ("1.5k"), "1.5K");
    EXPECT_EQ (typedTextForDisplay ("b"), "B");        // a lone note letter stays a letter
    EXPECT_EQ (typedTextForDisplay ("1/4t"), "1/4T");
    EXPECT_EQ (typedTextForDisplay (""), "");
}

} // namespace typed_entry_tests
