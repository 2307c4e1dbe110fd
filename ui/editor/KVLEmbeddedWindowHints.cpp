// The X headers and JUCE's window-system helpers come with JUCE's header only when asked for,
// before any JUCE header is read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/editor/KVLEmbeddedWindowHints.h"
#include "ui/editor/KVLQtHostWidget.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace juce;

KVLEmbeddedWindowHints::KVLEmbeddedWindowHints (Component& editorToFollow) : editor (editorToFollow)
{
    editor.addComponentListener (this);
    followTopLevel();
}

KVLEmbeddedWindowHints::~KVLEmbeddedWindowHints()
{
    stopTimer();
    cancelPendingUpdate();
    editor.removeComponentListener (this);
    if (top != nullptr && top.getComponent() != &editor)
        top->removeComponentListener (this);
}

void KVLEmbeddedWindowHints::componentParentHierarchyChanged (Component&)
{
    followTopLevel();
    publish();
    triggerAsyncUpdate();
}

void KVLEmbeddedWindowHints::componentMovedOrResized (Component& c, bool, bool wasResized)
{
    // The window's own size changes reach us here after JUCE has resized the window (and
    // rewritten its hints); the editor's own resize comes before its wrapper follows.
    if (wasResized && &c == top.getComponent())
    {
        publish();
        followQtHost();
        triggerAsyncUpdate();
    }
}

void KVLEmbeddedWindowHints::handleAsyncUpdate()
{
    // JUCE moves the window once more (writing its own hints) when it first paints it into a
    // new backing image, which it also does after freeing an idle window's image; the
    // wrapper asks for that paint right after a resize. The paint is done here, then the
    // hints are written again.
    if (top != nullptr && top.getComponent() != &editor)
        if (auto* peer = top->getPeer())
            peer->performAnyPendingRepaintsNow();
    publish();
    followQtHost();
    // Only a Qt host fixes its widget's size after the window was made.
    if (qtHostMayPin() && embedded() && ! isTimerRunning())
        startTimer (500);
}

bool KVLEmbeddedWindowHints::qtHostMayPin()
{
    return PluginHostType::getPluginLoadedAs() == AudioProcessor::wrapperType_LV2 && KVLQtHostWidget::available();
}

void KVLEmbeddedWindowHints::timerCallback()
{
    if (! embedded())
    {
        stopTimer();
        return;
    }
    followQtHost();
}

void KVLEmbeddedWindowHints::componentBeingDeleted (Component& c)
{
    if (&c == top.getComponent() && &c != &editor)
        c.removeComponentListener (this);
}

void KVLEmbeddedWindowHints::followTopLevel()
{
    auto* now = editor.getTopLevelComponent();
    if (now == top.getComponent())
        return;
    if (top != nullptr && top.getComponent() != &editor)
        top->removeComponentListener (this);
    top = now;
    // The editor itself is listened to already (as its own top level it hears both).
    if (now != nullptr && now != &editor)
        now->addComponentListener (this);
}

bool KVLEmbeddedWindowHints::embedded() const
{
    // Only a host's wrapper embeds the window; an editor shown as a window of its own (a test's)
    // is left to JUCE, and so is an application's window.
    if (top == nullptr || top.getComponent() == &editor)
        return false;
    const auto* peer = top->getPeer();
    return peer != nullptr && (peer->getStyleFlags() & ComponentPeer::windowAppearsOnTaskbar) == 0;
}

void KVLEmbeddedWindowHints::publish() const
{
#if JUCE_LINUX || JUCE_BSD
    if (! embedded())
        return;
    auto* peer = top->getPeer();
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
    if (display == nullptr || window == 0)
        return;
    // The window's size in pixels, as JUCE gave it to the window system.
    const auto bounds = peer->getBounds().toFloat() * peer->getPlatformScaleFactor();
    const int width = jmax (1, roundToInt (bounds.getWidth())), height = jmax (1, roundToInt (bounds.getHeight()));

    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;
    auto* hints = x.xAllocSizeHints();
    if (hints == nullptr)
        return;
    hints->flags = USSize | USPosition | PMaxSize | PBaseSize;
    hints->x = roundToInt (bounds.getX());
    hints->y = roundToInt (bounds.getY());
    hints->width = hints->max_width = hints->base_width = width;
    hints->height = hints->max_height = hints->base_height = height;
    x.xSetWMNormalHints (display, window, hints);
    x.xFree (hints);
    // The host reads them on a connection of its own, from its next layout on: make sure the
    // server has them by then.
    x.xSync (display, False);
#endif
}

void KVLEmbeddedWindowHints::followQtHost()
{
#if JUCE_LINUX || JUCE_BSD
    // Only the LV2's window: a VST3 host is told each size through its own interface, and
    // resizes what holds the editor itself.
    if (! qtHostMayPin() || ! embedded())
        return;
    auto* peer = top->getPeer();
    const auto bounds = peer->getBounds().toFloat() * peer->getPlatformScaleFactor();
    const std::pair<int, int> size { roundToInt (bounds.getWidth()), roundToInt (bounds.getHeight()) };
    if (size == qtHostFollowed)
        return;
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
    if (display == nullptr || window == 0)
        return;
    // The host's widget is the window's parent (the wrapper adds the window to the host's).
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    {
        auto& x = *X11Symbols::getInstance();
        XWindowSystemUtilities::ScopedXLock lock;
        if (x.xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;
        if (children != nullptr)
            x.xFree (children);
    }
    if (parent != 0 && parent != root && KVLQtHostWidget::followFixedSize (parent, size.first, size.second))
        qtHostFollowed = size;
#endif
}
