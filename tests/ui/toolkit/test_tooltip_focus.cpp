// Tooltips in a window a host embeds. JUCE on Linux takes the process for a background one, and
// shows no tooltip, until one of its own windows receives the keyboard focus; a host's window
// (Ardour's, jalv's) is given the focus by the window manager without the editor's window ever
// receiving it: restored after being minimised, the host's window showed the editor's tooltips
// again only after a click into the editor. Here a host's windows are made by another X client
// (this test's own connection), so JUCE's windows see no focus change of theirs.

#include "GLHarness.h"

#include "ui/toolkit/KVLFocusRing.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace juce;

namespace
{
struct TippedComponent : Component, SettableTooltipClient
{};
} // namespace

TEST (TooltipFocus, AnEmbeddedWindowShowsTipsWhileItsHostsWindowHasTheFocus)
{
    Display* d = XOpenDisplay (nullptr);
    ASSERT_NE (d, nullptr);
    struct Closer
    {
        Display* d;
        ~Closer() { XCloseDisplay (d); }
    } closer { d };
    const ::Window root = DefaultRootWindow (d);
    // The host's window, with a small window of its own beside the plug-in's (GTK keeps the
    // focus there), and another application's window, where the pointer rests.
    const ::Window host = XCreateSimpleWindow (d, root, 0, 0, 400, 300, 0, 0, 0);
    const ::Window hostFocus = XCreateSimpleWindow (d, host, 0, 0, 1, 1, 0, 0, 0);
    const ::Window other = XCreateSimpleWindow (d, root, 500, 0, 300, 300, 0, 0, 0);
    XMapWindow (d, hostFocus);
    XMapWindow (d, host);
    XMapWindow (d, other);
    XSync (d, False);
    XWarpPointer (d, None, other, 0, 0, 0, 0, 150, 150);
    XSetInputFocus (d, other, RevertToParent, CurrentTime);
    XSync (d, False);

    TippedComponent editor;
    editor.setTooltip ("Depth of the wow");
    editor.setBounds (10, 10, 200, 100);
    editor.addToDesktop (0, reinterpret_cast<void*> (static_cast<pointer_sized_uint> (host)));
    editor.setVisible (true);
    ASSERT_TRUE (
        toolkittest::pumpMessagesUntil ([&] { return editor.getPeer() != nullptr && editor.isShowing(); }, 3000));
    XSync (d, False);
    // A window of this process that had the focus hears of its loss on the message loop.
    if (! toolkittest::pumpMessagesUntil ([] { return ! Process::isForegroundProcess(); }, 3000))
        GTEST_SKIP() << "a window of this process had the focus before (the test needs a process of its own)";

    KVLTooltipWindow tips;
    const struct
    {
        const char* focus;
        ::Window window;
        bool tip;
    } cases[] = {
        { "the host's window", host, true },
        { "the host's own small window beside the editor's", hostFocus, true },
        { "another application's window", other, false },
        { "no window", None, false },
        { "the window under the pointer", PointerRoot, true },
        { "the host's window again", host, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.focus);
        XSetInputFocus (d, c.window, RevertToNone, CurrentTime);
        XSync (d, False);
        const String expected = c.tip ? "Depth of the wow" : "";
        // The answer is asked of the window system again after a quarter of a second.
        const bool got = toolkittest::pumpMessagesUntil ([&] { return tips.getTipFor (editor) == expected; }, 3000);
        EXPECT_TRUE (got) << "the tip is \"" << tips.getTipFor (editor) << "\"";
        // The editor's window received no focus: JUCE still takes the process for a background one.
        EXPECT_FALSE (Process::isForegroundProcess());
    }

    // No tip while a mouse button is down, as JUCE's own rule has it.
    XSetInputFocus (d, host, RevertToNone, CurrentTime);
    XSync (d, False);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return tips.getTipFor (editor).isNotEmpty(); }, 3000));
    const auto before = ModifierKeys::currentModifiers;
    ModifierKeys::currentModifiers = ModifierKeys (ModifierKeys::leftButtonModifier);
    EXPECT_EQ (tips.getTipFor (editor), "");
    ModifierKeys::currentModifiers = before;

    editor.removeFromDesktop();
    XDestroyWindow (d, other);
    XDestroyWindow (d, host);
    XSync (d, False);
}
