/*
 * Turns a MIDI map into a popup menu and carries removals back to the plug-in state and the audio
 * thread. buildModel settles the texts, keys and flags, and build makes menu items from them whose
 * actions pass their keys to the caller's callback. The focus functions decide which parameter the
 * next learned message may bind to, and keep HQ Mode out.
 */
#include "ui/editor/KVLMidiLearnMenu.h"

#include "product/KVLParamSpec.h"

namespace juce
{
KVLMidiMapEditor::KVLMidiMapEditor (KVLAudioProcessor& p) : processor (p), map (p.pluginState.getMidiMap()) {}

void KVLMidiMapEditor::reload() { map = processor.pluginState.getMidiMap(); }

void KVLMidiMapEditor::clear (const Keys& keys)
{
    map = processor.pluginState.getMidiMap();
    for (const auto& key : keys)
        map.erase (key);
    processor.pluginState.setMidiMap (map);
    processor.handMidiMapToAudioThread (map);
}

namespace KVLMidiLearnMenu
{
String entryText (const KVLMidi::Key& key, int parameterIndex)
{
    String text;
    switch (key.first)
    {
        case KVLMidi::Note:
            // Flat names with middle C as octave 4: 60 reads "C4" and 61 "Db4". A number outside 0
            // to 127 leaves the name blank.
            text = "Note " + (key.second >= 0 && key.second <= 127 ? MidiMessage::getMidiNoteName (key.second, false, true, 4)
                                                                   : String());
            break;
        case KVLMidi::Controller: text = "CC #" + String (key.second); break;
        case KVLMidi::PitchBend: text = "Pitch Bend"; break;
        default: break;
    }
    // A negative index becomes a huge size_t in the cast, so at() throws for it too.
    return text + ": " + String::fromUTF8 (kParamSpecs.at (static_cast<size_t> (parameterIndex)).name);
}

Model buildModel (const KVLMidi::MidiMap& map, bool learnActive)
{
    Model model;
    for (const auto& [key, index] : map)
    {
        model.mapped.push_back ({ entryText (key, index), { key } });
        model.allKeys.push_back (key);
    }
    model.hasClearAll = ! map.empty();
    model.mappedTitle = "Mapped (" + String (static_cast<int> (map.size())) + ") ";
    model.learnTicked = learnActive;
    return model;
}

PopupMenu build (const KVLMidi::MidiMap& map, bool learnActive,
                 std::function<void (const KVLMidiMapEditor::Keys&)> clear)
{
    const Model model = buildModel (map, learnActive);
    PopupMenu mapped;
    // Each action owns copies of the callback and its keys, because model is gone once build
    // returns and the user chooses later.
    for (const auto& entry : model.mapped)
        mapped.addItem (entry.text, true, true, [clear, keys = entry.keys] {
            if (clear)
                clear (keys);
        });

    PopupMenu menu;
    if (model.hasClearAll)
        menu.addItem ("Clear All", true, false, [clear, keys = model.allKeys] {
            if (clear)
                clear (keys);
        });
    menu.addSubMenu (model.mappedTitle, mapped, true);
    menu.addSeparator();
    menu.addItem (kMidiLearnItemId, String::fromUTF8 ("MIDI Learn\xe2\x80\xa6"), true, model.learnTicked);
    return menu;
}

int learnTargetFor (int focusedParameter) noexcept
{
    if (focusedParameter < 0 || focusedParameter >= static_cast<int> (kNumParameters)
        || focusedParameter == KVLMidi::kHQModeIndex)
        return -1;
    return focusedParameter;
}

void setLearnTarget (KVLAudioProcessor& processor, int focusedParameter) noexcept
{
    processor.midiLearnTarget.store (learnTargetFor (focusedParameter));
}
bool clickTakesFocus (int keyboardFocusMode, bool learnActive, int parameterIndex) noexcept
{
    // Focus on HQ Mode would turn the learn target into -1 through learnTargetFor, losing the one
    // already picked.
    return keyboardFocusMode != 1 && ! (learnActive && parameterIndex == KVLMidi::kHQModeIndex);
}
} // namespace KVLMidiLearnMenu
} // namespace juce
