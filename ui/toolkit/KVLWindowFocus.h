#pragma once
// Whether a window's top-level window has the keyboard focus, asked of the window system.
//
// JUCE on Linux takes its process for the foreground one (Process::isForegroundProcess) only
// from the moment one of its own windows receives the keyboard focus until one loses it, and
// shows no tooltip in between. A window a host embeds is seldom given the focus itself: the
// window manager gives it to the host's window (GTK hosts keep it on a small window of their
// own beside the plug-in's), so after the host's window was minimised and restored, or before
// the first click into the editor, the editor's tooltips stayed away although the user works
// in that window.

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::KVLWindowFocus
{
// X11: the window that has the input focus lies in the same top-level window (under the
// window manager's frame) as the peer's, or the focus follows the pointer (PointerRoot).
// False on other window systems (JUCE's own test holds there) and without a display.
// Message thread; a few round trips to the X server.
bool topLevelHasKeyboardFocus (const ComponentPeer& peer);
} // namespace juce::KVLWindowFocus
