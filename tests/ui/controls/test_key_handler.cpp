// Key handler: presses, repeats, releases found through the key state, refused presses,
// release of every key from inside a press, and events from components it does not handle.

#include "ui/controls/KVLKeyHandler.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

// The tests of this file apart from the other files of a batch.
namespace key_handler_tests
{

using namespace juce;

namespace
{
// A component with a key handler whose keys are "down" while listed in keysDown.
class KeyComponent : public Component, public KVLKeyHandler
{
public:
    // The component listens to its own keys, so events sent through a real peer reach the handler
    // as well.
    KeyComponent() { addKeyListener (this); }
    ~KeyComponent() override { removeKeyListener (this); }

    bool handleKeyDown (const KeyRecord& r) override
    {
        downs.push_back (r);
        if (releaseInsideDown)
            releaseAllKeys();
        return acceptDowns;
    }
    bool handleKeyUp (const KeyRecord& r) override
    {
        ups.push_back (r);
        // Read inside the callback to show whether the released key has left the map by then; each
        // call overwrites the count of the one before.
        heldSeenInKeyUp = getHeldKeys().size();
        return acceptUps;
    }
    // Replaces the real keyboard state: keyStateChanged carries no key code, so the handler learns
    // which held keys went up by asking here.
    bool isKeyCurrentlyDown (int code) const override { return keysDown.count (code) != 0; }

    void setIgnoreRepeats (bool b) { ignoreRepeats = b; }
    bool wasKeyUpIssued() const { return keyUpIssued; }

    // Presses a key as JUCE does: the key goes down, then the listener hears of it.
    bool press (int code, ModifierKeys mods = {})
    {
        keysDown.insert (code);
        // The call is qualified because Component has a keyPressed of its own, which would make
        // the plain name ambiguous.
        return KVLKeyHandler::keyPressed (KeyPress (code, mods, 0), this);
    }
    bool release (int code)
    {
        // The key must be up before the state change is announced, otherwise the handler would
        // find it still down and send no key-up.
        keysDown.erase (code);
        return KVLKeyHandler::keyStateChanged (false, this);
    }

    std::vector<KeyRecord> downs, ups;
    std::set<int> keysDown;
    bool acceptDowns = true, acceptUps = true, releaseInsideDown = false;
    // Starts at a count no test reaches, so an expected 0 can only come from a handleKeyUp that
    // ran.
    size_t heldSeenInKeyUp = 99;
};

class PlainComponent : public Component {};
} // namespace

TEST (KeyHandler, HeldKeyReportsRepeatsWithNewPressTimesAndOneKeyUp)
{
    KeyComponent c;
    const int64_t before = KVLKeyHandler::nowMillis();
    EXPECT_TRUE (c.press (KeyPress::upKey, ModifierKeys::shiftModifier));
    EXPECT_TRUE (c.press (KeyPress::upKey, ModifierKeys::shiftModifier));
    EXPECT_TRUE (c.press (KeyPress::upKey, ModifierKeys::shiftModifier));
    ASSERT_EQ (c.downs.size(), 3u);
    EXPECT_FALSE (c.downs[0].isRepeat);
    EXPECT_TRUE (c.downs[1].isRepeat);
    EXPECT_TRUE (c.downs[2].isRepeat);
    EXPECT_EQ (c.downs[0].originatingComponent, &c);
    EXPECT_TRUE (c.downs[0].key.getModifiers().isShiftDown());
    EXPECT_GE (c.downs[0].pressTime, before);
    EXPECT_EQ (c.downs[0].eventTime, c.downs[0].pressTime);
    EXPECT_EQ (c.getHeldKeys().size(), 1u);

    // Without this wait the release could fall in the same millisecond as the last repeat, and the
    // strict comparison of eventTime with pressTime would fail.
    ASSERT_TRUE (lumeris::test::waitUntilClockPasses (&KVLKeyHandler::nowMillis, c.downs[2].pressTime)) << "the clock stood still";
    EXPECT_TRUE (c.release (KeyPress::upKey));
    ASSERT_EQ (c.ups.size(), 1u);
    EXPECT_EQ (c.ups[0].key.getKeyCode(), KeyPress::upKey);
    EXPECT_EQ (c.ups[0].pressTime, c.downs[2].pressTime); // the last repeat's time
    EXPECT_GT (c.ups[0].eventTime, c.ups[0].pressTime);
    EXPECT_EQ (c.heldSeenInKeyUp, 0u);
    EXPECT_TRUE (c.getHeldKeys().empty());

    // The key-up result is what keyStateChanged returns.
    c.acceptUps = false;
    c.press (KeyPress::downKey);
    EXPECT_FALSE (c.release (KeyPress::downKey));
}

TEST (KeyHandler, IgnoredRepeatsAreConsumedAndReachNobody)
{
    KeyComponent c;
    c.setIgnoreRepeats (true);
    EXPECT_TRUE (c.press (KeyPress::rightKey));
    // A repeat returns true without a call of handleKeyDown, so downs stays at one entry.
    EXPECT_TRUE (c.press (KeyPress::rightKey));
    EXPECT_TRUE (c.press (KeyPress::rightKey));
    EXPECT_EQ (c.downs.size(), 1u);
    c.release (KeyPress::rightKey);
    EXPECT_EQ (c.ups.size(), 1u);
}

TEST (KeyHandler, RefusedPressIsNotHeldAndGetsNoKeyUp)
{
    KeyComponent c;
    c.acceptDowns = false;
    EXPECT_FALSE (c.press ('a'));
    EXPECT_TRUE (c.getHeldKeys().empty());
    // The key does go up in keysDown, but the refused press left nothing in the map to match it,
    // so the result is false.
    EXPECT_FALSE (c.release ('a'));
    EXPECT_TRUE (c.ups.empty());
}

TEST (KeyHandler, KeyDownStateChangeDoesNothing)
{
    KeyComponent c;
    c.press ('x');
    // The key now looks released, so only the true passed below keeps the handler from sending a
    // key-up.
    c.keysDown.clear();
    EXPECT_FALSE (c.KVLKeyHandler::keyStateChanged (true, &c));
    EXPECT_TRUE (c.ups.empty());
    EXPECT_EQ (c.getHeldKeys().size(), 1u);
}

TEST (KeyHandler, TwoKeysReleasedTogetherGetKeyUpsInKeyCodeOrder)
{
    KeyComponent c;
    c.press ('z');
    c.press ('b');
    c.press ('m'); // stays down
    // Erased directly instead of through release, so that a single state change finds both keys
    // up. The presses came as z, then b, yet the reports follow the codes: 98 for b, then 122 for
    // z.
    c.keysDown.erase ('z');
    c.keysDown.erase ('b');
    EXPECT_TRUE (c.KVLKeyHandler::keyStateChanged (false, &c));
    ASSERT_EQ (c.ups.size(), 2u);
    EXPECT_EQ (c.ups[0].key.getKeyCode(), 'b');
    EXPECT_EQ (c.ups[1].key.getKeyCode(), 'z');
    ASSERT_EQ (c.getHeldKeys().size(), 1u);
    EXPECT_EQ (c.getHeldKeys().begin()->first, 'm');
}

TEST (KeyHandler, ReleaseAllKeysReportsEveryHeldKeyAndEmptiesTheMapFirst)
{
    KeyComponent c;
    c.press ('q');
    c.press ('c');
    c.releaseAllKeys();
    ASSERT_EQ (c.ups.size(), 2u);
    EXPECT_EQ (c.ups[0].key.getKeyCode(), 'c');
    EXPECT_EQ (c.ups[1].key.getKeyCode(), 'q');
    EXPECT_EQ (c.heldSeenInKeyUp, 0u);
    EXPECT_TRUE (c.getHeldKeys().empty());
    EXPECT_TRUE (c.wasKeyUpIssued());
    // The next press clears the mark and is held again.
    c.press ('c');
    EXPECT_FALSE (c.wasKeyUpIssued());
    EXPECT_EQ (c.getHeldKeys().size(), 1u);
}

TEST (KeyHandler, ReleasingAllKeysInsideAPressLeavesThatKeyUnrecorded)
{
    KeyComponent c;
    c.press ('a');
    c.releaseInsideDown = true;
    // The handler is called for s while only a is held, so releaseAllKeys reports a alone. The
    // press is accepted and returns true, yet s is not added to the map afterwards, so its later
    // release has nothing to report.
    EXPECT_TRUE (c.press ('s'));
    ASSERT_EQ (c.ups.size(), 1u); // the earlier key
    EXPECT_EQ (c.ups[0].key.getKeyCode(), 'a');
    EXPECT_TRUE (c.getHeldKeys().empty());
    c.releaseInsideDown = false;
    c.release ('s');
    EXPECT_EQ (c.ups.size(), 1u);
}

TEST (KeyHandler, ForgettingHeldKeysSendsNoKeyUps)
{
    KeyComponent c;
    c.press ('a');
    c.forgetHeldKeys();
    EXPECT_TRUE (c.getHeldKeys().empty());
    EXPECT_TRUE (c.wasKeyUpIssued());
    c.release ('a');
    EXPECT_TRUE (c.ups.empty());
}

TEST (KeyHandler, EventsFromOtherComponentsAreRefused)
{
    // The second KeyComponent shows that being a key handler is not enough: the event must
    // originate from c itself.
    KeyComponent c, other;
    PlainComponent plain;
    for (Component* origin : { static_cast<Component*> (&other), static_cast<Component*> (&plain),
                               static_cast<Component*> (nullptr) })
    {
        EXPECT_FALSE (c.KVLKeyHandler::keyPressed (KeyPress ('a'), origin));
        c.press ('b');
        // With b up, a state change from c would give a key-up; the foreign origin must stop it
        // and leave b held.
        c.keysDown.clear();
        EXPECT_FALSE (c.KVLKeyHandler::keyStateChanged (false, origin));
        // Matches the key state to the map, which still holds b; the next round's press is thus a
        // repeat, and still reaches downs.
        c.keysDown.insert ('b');
    }
    EXPECT_EQ (c.downs.size(), 3u); // only the presses from the component itself
    EXPECT_TRUE (c.ups.empty());
    EXPECT_TRUE (c.isKeyHandlerOf (&c));
    EXPECT_FALSE (c.isKeyHandlerOf (&other));
}

TEST (KeyHandler, KeysReachTheHandlerThroughTheComponentsPeer)
{
    KeyComponent c;
    c.setWantsKeyboardFocus (true);
    c.setBounds (0, 0, 100, 40);
    c.addToDesktop (0);
    c.setVisible (true);
    c.grabKeyboardFocus();
    auto* peer = c.getPeer();
    ASSERT_NE (peer, nullptr);
    if (! c.hasKeyboardFocus (false))
        GTEST_SKIP() << "no keyboard focus on this display";
    // This bypasses press, so keysDown never gets leftKey and the handler finds it up at the next
    // state change.
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::leftKey)));
    ASSERT_EQ (c.downs.size(), 1u);
    EXPECT_EQ (c.downs[0].originatingComponent, &c);
    c.keysDown.clear();
    peer->handleKeyUpOrDown (false);
    EXPECT_EQ (c.ups.size(), 1u);
    c.removeFromDesktop();
}

} // namespace key_handler_tests
