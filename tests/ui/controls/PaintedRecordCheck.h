#pragma once
// Checks that a painter on a render thread paints only records its control
// published, and never an older one after a newer: the message thread notes
// the control's record after each change (what it has just published), the
// render thread notes what each frame painted, and every painted record must
// match the published ones in order (a torn mix of two records, or a stale
// one, has no place in that order).

#include "ui/controls/KVLControlPainter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace controltest
{
struct PaintedRecordCheck
{
    struct Shown
    {
        float value;
        bool locked, dimmed;
        bool operator== (const Shown& o) const { return value == o.value && locked == o.locked && dimmed == o.dimmed; }
    };

    explicit PaintedRecordCheck (juce::KVLControlPainter& p) : painter (p)
    {
        published.reserve (8192);
        painted.reserve (kMaxFrames);
        published.push_back (shown (juce::KVLControlPainter::Data {})); // before the first publication
        notePublished();
    }

    static Shown shown (const juce::KVLControlPainter::Data& d) { return { d.value, d.locked, d.dimmed }; }

    // Message thread, right after a change the control published.
    void notePublished()
    {
        const Shown s = shown (painter.data.pending);
        if (! (published.back() == s))
            published.push_back (s);
    }

    // Render thread, right after a frame.
    void notePainted()
    {
        const size_t n = count.load (std::memory_order_relaxed);
        if (n < kMaxFrames)
        {
            painted.push_back (shown (painter.getPaintedData()));
            count.store (n + 1, std::memory_order_release);
        }
    }

    // After the render thread has ended.
    void expectOnlyPublishedRecordsInOrder() const
    {
        size_t j = 0;
        for (size_t f = 0; f < painted.size(); ++f)
        {
            while (j < published.size() && ! (published[j] == painted[f]))
                ++j;
            if (j == published.size())
            {
                ADD_FAILURE() << "frame " << f << " painted value " << painted[f].value << ", locked " << painted[f].locked
                              << ", dimmed " << painted[f].dimmed << ": no record published after the previous frame's";
                return;
            }
        }
        ASSERT_GT (painted.size(), 0u);
        // Frames painted after the last change show the last record.
        EXPECT_TRUE (painted.back() == published.back()) << "the last frame painted value " << painted.back().value
                                                          << ", not the last published " << published.back().value;
    }

    static constexpr size_t kMaxFrames = 1 << 18;
    juce::KVLControlPainter& painter;
    std::vector<Shown> published, painted;
    std::atomic<size_t> count { 0 };
};
} // namespace controltest
