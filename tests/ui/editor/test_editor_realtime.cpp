// Opening and closing the editor again and again while the audio thread processes with a
// playing, tempo-changing transport: the audio thread's pushes into the editor queues (and
// everything else it does) allocate, free and lock nothing, and functions for a closed
// editor are never pushed. The processor's reset asks the open editor's render callback to
// rebuild its sketch.

#include "EditorTestSupport.h"
#include "tests/framework/LockCounter.h"
#include "support/AllocationCounter.h"

#include <mutex>
#include <thread>

using namespace editortest;
using lumeris::test::AllocationCounter;
using lumeris::test::locks::LockCounter;

namespace
{
struct Transport : juce::AudioPlayHead
{
    std::atomic<int> block { 0 };
    juce::Optional<PositionInfo> getPosition() const override
    {
        const int b = block.load();
        PositionInfo info;
        info.setIsPlaying ((b / 40) % 2 == 0);
        info.setBpm (90.0 + (b / 25) % 5 * 10.0);
        info.setPpqPosition (b * 0.02);
        info.setTimeInSeconds (b * 0.01);
        return info;
    }
};
} // namespace

TEST (EditorRealtime, OpeningAndClosingTheEditorNeverReachesIntoTheAudioThread)
{
    AppearanceScope appearance;
    EditorRig rig (false);
    constexpr int kBlock = 256;
    rig.processor->prepareToPlay (48000.0, kBlock);
    rig.processor->dspHost->waitForJobs();
    Transport transport;
    rig.processor->setPlayHead (&transport);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::size_t allocations = 0, frees = 0, locks = 0;
    bool countersWork = false;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            rig.processor->processBlock (buffer, midi);
        }
        countersWork = lumeris::test::locks::countersSeeThisThread();
        while (! stop.load())
        {
            buffer.clear();
            transport.block.fetch_add (1);
            {
                LockCounter lockCounter;
                AllocationCounter allocationCounter;
                rig.processor->processBlock (buffer, midi);
                allocations += allocationCounter.stop();
                frees += allocationCounter.freeCount();
                locks += lockCounter.stop();
            }
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    constexpr int kOpenings = 100;
    int framesDrawn = 0;
    for (int i = 0; i < kOpenings; ++i)
    {
        auto* e = rig.open();
        ASSERT_NE (e, nullptr);
        if (i % 10 == 0)
        {
            // Some openings live long enough to draw and to take the audio thread's work.
            rig.waitForFrames (3, 5000);
            framesDrawn += e->renderedFrames.load();
        }
        else
        {
            rig.pump (i % 3 == 0 ? 20 : 1);
        }
        rig.close();
        // A closed editor's queues take nothing more.
        EXPECT_FALSE (rig.processor->uiTimerQueue.acceptsPushes());
        EXPECT_FALSE (rig.processor->uiRenderQueue.acceptsPushes());
    }
    stop.store (true);
    audio.join();
    rig.processor->setPlayHead (nullptr);

    EXPECT_TRUE (countersWork);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (framesDrawn, 0);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (EditorRealtime, TransportAndResetReachTheOpenEditor)
{
    AppearanceScope appearance;
    EditorRig rig;
    auto* e = rig.open();
    ASSERT_NE (e, nullptr);
    ASSERT_TRUE (rig.waitForFrames (2));
    Transport transport;
    transport.block.store (30); // playing, 100 BPM
    rig.processor->setPlayHead (&transport);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    rig.processor->processBlock (buffer, midi);
    rig.processor->setPlayHead (nullptr);
    ASSERT_TRUE (rig.waitForFrames (2));
    EXPECT_EQ (rig.processor->uiRenderQueue.size(), 0);
    EXPECT_EQ (e->sketchHost.tempo, 100.0);
    EXPECT_EQ (e->sketchHost.ppqPosition, 0.6);
    EXPECT_EQ (e->hostTempo.current, 100.0);

    // A reset queues the render reset job; the next frame runs it.
    EXPECT_EQ (e->renderResets.load(), 0);
    rig.processor->reset();
    ASSERT_TRUE (rig.waitForFrames (2));
    EXPECT_EQ (e->renderResets.load(), 1);
    EXPECT_EQ (rig.processor->uiRenderQueue.size(), 0);

    // Without an editor nothing is queued.
    rig.close();
    rig.processor->reset();
    EXPECT_EQ (rig.processor->uiRenderQueue.size(), 0);
}
