// The display scale of components on a real (virtual) X display.

#include "framework/KVLUnitText.h"

#include <gtest/gtest.h>

#include <cmath>

// Xlib's two calls, declared here: its header's macros (None, Bool) clash
// with GoogleTest's names.
extern "C"
{
    int XInitThreads();
    // Xlib's handler takes a Display* and an XErrorEvent*; plain pointers do here, as C linkage
    // matches functions by name alone.
    typedef int (*LumerisXErrorHandler) (void*, void*);
    LumerisXErrorHandler XSetErrorHandler (LumerisXErrorHandler);
}

namespace
{
// Xlib's default handler prints the error and exits the process. Returning lets the tests go on;
// Xlib ignores the value.
int ignoreXErrors (void*, void*) { return 0; }

struct DisplayScale : ::testing::Test
{
    // Built before the test body and destroyed after it, so JUCE's GUI is up while the test's
    // components live.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (DisplayScale, ComponentInATransformedParentOnTheDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const double scale = display->scale;

    juce::Component window, scaled, child;
    window.setBounds (20, 20, 400, 300);
    scaled.setBounds (0, 0, 200, 100);
    scaled.setTransform (juce::AffineTransform::scale (1.5f));
    child.setBounds (10, 10, 100, 50);
    window.addAndMakeVisible (scaled);
    scaled.addAndMakeVisible (child);

    // Not inside a window yet.
    EXPECT_EQ (juce::getDisplayScaleForComponent (&child), 0.0f);

    window.addToDesktop (0);
    window.setVisible (true);
    // The child's 100 units become 150 through the parent's transform, then pixels, rounded up: at
    // a display scale of 1.25, 187.5 gives 188 / 100 = 1.88.
    EXPECT_FLOAT_EQ (juce::getDisplayScaleForComponent (&child),
                     static_cast<float> (std::ceil (150.0 * scale) / 100.0));
    EXPECT_FLOAT_EQ (juce::getDisplayScaleForComponent (&window),
                     static_cast<float> (std::ceil (400.0 * scale) / 400.0));
    window.removeFromDesktop();
}

TEST_F (DisplayScale, ScaledWindowOnADisplayOfScaleTwoAndOne)
{
    // The desktop's global scale is the display scale JUCE reports here.
    juce::Component window, scaled, child;
    window.setBounds (0, 0, 300, 200);
    scaled.setBounds (0, 0, 200, 100);
    scaled.setTransform (juce::AffineTransform::scale (1.5f));
    child.setBounds (0, 0, 100, 40);
    window.addAndMakeVisible (scaled);
    scaled.addAndMakeVisible (child);
    window.addToDesktop (0);

    struct Case
    {
        float globalScale;
        float expected;
    };
    for (const auto& k : { Case { 2.0f, 3.0f }, Case { 1.0f, 1.5f } })
    {
        // The expected value is the transform times this factor: 1.5 x 2 = 3, then 1.5 x 1 = 1.5.
        // The factor 1 comes last and leaves the desktop unscaled.
        juce::Desktop::getInstance().setGlobalScaleFactor (k.globalScale);
        // Fetched after the change, because JUCE refreshes its display list when the factor
        // changes.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (display, nullptr);
        ASSERT_DOUBLE_EQ (display->scale, static_cast<double> (k.globalScale));
        EXPECT_FLOAT_EQ (juce::getDisplayScaleForComponent (&child), k.expected) << k.globalScale;
    }
    window.removeFromDesktop();
}

int main (int argc, char** argv)
{
    // Has to come before the first Xlib call, so before a fixture starts JUCE's GUI.
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
