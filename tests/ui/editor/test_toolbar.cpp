// The main toolbar's modified mark: the preset name turns italic 300 ms after
// the preset first becomes modified, not before, and returns to the regular
// face at once. The delay is a message-thread timer: the first test reads its
// length and ends it itself instead of measuring wall-clock time (JUCE's timer
// thread counts from its own last wake-up, and a loaded machine made a measured
// delay look short).

#include "EditorTestSupport.h"

#include "ui/editor/KVLToolbar.h"

#include <chrono>

using juce::KVLMainToolbar;

namespace
{
using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point t) { return std::chrono::duration<double, std::milli> (Clock::now() - t).count(); }

// A toolbar showing a preset name in the regular face.
struct ModifiedMark : ::testing::Test
{
    ModifiedMark()
    {
        bar.modifiedChanged (false);
        bar.presetNameChanged ("Gentle Wow", false);
    }
    KVLMainToolbar bar { 0 };
};
} // namespace

TEST_F (ModifiedMark, ComesThreeHundredMillisecondsAfterTheFirstChange)
{
    ASSERT_TRUE (bar.isLabelShown());
    ASSERT_FALSE (bar.getShownModified());
    auto& delay = bar.getModifiedDelay();
    bar.modifiedChanged (true);
    EXPECT_FALSE (bar.getShownModified()); // not at once
    ASSERT_TRUE (delay.isTimerRunning());
    EXPECT_EQ (delay.getTimerInterval(), 300);
    // Going back and becoming modified again inside the delay keeps the mark pending.
    bar.modifiedChanged (false);
    bar.modifiedChanged (true);
    EXPECT_FALSE (bar.getShownModified());
    EXPECT_TRUE (delay.isTimerRunning());
    // The delay ends (as the timer would call it): the name turns italic, and stays so.
    delay.timerCallback();
    EXPECT_TRUE (bar.getShownModified());
    EXPECT_FALSE (delay.isTimerRunning());
    EXPECT_EQ (bar.getShownName(), "Gentle Wow");

    // Back to the preset's values: the regular face at once.
    bar.modifiedChanged (false);
    EXPECT_FALSE (bar.getShownModified());
}

TEST_F (ModifiedMark, AChangeUndoneWithinTheDelayShowsNoMark)
{
    bar.modifiedChanged (true);
    bar.modifiedChanged (false);
    const auto start = Clock::now();
    toolkittest::pumpMessagesUntil ([&] { return ! bar.isModifiedDelayRunning() && millisSince (start) > 400.0; }, 2000);
    EXPECT_FALSE (bar.getShownModified());
}

TEST_F (ModifiedMark, BeforeTheLabelWasFirstShownTheMarkComesAtOnce)
{
    KVLMainToolbar fresh (0);
    fresh.modifiedChanged (true);
    fresh.presetNameChanged ("Gentle Wow", false);
    EXPECT_TRUE (fresh.getShownModified());
    EXPECT_FALSE (fresh.isModifiedDelayRunning());
}
