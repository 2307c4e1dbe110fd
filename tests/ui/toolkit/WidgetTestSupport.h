#pragma once
// Helpers for the widget tests: synthetic mouse events and keys on real components, drawing
// a component tree through its painters into a raster surface, reading pixels back, themes.

#include "GLHarness.h"
#include "ToolkitTestSupport.h"

#include "ui/toolkit/KVLLookAndFeel.h"

#include "platform/skia/SkSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgettest
{
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 int clicks = 1, bool dragged = false, juce::Point<float> downPos = { -1, -1 })
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             downPos.x < 0 ? pos : downPos, now, clicks, dragged);
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

inline juce::MouseWheelDetails wheel (float dx, float dy)
{
    juce::MouseWheelDetails w;
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

inline juce::KeyPress key (int code, int mods = 0, juce::juce_wchar character = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (mods), character);
}

// Sets the shared look and feel's theme while it lives (1 dark, 2 light) and restores light.
struct ThemeScope
{
    explicit ThemeScope (int theme) : wrapper (juce::KVLLookAndFeelWrapper::getShared())
    {
        wrapper->getLookAndFeel().setTheme (theme);
    }
    ~ThemeScope() { wrapper->getLookAndFeel().setTheme (2); }
    std::shared_ptr<juce::KVLLookAndFeelWrapper> wrapper;
};

// Snapshots root's drawn descendants and paints them (render-thread order, on this thread)
// over a background into a raster surface of root's size.
inline sk_sp<SkSurface> renderRaster (juce::Component& root, uint32_t background)
{
    std::vector<juce::KVLRenderNode> nodes;
    juce::collectRenderNodes (nodes, root);
    for (auto& n : nodes)
        juce::KVLRenderNode::updateFrom (*n.scaffold, n);
    auto surface = SkSurface::MakeRasterN32Premul (root.getWidth(), root.getHeight());
    surface->getCanvas()->clear (background);
    toolkittest::drawNodesRaster (surface->getCanvas(), nodes, 1.0f);
    surface->getCanvas()->flush();
    return surface;
}

inline SkColor pixel (SkSurface& s, int x, int y)
{
    SkPixmap pm;
    s.peekPixels (&pm);
    return pm.getColor (x, y);
}

// The window background of a theme (what the editor paints behind widgets).
inline uint32_t themeBackground (int theme) { return theme == 1 ? 0xFF1A1A1Au : 0xFF6A6A70u; }
} // namespace widgettest

namespace widgettest
{
// A top-level window on the virtual display that can hold keyboard focus.
struct FocusWindow : juce::Component
{
    explicit FocusWindow (int w = 400, int h = 300)
    {
        setBounds (0, 0, w, h);
        addToDesktop (0);
        setVisible (true);
        toolkittest::pumpMessagesUntil ([this] { return getPeer() != nullptr && isShowing(); }, 2000);
    }
    ~FocusWindow() override { removeFromDesktop(); }

    // Gives c the keyboard focus, waiting for the window to be mapped; true when it has it.
    bool focus (juce::Component& c)
    {
        return toolkittest::pumpMessagesUntil ([&c] {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        }, 3000);
    }
};
} // namespace widgettest
