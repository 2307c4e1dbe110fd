// The main toolbar's modified mark: the preset name turns italic 300 ms after
// the preset first becomes modified, not before, and returns to the regular
// face at once. (Whether a further change inside the 300 ms restarts the delay
// is not observable here: JUCE's timer thread counts a restarted timer from
// its own last wake-up.)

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
    // Pumps the message loop until the name is drawn italic; the time it took.
    double millisUntilItalic (Clock::time_point from)
    {
        const bool shown = toolkittest::pumpMessagesUntil ([this] { return bar.getShownModified(); }, 5000);
        EXPECT_TRUE (shown) << "the modified mark never came";
        return millisSince (from);
    }
    KVLMainToolbar bar { 0 };
};
} // namespace

TEST_F (ModifiedMark, ComesThreeHundredMillisecondsAfterTheFirstChange)
{
    ASSERT_TRUE (bar.isLabelShown());
    ASSERT_FALSE (bar.getShownModified());
    const auto start = Clock::now();
    bar.modifiedChanged (true);
    EXPECT_FALSE (bar.getShownModified()); // not at once
    EXPECT_TRUE (bar.isModifiedDelayRunning());
    // Going back and becoming modified again inside the delay keeps the mark pending.
    toolkittest::pumpMessagesUntil ([&] { return millisSince (start) >= 200.0; }, 1000);
    bar.modifiedChanged (false);
    bar.modifiedChanged (true);
    const double took = millisUntilItalic (start);
    EXPECT_GE (took, KVLMainToolbar::kModifiedDelayMs - 10.0);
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
