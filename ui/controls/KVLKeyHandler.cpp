/*
 * Pairs key presses with releases through the heldKeys map. keyPressed hands a press to
 * handlePress, which stores it only if handleKeyDown accepts it; keyStateChanged polls the stored
 * keys and passes those no longer down to handleKeyUp. keyUpIssued tells handlePress that the keys
 * were dropped while the press was being handled, so it must not be stored.
 */
#include "ui/controls/KVLKeyHandler.h"

#include <sys/time.h>

#include <vector>

namespace juce
{
int64_t KVLKeyHandler::nowMillis()
{
    timeval tv {};
    gettimeofday (&tv, nullptr);
    return static_cast<int64_t> (tv.tv_sec) * 1000 + static_cast<int64_t> (tv.tv_usec) / 1000;
}

bool KVLKeyHandler::isKeyHandlerOf (Component* component)
{
    if (component == nullptr)
        return false;
    return dynamic_cast<KVLKeyHandler*> (component) == this;
}

bool KVLKeyHandler::isKeyCurrentlyDown (int keyCode) const
{
    return KeyPress::isKeyCurrentlyDown (keyCode);
}

bool KVLKeyHandler::keyPressed (const KeyPress& key, Component* origin)
{
    if (! isKeyHandlerOf (origin))
        return false;
    KeyRecord record;
    record.key = key;
    record.eventTime = record.pressTime = nowMillis();
    record.isRepeat = false;
    record.originatingComponent = origin;
    return handlePress (record);
}

bool KVLKeyHandler::handlePress (KeyRecord record)
{
    const int code = record.key.getKeyCode();
    if (heldKeys.count (code) != 0)
    {
        // The repeat counts as used but never reaches handleKeyDown.
        if (ignoreRepeats)
            return true;
        record.isRepeat = true;
    }
    keyUpIssued = false;
    if (! handleKeyDown (record))
        return false;
    if (keyUpIssued)
        return true; // the owner released every key while handling this press
    // An accepted repeat overwrites the first press, so the later key-up carries the repeat's
    // pressTime.
    heldKeys[code] = record;
    return true;
}

bool KVLKeyHandler::keyStateChanged (bool isKeyDown, Component* origin)
{
    if (! isKeyHandlerOf (origin) || isKeyDown)
        return false;
    // Take the released keys out first: an owner may release or press keys
    // from its key-up handler.
    std::vector<KeyRecord> released;
    for (auto it = heldKeys.begin(); it != heldKeys.end();)
    {
        if (isKeyCurrentlyDown (it->first))
        {
            ++it;
            continue;
        }
        released.push_back (it->second);
        it = heldKeys.erase (it);
    }
    bool used = false;
    for (auto& record : released)
    {
        record.eventTime = nowMillis();
        // The handler stands first so that || cannot skip it once a key was used.
        used = handleKeyUp (record) || used;
    }
    return used;
}

void KVLKeyHandler::releaseAllKeys()
{
    keyUpIssued = true;
    std::vector<KeyRecord> released;
    released.reserve (heldKeys.size());
    for (const auto& entry : heldKeys)
        released.push_back (entry.second);
    // Cleared before the handlers run, so one that calls back in finds no old keys and no key-up
    // is reported twice.
    heldKeys.clear();
    for (auto& record : released)
    {
        record.eventTime = nowMillis();
        handleKeyUp (record);
    }
}

void KVLKeyHandler::forgetHeldKeys()
{
    keyUpIssued = true;
    heldKeys.clear();
}
} // namespace juce
