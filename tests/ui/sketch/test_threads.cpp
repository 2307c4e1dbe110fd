// The sketch between its threads: a producer (the audio thread) publishing meter payloads
// while the render thread rebuilds the sketch and delivers, and the frame loop drawing on the
// GL render thread while settings arrive from another thread and the effect feeds the hub.
// Freed memory is poisoned in this executable, so a store freed under a producer shows up as
// a crash or as garbage payloads in a normal build. Labelled "threads": the ThreadSanitizer
// build runs it.

#include "MeterHubSupport.h"
#include "ProductDisplayRig.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#if ! LUMERIS_SANITIZER_BUILD
// (Sanitizer builds find a write into freed memory themselves.) The default operator new takes
// its memory from malloc, so free gives it back.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p) noexcept
{
    if (p != nullptr)
    {
        std::memset (p, 0xDB, malloc_usable_size (p));
        std::free (p);
    }
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
#endif

using namespace sketchtest;

namespace
{
constexpr unsigned kSamples = kHubSamples;
const auto* const environment = ::testing::AddGlobalTestEnvironment (new DisplayEnvironment);
} // namespace

TEST (MeterReceivers, ProducerRacingRebuildsNeverWritesIntoAFreedStore)
{
    MeterMessaging hub (10);
    auto sketch = rebuild (nullptr, hub);
    std::atomic<bool> stop { false };
    std::atomic<long> accepted { 0 };
    std::thread producer ([&] {
        const auto block = constantBlock (0.5);
        const float random[2] = { 0.5f, 0.5f };
        float phase = 0.0f;
        while (! stop.load())
        {
            long n = 0;
            n += hub.pushAudioBuffer (5, block, kSamples);
            n += hub.pushAudioBuffer (6, block, kSamples);
            n += hub.pushAudioBuffer (3, block, kSamples);
            n += hub.pushDataPoint (4, phase);
            n += hub.pushDataArray (2, random, 2);
            phase = phase > 0.99f ? 0.0f : phase + 0.01f;
            accepted += n;
        }
    });

    for (int round = 0; round < 150; ++round)
    {
        sketch = rebuild (std::move (sketch), hub);
        sketch->activeIndicators = { 0 };
        for (int frame = 0; frame < 3; ++frame)
        {
            hub.deliverToReceivers();
            std::this_thread::yield();
        }
        // Whatever was delivered is a payload the producer wrote whole, never poison.
        ASSERT_TRUE (sketch->inputMeter->targetLevel == -24.0f
                     || std::fabs (sketch->inputMeter->targetLevel - 20.0f * std::log10 (0.5f)) < 1e-3f)
            << sketch->inputMeter->targetLevel;
        ASSERT_GE (sketch->sidebar->phase, 0.0f);
        ASSERT_LE (sketch->sidebar->phase, 1.0f);
        const float r = sketch->indicators.at (0)->randomValue;
        ASSERT_TRUE (r == 0.0f || r == 0.5f) << r;
    }
    stop = true;
    producer.join();
    EXPECT_GT (accepted.load(), 0);
    hub.resetReceivers();
}

TEST (MeterReceivers, RegistrationOnAnOpenHubKeepsTheProducerOutOfReplacedStores)
{
    // A sketch built without resetting the hub first (the hub stays open): each registration
    // replaces a store the producer may be writing into at that moment.
    MeterMessaging hub (10);
    std::vector<std::unique_ptr<DVN7416KVLSketch>> sketches;
    sketches.push_back (std::make_unique<DVN7416KVLSketch> (KVLSketchAbstract::Settings { 876, 398, false }, hubConfig(), &hub));
    hub.open();
    std::atomic<bool> stop { false };
    std::atomic<long> accepted { 0 };
    std::thread producer ([&] {
        const auto block = constantBlock (0.5);
        while (! stop.load())
            accepted += long (hub.pushAudioBuffer (5, block, kSamples)) + long (hub.pushAudioBuffer (6, block, kSamples))
                        + long (hub.pushAudioBuffer (3, block, kSamples)) + long (hub.pushDataPoint (4, 0.5f));
    });
    for (int round = 0; round < 400; ++round)
    {
        if (sketches.size() > 8)
            sketches.erase (sketches.begin() + 1); // its layers stay alive in the hub's receivers
        sketches.push_back (std::make_unique<DVN7416KVLSketch> (KVLSketchAbstract::Settings { 876, 398, false }, hubConfig(), &hub));
        hub.deliverToReceivers();
        const float level = sketches.back()->inputMeter->targetLevel;
        ASSERT_TRUE (level == -24.0f || std::fabs (level - 20.0f * std::log10 (0.5f)) < 1e-3f) << level;
    }
    stop = true;
    producer.join();
    EXPECT_GT (accepted.load(), 0);
    hub.resetReceivers();
}

// The editor's frame loop on the GL render thread (sketch rebuilt for the hub, meters
// delivered, settings applied, layers composited, now and then a lost context) while another
// thread changes every setting the message thread hands over and the effect publishes into
// the hub from a third. Afterwards the sketch shows the last settings and the tone's level.
TEST (SketchFrameLoopThreads, SettingsAndMetersCrossWhileFramesAreDrawn)
{
    ASSERT_TRUE (display().isReady());
    lumeris::test::FrameworkTestProcessor processor;
    auto host = std::make_unique<KVLSketchPublic> (processor, false);
    EffectSource effect;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, changes { 0 };

    std::thread audio ([&] {
        while (! stop.load())
        {
            effect.process (1, 0.5);
            blocks.fetch_add (1);
        }
    });
    std::thread settings ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            host->setAdvancedPaneOpen (i % 3 == 0);
            host->setTheme (i % 2);
            host->setLanguage (i % 4);
            host->setMeteringEnabled (i % 5 != 0);
            host->setFocusedParameter (i % 7 == 0 ? 6 : -1);
            host->setKeyboardFocusMode (i % 2);
            host->setParameterValue (i % kSketchParameterCount, float (i % 11) / 10.0f, float (i % 13) / 12.0f);
            host->setLayerDisabledByParameter (4, 0, i % 4 == 0);
            changes.fetch_add (1);
        }
        // The settings the sketch must show at the end.
        host->setAdvancedPaneOpen (true);
        host->setTheme (1);
        host->setMeteringEnabled (true);
        host->setLayerDisabledByParameter (4, 0, false);
    });

    // A frame gets half a minute: on a loaded two-core machine, with the two threads above
    // spinning beside the render thread and the software rasteriser, one took over ten
    // seconds once. A frame that never comes (a render thread stuck) still fails.
    const auto frame = [&] (bool loseContext) {
        return display().onRenderThread ([&] (KVLRenderContext&) {
            auto& gl = *juce::OpenGLContext::getCurrentContext();
            host->updateSketch (effect.dsp->getMeterMessaging(), effect.sketchConfig());
            host->deliverMeterData();
            host->applyPendingSettings (gl);
            host->compositeFrame (gl);
            if (loseContext)
                host->releaseGLResources();
        }, 30000);
    };
    // At least 60 frames, and on until both other threads have done some work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    int frames = 0;
    bool drawn = true;
    for (; drawn && (frames < 60 || ((blocks.load() < 20 || changes.load() < 20) && std::chrono::steady_clock::now() < deadline)); ++frames)
        drawn = frame (frames % 15 == 14);
    // The threads end before any verdict: a test that returned with them running would end
    // the whole process.
    stop = true;
    audio.join();
    settings.join();
    ASSERT_TRUE (drawn) << "frame " << frames - 1 << " was not drawn";
    EXPECT_GE (blocks.load(), 20) << "the effect hardly ran while frames were drawn";
    EXPECT_GE (changes.load(), 20) << "the settings hardly changed while frames were drawn";

    // The first frame applies the last settings (turning metering on resets the meters), the
    // second delivers the tone's level.
    ASSERT_TRUE (frame (false));
    effect.process (4, 0.5);
    ASSERT_TRUE (frame (false));
    host->withSketch ([] (DVN7416KVLSketch* s) {
        EXPECT_NE (s, nullptr);
        if (s == nullptr)
            return 0;
        EXPECT_TRUE (s->advancedPaneOpen.load());
        EXPECT_TRUE (s->inputMeter->dark);
        EXPECT_TRUE (s->inputMeter->metering);
        EXPECT_FALSE (s->sidebar->dimmed);
        EXPECT_NEAR (s->inputMeter->targetLevel, 20.0f * std::log10 (0.5f), 1.0f);
        return 0;
    });
    // As the editor ends: GL objects released on the render thread, the host destroyed on this one.
    display().onRenderThread ([&] (KVLRenderContext&) { host->releaseGLResources(); });
    host.reset();
}
