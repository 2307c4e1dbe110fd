// The MIDI learn overlay: clicks fall through it to what lies beneath, it takes no focus, and
// its frame follows the window's edges (golden image, and after a resize).

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/editor/KVLMidiLearnOverlay.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct Content : Component
{
    Content()
    {
        setSize (546, 398);
        setVisible (true);
        beneath.setBounds (200, 150, 100, 60);
        addAndMakeVisible (beneath);
        overlay.setBounds (getLocalBounds());
        addAndMakeVisible (overlay);
    }
    toolkittest::ShapesComponent beneath { 0xff3a6ea5, 0xffe0e0e0 };
    KVLMidiLearnOverlay overlay;
};

// Red well above green and blue: the frame's pink over the dark background (which is grey).
bool pinkness (SkColor c)
{
    return static_cast<int> (SkColorGetR (c)) > static_cast<int> (SkColorGetG (c)) + 25
           && static_cast<int> (SkColorGetR (c)) > static_cast<int> (SkColorGetB (c)) + 5;
}
} // namespace

TEST (MidiLearnOverlay, ClicksFallThroughAndItTakesNoFocus)
{
    Content content;
    EXPECT_EQ (content.getComponentAt (250, 180), &content.beneath);
    EXPECT_EQ (content.getComponentAt (2, 2), &content);
    EXPECT_FALSE (content.overlay.getWantsKeyboardFocus());
    bool self = true, children = true;
    content.overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (MidiLearnOverlay, FrameAlongTheEdgesFollowsAResize)
{
    Content content;
    auto surface = widgettest::renderRaster (content, widgettest::themeBackground (1));
    toolkittest::checkGoldenSurface (*surface, "midi_learn_overlay", 3, 40);
    EXPECT_TRUE (pinkness (widgettest::pixel (*surface, 1, 200)));
    EXPECT_TRUE (pinkness (widgettest::pixel (*surface, 545, 200)));
    EXPECT_TRUE (pinkness (widgettest::pixel (*surface, 273, 397)));
    EXPECT_FALSE (pinkness (widgettest::pixel (*surface, 100, 100)));

    content.setSize (876, 398);
    content.overlay.setBounds (content.getLocalBounds());
    surface = widgettest::renderRaster (content, widgettest::themeBackground (1));
    EXPECT_TRUE (pinkness (widgettest::pixel (*surface, 874, 200)));
    EXPECT_FALSE (pinkness (widgettest::pixel (*surface, 544, 200)));
}
