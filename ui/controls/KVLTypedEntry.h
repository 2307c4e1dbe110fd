#pragma once
// Typed values of the controls: which characters an entry mode takes, and the
// plain value a committed text stands for (numbers, thousands with "k", note
// names with octave, ratios, and on tempo-syncable controls note divisions of
// the host tempo). Pure functions; the control keeps the typed text and
// applies the result inside a keyboard gesture.

#include "product/DVNChecked.h"
#include "product/KVLParamSpec.h"

#include <functional>

namespace juce
{
// Typed entry modes of a control.
enum KVLEntryMode : int
{
    kEntryNone = 0,
    kEntryNumber = 1,
    kEntryChoiceNumber = 2,
    kEntryNumberOrNote = 3,
    kEntryRatio = 4
};

// Whether the whole text (with the new character) fits the entry mode: numbers
// with an optional sign, decimal point and "k"; on tempo-syncable controls also
// a "/" and a T (triplet) or D (dotted) suffix; note names with "#" or "b" and
// an octave; ratios of two whole numbers. Modes 0 and 2 take no text here.
bool typedTextFits (int entryMode, bool tempoSyncable, const String& text);

// The plain value a committed text of modes 1, 3 and 4 stands for, or an
// invalid result: no digit in a number, a note outside the note range, a
// zero or negative duration on a hertz parameter, a zero divisor, or anything
// that is not a finite number. Values beyond the range are returned as they
// are (plainValueForCommit clamps them). On parameters with choice values the
// result is a choice index.
DVNChecked<float> parseTypedValue (const KVLParamSpec& spec, bool tempoSyncable, const DVNChecked<double>& hostTempo,
                                   const String& text);

// The value a typed commit sets: clamped to the range first, then moved onto
// the Fine grid (so 99999999999 on Amount gives 100).
float plainValueForCommit (int index, float value);
// The typed characters as the value line shows them: a "#" or "b" right
// after a note letter becomes the sharp or flat sign, then everything is
// upper-cased ("bb3" shows as "B♭3", "1.5k" as "1.5K").
String typedTextForDisplay (const String& text);

// How many choices digits can select: one more than the highest value that
// is not excluded, or the number of whole values in the range when the record
// excludes none.
int selectableChoiceCount (const KVLParamSpec& spec);

// The value a typed choice number (1-based) selects: the nearest allowed
// value to it on the Fine grid (the upper one on equal distance), or invalid
// when no value is allowed.
DVNChecked<float> choiceNumberTarget (int index, const String& text, const std::function<bool (float)>& isAllowed);
} // namespace juce
