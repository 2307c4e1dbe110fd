// The X headers and JUCE's window-system helpers come with JUCE's header only when asked for,
// before any JUCE header is read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/toolkit/KVLWindowFocus.h"

#include <algorithm>
#include <vector>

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
    // Only windows that exist as long as this one are asked about: its ancestors and their
    // children. A host's window that has the focus may be going away (a window being closed)
    // and a query about a gone window is an X error, which a GTK host's error handler ends
    // the process on.
    std::vector<::Window> ancestors;
    for (::Window w = window; w != 0 && ancestors.size() < 64;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (x.xQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            x.xFree (children);
        if (w == root)
            break;
        ancestors.push_back (w);
        w = parent;
    }
    if (std::find (ancestors.begin(), ancestors.end(), focus) != ancestors.end())
        return true;
    // A window beside the editor's in the host's window (GTK's focus window in jalv.gtk3).
    for (const auto a : ancestors)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (x.xQueryTree (display, a, &root, &parent, &children, &count) == 0)
            continue;
        const bool found = children != nullptr && std::find (children, children + count, focus) != children + count;
        if (children != nullptr)
            x.xFree (children);
        if (found)
            return true;
    }
    return false;
#else
    ignoreUnused (peer);
    return false;
#endif
}
} // namespace juce::KVLWindowFocus
