#pragma once
// What several control kinds ask of raw input: the mouse buttons' bits of a
// modifier set (a gesture reads the keyboard modifiers, the rest) and the
// four arrow keys.

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
inline constexpr int kMouseButtonModifierFlags = ModifierKeys::leftButtonModifier | ModifierKeys::rightButtonModifier
                                                 | ModifierKeys::middleButtonModifier;

inline bool isArrowKeyCode (int code)
{
    return code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey || code == KeyPress::rightKey;
}
} // namespace juce
