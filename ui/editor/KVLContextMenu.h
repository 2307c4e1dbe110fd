#pragma once
// The editor's context menu, built from what the editor found at the click: the parameter
// section (manual, factory reset, preset lock) when the click was on a parameter, the plug-in
// settings (preset links, reset all), the preset items, and, when the click was on no
// parameter, the general submenus (language, preferences, diagnostics, MIDI learn) and the
// manual. The editor finds the target (its controls and the hit areas) and hands in the
// submenus; items carry id(action, 0) for the editor's result handler.
//
// Message thread; every opening builds a new menu.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace juce
{
namespace KVLContextMenu
{
enum Action : int
{
    kCopyLink = 1,
    kPasteLink = 2,
    kResetAll = 3,
    kResetToPreset = 5,
    kCreatePreset = 6,
    kUpdatePreset = 7,
    kFactoryReset = 8,
    kShowInManual = 9,
    kLockToggle = 24,
    kReadManual = 27,
    kMidiLearnToggle = 29
};

// The parameter (or sketch element) under the click.
struct Target
{
    String header;              // the parameter's (or element's) name
    bool severalParameters = false; // an element with more than one linked parameter
    bool controlEnabled = true;  // the target's control is enabled
    bool offersLock = false;     // not Master On/Off, not exempt, not overridden by the host
    bool locked = false;
};

struct State
{
    std::optional<Target> target;
    String clipboardText;
    String presetName;            // the recorded preset's name ("" when none)
    bool presetModified = false;
    bool factoryPresetSelected = false;
    bool offerLanguages = true;   // more than one offered language
};

// The general section's submenus (only used without a target).
struct Submenus
{
    PopupMenu language, settings, diagnostics, midiLearn;
};

// "Paste From Clipboard" is enabled when the clipboard text holds the product's web name
// (case-sensitive).
bool pasteEnabled (const String& clipboardText);

PopupMenu build (const State& state, Submenus submenus);
} // namespace KVLContextMenu
} // namespace juce
