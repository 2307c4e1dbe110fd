#pragma once
// The MIDI Learn menu and the clearing of MIDI mappings.
//
// The editor keeps a copy of the MIDI map for its menu (KVLMidiMapEditor);
// clearing mappings updates that copy, the plug-in state (which the host
// saves) and the audio thread's map, in that order. The audio thread's map is
// handed over through the processor's latest-value slot
// (KVLAudioProcessor::handMidiMapToAudioThread), which the audio thread reads
// at the start of every block, so the clearing lands even while the
// message-to-audio queue is full.
//
// The menu: "Clear All" (when anything is mapped), the "Mapped (n) " submenu
// with one ticked item per mapping in key order (choosing one removes it),
// a separator and "MIDI Learn…" (item id 435, ticked while learn mode is on;
// the editor's result handler toggles learn mode). The removal items carry
// their own actions and the keys they remove, so a mapping learned while the
// menu was open survives another entry's removal.
//
// Message thread only.

#include "framework/KVLAudioProcessor.h"
#include "framework/KVLMidiMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace juce
{
class KVLMidiMapEditor
{
public:
    using Keys = std::vector<KVLMidi::Key>;

    // Starts from the plug-in state's map.
    explicit KVLMidiMapEditor (KVLAudioProcessor& processor);

    const KVLMidi::MidiMap& getMap() const noexcept { return map; }
    // Takes the plug-in state's map again (the editor calls it when the
    // processor's midiMapChanged fires).
    void reload();
    // Removes the given mappings everywhere; keys that are not mapped are
    // skipped. Starts from the stored map, so mappings learned since the menu
    // was built stay.
    void clear (const Keys& keys);

private:
    KVLAudioProcessor& processor;
    KVLMidi::MidiMap map;
};

namespace KVLMidiLearnMenu
{
// The item id of "MIDI Learn…": action 29 of the editor's menu result handler.
constexpr int kMidiLearnItemId = 435;

// "Note C4: Shape", "CC #7: Amount", "Pitch Bend: Speed". Throws
// std::out_of_range for a parameter index above 28.
String entryText (const KVLMidi::Key& key, int parameterIndex);

// What the menu shows, in order.
struct Model
{
    struct Entry
    {
        String text;
        KVLMidiMapEditor::Keys keys; // what choosing it removes
    };
    std::vector<Entry> mapped;        // one per mapping, key order, all ticked
    bool hasClearAll = false;         // "Clear All" first, when anything is mapped
    KVLMidiMapEditor::Keys allKeys;   // what "Clear All" removes
    String mappedTitle;               // "Mapped (n) "
    bool learnTicked = false;         // "MIDI Learn…" ticked
};

Model buildModel (const KVLMidi::MidiMap& map, bool learnActive);

// The menu; the removal items call clear with their keys.
PopupMenu build (const KVLMidi::MidiMap& map, bool learnActive,
                 std::function<void (const KVLMidiMapEditor::Keys&)> clear);

// The learn target for the parameter whose control has keyboard focus (-1 for
// none): HQ Mode cannot be learned, so focusing it gives -1 as well.
int learnTargetFor (int focusedParameter) noexcept;
// Writes it into the processor's learn target.
void setLearnTarget (KVLAudioProcessor& processor, int focusedParameter) noexcept;
// Whether a control takes the keyboard focus on a mouse click: not in double-click entry
// (keyboard-focus mode 1), and not HQ Mode while learn mode is on (so a click cannot make it
// the learn target).
bool clickTakesFocus (int keyboardFocusMode, bool learnActive, int parameterIndex) noexcept;
} // namespace KVLMidiLearnMenu
} // namespace juce
