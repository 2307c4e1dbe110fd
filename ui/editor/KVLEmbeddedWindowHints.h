#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

// The editor's size as a host embedding its window reads it from the window system.
//
// The editor has only the sizes it picks itself (pane and zoom), so the window a host embeds
// (the LV2 UI's wrapper, the VST3 view's) says so: after every change of its size the window
// declares that size as its own (user-specified), base and maximum size. JUCE writes a
// window's size hints without those whenever it resizes the window, and a GTK host then took
// the size it asked for through ui:resize as the minimum but the size the window was created
// with as the natural one: opening the advanced pane made jalv.gtk3 warn that the minimum
// width exceeds the natural one, and closing it stretched the editor over the empty pane.
//
// No minimum size: suil's GTK 2 socket (Ardour's) fixes a minimum it finds when the window is
// first shown as the socket's size request for good, so the host's window could follow no
// later size (a larger editor was cut off at its left and top, centred in the first size).
// Without one, GTK 3 takes the editor's size as the minimum as well as the natural size.
// An application's own window (the Standalone's, on the taskbar) keeps JUCE's hints.
//
// A Qt host may fix the widget holding the LV2's window to a size the window no longer has
// (see KVLQtHostWidget.h): the widget is moved to each new size of the window once (a host that
// fixes it again is not fought), and looked at twice a second, since a host fixes it when it
// first shows its own window, after the editor's was made.
//
// Follows the editor's top-level component as the editor is added to a host's window.
// Message thread only.
class KVLEmbeddedWindowHints : private juce::ComponentListener, private juce::AsyncUpdater, private juce::Timer
{
public:
    explicit KVLEmbeddedWindowHints (juce::Component& editorToFollow);
    ~KVLEmbeddedWindowHints() override;

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void followTopLevel();
    bool embedded() const;
    void publish() const;
    void followQtHost();
    static bool qtHostMayPin();

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> top;
    // The window size a Qt host's widget was last moved to.
    std::pair<int, int> qtHostFollowed;

    JUCE_DECLARE_NON_COPYABLE (KVLEmbeddedWindowHints)
};
