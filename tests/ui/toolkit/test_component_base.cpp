// Drawn component base: the triple buffer, animation slots, the exponential, meta components,
// colour tables and the look and feel's sharing.

#include "GLHarness.h"
#include "ToolkitTestSupport.h"

#include "product/KVLParamSpec.h"

#include "ui/toolkit/KVLColorPalette.h"
#include "ui/toolkit/KVLLookAndFeel.h"

#include <gtest/gtest.h>

#include <thread>

using namespace juce;

// Walks one thread through the three answers a read can give: none with a null record before the
// first publish, fresh for the first read after one, and old when the same record is read again.
TEST (DataMover, DeliversOnlyTheNewestRecordThenReportsItOld)
{
    DVNDataMover<int> mover;
    auto r = mover.read();
    EXPECT_EQ (r.record, nullptr);
    EXPECT_EQ (r.freshness, DVNDataMover<int>::Freshness::none);
    for (int v : { 1, 2, 3 })
    {
        // The record is filled in place through pending and becomes readable at publish(), so the
        // write has to come first. No read falls between the three publishes, which is why 1 and 2
        // are overtaken and 3 is what the reader gets.
        mover.pending = v;
        mover.publish();
    }
    r = mover.read();
    ASSERT_NE (r.record, nullptr);
    EXPECT_EQ (*r.record, 3);
    EXPECT_EQ (r.freshness, DVNDataMover<int>::Freshness::fresh);
    // Reading again with nothing new published still hands out the last record instead of null, so
    // a reader that has to draw once more has something to draw from.
    r = mover.read();
    EXPECT_EQ (*r.record, 3);
    EXPECT_EQ (r.freshness, DVNDataMover<int>::Freshness::old);
}

TEST (TaylorExp, MatchesTheFixedConstants)
{
    EXPECT_EQ (taylorExp (0.0f), 1.0f);
    // The three checks differ in strictness: 0 must give exactly 1, -5 may be off by the four
    // float steps EXPECT_FLOAT_EQ allows, and 1 by 1e-6.
    EXPECT_FLOAT_EQ (taylorExp (-5.0f), 0.0067379479f);
    EXPECT_NEAR (taylorExp (1.0f), 2.7182817f, 1e-6f);
}

TEST (AnimatedValue, DefaultsAndTimeChange)
{
    KVLAnimatedValue v;
    // The increment is one over the number of frames, here 1/9. The coefficient matches e^(-5 *
    // increment): -5/9 is -0.5556, which gives 0.57375.
    EXPECT_FLOAT_EQ (v.increment.load(), 0.11111111f);
    EXPECT_FLOAT_EQ (v.coefficient.load(), 0.57375342f);
    // A time of 500 gives 1/30, thirty frames, and the coefficient has to follow: e^(-5/30) is
    // 0.84648. Changing one without the other would leave the two out of step.
    v.setTime (500.0f);
    EXPECT_FLOAT_EQ (v.increment.load(), 0.033333335f);
    EXPECT_NEAR (v.coefficient.load(), 0.84648174f, 1e-6f);
}

TEST (AnimatedValue, InstantTriggerEndsAtOnceAndStaysActiveOneMoreFrame)
{
    KVLAnimatedValue v;
    int finished = 0;
    struct Counter : KVLSignals::Trackable { int* n; void hit() { ++*n; } } counter;
    // hit() writes through this pointer, so it must be set before anything can dispatch the
    // signal.
    counter.n = &finished;
    v.finished.connect (&counter, &Counter::hit);
    // A new value is in instant mode, so trigger() itself puts progress at 1 without waiting for a
    // frame. The end is still reported by the next advanceFrame().
    v.trigger();
    EXPECT_EQ (v.progress.load(), 1.0f);
    v.advanceFrame();
    EXPECT_TRUE (v.active.load()); // restart was set
    EXPECT_TRUE (v.finishedFlag.load());
    v.dispatchFinished();
    EXPECT_EQ (finished, 1);
    // The second frame clears active but leaves finishedFlag set, so the flag alone does not tell
    // that a run has just ended.
    v.advanceFrame();
    EXPECT_FALSE (v.active.load());
    EXPECT_TRUE (v.finishedFlag.load());
}

TEST (AnimatedValue, AnimatedTriggerStepsNineFramesThenEnds)
{
    KVLAnimatedValue v;
    // Instant mode is on by default and has to be switched off before trigger(), which otherwise
    // jumps straight to 1.
    v.instant.store (false);
    v.trigger();
    EXPECT_EQ (v.progress.load(), 0.0f);
    for (int i = 1; i <= 8; ++i)
    {
        v.advanceFrame();
        // Progress is a running sum, so the tolerance leaves room for rounding: after eight frames
        // it is about 0.8889.
        EXPECT_NEAR (v.progress.load(), i * 0.11111111f, 1e-5f) << i;
    }
    v.advanceFrame();
    // The end value is compared exactly, unlike the steps before it. Progress stands at 1 for one
    // whole frame before the run counts as finished.
    EXPECT_EQ (v.progress.load(), 1.0f);
    EXPECT_FALSE (v.finishedFlag.load());
    v.advanceFrame(); // the tenth frame ends the run
    EXPECT_TRUE (v.finishedFlag.load());
}

TEST (ColorPalette, SortsIdsAndTheLastDuplicateWins)
{
    KVLColorPalette p ({ { 5, 0xFF000005 }, { 1, 0xFF000001 }, { 5, 0xFF0000AA } });
    const auto e = p.entries();
    // Duplicates are not squeezed out: three pairs in, three entries out.
    ASSERT_EQ (e.size(), 3u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (e[0], (std::pair<int32_t, uint32_t> { 1, 0xFF000001 }));
    EXPECT_EQ (e[1], (std::pair<int32_t, uint32_t> { 5, 0xFF0000AA }));
    EXPECT_EQ (e[2], (std::pair<int32_t, uint32_t> { 5, 0u })); // the duplicate's second slot
}

TEST (ColorPalette, ScaffoldOverridesFallBackToTheLookAndFeel)
{
    toolkittest::ShapesComponent c (0, 0);
    auto& s = *c.getScaffold();
    // With no override set, the scaffold answers from its look and feel. An id that neither of
    // them knows gives 0, which is transparent black.
    EXPECT_EQ (s.findColour (PopupMenu::backgroundColourId), s.lookAndFeel->getLookAndFeel().paletteColour (PopupMenu::backgroundColourId));
    EXPECT_EQ (s.findColour (0x7777777), 0u);
    s.setColour (PopupMenu::backgroundColourId, 0xFF123456);
    EXPECT_EQ (s.findColour (PopupMenu::backgroundColourId), 0xFF123456u);
    // Keeping this pointer also keeps the first palette alive, so its address cannot be reused and
    // the later comparison really tells a replaced palette from an edited one.
    const auto first = std::atomic_load (&s.palette);
    s.setColour (PopupMenu::backgroundColourId, 0xFF654321); // present id: in place
    EXPECT_EQ (std::atomic_load (&s.palette), first);
    EXPECT_EQ (s.findColour (PopupMenu::backgroundColourId), 0xFF654321u);
    s.setColour (42, 0xFF000042); // new id: copy on write
    EXPECT_NE (std::atomic_load (&s.palette), first);
    EXPECT_EQ (s.findColour (42), 0xFF000042u);
    // The copy made for id 42 must carry the earlier override along, not fall back to the look and
    // feel's colour.
    EXPECT_EQ (s.findColour (PopupMenu::backgroundColourId), 0xFF654321u);
}

TEST (DrawnComponent, StartsDirtyAndAMetaComponentUpdatesOnlyWhenShowing)
{
    struct Counting : KVLComponent
    {
        int updates = 0;
        // The first call returns true, so a loop that stopped at the first true answer would end
        // at a and leave b with no update.
        bool update (bool) override { ++updates; return updates == 1; }
    };
    KVLMetaComponent meta;
    auto a = std::make_shared<Counting>(), b = std::make_shared<Counting>();
    meta.setChildren ({ a, b });
    EXPECT_TRUE (a->getScaffold()->dirty.load());
    EXPECT_FALSE (meta.update (false)); // not on screen
    EXPECT_EQ (a->updates, 0);
    EXPECT_TRUE (meta.update (true)); // every child, even after one returned true
    EXPECT_EQ (a->updates, 1);
    EXPECT_EQ (b->updates, 1);
}

// The tick's visibility answer must equal Component::isShowing() for every component, whatever
// the visible flags, whether the window is on the desktop, and when flags change inside the scope.
TEST (ShowingScope, AgreesWithIsShowingForEveryVisibilityCombination)
{
    Component window, root, panel, leaf, beside, elsewhere;
    window.setBounds (0, 0, 80, 60);
    window.addChildComponent (root);
    root.addChildComponent (panel);
    panel.addChildComponent (leaf);
    window.addChildComponent (beside); // outside the scope's root
    Component* const tree[] { &window, &root, &panel, &leaf, &beside };
    // One instance serves all the combinations below, so whatever it remembers has to keep up with
    // each flag change and with the window entering the desktop.
    KVLWindowShowing windowShowing (root);

    // Without a desktop window isShowing() is false throughout the tree, so the first pass looks
    // for false positives and the second gives a mix of answers.
    for (const bool onDesktop : { false, true })
    {
        if (onDesktop)
            window.addToDesktop (0);
        // Five components give 2^5 = 32 combinations, bit i belonging to tree[i]. Flags 5, binary
        // 00101, shows window and panel and hides root, leaf and beside.
        for (int flags = 0; flags < 32; ++flags)
        {
            for (int i = 0; i < 5; ++i)
                tree[i]->setVisible ((flags >> i) & 1);
            SCOPED_TRACE ("on desktop " + std::to_string (onDesktop) + ", visible flags " + std::to_string (flags));
            for (const bool cached : { false, true })
            {
                // The scope can be given the answer for everything above the root or work it out
                // itself; both forms must agree with the component.
                const KVLShowingScope scope = cached ? KVLShowingScope (root, windowShowing.aboveRootShowing())
                                                     : KVLShowingScope (root);
                for (auto* c : tree)
                    EXPECT_EQ (KVLShowingScope::isShowing (*c), c->isShowing()) << "cached " << cached;
            }
            const KVLShowingScope scope (root, windowShowing.aboveRootShowing());
            EXPECT_FALSE (KVLShowingScope::isShowing (elsewhere)); // in no window at all
            // Flags below the root are read live inside the scope.
            const bool wasVisible = panel.isVisible();
            panel.setVisible (! wasVisible);
            EXPECT_EQ (KVLShowingScope::isShowing (leaf), leaf.isShowing());
            panel.setVisible (wasVisible);
        }
        if (onDesktop)
            window.removeFromDesktop();
    }
}

// The window state is asked again after the window changed, not per call.
TEST (ShowingScope, WindowStateIsAskedAgainOnlyAfterAChange)
{
    Component window, root;
    window.setBounds (0, 0, 80, 60);
    window.addAndMakeVisible (root);
    KVLWindowShowing showing (root, 60000);
    EXPECT_FALSE (showing.aboveRootShowing()); // no peer: nothing asked
    EXPECT_EQ (showing.peerQueries(), 0);
    window.setVisible (true);
    window.addToDesktop (0);
    EXPECT_TRUE (showing.aboveRootShowing());
    // Repeated calls reuse the first answer, so the query count stays at 1.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (showing.aboveRootShowing());
    EXPECT_EQ (showing.peerQueries(), 1);
    window.setVisible (false);
    EXPECT_FALSE (showing.aboveRootShowing()); // the flag, read live
    window.setVisible (true);
    EXPECT_TRUE (showing.aboveRootShowing());
    // Hiding and showing the window costs one further query in total, across both calls.
    EXPECT_EQ (showing.peerQueries(), 2);
    // A new top-level component above the root.
    Component outer;
    outer.setBounds (0, 0, 100, 80);
    window.removeFromDesktop();
    outer.addAndMakeVisible (window);
    // The window has left the desktop and its new parent has neither visibility nor a peer, so the
    // earlier true answer may not survive the move.
    EXPECT_FALSE (showing.aboveRootShowing());
    outer.setVisible (true);
    outer.addToDesktop (0);
    EXPECT_TRUE (showing.aboveRootShowing());
    // The third query is for the new top-level component, whose peer now decides.
    EXPECT_EQ (showing.peerQueries(), 3);
    outer.removeFromDesktop();
    EXPECT_FALSE (showing.aboveRootShowing());
}

TEST (ShowingScope, NestedScopesRestoreTheOuterOne)
{
    Component window, a, b;
    window.setBounds (0, 0, 80, 60);
    window.addAndMakeVisible (a);
    window.addAndMakeVisible (b);
    window.setVisible (true);
    window.addToDesktop (0);
    {
        const KVLShowingScope outer (a);
        EXPECT_TRUE (KVLShowingScope::isShowing (a));
        {
            // isShowing() is static and works with whichever scope is current, so the inner scope
            // has to put the outer one back when it ends.
            const KVLShowingScope inner (b);
            EXPECT_TRUE (KVLShowingScope::isShowing (b));
            EXPECT_TRUE (KVLShowingScope::isShowing (a)); // outside the inner root: asked directly
        }
        // b was showing a moment ago under the inner scope. It lies outside the outer root, so the
        // hidden flag must be seen at once.
        b.setVisible (false);
        EXPECT_FALSE (KVLShowingScope::isShowing (b));
    }
    EXPECT_EQ (KVLShowingScope::isShowing (a), a.isShowing());
    window.removeFromDesktop();
}

TEST (DrawnComponent, ScaffoldOutlivesItsComponentAndFlagsItsTexture)
{
    std::shared_ptr<KVLSkiaComponent::Scaffold> kept;
    {
        toolkittest::ShapesComponent c (0, 0);
        // This second reference keeps the scaffold and its painter usable after the component is
        // gone.
        kept = c.getScaffold();
    }
    ASSERT_NE (std::atomic_load (&kept->painter), nullptr);
    // A render target the render context holds is flagged when the scaffold lets go of it
    // (made without GL: only the flag is checked).
    auto release = std::make_shared<KVLRenderTarget>();
    // The test keeps its own reference, so the target is still there to be inspected once the
    // scaffold has dropped its share.
    kept->renderTarget = release;
    kept.reset();
    EXPECT_TRUE (release->isFlaggedForRelease());
}

TEST (LookAndFeel, SharedWhileHeldFreshAfterwards)
{
    auto a = KVLLookAndFeelWrapper::getShared();
    toolkittest::ShapesComponent c (0, 0);
    EXPECT_EQ (c.getScaffold()->lookAndFeel, a);
    EXPECT_EQ (&LookAndFeel::getDefaultLookAndFeel(), &a->getLookAndFeel());
    a->getLookAndFeel().setTheme (1);
    std::weak_ptr<KVLLookAndFeelWrapper> weak = a;
    a.reset();
    EXPECT_FALSE (weak.expired()); // the component still holds it
}

TEST (LookAndFeel, ThemeColours)
{
    {
        auto w = KVLLookAndFeelWrapper::getShared();
        auto& laf = w->getLookAndFeel();
        laf.setTheme (1);
        // The same id is read twice, as the raw palette value and through JUCE's findColour(),
        // because both have to follow a theme change.
        EXPECT_EQ (laf.paletteColour (0x1000700), 0xFF2A2A2Au);
        EXPECT_EQ (laf.findColour (PopupMenu::backgroundColourId).getARGB(), 0xFF2A2A2Au);
        EXPECT_EQ (laf.paletteColour (0x1000900), 0xA6408FFFu);
        EXPECT_EQ (laf.paletteColour (0x3000007), 0x8CFF484Eu);
        EXPECT_EQ (laf.paletteColour (0x1001B00), 0xFF383838u);
        laf.setTheme (0);
        EXPECT_EQ (laf.paletteColour (0x1000700), 0xFFF2F2F2u);
        EXPECT_EQ (laf.findColour (PopupMenu::backgroundColourId).getARGB(), 0xFFF2F2F2u);
        EXPECT_EQ (laf.paletteColour (0x1000900), 0x4C3388FFu);
        EXPECT_EQ (laf.paletteColour (0x3000007), 0x8CFF999Du);
        EXPECT_EQ (laf.paletteColour (0x1000202), 0x6642A1C7u);
        EXPECT_EQ (laf.paletteColour (0x1000400), 0xFF737373u);
        // Leaves the dark colours in place before the last holder goes, so light colours found
        // afterwards cannot be left over from this instance.
        laf.setTheme (1);
    }
    // All holders gone: the next one is fresh, with the light colours.
    auto fresh = KVLLookAndFeelWrapper::getShared();
    // A new instance reports theme 2, neither of the values set above, while its menu background
    // equals that of theme 0.
    EXPECT_EQ (fresh->getLookAndFeel().getTheme(), 2);
    EXPECT_EQ (fresh->getLookAndFeel().paletteColour (0x1000700), 0xFFF2F2F2u);
}

TEST (LookAndFeel, LastReleaseOnAnotherThreadIsPostedToTheMessageThread)
{
    std::weak_ptr<KVLLookAndFeelWrapper> weak;
    {
        auto w = KVLLookAndFeelWrapper::getShared();
        weak = w;
        // Moving the pointer into the thread leaves no holder here, so the reset inside it is the
        // last release and happens off the message thread.
        std::thread render ([w = std::move (w)]() mutable { w.reset(); });
        render.join();
    }
    // Expired for new holders at once, but the look and feel still exists until the message
    // thread runs the posted release; it is still the GUI library's default until then.
    EXPECT_TRUE (weak.expired());
    auto next = KVLLookAndFeelWrapper::getShared();
    EXPECT_EQ (&LookAndFeel::getDefaultLookAndFeel(), &next->getLookAndFeel());
    // The condition is never met, so the pump runs to its limit and gives the posted release a
    // chance to run.
    toolkittest::pumpMessagesUntil ([] { return false; }, 50);
    // The old one's release did not reset the newer default.
    EXPECT_EQ (&LookAndFeel::getDefaultLookAndFeel(), &next->getLookAndFeel());
}

TEST (LookAndFeel, ControlColoursComeFromTheParameterTable)
{
    auto w = KVLLookAndFeelWrapper::getShared();
    auto& laf = w->getLookAndFeel();
    laf.setTheme (0);
    EXPECT_EQ (laf.getControlColour (3), kParamSpecs.at (3).lightThemeColour.toARGB());
    laf.setTheme (1);
    EXPECT_EQ (laf.getControlColour (3), kParamSpecs.at (3).darkThemeColour.toARGB());
    // An index without a table entry throws instead of giving a substitute colour, so callers must
    // stay within the table.
    EXPECT_THROW (laf.getControlColour (29), std::out_of_range);
}

TEST (RasterBridge, ImageSizeAndEmptyArea)
{
    // The width is made whole before it is scaled: 100.5 becomes 101, times 2 is 202. Scaling
    // first would give 201.
    EXPECT_EQ (skiaBridgeImageSize (100.5f, 20.0f, 2.0f), (std::pair<int, int> { 202, 40 }));
    Image target (Image::ARGB, 10, 10, true);
    Graphics g (target);
    bool called = false;
    // A zero width is enough to skip the callback, even with a height of 10.
    paintSkiaIntoGraphics (g, [&] (SkCanvas*) { called = true; }, 0, 0, 0, 10);
    EXPECT_FALSE (called);
    // The area covers pixels 2 to 5 both ways. Although the callback clears its whole canvas, (8,
    // 8) keeps the transparent value the image was created with.
    paintSkiaIntoGraphics (g, [&] (SkCanvas* c) {
        called = true;
        c->clear (0xFFFF0000);
    }, 2, 2, 4, 4);
    EXPECT_TRUE (called);
    EXPECT_EQ (target.getPixelAt (3, 3).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (target.getPixelAt (8, 8).getARGB(), 0u);
}
