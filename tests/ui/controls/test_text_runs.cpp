// Value texts are shaped through the toolkit's run handler: the text's height is the largest
// cap height of the fonts its runs use, cluster values count from each run's own start, and
// every run sits on the one baseline at the shaping origin.

#include "ui/toolkit/KVLText.h"

#include <gtest/gtest.h>

#include <algorithm>

// The tests of this file apart from the other files of a batch.
namespace text_runs_tests
{

using namespace juce;

namespace
{
float capHeightOf (const SkFont& font)
{
    SkFontMetrics m;
    font.getMetrics (&m);
    return m.fCapHeight;
}
} // namespace

TEST (ValueTextRuns, HeightIsTheLargestCapHeightOfTheRunsFonts)
{
    // Digits and a unit in our numbers font, then text our fonts lack (taken from a system
    // font by the shaper's fallback): two fonts in one text.
    KVLTextRun run;
    shapeText (run, "12.5 \xe6\x97\xa5\xe6\x9c\xac", KVLTextStyle (4, 0xFFFFFFFF, 1, 0xFF111111, 0, 18.0f), { 0, 0 });
    ASSERT_NE (run.blob, nullptr);
    const auto& runs = run.blob->runs();
    float largest = 0.0f;
    for (const auto& r : runs)
        largest = std::max (largest, capHeightOf (r.font));
    EXPECT_FLOAT_EQ (run.bounds.height(), largest);
    if (runs.size() < 2 || capHeightOf (runs.front().font) == capHeightOf (runs.back().font))
        GTEST_SKIP() << "no fallback font with another cap height on this system";
    EXPECT_GT (run.bounds.height(), std::min (capHeightOf (runs.front().font), capHeightOf (runs.back().font)));
}

TEST (ValueTextRuns, ClustersCountFromEachRunsStartAndRunsShareTheBaseline)
{
    KVLTextRun run;
    const std::string text = "440 Hz \xe6\x97\xa5\xe6\x9c\xac 3/16";
    shapeText (run, text, KVLTextStyle (0, 0xFFFFFFFF, 1, 0xFF111111, 0, 16.0f), { 7, 20 });
    ASSERT_NE (run.blob, nullptr);
    size_t textBytes = 0;
    float previousEnd = 7.0f;
    for (const auto& r : run.blob->runs())
    {
        ASSERT_FALSE (r.clusters.empty());
        EXPECT_EQ (*std::min_element (r.clusters.begin(), r.clusters.end()), 0u);
        for (auto c : r.clusters)
            EXPECT_LT (c, r.text.size());
        textBytes += r.text.size();
        for (const auto& p : r.positions)
            EXPECT_FLOAT_EQ (p.fY, 20.0f);
        // Runs follow each other along the line from the origin.
        EXPECT_GE (r.positions.front().fX, previousEnd - 0.01f);
        previousEnd = r.positions.back().fX;
    }
    EXPECT_EQ (textBytes, text.size()); // each run carries its own UTF-8 bytes
    EXPECT_FLOAT_EQ (run.bounds.fLeft, 7.0f);
    EXPECT_FLOAT_EQ (run.bounds.fBottom, 20.0f);
}

} // namespace text_runs_tests
