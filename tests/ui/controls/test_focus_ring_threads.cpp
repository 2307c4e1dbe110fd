// The focus ring between threads: a control rewrites its own ring record on the message
// thread at every tick, while the editor's render callback draws the ring record the timer
// captured with the frame. A render thread racing a control's changes must only ever draw
// whole records, each one a record the control published, never a mix of an old and a new
// one. Labelled "threads": the ThreadSanitizer build runs it.

#include "FrameworkTestProcessor.h"

#include "ui/controls/KVLRangeControl.h"
#include "ui/controls/KVLSlider.h"
#include "ui/controls/KVLToggle.h"
#include "ui/toolkit/KVLFocusRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace juce;
using Record = KVLFocusRing::Data;

namespace
{
std::string describe (const Record& r)
{
    return "id " + std::to_string (r.id) + " x " + std::to_string (r.x) + " y " + std::to_string (r.y) + " w "
           + std::to_string (r.width) + " h " + std::to_string (r.height) + " rgb " + std::to_string (r.colour[0])
           + "," + std::to_string (r.colour[1]) + "," + std::to_string (r.colour[2]) + " visible "
           + std::to_string (r.visible) + " tx " + std::to_string (r.transform.mat02) + "," + std::to_string (r.transform.mat12);
}

// The message thread (this one) runs `change` round after round, each followed by the hand-over
// the editor's timer makes: the widget's published ring to the overlay and into the frame. A
// render thread meanwhile syncs the overlay with the frame's ring, as the render callback does,
// and keeps every record its painter was given. Every one of those must be a record the widget
// published (or the overlay's no-ring value).
void raceRingUpdates (KVLFocusRing& widget, const std::function<void (int)>& change)
{
    KVLFocusRingParent overlay;
    std::shared_ptr<const Record> frameFocus; // std::atomic_load / std::atomic_store only
    std::vector<Record> published { Record(), *widget.getPublishedFocusRing() };
    std::vector<Record> drawn;
    std::atomic<bool> started { false }, stop { false };
    std::atomic<int> drawnCount { 0 };

    std::thread render ([&] {
        started = true;
        while (! stop.load())
        {
            overlay.syncForFrame (std::atomic_load (&frameFocus));
            const Record& d = overlay.getPainter()->data;
            if (drawn.empty() || drawn.back() != d)
            {
                drawn.push_back (d);
                drawnCount.fetch_add (1);
            }
        }
    });
    while (! started.load())
        std::this_thread::yield();

    // A mixed record shows only when the render thread reads while the control writes its few
    // fields, which a run without ThreadSanitizer catches now and then: so also check that a
    // record, once handed over, never changes (a record rewritten in place is what a reader
    // could see half-written). At least 3000 changes, and on until the render thread was given
    // 500 records.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    std::shared_ptr<const Record> handedOver;
    Record handedOverCopy;
    int round = 0, rewritten = 0;
    for (; round < 3000 || (drawnCount.load() < 500 && std::chrono::steady_clock::now() < deadline); ++round)
    {
        change (round);
        if (handedOver != nullptr && *handedOver != handedOverCopy)
            ++rewritten;
        const auto ring = widget.getPublishedFocusRing();
        overlay.setTarget (ring, { 0, 0, 100, 40 });
        std::atomic_store (&frameFocus, ring);
        if (published.back() != *ring)
            published.push_back (*ring);
        handedOver = ring;
        handedOverCopy = *ring;
    }
    stop = true;
    render.join();

    EXPECT_EQ (rewritten, 0) << "records already handed to the render thread were rewritten by later changes";

    ASSERT_GE (drawnCount.load(), 500) << "the render thread was given only " << drawnCount.load()
                                       << " records in " << round << " changes: it never raced them";
    EXPECT_GE (published.size(), 4u) << "the changes moved the ring too little to show a mixed record";
    int mixed = 0;
    for (const auto& d : drawn)
        if (std::find (published.begin(), published.end(), d) == published.end() && ++mixed <= 3)
            ADD_FAILURE() << "drawn a record the control never published: " << describe (d);
    EXPECT_EQ (mixed, 0) << "of " << drawn.size() << " records drawn";
}
} // namespace

TEST (FocusRingThreads, SliderRingsAreDrawnWhole)
{
    lumeris::test::FrameworkTestProcessor processor;
    KVLSlider slider (&processor.parameter (6), 6u); // Amount: the ring follows the value box
    slider.setBounds (0, 0, int (kParamSpecs.at (6).bounds.getWidth()), int (kParamSpecs.at (6).bounds.getHeight()));
    raceRingUpdates (slider, [&] (int i) {
        // Value box position and colour change together, the colour only with the theme.
        auto* p = slider.getParameter();
        p->setValue (i % 2 == 0 ? 0.05f + 0.001f * float (i % 100) : 0.95f);
        slider.setDisplayValue (p->getValue());
        slider.setLanguage (0, (i / 2) % 2, true);
        slider.update (true);
    });
}

TEST (FocusRingThreads, ToggleRingsAreDrawnWhole)
{
    lumeris::test::FrameworkTestProcessor processor;
    KVLToggle grid (&processor.parameter (3), 3u, kParamSpecs.at (3).choiceHitAreas); // Note: a grid of choices
    raceRingUpdates (grid, [&] (int i) {
        auto* p = grid.getParameter();
        p->setValue (float ((i * 5) % 17) / 16.0f);
        grid.setDisplayValue (p->getValue());
        grid.setLanguage (0, i % 2, true); // the colour changes with every cell
        grid.update (true);
    });
}

TEST (FocusRingThreads, RangeControlRingsAreDrawnWhole)
{
    lumeris::test::FrameworkTestProcessor processor;
    KVLRangeControl range (&processor.parameter (16), 16u, &processor.parameter (17), 17u);
    range.setBounds (0, 0, 140, 68);
    raceRingUpdates (range, [&] (int i) {
        // The bar between the two boxes: position, width and colour.
        const float lowValue = i % 2 == 0 ? 0.1f : 0.3f, highValue = i % 2 == 0 ? 0.9f : 0.6f + 0.001f * float (i % 100);
        for (auto [s, v] : { std::pair { range.low.get(), lowValue }, std::pair { range.high.get(), highValue } })
        {
            s->getParameter()->setValue (v);
            s->setDisplayValue (s->getParameter()->getValue());
            s->setLanguage (0, (i / 2) % 2, true);
        }
        range.update (true);
    });
}
