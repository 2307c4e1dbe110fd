// The frame loop: preparing and compositing layers on a real GL context (Mesa under Xvfb),
// visibility, slow-layer throttling, the full-redraw second, parameter smoothing, mouse
// routing and the priority-inheriting mutex.

#include "SketchTestSupport.h"

#include "product/DVNParamValues.h"

#include <pthread.h>
#include <sched.h>
#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace sketchtest;
using toolkittest::GLHarness;
using toolkittest::Pixels;

namespace
{
// The slot is a function of its own so that the environment can empty it without creating a
// window, which calling harness() would do.
std::unique_ptr<GLHarness>& harnessSlot()
{
    static std::unique_ptr<GLHarness> slot;
    return slot;
}

// The window of the product display; destroyed before JUCE shuts down.
GLHarness& harness()
{
    if (harnessSlot() == nullptr)
        harnessSlot() = std::make_unique<GLHarness> (876, 398);
    return *harnessSlot();
}

struct HarnessEnvironment : ::testing::Environment
{
    void TearDown() override { harnessSlot().reset(); }
};
// Registered while globals are initialised, before the tests run. GoogleTest takes ownership of
// the object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new HarnessEnvironment);

// Runs a sketch without GPU canvases (the third setting is false) on the shared window. Each test
// gets a new sketch, while the window and its GL context live on between tests.
struct FrameLoop : ::testing::Test
{
    // A fatal failure here skips the test body, so no test runs without a ready context.
    void SetUp() override { ASSERT_TRUE (harness().isReady()); }
    void TearDown() override
    {
        // GL objects must be released where their context is current, hence the render thread. A
        // test whose sketch never prepared a frame also ends here, so the release has to cope with
        // a sketch that holds nothing.
        harness().onRenderThread ([this] (KVLRenderContext&) { sketch.releaseGPUResources(); });
    }

    // One frame as the host runs it; returns the window.
    Pixels frame (bool first = false)
    {
        Pixels out;
        EXPECT_TRUE (harness().renderFrame (
            [&] (KVLRenderContext&) {
                sketch.prepareFrame (*juce::OpenGLContext::getCurrentContext(), first);
                sketch.compositeLayers (nullptr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                // Cleared after compositing so that a full redraw asked for in this frame does not
                // carry over into the next one and upset the redraw counts.
                sketch.fullRedraw = false;
            },
            out));
        return out;
    }

    KVLSketchAbstract sketch { KVLSketchAbstract::Settings { 876, 398, false } };
};
} // namespace

// A new context that was never attached is not current on the test thread. The call must then
// return before it creates resources, advances layers or collects the visible ones.
TEST_F (FrameLoop, NothingHappensOffTheRenderThread)
{
    auto layer = std::make_shared<CountingLayer> (4);
    sketch.addLayer (layer);
    auto* context = new juce::OpenGLContext();
    sketch.prepareFrame (*context, true); // not active on this thread
    delete context;
    EXPECT_EQ (sketch.renderContext, nullptr);
    EXPECT_EQ (layer->frames, 0);
    EXPECT_TRUE (sketch.visibleLayers.empty());
}

TEST_F (FrameLoop, LayersReachTheWindowAtTheirRectangles)
{
    auto sidebar = std::make_shared<CountingLayer> (4, 1, false, SK_ColorRED);   // 488, 64
    auto drive = std::make_shared<CountingLayer> (3, 1, false, SK_ColorBLUE);    // 424, 36
    sketch.addLayer (sidebar);
    sketch.addLayer (drive);
    const auto first = frame (true);
    // The sidebar starts at 488, 64, so this pixel lies 2, 2 inside it; the drive pixel below lies
    // 6, 4 inside its own rectangle. Both fall into the top quarter that draw layer 0 fills.
    EXPECT_EQ (argbAt (first, 490, 66), 0xFFFF0000u);
    EXPECT_EQ (argbAt (first, 430, 40), 0xFF0000FFu);
    EXPECT_EQ (argbAt (first, 430, 200), 0xFF000000u); // below the drawn quarter
    // No layer covers this point, so it shows the cleared window.
    EXPECT_EQ (argbAt (first, 300, 300), 0xFF000000u);
    EXPECT_EQ (sidebar->counts[0], 1);

    // Nothing changed: the textures are reused.
    const auto second = frame();
    EXPECT_EQ (sidebar->counts[0], 1);
    EXPECT_EQ (argbAt (second, 490, 66), 0xFFFF0000u);

    // A request redraws only the layer that asked.
    sidebar->fill = SK_ColorGREEN;
    // Changing fill alone would not show: the cached texture stays in use until a redraw is
    // requested.
    sidebar->drawLayers[0].redrawState = 1;
    const auto third = frame();
    EXPECT_EQ (sidebar->counts[0], 2);
    EXPECT_EQ (drive->counts[0], 1);
    EXPECT_EQ (argbAt (third, 490, 66), 0xFF00FF00u);
}

TEST_F (FrameLoop, ZOrderSortsStablyAndHiddenIdsAreNeverDrawn)
{
    auto a = std::make_shared<CountingLayer> (4, 1, false, SK_ColorRED);
    auto b = std::make_shared<CountingLayer> (4, 1, false, SK_ColorBLUE);
    auto c = std::make_shared<CountingLayer> (3, 1, false, SK_ColorGREEN);
    // Set before addLayer, which sorts by it. That puts c first although it is added last, while a
    // and b have equal z-orders and keep the order in which they were added.
    c->zOrder = -1;
    sketch.addLayer (a);
    sketch.addLayer (b);
    sketch.addLayer (c);
    ASSERT_EQ (sketch.layers[0], c);
    ASSERT_EQ (sketch.layers[1], a);
    ASSERT_EQ (sketch.layers[2], b);
    EXPECT_EQ (argbAt (frame (true), 490, 66), 0xFF0000FFu); // b added last, on top

    // Hiding goes by id, not by object: a and b share id 4, so both disappear and c, with id 3,
    // stays.
    sketch.hiddenLayerIds.insert (4);
    const auto hidden = frame();
    EXPECT_EQ (argbAt (hidden, 490, 66), 0xFF000000u);
    EXPECT_EQ (argbAt (hidden, 430, 40), 0xFF00FF00u);
}

// Layer 5 belongs to the advanced pane. While the pane is closed the layer is neither drawn nor
// advanced, which the frame count of 0 shows.
TEST_F (FrameLoop, AdvancedLayersFollowThePane)
{
    auto input = std::make_shared<CountingLayer> (5, 1, false, SK_ColorRED); // 546, 36
    sketch.addLayer (input);
    EXPECT_EQ (argbAt (frame (true), 550, 40), 0xFF000000u);
    EXPECT_FALSE (input->visible);
    EXPECT_EQ (input->frames, 0);

    sketch.advancedPaneOpen = true;
    // No redraw is requested here: becoming visible must be enough for the layer to get its first
    // drawing.
    const auto open = frame();
    EXPECT_TRUE (input->visible);
    EXPECT_EQ (argbAt (open, 550, 40), 0xFFFF0000u);

    sketch.advancedPaneOpen = false;
    // Visibility is worked out during a frame, so closing the pane takes effect only once another
    // frame has run.
    frame();
    EXPECT_FALSE (input->visible);
}

TEST_F (FrameLoop, SlowLayerSkipsRedrawsUntilItsAverageDecays)
{
    auto slow = std::make_shared<CountingLayer> (4);
    sketch.addLayer (slow);
    frame (true);
    slow->busyMs = 12.0f; // every redraw from now on takes 12 ms
    // One 12 ms redraw need not lift the average over the limit, so the redraw is repeated, at
    // most five times, until it does.
    for (int i = 0; i < 5 && slow->averageRenderMs < sketch.kSlowLayerMs; ++i)
    {
        slow->drawLayers[0].redrawState = 1;
        frame();
    }
    const float afterSlowDraw = slow->averageRenderMs;
    EXPECT_GT (afterSlowDraw, sketch.kSlowLayerMs);

    slow->drawLayers[0].redrawState = 1;
    frame();
    // A skipped frame multiplies the average by this factor instead of adding a measurement: 10 ms
    // would become about 7.36 ms. Without the decay a slow layer would never be drawn again.
    EXPECT_NEAR (slow->averageRenderMs, afterSlowDraw * 0.7356422f, 1e-3f);
    EXPECT_EQ (slow->drawLayers[0].redrawState, 1); // still waiting
    // Starts at 1 because the frame checked just above was already a skipped one.
    int skipped = 1;
    // The bound of 20 ends the loop if the average stops falling; the check after it then reports
    // that.
    while (slow->averageRenderMs >= sketch.kSlowLayerMs && skipped < 20)
    {
        frame();
        ++skipped;
    }
    EXPECT_LT (skipped, 20);
    // The average is now below the limit, so the request that has waited since before the skipped
    // frames is served and its state returns to 0.
    frame(); // tried again
    EXPECT_EQ (slow->drawLayers[0].redrawState, 0);
}

// A layer built with the throttled flag keeps its request pending through ordinary frames; the
// full redraw is what serves it.
TEST_F (FrameLoop, FullRedrawOnceASecondServesThrottledRequests)
{
    auto throttled = std::make_shared<CountingLayer> (4, 1, true);
    sketch.addLayer (throttled);
    frame (true);
    const int drawn = throttled->counts[0];
    throttled->drawLayers[0].redrawState = 1;
    frame();
    EXPECT_EQ (throttled->counts[0], drawn);
    // Moves the last full redraw 1001 ms into the past, just over the one-second interval, so the
    // test need not sleep.
    sketch.lastFullRedraw = std::chrono::steady_clock::now() - std::chrono::milliseconds (1001);
    frame();
    EXPECT_EQ (throttled->counts[0], drawn + 1);
}

TEST_F (FrameLoop, ReleasedSurfacesAreRebuiltAtTheNextFirstFrame)
{
    auto layer = std::make_shared<CountingLayer> (4);
    sketch.addLayer (layer);
    frame (true);
    // Releasing drops the render context and the cached surfaces but keeps the layers, so a frame
    // marked as first can build everything again. The count of 2 below is one drawing for each of
    // the two first frames.
    harness().onRenderThread ([this] (KVLRenderContext&) { sketch.releaseGPUResources(); });
    EXPECT_EQ (sketch.renderContext, nullptr);
    EXPECT_EQ (layer->drawLayers[0].cachedSurface, nullptr);
    const auto again = frame (true);
    EXPECT_EQ (argbAt (again, 490, 66), 0xFFFF0000u);
    EXPECT_EQ (layer->counts[0], 2);
}

namespace
{
// The same frame sequence for a sketch with GPU canvases (the third setting is true). It inherits
// the window check in SetUp but draws with gpuSketch, not with the inherited sketch.
struct GpuFrameLoop : FrameLoop
{
    GpuFrameLoop() { gpuSketch = std::make_unique<KVLSketchAbstract> (KVLSketchAbstract::Settings { 876, 398, true }); }
    void TearDown() override
    {
        // Replaces the base TearDown, which would release the inherited sketch; that one draws no
        // frame in this fixture.
        harness().onRenderThread ([this] (KVLRenderContext&) { gpuSketch->releaseGPUResources(); });
    }
    Pixels gpuFrame (bool first = false)
    {
        Pixels out;
        EXPECT_TRUE (harness().renderFrame (
            [&] (KVLRenderContext&) {
                gpuSketch->prepareFrame (*juce::OpenGLContext::getCurrentContext(), first);
                gpuSketch->compositeLayers (nullptr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                gpuSketch->fullRedraw = false;
            },
            out));
        return out;
    }
    std::unique_ptr<KVLSketchAbstract> gpuSketch;
};

// A layer whose drawing fails.
class ThrowingLayer : public CountingLayer
{
public:
    ThrowingLayer() : CountingLayer (3)
    {
        // Runs after the base constructor has defined draw layer 0, so it replaces the counting
        // function and counts[0] stays 0.
        drawLayers[0].drawFunction = [] (SkCanvas*) { throw std::runtime_error ("drawing failed"); };
    }
};
} // namespace

// An exception from a draw function must not leave the frame: the sketch puts the layer's id into
// hiddenLayerIds, and the other layer still reaches the window in the same frame.
TEST_F (GpuFrameLoop, GPUCanvasesReachTheWindowAndAFailingLayerIsHiddenForGood)
{
    auto sidebar = std::make_shared<CountingLayer> (4, 1, false, SK_ColorRED);
    auto failing = std::make_shared<ThrowingLayer>();
    gpuSketch->addLayer (sidebar);
    gpuSketch->addLayer (failing);
    const auto first = gpuFrame (true);
    ASSERT_NE (gpuSketch->grContext, nullptr);
    // 64 << 20 is 67,108,864 bytes, so the GPU cache may hold at most 64 MiB.
    EXPECT_LE (gpuSketch->grContext->getResourceCacheLimit(), size_t (64) << 20);
    EXPECT_EQ (argbAt (first, 490, 66), 0xFFFF0000u);
    EXPECT_EQ (gpuSketch->hiddenLayerIds.count (3), 1u);
    EXPECT_EQ (argbAt (first, 430, 40), 0xFF000000u);
    sidebar->fill = SK_ColorBLUE;
    sidebar->drawLayers[0].redrawState = 1;
    const auto second = gpuFrame();
    EXPECT_EQ (argbAt (second, 490, 66), 0xFF0000FFu);
    // The id stays in the hidden set, so later frames do not try the failing layer again.
    EXPECT_FALSE (failing->visible);
}

TEST (SketchParameters, FirstUpdateTakesEveryValueThenChangesAreSmoothedOverSixFrames)
{
    KVLSketchAbstract sketch ({ 876, 398, false });
    KVLSketchParameterValues values;
    // pack takes the current value first and the previous one second. Equal halves mean that
    // nothing happened in between.
    for (int i = 0; i < kSketchParameterCount; ++i)
        values[size_t (i)] = KVLSketchValuePair::pack (0.25f, 0.25f);
    sketch.updateParameters (false, values);
    for (int i = 0; i < kSketchParameterCount; ++i)
    {
        EXPECT_EQ (sketch.smoothedNormalised[i], 0.25f);
        EXPECT_TRUE (*sketch.parameters[size_t (i)].changed);
        EXPECT_EQ (*sketch.parameters[size_t (i)].value, paramValueFrom0to1 (unsigned (i), 0.25f));
    }

    // Amount (6) moves to 0.75; the previous value equals what the sketch has, so no detour.
    values[6] = KVLSketchValuePair::pack (0.75f, 0.25f);
    sketch.updateParameters (true, values);
    // The update writes the current value back as the previous one, so the next update does not
    // see the same change again.
    EXPECT_EQ (KVLSketchValuePair::unpack (values[6].load()).previous, 0.75f); // consumed
    EXPECT_TRUE (*sketch.parameters[6].increased);
    EXPECT_TRUE (*sketch.smoothedParameters[6].increased);
    EXPECT_FALSE (*sketch.parameters[5].changed);
    int frames = 0;
    float last = sketch.smoothedNormalised[6];
    // The smoothed value has already left 0.25 before the animation is advanced for the first
    // time, so the update itself takes a step.
    EXPECT_GT (last, 0.25f);
    EXPECT_LT (last, 0.75f);
    // Exact comparison is intended: smoothing must land on the target itself, not just close to
    // it. The bound of 20 keeps the test from hanging if it does not.
    while (sketch.smoothedNormalised[6] != 0.75f && frames < 20)
    {
        // The animation advances first, because updateParameters reads its progress to place the
        // smoothed value.
        sketch.parameterAnimation.advanceFrame();
        sketch.updateParameters (false, values);
        ++frames;
        EXPECT_TRUE (*sketch.smoothedParameters[6].changed);
        EXPECT_FALSE (*sketch.smoothedParameters[6].increased); // only on the frame of the change
        EXPECT_FALSE (*sketch.smoothedParameters[5].changed);
        EXPECT_GE (sketch.smoothedNormalised[6], last);
        last = sketch.smoothedNormalised[6];
    }
    // Progress moves by a sixth per frame (rounding may need one more step to reach 1).
    EXPECT_GE (frames, 6);
    EXPECT_LE (frames, 7);
    EXPECT_EQ (sketch.smoothedPlain[6], paramValueFrom0to1 (6, 0.75f));
}

TEST (SketchParameters, APreviousValueTheSketchNeverSawIsAppliedFirst)
{
    KVLSketchAbstract sketch ({ 876, 398, false });
    KVLSketchParameterValues values;
    for (auto& v : values)
        v = KVLSketchValuePair::pack (0.5f, 0.5f);
    sketch.updateParameters (false, values);
    // The sketch still has 0.5. It first applies 0.1 (a decrease), then 0.6 (an increase), so a
    // single update raises both flags and ends at 0.6.
    values[8] = KVLSketchValuePair::pack (0.6f, 0.1f); // went down to 0.1, then up to 0.6
    sketch.updateParameters (true, values);
    EXPECT_TRUE (*sketch.parameters[8].decreased);
    EXPECT_TRUE (*sketch.parameters[8].increased);
    EXPECT_EQ (sketch.latestNormalised[8], 0.6f);
}

namespace
{
// Builds an event without a real pointer. The position also serves as the mouse-down position, and
// the dragged flag stays false, so routing depends on the type passed beside the event and on the
// click count.
juce::MouseEvent mouseAt (juce::Component& c, float x, float y, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, juce::Time(), { x, y }, juce::Time(), clicks, false);
}
} // namespace

TEST (SketchMouse, RoutingBetweenLayersGesturesAndFocus)
{
    KVLSketchAbstract sketch ({ 876, 398, false });
    auto drive = std::make_shared<CountingLayer> (3); // has a parameter: never hit
    auto sidebar = std::make_shared<CountingLayer> (4);
    sketch.addLayer (sidebar);
    sketch.addLayer (drive);
    juce::Component host;
    KVLSketchChanges changes;
    KVLSketchGestures gestures;

    EXPECT_FALSE (sketch.routeMouseEvent (4, mouseAt (host, 430, 100), changes, gestures));
    EXPECT_TRUE (drive->events.empty());

    EXPECT_TRUE (sketch.routeMouseEvent (4, mouseAt (host, 500, 70), changes, gestures));
    // The sketch itself adds the 0 when the pointer enters a layer, ahead of the event that
    // brought it there.
    EXPECT_EQ (sidebar->events, (std::vector<int> { 0, 4 }));
    // Layers get positions relative to their own corner: 500 - 488 = 12 and 70 - 64 = 6.
    EXPECT_EQ (sidebar->lastPosition, juce::Point<float> (12, 6));

    EXPECT_TRUE (sketch.routeMouseEvent (2, mouseAt (host, 500, 70), changes, gestures));
    // Focus is an index into the sketch's layers, not a layer id: the sidebar has id 4 but was
    // added first, so it is 0.
    EXPECT_EQ (sketch.focusedLayer.load(), 0);
    ASSERT_EQ (gestures.size(), 1u);
    EXPECT_TRUE (gestures[0].begin);
    // The parameter comes from the change that CountingLayer reports for type 2; the begin lets
    // the host open its gesture before the value moves.
    EXPECT_EQ (gestures[0].parameter, 6u);
    // Emptied by hand so that the next checks see only what their own event adds.
    changes.clear();
    gestures.clear();
    EXPECT_TRUE (sketch.routeMouseEvent (5, mouseAt (host, 501, 70), changes, gestures));
    EXPECT_TRUE (gestures.empty()); // already open
    changes.clear();
    // Type 3 brings no change from the layer, yet the sketch closes the gesture it had open.
    EXPECT_TRUE (sketch.routeMouseEvent (3, mouseAt (host, 501, 70), changes, gestures));
    ASSERT_EQ (gestures.size(), 1u);
    EXPECT_FALSE (gestures[0].begin);
    EXPECT_TRUE (sketch.openGestures.empty());

    sidebar->events.clear();
    EXPECT_FALSE (sketch.routeMouseEvent (4, mouseAt (host, 10, 10), changes, gestures));
    // Over empty space the event itself is not delivered, but the layer the pointer left is still
    // told with a 1.
    EXPECT_EQ (sidebar->events, (std::vector<int> { 1 }));
    EXPECT_FALSE (sketch.mouseLayerActive);
}

TEST (SketchMouse, DoubleClickKeyEntryMovesFocusOnlyOnDoubleClicks)
{
    KVLSketchAbstract sketch ({ 876, 398, false });
    sketch.addLayer (std::make_shared<CountingLayer> (4));
    // With this set, a single press leaves the focus at -1, meaning none. Without it one press is
    // enough, as the routing test shows.
    sketch.doubleClickKeyEntry = true;
    juce::Component host;
    KVLSketchChanges changes;
    KVLSketchGestures gestures;
    sketch.routeMouseEvent (2, mouseAt (host, 500, 70, 1), changes, gestures);
    EXPECT_EQ (sketch.focusedLayer.load(), -1);
    sketch.routeMouseEvent (2, mouseAt (host, 500, 70, 2), changes, gestures);
    EXPECT_EQ (sketch.focusedLayer.load(), 0);
}

TEST (SketchKeys, ArrowKeysWithoutParametersAreNotUsed)
{
    KVLSketchAbstract sketch ({ 876, 398, false });
    sketch.addLayer (std::make_shared<CountingLayer> (4));
    EXPECT_FALSE (sketch.handleKeyDown ({ juce::KeyPress::upKey, 0, 0, nullptr })); // no focus
    // Focus is set directly, so the refusal below comes from the layer having no parameter and not
    // from missing focus.
    sketch.focusedLayer = 0;
    EXPECT_FALSE (sketch.handleKeyDown ({ juce::KeyPress::upKey, 0, 0, nullptr }));
    EXPECT_FALSE (sketch.handleKeyUp ({ juce::KeyPress::upKey, 0, 0, nullptr }));
    // A key that was not used must not be recorded as held, or the sketch would go on waiting for
    // its release.
    EXPECT_TRUE (sketch.heldArrowKeys.empty());
}

namespace
{
// Runs body on a new SCHED_FIFO thread of the given priority pinned to one core;
// false where the system refuses real-time threads.
bool startRealTimeThread (pthread_t& thread, int cpu, int priority, std::function<void()>* body)
{
    pthread_attr_t attr;
    pthread_attr_init (&attr);
    // Without this the new thread would inherit the creator's scheduling and ignore the policy and
    // priority set below.
    pthread_attr_setinheritsched (&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy (&attr, SCHED_FIFO);
    sched_param param {};
    param.sched_priority = priority;
    pthread_attr_setschedparam (&attr, &param);
    cpu_set_t one;
    CPU_ZERO (&one);
    CPU_SET (cpu, &one);
    // Pinning through the attributes means the thread does not run on another core even at its
    // start.
    pthread_attr_setaffinity_np (&attr, sizeof (one), &one);
    // The thread receives only a pointer, so the function object must stay alive until the thread
    // has been joined.
    const int rc = pthread_create (&thread, &attr, [] (void* f) -> void* { (*static_cast<std::function<void()>*> (f))(); return nullptr; }, body);
    pthread_attr_destroy (&attr);
    return rc == 0;
}

// Measures the calling thread's own CPU time, not wall time. Time spent preempted does not count,
// so a starved thread makes no progress here, which the inversion test depends on.
void spinForThreadCpu (double seconds)
{
    const auto cpuNow = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return double (t.tv_sec) + double (t.tv_nsec) * 1e-9;
    };
    const double end = cpuNow() + seconds;
    while (cpuNow() < end)
    {
    }
}
} // namespace

// The render thread must not wait behind a low-priority holder of the sketch
// host's lock. Classic inversion on one core: a low-priority thread holds the
// mutex, a middle-priority thread spins, a high-priority thread asks for the
// mutex. With priority inheritance the holder runs at the waiter's priority,
// finishes and hands the mutex over while the middle thread is still spinning;
// without it the middle thread starves the holder and the waiter gets the
// mutex only after the middle thread is done.
TEST (SketchLocks, TheSketchMutexInheritsPriority)
{
    KVLPriorityInheritingMutex mutex;
    mutex.lock();
    EXPECT_TRUE (mutex.try_lock()); // recursive
    mutex.unlock();
    mutex.unlock();

    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    ASSERT_EQ (sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET (c, &allowed))
            cpus.push_back (c);
    // Spinning real-time threads could keep the test thread off a shared core, and it has to start
    // and join them.
    if (cpus.size() < 2)
        GTEST_SKIP() << "needs two cores: one for the three threads, one for the test";
    const int core = cpus[0];
    cpu_set_t others = allowed;
    CPU_CLR (core, &others);
    cpu_set_t before;
    pthread_getaffinity_np (pthread_self(), sizeof (before), &before);
    pthread_setaffinity_np (pthread_self(), sizeof (others), &others);

    std::atomic<bool> held { false }, middleRunning { false };
    std::atomic<int> order { 0 };
    // Plain ints are enough, since they are read only after the threads that write them were
    // joined. A value of -1 means the thread never got that far.
    int highGotTheMutexAt = -1, middleEndedAt = -1;
    std::function<void()> low = [&] {
        std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
        held = true;
        // Keeps the mutex until the middle thread runs; otherwise it could be free again before
        // there is any inversion.
        while (! middleRunning.load())
        {
        }
        spinForThreadCpu (0.02);
    };
    std::function<void()> middle = [&] {
        middleRunning = true;
        // Far longer than the 0.02 s the holder still needs, so with inheritance the high thread
        // gets the mutex well before this ends.
        spinForThreadCpu (0.25);
        middleEndedAt = order++;
    };
    std::function<void()> high = [&] {
        std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
        highGotTheMutexAt = order++;
    };

    pthread_t lowThread {}, middleThread {}, highThread {};
    if (! startRealTimeThread (lowThread, core, 10, &low))
    {
        pthread_setaffinity_np (pthread_self(), sizeof (before), &before);
        GTEST_SKIP() << "real-time threads are not allowed here";
    }
    // The middle thread may start only once the mutex is held, or it would preempt the low one
    // before it took the lock.
    while (! held.load())
        std::this_thread::yield();
    const bool middleStarted = startRealTimeThread (middleThread, core, 20, &middle);
    while (middleStarted && ! middleRunning.load())
        std::this_thread::yield();
    const bool highStarted = middleStarted && startRealTimeThread (highThread, core, 30, &high);
    // The low thread spins on this flag, so without a middle thread it must be set here or the
    // join below would never return.
    if (! middleStarted)
        middleRunning = true;
    if (highStarted)
        pthread_join (highThread, nullptr);
    if (middleStarted)
        pthread_join (middleThread, nullptr);
    // All started threads are joined before the checks, because they use locals of this test and a
    // failed ASSERT returns from it.
    pthread_join (lowThread, nullptr);
    pthread_setaffinity_np (pthread_self(), sizeof (before), &before);
    ASSERT_TRUE (middleStarted && highStarted);
    // With inheritance the order is high 0, middle 1. Without it the middle thread would finish
    // first and the two numbers would be swapped.
    EXPECT_EQ (highGotTheMutexAt, 0) << "the waiter got the mutex only after the middle thread ended";
    EXPECT_EQ (middleEndedAt, 1);
}
