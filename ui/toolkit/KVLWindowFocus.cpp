// The X headers and JUCE's window-system helpers come with JUCE's header only when asked for,
// before any JUCE header is read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/toolkit/KVLWindowFocus.h"

namespace juce::KVLWindowFocus
{
bool topLevelHasKeyboardFocus (const ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = static_cast<::Window> (reinterpret_cast<pointer_sized_uint> (peer.getNativeHandle()));
    if (display == nullptr || window == 0)
        return false;
    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;
    ::Window focus = 0;
    int revert = 0;
    x.xGetInputFocus (display, &focus, &revert);
    if (focus == PointerRoot)
        return true; // the keys go to the window under the pointer
    if (focus == None)
        return false;
    // The root's child above a window (the window manager's frame, or the window itself).
    const auto topLevelOf = [&] (::Window w) -> ::Window {
        for (int depth = 0; depth < 64; ++depth)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (x.xQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                x.xFree (children);
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
        return 0;
    };
    const auto top = topLevelOf (window);
    return top != 0 && top == topLevelOf (focus);
#else
    ignoreUnused (peer);
    return false;
#endif
}
} // namespace juce::KVLWindowFocus
