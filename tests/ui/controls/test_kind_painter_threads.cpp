// The kinds' painters on a render thread: they read only their own copies, atomics and the
// published data, so a thread painting frames while the message thread changes the control
// sees whole records, and the control can go while its painter is still painting. Labelled
// "threads": the ThreadSanitizer build runs them.

#include "ControlSet.h"
#include "GLHarness.h"
#include "PaintedRecordCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace juce;

namespace
{
// Paints `painter` on a thread while `change` runs 300 times on this one, then destroys the
// control with `release` and lets a few more frames be painted. With `check`, every frame
// must have painted a record the control published, in order.
void paintWhileChanging (std::shared_ptr<KVLSkiaComponent::PainterBase> painter, int w, int h,
                         const std::function<void (int)>& change, const std::function<void()>& release,
                         controltest::PaintedRecordCheck* check = nullptr)
{
    std::atomic<bool> stop { false };
    std::atomic<int> frames { 0 };
    // The thread uses the painter, the check and both atomics by reference, so it must be joined
    // before this function returns. The painter's shared_ptr is this function's own copy, which
    // keeps the painter alive after the control is gone.
    std::thread render ([&] {
        auto surface = SkSurface::MakeRasterN32Premul (w, h);
        while (! stop.load())
        {
            surface->getCanvas()->clear (SK_ColorTRANSPARENT);
            painter->paint (surface->getCanvas());
            if (check != nullptr)
                check->notePainted();
            frames.fetch_add (1);
        }
    });
    for (int i = 0; i < 300; ++i)
        change (i);
    // Makes sure painting is under way before the control is destroyed, since the 300 changes may
    // be over before the first frames are done.
    toolkittest::pumpMessagesUntil ([&] { return frames.load() > 20; }, 5000);
    release();
    // Read after the release. The next frame counted may have begun before it, so waiting for six
    // more means at least five were painted wholly without the control.
    const int before = frames.load();
    toolkittest::pumpMessagesUntil ([&] { return frames.load() > before + 5; }, 5000);
    stop = true;
    // The join comes before the check's verdict, so the render thread can no longer add notes
    // while they are judged.
    render.join();
    EXPECT_GT (frames.load(), before);
    if (check != nullptr)
        check->expectOnlyPublishedRecordsInOrder();
}

// Puts a control through the changes common to the kinds, with extra for what one kind adds. It
// takes ownership, so that the release step can destroy the control while the painter, held
// separately, lives on.
template <typename Control>
void exercise (std::unique_ptr<Control> control, const std::function<void (Control&, int)>& extra = {})
{
    auto* raw = control.get();
    const auto& b = raw->getSpec().bounds;
    raw->setLanguage (0, 1, true);
    auto painter = raw->getPainter();
    controltest::PaintedRecordCheck check (*painter);
    paintWhileChanging (
        painter, int (b.getWidth()), int (b.getHeight()),
        [&] (int i)
        {
            auto* p = raw->getParameter();
            // Goes from 0 to 1 in sixteenths and wraps: i = 8 gives 0.5, 16 gives 1, 17 gives 0
            // again.
            p->setValue (float (i % 17) / 16.0f);
            raw->setDisplayValue (p->getValue());
            // Noted after each setter, because a frame can come between any two of them and show a
            // state that the next one replaces.
            check.notePublished();
            raw->setLockIndicator (i % 3 == 0);
            check.notePublished();
            raw->setDimmed (i % 5 == 0);
            check.notePublished();
            if (extra)
                extra (*raw, i);
            check.notePublished();
            raw->update (true);
            check.notePublished();
        },
        [&] { control.reset(); }, &check);
}
} // namespace

TEST (KindPainterThreads, IndexedControl)
{
    lumeris::test::FrameworkTestProcessor processor;
    exercise<KVLIndexedControl> (std::make_unique<KVLIndexedControl> (&processor.parameter (13), 13u),
                                 [] (KVLIndexedControl& c, int i)
                                 {
                                     auto painter = std::static_pointer_cast<KVLIndexedControlPainter> (c.getPainter());
                                     // Runs through 0, 1 and 2, where 1 and 2 are the left and
                                     // right arrow areas. The trigger restarts the fade in each
                                     // pass, while the render thread may be advancing it.
                                     painter->hoveredArrow = i % 3;
                                     painter->animations[KVLControl::Painter::kKindSpecific].trigger();
                                 });
}

TEST (KindPainterThreads, Toggle)
{
    lumeris::test::FrameworkTestProcessor processor;
    // The 16-cell grid gets the common changes only; the two-choice selector below also gets new
    // setLanguage arguments in each pass.
    exercise<KVLToggle> (std::make_unique<KVLToggle> (&processor.parameter (3), 3u, kParamSpecs.at (3).choiceHitAreas));
    exercise<KVLToggle> (std::make_unique<KVLToggle> (&processor.parameter (1), 1u, kParamSpecs.at (1).choiceHitAreas),
                         [] (KVLToggle& c, int i) { c.setLanguage (i % 2, i % 3 == 0 ? 1 : 0, true); });
}

TEST (KindPainterThreads, NumberControl)
{
    lumeris::test::FrameworkTestProcessor processor;
    exercise<KVLNumberControl> (std::make_unique<KVLNumberControl> (&processor.parameter (4), 4u),
                                [] (KVLNumberControl& c, int i)
                                {
                                    // Typing starts at i = 5, 45, 85 and so on and is cancelled
                                    // ten passes later, so the common changes also arrive in
                                    // between.
                                    if (i % 40 == 5)
                                        c.setTypedText ("12");
                                    if (i % 40 == 15)
                                        c.cancelTypedEntry();
                                });
}

TEST (KindPainterThreads, SketchControl)
{
    lumeris::test::FrameworkTestProcessor processor;
    exercise<KVLSketchControl> (std::make_unique<KVLSketchControl> (&processor.parameter (22), 22u, nullptr),
                                [] (KVLSketchControl& c, int i)
                                {
                                    // These fields are set straight on the painter, outside the
                                    // published record, while a frame may be reading them.
                                    auto& p = c.getSketchPainter();
                                    p.drawRect = KVLRect4f { float (i % 10), 5, 80, 40 };
                                    p.hitRect = KVLRect4f { 0, 0, float (i % 50), 30 };
                                    p.rotation = float (i % 7) * 0.1f;
                                    p.hidden = i % 11 == 0;
                                });
}

TEST (KindPainterThreads, RangeControl)
{
    lumeris::test::FrameworkTestProcessor processor;
    auto range = std::make_unique<KVLRangeControl> (&processor.parameter (16), 16u, &processor.parameter (17), 17u);
    range->setBounds (0, 0, 140, 68);
    // No record check is passed here, so the test rests on the frame count and on what a sanitizer
    // reports.
    paintWhileChanging (
        range->getPainter(), 140, 68,
        [&] (int i)
        {
            for (auto* s : { range->low.get(), range->high.get() })
            {
                // The two get different values, also in reverse order: at i = 2 index 16 gives 30
                // / 30 = 1 and index 17 gives 31 % 31 = 0, so low lies above high.
                s->getParameter()->setValue (float ((i * 7 + int (s->getParameterIndex())) % 31) / 30.0f);
                s->setDisplayValue (s->getParameter()->getValue());
                s->setLanguage (0, i % 2, true);
            }
            range->update (true);
        },
        [&] { range.reset(); });
}

TEST (Slider, RenderThreadPaintsWhileTheControlChanges)
{
    // The slider moves its value, types and lays out: the painter reads only its own geometry
    // copy, its value box atomic and the published data.
    lumeris::test::FrameworkTestProcessor processor;
    constexpr unsigned kSpeed = 2;
    auto slider = std::make_unique<KVLSlider> (&processor.parameter (kSpeed), kSpeed);
    slider->setLanguage (0, 1, true);
    auto painter = slider->getPainter();
    controltest::PaintedRecordCheck check (*painter);
    paintWhileChanging (
        painter, 170, 76,
        [&] (int i)
        {
            auto& p = processor.parameter (kSpeed);
            p.setValue (float (i % 100) / 100.0f);
            slider->setDisplayValue (p.getValue());
            check.notePublished();
            if (i % 50 == 10)
                slider->setTypedText ("1.2");
            if (i % 50 == 20)
                slider->cancelTypedEntry();
            // One note serves both branches, since no pass both types and cancels: typing falls at
            // 10, 60, 110 and so on, cancelling ten passes later.
            check.notePublished();
            slider->setLockIndicator (i % 3 == 0);
            check.notePublished();
            slider->update (true);
            check.notePublished();
        },
        [&] { slider.reset(); }, &check);
}
