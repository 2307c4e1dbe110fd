#pragma once

// The Qt widget a host embeds the editor's window in, where the host fixed that widget's size.
//
// A Qt host that takes the editor's window for one the user may not resize pins its widget
// (minimum = maximum) and its own window to the size they have when the window is first shown:
// jalv.qt5 does, after suil's Qt 5 wrapper has copied the window's first maximum size onto the
// widget, and a ui:resize request is then a QWidget::resize the pinned widget ignores. Each
// later size of the editor showed only the top left of a larger editor (the footer's zoom
// buttons out of reach) or a smaller one in a corner, and the first size could already be cut
// (Qt fits a new window's first size into two thirds of the screen).
//
// Nothing in the plug-in UI's interface reaches those sizes, so the widget is asked directly,
// through the Qt library the host has loaded (looked up by name at run time; the plug-in does
// not link Qt): where the native parent of the editor's window is a Qt widget whose size is
// fixed to another size than the editor's, the widget is fixed to the editor's size, and the
// window holding it, when its size is fixed too, to its own size changed by as much (its menu
// bar and the like keep their room). Hosts without Qt, or whose widget is not fixed, are left
// alone.
namespace KVLQtHostWidget
{
// Whether the process has Qt's widget library loaded (the look-ups succeeded).
bool available();

// Does the above for the native window `parentWindow` (an X11 window id) and the editor's
// window size in pixels. True when it changed the host's sizes. Only on the thread that runs
// the host's Qt widgets (an embedded editor's message thread is the host's GUI thread).
bool followFixedSize (unsigned long parentWindow, int width, int height);
} // namespace KVLQtHostWidget
