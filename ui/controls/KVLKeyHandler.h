#pragma once
// Turns JUCE's key callbacks (a press with its automatic repeats, and the bare
// fact that some key changed state) into explicit key-down and key-up events
// with wall-clock times. Keeps the keys it reported as down; a state change
// reports a key-up for every held key that is no longer down. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>

namespace juce
{
class KVLKeyHandler : public KeyListener
{
public:
    struct KeyRecord
    {
        KeyPress key;
        int64_t eventTime = 0;  // wall clock, ms: this press, repeat or release
        int64_t pressTime = 0;  // wall clock, ms: the key's last reported press or repeat
        bool isRepeat = false;  // the key was already held when this press arrived
        Component* originatingComponent = nullptr;
    };

    KVLKeyHandler() = default;
    ~KVLKeyHandler() override = default; // drops the held keys without key-ups

    bool keyPressed (const KeyPress& key, Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, Component* originatingComponent) override;

    virtual bool handleKeyDown (const KeyRecord&) { return false; }
    virtual bool handleKeyUp (const KeyRecord&) { return false; }

    // True exactly when the component's key-handler base is this object.
    virtual bool isKeyHandlerOf (Component* component);

    // Reports a key-up for every held key (in key-code order) and forgets them.
    void releaseAllKeys();

    // Drops the held keys without key-ups and marks them released (a control
    // that gains focus does this).
    void forgetHeldKeys();

    const std::map<int, KeyRecord>& getHeldKeys() const noexcept { return heldKeys; }

    // Wall-clock milliseconds: seconds × 1000 + microseconds / 1000.
    static int64_t nowMillis();

protected:
    // Whether the key code is down now; JUCE's query unless replaced.
    virtual bool isKeyCurrentlyDown (int keyCode) const;

    bool keyUpIssued = false;
    std::map<int, KeyRecord> heldKeys;
    bool ignoreRepeats = false;

private:
    bool handlePress (KeyRecord record);
};
} // namespace juce
