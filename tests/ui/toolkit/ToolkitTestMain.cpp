// Test main for the toolkit's GUI and GL tests: X threads and a tolerant X error handler
// (without a window manager an X error would otherwise end the process), JUCE's GUI set up
// on this thread, which becomes the message thread.

#include "GLHarness.h"
#include "../../support/GLDriverPin.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace
{
int ignoreXError (Display*, XErrorEvent* event)
{
    static int reported = 0;
    if (reported++ == 0)
        std::fprintf (stderr, "X error %d ignored (further ones silently)\n", event != nullptr ? int (event->error_code) : -1);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    const int result = RUN_ALL_TESTS();
    toolkittest::destroySharedHarness();
    // Let releases posted to the message thread run before JUCE shuts down.
    toolkittest::pumpMessagesUntil ([] { return false; }, 20);
    return result;
}
