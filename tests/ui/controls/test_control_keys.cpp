// Keyboard input of the control base on focused components: arrow steps per modifier inside
// one keyboard gesture per press, Tab and Shift+Tab order, Escape and Return handing focus
// back, typed values per unit (percent, hertz with note divisions of the host tempo,
// milliseconds, decibels, choice numbers, ratios) and the inputs that must change nothing.

#include "ControlTestSupport.h"

// The tests of this file apart from the other files of a batch.
namespace control_keys_tests
{

using namespace juce;
using namespace controltest;

namespace
{
// Held as plain ints so that they can stand in the brace-initialised case tables next to 0 for no
// modifier.
constexpr int kShift = ModifierKeys::shiftModifier;
constexpr int kCtrl = ModifierKeys::ctrlModifier; // the command modifier on Linux

// Asks for keyboard focus on construction and keeps the result instead of asserting it, because a
// fatal gtest assertion returns from its function and cannot be used in a constructor. Tests that
// need the focus assert the flag before they send a key; otherwise a refused focus would look like
// a key that was not handled.
struct KeyRig : Rig<Probe<TextControl>>
{
    KeyRig (unsigned index, KVLControl::EntryOptions options) : Rig (index, options)
    {
        focused = window.focus (*control);
    }
    // Types the text and presses Return; the editor then shows the new value.
    void enter (const String& text)
    {
        // Typing only fills the pending entry, Return commits it, and sync() comes last so that
        // later checks see the control after it has taken up the new value.
        control->type (text);
        control->hit (KeyPress::returnKey);
        sync();
    }
    bool focused = false;
};
} // namespace

TEST (ControlKeys, ArrowStepsPerModifierAndGranularity)
{
    KeyRig rig (kBPM, numberOptions (kBPM));
    ASSERT_TRUE (rig.focused);
    auto& c = *rig.control;
    // At 120 the three step sizes are 10, 1 and 0.1. Granularity 1 swaps the sizes of no modifier
    // and Shift, while Ctrl keeps the 0.1 step. Up and right raise the value, down and left lower
    // it.
    const struct { int key, mods, granularity; float from, to; } cases[] = {
        { KeyPress::upKey, kShift, 0, 120.0f, 130.0f },
        { KeyPress::upKey, kCtrl, 0, 120.0f, 120.1f },
        { KeyPress::upKey, 0, 0, 120.0f, 121.0f },
        { KeyPress::rightKey, 0, 0, 120.0f, 121.0f },
        { KeyPress::downKey, 0, 0, 120.0f, 119.0f },
        { KeyPress::leftKey, kShift, 0, 120.0f, 110.0f },
        { KeyPress::upKey, 0, 1, 120.0f, 130.0f },      // coarse granularity: no modifier is Coarse
        { KeyPress::upKey, kShift, 1, 120.0f, 121.0f }, // and Shift Standard
        { KeyPress::upKey, kCtrl, 1, 120.0f, 120.1f },
    };
    for (const auto& k : cases)
    {
        c.granularity = k.granularity;
        // Each case starts from its own value, so an error in one row does not shift the expected
        // results of the rows after it.
        rig.setPlain (k.from);
        EXPECT_TRUE (c.hit (k.key, k.mods));
        rig.sync();
        EXPECT_NEAR (rig.plain(), k.to, 1e-4) << k.key << " " << k.mods << " " << k.granularity;
    }
    // One rig serves the whole table, so the counter adds up: nine presses must have opened nine
    // gestures. Setting the start value must not open one, or the sum would be too high.
    EXPECT_EQ (rig.events.gestureBegins, int (std::size (cases)));
    EXPECT_TRUE (rig.balanced());
}

TEST (ControlKeys, HeldArrowStepsOnEveryRepeatInOneGesture)
{
    KeyRig rig (kAmount, numberOptions (kAmount));
    ASSERT_TRUE (rig.focused);
    auto& c = *rig.control;
    rig.setPlain (10.0f);
    for (int i = 0; i < 3; ++i)
    {
        // Repeated presses without a release stand for a held key. Each one must step again, but
        // only the first may open a gesture.
        EXPECT_TRUE (c.press (KeyPress::downKey));
        rig.sync();
    }
    // At exactly 10 a downward step already uses the 0.1 grid of the range below, so three repeats
    // give 9.7 and not 7.
    EXPECT_NEAR (rig.plain(), 9.7f, 1e-4); // 10 → 9.9 → 9.8 → 9.7: finer below 10
    // Read while the key is still down: the count is 1 after three presses, since a repeat joins
    // the open gesture. The release below brings it back to 0.
    EXPECT_EQ (rig.parameter().getGestureCount (KVLAudioParameter::Keyboard), 1);
    EXPECT_TRUE (c.release (KeyPress::downKey));
    EXPECT_EQ (rig.parameter().getGestureCount (KVLAudioParameter::Keyboard), 0);
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());

    // A key-up with no gesture open changes nothing.
    EXPECT_FALSE (c.release (KeyPress::downKey));
    EXPECT_TRUE (rig.balanced());
}

TEST (ControlKeys, TappableControlsDropRepeats)
{
    KeyRig rig (kSpeed, numberOptions (kSpeed));
    ASSERT_TRUE (rig.focused);
    auto& c = *rig.control;
    rig.setPlain (1.0f);
    c.press (KeyPress::upKey);
    rig.sync();
    c.press (KeyPress::upKey); // repeat: dropped
    rig.sync();
    c.release (KeyPress::upKey);
    // Only the first press counts, 1.0 to 1.1. The same sequence on kAmount in the test above
    // steps on each press, so the difference comes from the kind of control.
    EXPECT_NEAR (rig.plain(), 1.1f, 1e-4);
    EXPECT_TRUE (rig.balanced());
}

TEST (ControlKeys, FocusLossEndsTheKeyboardGesture)
{
    KeyRig rig (kAmount, numberOptions (kAmount));
    ASSERT_TRUE (rig.focused);
    // No release follows in this test, which leaves the loss of focus as the only event that can
    // close the gesture. Without that, a key-up delivered elsewhere would leave the parameter's
    // gesture open.
    rig.control->press (KeyPress::upKey);
    EXPECT_EQ (rig.events.gestureBegins, 1);
    rig.control->giveAwayKeyboardFocus();
    EXPECT_EQ (rig.events.gestureEnds, 1);
    EXPECT_EQ (rig.parameter().getGestureCount (KVLAudioParameter::Keyboard), 0);
}

TEST (ControlKeys, TabAndShiftTabMoveAlongTheSiblings)
{
    // Declared before the controls because they hold pointers to its parameters: locals are
    // destroyed in reverse order, so the controls go first, then the window, then the processor.
    FrameworkTestProcessor processor;
    widgettest::FocusWindow window (400, 300);
    // The window keeps pointers to its children, so their addresses must not change. When the
    // vector grows it moves the unique_ptrs and leaves the components where they are.
    std::vector<std::unique_ptr<Probe<TextControl>>> controls;
    const unsigned indices[] = { kSpeed, kAmount, kWetDry };
    for (size_t i = 0; i < 3; ++i)
    {
        controls.push_back (std::make_unique<Probe<TextControl>> (&processor.parameter (int (indices[i])), indices[i],
                                                                  numberOptions (indices[i])));
        // The left edges are 0, 120 and 240, so the order on screen matches the order of creation
        // and all three fit the 400 wide window.
        controls.back()->setBounds (int (i) * 120, 10, 100, 100);
        window.addAndMakeVisible (*controls.back());
    }
    ASSERT_TRUE (window.focus (*controls[0]));
    EXPECT_TRUE (controls[0]->hit (KeyPress::tabKey));
    EXPECT_TRUE (controls[1]->hasKeyboardFocus (false));
    EXPECT_TRUE (controls[1]->hit (KeyPress::tabKey));
    EXPECT_TRUE (controls[2]->hasKeyboardFocus (false));
    EXPECT_TRUE (controls[2]->hit (KeyPress::tabKey, kShift));
    EXPECT_TRUE (controls[1]->hasKeyboardFocus (false));

    // Tab commits what was typed before moving on; a backtick with nothing typed goes back.
    controls[1]->type ("50");
    controls[1]->hit (KeyPress::tabKey);
    // Read straight from the parameter, with no Return pressed: Tab alone has committed the 50.
    EXPECT_FLOAT_EQ (processor.parameter (kAmount).getPlainValue(), 50.0f);
    EXPECT_TRUE (controls[2]->hasKeyboardFocus (false));
    controls[2]->type ("`");
    EXPECT_TRUE (controls[1]->hasKeyboardFocus (false));
}

TEST (ControlKeys, EscapeCancelsAndHandsFocusBack)
{
    KeyRig rig (kAmount, numberOptions (kAmount));
    ASSERT_TRUE (rig.focused);
    rig.setPlain (40.0f);
    rig.control->type ("25");
    // The entry is checked before Escape as well, so that the empty text afterwards proves a
    // cancel and not characters that never arrived.
    EXPECT_EQ (rig.control->getTypedText(), String ("25"));
    EXPECT_TRUE (rig.control->hit (KeyPress::escapeKey));
    EXPECT_EQ (rig.control->getTypedText(), String());
    EXPECT_FLOAT_EQ (rig.plain(), 40.0f);
    EXPECT_FALSE (rig.control->hasKeyboardFocus (false));
    // Neither typing nor cancelling may open a gesture; one opens only when a value is really
    // committed.
    EXPECT_EQ (rig.events.gestureBegins, 0);
}

TEST (ControlKeys, ReturnWithNothingTypedIsNotHandledInSingleClickMode)
{
    KeyRig rig (kAmount, numberOptions (kAmount));
    ASSERT_TRUE (rig.focused);
    // A false result lets the key travel on to the parent components, and the control keeps its
    // focus. With characters pending, Return is handled even in this mode.
    EXPECT_FALSE (rig.control->hit (KeyPress::returnKey));
    EXPECT_TRUE (rig.control->hasKeyboardFocus (false));
    // With the mode at 1 the same empty Return counts as handled and gives the focus away.
    rig.control->keyboardFocusMode = 1;
    EXPECT_TRUE (rig.control->hit (KeyPress::returnKey));
    EXPECT_FALSE (rig.control->hasKeyboardFocus (false));
}

TEST (ControlKeys, KeysOfAnUnfocusedControlAreNotHandled)
{
    KeyRig rig (kAmount, numberOptions (kAmount));
    // The rig's focus flag is not asserted here: the test needs the control without focus, so it
    // does not matter whether the constructor obtained it.
    rig.control->giveAwayKeyboardFocus();
    EXPECT_FALSE (rig.control->hit (KeyPress::upKey));
    EXPECT_EQ (rig.events.gestureBegins, 0);
}

TEST (ControlTypedEntry, ValuesPerUnit)
{
    // Note divisions at 120 beats per minute: a quarter lasts 500 ms, which is 2 Hz; its triplet
    // lasts 333.3 ms, which is 3 Hz; a dotted eighth lasts 375 ms, which is 2.67 Hz on the grid; a
    // sixteenth lasts 125 ms. For kAmountMultiplier the result is the index of the nearest choice
    // value, so "16" gives index 4 and "3", halfway between 2 and 4, gives index 1. The start
    // value differs from the expected one in each row, so an ignored entry fails.
    const struct { unsigned index; int mode; double tempo; float from; const char* text; float to; } cases[] = {
        { kAmount, kEntryNumber, 0, 40.0f, "250", 100.0f },            // percent, clamped
        { kAmount, kEntryNumber, 0, 40.0f, "7.25", 7.3f },              // Fine grid below 10: 0.1
        { kAmount, kEntryNumber, 0, 40.0f, "-5", 0.0f },
        { kAmount, kEntryNumber, 0, 40.0f, "99999999999", 100.0f },     // clamped before the grid
        { kSpeed, kEntryNumber, 120, 1.0f, "1/4", 2.0f },               // hertz from note divisions
        { kSpeed, kEntryNumber, 120, 1.0f, "1/4T", 3.0f },
        { kSpeed, kEntryNumber, 120, 1.0f, "1/8D", 2.67f },
        { kSpeed, kEntryNumber, 120, 1.0f, "1.5k", 20.0f },             // 1500 Hz, clamped
        { kSpeed, kEntryNumber, 120, 1.0f, "4.567", 4.57f },
        { kWetDelay, kEntryNumber, 120, 10.0f, "1/16", 125.0f },        // milliseconds
        { kWetDelay, kEntryNumber, 0, 10.0f, "40", 40.0f },
        { kInputGain, kEntryNumber, 0, 0.0f, "-6.5", -6.5f },           // decibels
        { kInputGain, kEntryNumber, 0, 0.0f, "-99", -24.0f },
        { kSpeed, kEntryNumberOrNote, 0, 10.0f, "C-1", 8.18f },         // 8.176 Hz on the Fine grid
        { kSpeed, kEntryNumberOrNote, 0, 1.0f, "A", 20.0f },            // 440 Hz, clamped
        { kAmountMultiplier, kEntryNumber, 0, 0.0f, "16", 4.0f },       // choice values 1, 2, 4, ...
        { kAmountMultiplier, kEntryNumber, 0, 0.0f, "3", 1.0f },        // a tie goes to the lower
        { kAmountMultiplier, kEntryNumber, 0, 0.0f, "1000", 8.0f },
        { kAmountMultiplier, kEntryNumber, 0, 4.0f, "0.5", 0.0f },
        { kNote, kEntryRatio, 0, 0.0f, "9/8", 1.0f },                   // ratios: the quotient
    };
    for (const auto& k : cases)
    {
        // A new rig per row starts with no gestures counted and no typed text, which the checks at
        // the end of the loop rely on.
        KeyRig rig (k.index, numberOptions (k.index, k.mode));
        ASSERT_TRUE (rig.focused);
        // A tempo of 0 in the table means that the row leaves the control's own starting tempo as
        // it is.
        if (k.tempo > 0)
            rig.control->hostTempo = k.tempo;
        rig.setPlain (k.from);
        rig.enter (k.text);
        EXPECT_NEAR (rig.plain(), k.to, 0.006f) << k.index << " " << k.text;
        EXPECT_EQ (rig.control->getTypedText(), String());
        // Exactly one gesture per committed entry, also where the typed number was clamped to the
        // end of the range.
        EXPECT_EQ (rig.events.gestureBegins, 1) << k.text;
        EXPECT_TRUE (rig.balanced());
    }
}

TEST (ControlTypedEntry, InputsThatChangeNothing)
{
    // The rows fail for different reasons: a quotient that is not finite, a note length of zero,
    // which would need an infinite frequency, text without a digit, and a note outside the range.
    // "Cb-1" is one semitone under C-1, which ValuesPerUnit accepts.
    const struct { unsigned index; int mode; double tempo; const char* text; } cases[] = {
        { kSpeed, kEntryNumber, 120, "1/0" },   // infinite
        { kSpeed, kEntryNumber, 120, "0/0" },   // not a number
        { kSpeed, kEntryNumber, 0, "1/0" },     // the plain ratio, no tempo
        { kSpeed, kEntryNumber, 0, "0/0" },
        { kSpeed, kEntryNumber, 120, "0/4" },   // zero duration on a hertz parameter
        { kWetDelay, kEntryNumber, 120, "5/0" },
        { kAmount, kEntryNumber, 0, "-" },      // no digit
        { kAmount, kEntryNumber, 0, "." },
        { kAmountMultiplier, kEntryNumber, 0, "-." },
        { kSpeed, kEntryNumberOrNote, 0, "Cb-1" }, // below the note range
        { kNote, kEntryRatio, 0, "3/0" },
    };
    for (const auto& k : cases)
    {
        KeyRig rig (k.index, numberOptions (k.index, k.mode));
        ASSERT_TRUE (rig.focused);
        if (k.tempo > 0)
            rig.control->hostTempo = k.tempo;
        const float before = rig.plain();
        rig.control->type (k.text);
        // Shows that the refusal happens on Return. If a character had been dropped while typing,
        // a different text would be under test.
        EXPECT_EQ (rig.control->getTypedText(), String (k.text)) << k.text; // every character fits
        // Return is still handled, because an entry was pending. Only its value is thrown away.
        EXPECT_TRUE (rig.control->hit (KeyPress::returnKey));
        rig.sync();
        // Compared exactly, without a tolerance: nothing may be written, not even the old value
        // rounded again to a grid.
        EXPECT_EQ (rig.plain(), before) << k.index << " " << k.text;
        EXPECT_EQ (rig.control->getTypedText(), String());
        EXPECT_EQ (rig.events.gestureBegins, 0) << k.text;
    }
}

TEST (ControlTypedEntry, RefusedCharacters)
{
    KeyRig amount (kAmount, numberOptions (kAmount));
    ASSERT_TRUE (amount.focused);
    EXPECT_FALSE (amount.control->hit ('x'));    // nothing typed: the key goes on
    EXPECT_FALSE (amount.control->hit (' '));
    amount.control->type ("1/");                  // "/" only on tempo-syncable controls
    EXPECT_EQ (amount.control->getTypedText(), String ("1"));
    // The return value matters here: true keeps the key from reaching the parents, so a stray
    // letter in the middle of an entry cannot trigger something else.
    EXPECT_TRUE (amount.control->hit ('x'));      // swallowed while an entry is pending
    EXPECT_EQ (amount.control->getTypedText(), String ("1"));

    KeyRig speed (kSpeed, numberOptions (kSpeed));
    ASSERT_TRUE (speed.focused);
    speed.control->type ("1/4t");                 // after digits "t" is the triplet suffix
    EXPECT_EQ (speed.control->getTypedText(), String ("1/4t"));
}

TEST (ControlTypedEntry, BackspaceRemovesOneCharacter)
{
    KeyRig rig (kAmount, numberOptions (kAmount));
    ASSERT_TRUE (rig.focused);
    // With nothing to remove the key is left unhandled, like the refused characters on an empty
    // entry.
    EXPECT_FALSE (rig.control->hit (KeyPress::backspaceKey));
    rig.control->type ("1.5");
    EXPECT_TRUE (rig.control->hit (KeyPress::backspaceKey));
    EXPECT_EQ (rig.control->getTypedText(), String ("1."));

    // kNote has ten or more choices, so a single digit stays pending and there is something
    // Backspace could remove. In this mode it is not handled, and the digit stays.
    KeyRig choice (kNote, numberOptions (kNote, kEntryChoiceNumber));
    ASSERT_TRUE (choice.focused);
    choice.control->type ("1");
    EXPECT_FALSE (choice.control->hit (KeyPress::backspaceKey));
    EXPECT_EQ (choice.control->getTypedText(), String ("1"));
}

TEST (ControlTypedEntry, ArrowKeysDiscardTypedCharacters)
{
    KeyRig rig (kAmount, numberOptions (kAmount));
    ASSERT_TRUE (rig.focused);
    rig.setPlain (40.0f);
    rig.control->type ("77");
    rig.control->hit (KeyPress::upKey);
    rig.sync();
    // 41 is one step up from the parameter's 40. A step from the typed number would have given 78,
    // and committing the entry first would have changed the value to 77.
    EXPECT_FLOAT_EQ (rig.plain(), 41.0f);
    EXPECT_EQ (rig.control->getTypedText(), String());
}

TEST (ControlTypedEntry, ChoiceNumbers)
{
    // Fewer than ten choices: the digit selects at once (1-based; 0 selects the first).
    KeyRig mode (kAnalogMode, numberOptions (kAnalogMode, kEntryChoiceNumber));
    ASSERT_TRUE (mode.focused);
    mode.control->type ("2");
    // Neither Return nor a tick comes before this: with so few choices the digit itself commits.
    // "2" selects index 1.
    mode.sync();
    EXPECT_FLOAT_EQ (mode.plain(), 1.0f);
    mode.control->type ("0");
    mode.sync();
    EXPECT_FLOAT_EQ (mode.plain(), 0.0f);
    EXPECT_TRUE (mode.balanced());

    // Ten or more: digits within 250 ms make one number, committed by the tick afterwards.
    KeyRig note (kNote, numberOptions (kNote, kEntryChoiceNumber));
    ASSERT_TRUE (note.focused);
    auto& c = *note.control;
    const float before = note.plain();
    c.type ("1");
    c.advance (200);
    c.type ("2");
    // The wait runs from the latest digit and not from the first: 450 ms have passed since "1" but
    // exactly 250 ms since "2", and the limit must be exceeded. One more millisecond and a tick
    // then commit 12, which is index 11.
    c.advance (250);
    c.update (false);
    EXPECT_FLOAT_EQ (note.plain(), before); // not yet: exactly 250 ms
    c.advance (1);
    c.update (false);
    note.sync();
    EXPECT_FLOAT_EQ (note.plain(), 11.0f); // choice 12
    EXPECT_FALSE (c.typeSelectActive);

    c.type ("1");
    c.advance (260);
    // Time alone commits nothing, only update() does. Had "1" been committed on its own, "2" would
    // have started a new number and ended at index 1 instead of 11.
    c.type ("2"); // a pause: "1" was not committed by a tick yet, so both digits count
    c.advance (260);
    c.update (false);
    note.sync();
    EXPECT_FLOAT_EQ (note.plain(), 11.0f);
    // The tick above has cleared the entry, so this digit starts a new number; it does not extend
    // the old one to "123".
    c.type ("3");
    c.advance (260);
    c.update (false);
    note.sync();
    EXPECT_FLOAT_EQ (note.plain(), 2.0f); // choice 3
    EXPECT_TRUE (note.balanced());
}

TEST (ControlValueText, RunsWithUnitsAndTheirShapedWidths)
{
    FrameworkTestProcessor processor;
    const struct { unsigned index; float plain; const char* value; const char* unit; } cases[] = {
        { kAmount, 15.0f, "15", "%" },
        { kAmount, 7.5f, "7.5", "%" },
        { kSpeed, 0.55f, "0.55", "Hz" },
        { kInputGain, -6.5f, "-6.5", "dB" },
        { kWetDelay, 125.0f, "125", "ms" },
    };
    for (const auto& k : cases)
    {
        TextControl c (&processor.parameter (int (k.index)), k.index, numberOptions (k.index));
        c.setLanguage (0, 2, true);
        // Only the shown value is set, in the 0 to 1 form it expects, and the parameter keeps its
        // own. The text must therefore come from the shown value.
        c.setDisplayValue (paramValueTo0to1 (k.index, k.plain));
        // This call fills the text data that is read below, so it has to come first.
        const auto bounds = c.buildValueText();
        const auto text = c.painterData().textData;
        ASSERT_NE (text, nullptr);
        const auto& line = text->main;
        EXPECT_TRUE (line.visible);
        EXPECT_FALSE (text->second.visible);
        ASSERT_GE (line.runs.size(), 1u);
        EXPECT_EQ (line.runs[0].text, std::string (k.value)) << k.index;
        const auto& style = c.getSpec().textStyles.front();
        float width = 0.0f;
        for (const auto& r : line.runs)
            width += r.width();
        EXPECT_NEAR (line.width, width, 0.01f);
        // The expected runs are the value, a narrow space at a quarter of the size, and the unit.
        // The check guards the indexing of the runs, and its else branch fails without stopping
        // the loop, so the other units are still tested.
        if (line.runs.size() == 3)
        {
            EXPECT_EQ (line.runs[1].text, " ");
            EXPECT_FLOAT_EQ (line.runs[1].style.size, 0.25f * style.size);
            EXPECT_EQ (line.runs[2].style.kind, 4);
            // The top byte of the colour is its alpha: 0.6 × 255 = 153.
            EXPECT_EQ (line.runs[2].style.colour >> 24, 153u); // 0.6 of the value's alpha
            // The unit's width is its own shaping in its style.
            KVLTextRun alone;
            shapeText (alone, line.runs[2].text, line.runs[2].style, { 0, 0 });
            EXPECT_NEAR (line.runs[2].width(), alone.width(), 0.01f);
        }
        else
            ADD_FAILURE() << k.index << ": " << line.runs.size() << " runs";
        // Wider text is wider.
        EXPECT_GT (bounds.getWidth(), 0.0f);
        EXPECT_NEAR (bounds.getWidth(), line.runs.back().bounds.fRight - line.runs.front().bounds.fLeft, 0.01f);
    }
}

TEST (ControlValueText, TypedCharactersShowWithSignsAndCaret)
{
    FrameworkTestProcessor processor;
    Probe<TextControl> c (&processor.parameter (kSpeed), kSpeed, numberOptions (kSpeed, kEntryNumberOrNote));
    // The first literals are split before the digit because a hex escape takes in all hex digits
    // that follow it; joined, the digit would become part of the escape. In "bb3" the first b is
    // the note letter and the second the flat sign.
    const struct { const char* typed; const char* shown; } cases[] = {
        { "bb3", "B\xe2\x99\xad" "3" }, { "c#4", "C\xe2\x99\xaf" "4" }, { "1.5k", "1.5K" },
    };
    for (const auto& k : cases)
    {
        c.setTypedText (k.typed);
        c.caretPhase = 0.0f;
        c.buildValueText();
        const auto& line = c.painterData().textData->main;
        // While an entry is pending the line holds the typed text and the caret, and no run for
        // the unit.
        ASSERT_EQ (line.runs.size(), 2u);
        EXPECT_EQ (line.runs[0].text, std::string (k.shown));
        EXPECT_EQ (line.runs[1].text, "|");
        EXPECT_EQ (line.runs[1].style.colour >> 24, 255u);
    }
    // The caret blinks: shown for 33 layouts, hidden for the next 33.
    c.caretPhase = 0.0f;
    int shown = 0;
    // The phase advances with each layout call and not with time, so the 66 calls cover one full
    // period, whatever the speed of the machine.
    for (int i = 0; i < 66; ++i)
    {
        c.buildValueText();
        // A hidden caret stays as the last run with alpha 0. If the run were removed, back() would
        // be the typed text and would count as shown.
        shown += (c.painterData().textData->main.runs.back().style.colour >> 24) != 0 ? 1 : 0;
    }
    EXPECT_EQ (shown, 33);
}

TEST (ControlValueText, ExcludedValuesShowAtHalfAlpha)
{
    FrameworkTestProcessor processor;
    processor.parameter (kAnalogMode).setExcludedValues ({ 2.0f });
    TextControl c (&processor.parameter (kAnalogMode), kAnalogMode, numberOptions (kAnalogMode, kEntryChoiceNumber));
    c.setDisplayValue (paramValueTo0to1 (kAnalogMode, 2.0f));
    c.buildValueText();
    const auto& line = c.painterData().textData->main;
    ASSERT_FALSE (line.runs.empty());
    // Half of 255 is 127.5, which is rounded to 128.
    EXPECT_EQ (line.runs[0].style.colour >> 24, 128u);
    c.setDisplayValue (paramValueTo0to1 (kAnalogMode, 1.0f));
    c.buildValueText();
    // The text data is fetched again after the second layout, so the check does not depend on the
    // object behind the earlier reference still being the current one.
    EXPECT_EQ (c.painterData().textData->main.runs[0].style.colour >> 24, 255u);
}

TEST (ControlValueText, ShownValueHandOver)
{
    FrameworkTestProcessor processor;
    TextControl c (&processor.parameter (kAmount), kAmount, numberOptions (kAmount));
    // Cleared by hand, so that the flag read below can only have been set by setDisplayValue().
    c.needsRepaint = false;
    EXPECT_FALSE (c.setDisplayValue (c.shownValue.load()));
    EXPECT_FALSE (c.needsRepaint.load());
    EXPECT_TRUE (c.setDisplayValue (0.5f));
    EXPECT_TRUE (c.needsRepaint.load());
    EXPECT_FLOAT_EQ (c.painterData().value, 0.5f);
    // A changed value also starts the painter's value animation, besides requesting a repaint.
    EXPECT_TRUE (c.getPainter()->animations[KVLControl::Painter::kValueChange].active.load());
}

TEST (ControlSteps, NeighbouringValuesOfTheControl)
{
    FrameworkTestProcessor processor;
    // The step size depends on the value and the direction. Where two grids meet, the way up uses
    // the coarser and the way down the finer one: kSpeed with Shift goes from 1.0 to 2.0 but back
    // to 0.9, and kAmount goes from 10 to 11 or to 9.9. For kNote, Shift moves three choices at a
    // time.
    const struct { unsigned index; int mods; bool up; float from, to; } cases[] = {
        { kSpeed, kShift, true, 0.55f, 0.6f }, { kSpeed, kShift, false, 0.55f, 0.5f },
        { kSpeed, kShift, true, 1.0f, 2.0f },  { kSpeed, kShift, false, 1.0f, 0.9f },
        { kAmount, 0, false, 10.0f, 9.9f },    { kAmount, 0, true, 10.0f, 11.0f }, { kAmount, 0, true, 9.9f, 10.0f },
        { kAmount, kShift, true, 15.0f, 20.0f }, { kAmount, kShift, false, 15.0f, 10.0f },
        { kWetDelay, kShift, true, 40.0f, 45.0f }, { kWetDelay, kShift, true, 100.0f, 150.0f },
        { kWetDelay, kShift, false, 100.0f, 50.0f },
        { kInputGain, 0, true, 0.0f, 0.5f },   { kInputGain, kShift, false, 0.0f, -3.0f },
        { kAmount, 0, true, 100.0f, 100.0f },  // no wrap-around: stays at the end
        { kNote, kShift, true, 6.0f, 9.0f },   { kNote, kShift, false, 6.0f, 3.0f }, { kNote, 0, true, 6.0f, 7.0f },
    };
    for (const auto& k : cases)
    {
        TextControl c (&processor.parameter (int (k.index)), k.index, numberOptions (k.index));
        processor.parameter (int (k.index)).setValue (paramValueTo0to1 (k.index, k.from));
        // There is no rig here to pass the parameter's value on, so parameter and shown value are
        // brought to the same start by hand before the step.
        c.setDisplayValue (processor.parameter (int (k.index)).getValue());
        if (k.up)
            c.stepUp (k.mods);
        else
            c.stepDown (k.mods);
        EXPECT_NEAR (processor.parameter (int (k.index)).getPlainValue(), k.to, 1e-4)
            << k.index << " " << k.from << (k.up ? " up" : " down");
    }

    // With wrap-around a step past the end goes to the other end.
    auto options = numberOptions (kRandomMode, kEntryChoiceNumber);
    options.wrapAround = true;
    TextControl mode (&processor.parameter (kRandomMode), kRandomMode, options);
    // The normalised 1.0 is the last choice, so one step up must arrive at plain value 0. Without
    // wrapAround it would stay at the end, as kAmount does at 100 in the table.
    processor.parameter (kRandomMode).setValue (1.0f);
    mode.setDisplayValue (1.0f);
    mode.stepUp (0);
    EXPECT_FLOAT_EQ (processor.parameter (kRandomMode).getPlainValue(), 0.0f);
}

} // namespace control_keys_tests
