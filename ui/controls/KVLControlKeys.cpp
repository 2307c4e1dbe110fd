// Keyboard input of the controls: arrow-key steps inside keyboard gestures, Tab, Return,
// Escape and Backspace, and typed values validated per keystroke and committed on the grid.

#include "ui/controls/KVLControl.h"

namespace juce
{
namespace
{
// Routes key presses to stepping, focus movement or a typed text that is held until it is
// committed or cancelled. Keys are handled only while the control or one of its children has the
// focus, and the result tells whether the key was consumed. Tab and Return commit pending text,
// while Escape and the arrows discard it. An arrow press opens a gesture that stays open through
// its repeats until an arrow is released; a commit wraps its single change in a gesture of its
// own.
bool isArrow (int code)
{
    return code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey || code == KeyPress::rightKey;
}
} // namespace

bool KVLControl::handleKeyDown (const KeyRecord& key)
{
    auto* focused = Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || ! (focused == this || isParentOf (focused)))
        return false;

    const int code = key.key.getKeyCode();
    if (code == KeyPress::tabKey)
    {
        // The commit comes first, so the text is applied before the focus moves to another
        // control.
        commitTypedEntry();
        const int m = key.key.getModifiers().getRawFlags() & ModifierKeys::allKeyboardModifiers;
        // Only Shift by itself moves backwards; Tab with any other combination goes forwards.
        moveFocusToSibling (m != ModifierKeys::shiftModifier);
        return true;
    }
    if (code == KeyPress::returnKey)
    {
        const bool committed = commitTypedEntry();
        if (keyboardFocusMode.load() == 1)
        {
            handFocusBack();
            return true;
        }
        // Without pending text, Return is left unconsumed here.
        return committed;
    }
    if (code == KeyPress::escapeKey)
    {
        cancelTypedEntry();
        handFocusBack();
        return true;
    }
    if (code == KeyPress::backspaceKey)
        return deleteLastCharacter();
    if (isArrow (code))
    {
        cancelTypedEntry();
        arrowKeyPressed (key);
        return true;
    }
    return typeCharacter (key);
}

bool KVLControl::handleKeyUp (const KeyRecord& key)
{
    if (! isArrow (key.key.getKeyCode()))
        return false;
    endOpenKeyboardGesture();
    return true;
}

void KVLControl::arrowKeyPressed (const KeyRecord& key)
{
    // Repeats belong to the gesture opened by the first press, so holding an arrow is one change
    // and not many.
    if (! key.isRepeat)
        beginGesture (KeyboardGesture);
    const int code = key.key.getKeyCode();
    const int modifiers = key.key.getModifiers().getRawFlags();
    if (code == KeyPress::upKey || code == KeyPress::rightKey)
        stepUp (modifiers);
    else
        stepDown (modifiers);
}

void KVLControl::handFocusBack()
{
    auto* editor = findParentComponentOfClass<AudioProcessorEditor>();
    if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
        editor->grabKeyboardFocus();
    else if (auto* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

void KVLControl::moveFocusToSibling (bool forward)
{
    moveKeyboardFocusToSibling (forward);
}

void KVLControl::setTypedText (const String& text)
{
    if (text == typedText)
        return;
    // The new text is stored before the notification, and identical text causes none.
    typedText = text;
    typedTextChanged (typedText);
}

bool KVLControl::typeCharacter (const KeyRecord& key)
{
    const juce_wchar c = key.key.getTextCharacter();
    // These shortcuts work only before anything is typed; afterwards the same characters are
    // checked as part of the entry.
    if (typedText.isEmpty())
    {
        if (c == '`')
        {
            commitTypedEntry();
            moveFocusToSibling (false);
            return true;
        }
        if ((c == 't' || c == 'T') && entryOptions.tappable)
        {
            tap (TapKey, double (wallClockMillis()));
            return true;
        }
    }

    const auto accept = [this] (const String& text)
    {
        setTypedText (text);
        painter->textDirty.store (true);
        needsRepaint.store (true);
        caretPhase.store (0.0f);
    };

    if (entryOptions.entryMode == kEntryChoiceNumber && c >= '0' && c <= '9')
    {
        // With ten or more choices a digit may be the start of a longer number, so it is collected
        // and its time noted. With fewer, one digit is a complete number and is committed at once.
        if (selectableChoiceCount (spec) >= 10)
        {
            lastTypeSelectTime = steadyNow();
            typeSelectActive = true;
            accept (typedText + String::charToString (c));
        }
        else
        {
            accept (typedText + String::charToString (c));
            commitTypedEntry();
        }
        return true;
    }

    if (typedText.isEmpty() && (c == 0 || CharacterFunctions::isWhitespace (c)))
        return false;

    // The whole resulting text is tested, not just the new character, so an entry can never grow
    // into something the mode refuses.
    const String candidate = typedText + String::charToString (c);
    if (c != 0 && typedTextFits (entryOptions.entryMode, isTempoSyncable, candidate))
    {
        accept (candidate);
        return true;
    }
    // A refused key is still consumed while an entry is open; with no text it is passed on.
    return typedText.isNotEmpty();
}

// Only the free-text number modes can be edited backwards; digits collected for a choice cannot.
// With nothing to delete the key is not consumed.
bool KVLControl::deleteLastCharacter()
{
    const int mode = entryOptions.entryMode;
    if (! (mode == kEntryNumber || mode == kEntryNumberOrNote || mode == kEntryRatio) || typedText.isEmpty())
        return false;
    setTypedText (typedText.dropLastCharacters (1));
    caretPhase.store (0.0f);
    painter->textDirty.store (true);
    needsRepaint.store (true);
    dirty.store (true);
    return true;
}

void KVLControl::cancelTypedEntry()
{
    if (entryOptions.entryMode == kEntryNone)
        return;
    setTypedText ({});
    if (entryOptions.entryMode != kEntryChoiceNumber)
    {
        painter->textDirty.store (true);
        needsRepaint.store (true);
        dirty.store (true);
    }
}

// Returns false only when nothing was typed. Text that yields no valid value is also consumed: it
// is cleared and the parameter stays as it was.
bool KVLControl::commitTypedEntry()
{
    if (typedText.isEmpty())
        return false;
    // A copy is needed because the member is emptied before the value is written.
    const String text = typedText;

    if (entryOptions.entryMode == kEntryChoiceNumber)
    {
        // The predicate lets the lookup take into account which values the parameter currently
        // allows.
        const auto target = choiceNumberTarget (int (parameterIndex), text,
                                                [this] (float v) { return parameter->isValueAllowed (v); });
        setTypedText ({});
        typeSelectActive = false;
        if (target.isValid())
        {
            beginGesture (KeyboardGesture);
            setPlainValue (true, *target);
            endGesture (KeyboardGesture);
            painter->animations[Painter::kStepPulse].trigger();
        }
        return true;
    }

    // Non-finite results and zero divisors are refused by the parser; what is left is
    // clamped to the range before it is put on the grid.
    const auto value = parseTypedValue (spec, isTempoSyncable, hostTempo, text);
    // Clearing happens whether or not parsing succeeded, so a rejected entry does not linger in
    // front of the next one.
    cancelTypedEntry();
    if (value.isValid())
    {
        beginGesture (KeyboardGesture);
        setPlainValue (true, plainValueForCommit (int (parameterIndex), *value));
        endGesture (KeyboardGesture);
    }
    return true;
}
} // namespace juce
