#pragma once
// Small text helpers shared by the controls, the preset browser and the
// editor. Message thread; no state.

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The code point the interface's symbol font draws as the unit's sign.
// Variants 1 and 2 have their own signs for the seven common units; units
// without a sign come back unchanged (exact, case-sensitive comparison).
String unitToSymbolText (const String& unit, int variant);

// The text between U+201C and U+201D.
String inCurlyQuotes (const String& text);

// Physical pixels per logical pixel of the component on the display it is
// shown on: 0 for a null component, one without a window, or no display.
float getDisplayScaleForComponent (Component* component);
} // namespace juce
