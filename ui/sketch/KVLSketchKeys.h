#pragma once
// The little the sketch needs of keyboard handling: a key record, the arrow-key entry points
// of a parameter control, and a handler base that routes key-downs and key-ups and can let go
// of every held key. The parameter controls implement KVLSketchArrowKeyTarget.

#include <juce_gui_basics/juce_gui_basics.h>

struct KVLSketchKeyRecord
{
    int keyCode = 0;
    int modifierFlags = 0;
    juce::juce_wchar textCharacter = 0;
    juce::Component* originatingComponent = nullptr;
};

// A parameter control as seen by the sketch's arrow-key forwarding (message thread).
class KVLSketchArrowKeyTarget
{
public:
    virtual ~KVLSketchArrowKeyTarget() = default;
    virtual bool arrowKeyDown (const KVLSketchKeyRecord& key) = 0;
    virtual bool arrowKeyUp (const KVLSketchKeyRecord& key) = 0;
    // The control's component (focus traversal).
    virtual juce::Component* asComponent() = 0;
};

class KVLSketchKeyHandler
{
public:
    virtual ~KVLSketchKeyHandler() = default;
    virtual bool handleKeyDown (const KVLSketchKeyRecord& key) = 0;
    virtual bool handleKeyUp (const KVLSketchKeyRecord& key) = 0;
    // Sends a key-up for every key still held.
    virtual void releaseAllKeys() = 0;

    // juce::KeyListener-style entry points.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originating)
    {
        return handleKeyDown ({ key.getKeyCode(), key.getModifiers().getRawFlags(), key.getTextCharacter(), originating });
    }
};

inline bool isSketchArrowKey (int keyCode)
{
    return keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::downKey
           || keyCode == juce::KeyPress::leftKey || keyCode == juce::KeyPress::rightKey;
}
