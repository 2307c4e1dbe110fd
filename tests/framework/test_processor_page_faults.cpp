// The audio thread takes no page faults: the delay memory of the instance that
// runs is faulted in off the audio thread (when preparing, and on the job
// thread before an HQ swap), so the first pass of the modulated delay's write
// position through its whole ring (about 37.5 s at 48 kHz) finds every page
// resident. Counted with the calling thread's minor faults around each
// processBlock, over the first 40 s of audio.

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include <sys/resource.h>

#include <cmath>

namespace
{
constexpr double kFaultRate = 48000.0;
constexpr int kFaultBlock = 512;
constexpr int kBlocksIn40s = static_cast<int> (40.0 * kFaultRate / kFaultBlock) + 1;

long threadMinorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Player
{
    explicit Player (KVLAudioProcessor& p) : processor (p) {}

    KVLAudioProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, kFaultBlock };
    juce::MidiBuffer midi;
    double phase = 0.0;

    // Plays blocks and returns the minor faults taken inside processBlock.
    long play (int blocks)
    {
        long faults = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kFaultBlock; ++i, phase += 220.0 / kFaultRate)
            {
                const float v = 0.25f * static_cast<float> (std::sin (6.283185307179586 * phase));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, -v);
            }
            const long before = threadMinorFaults();
            processor.processBlock (buffer, midi);
            faults += threadMinorFaults() - before;
        }
        return faults;
    }
};

void setHQ (KVLAudioProcessor& processor, bool on) { processor.parameters[20]->setValue (on ? 1.0f : 0.0f); }

// A fault of our own comes back in every fresh run. The kernel may still fault a resident page
// now and then on a loaded machine (compaction migrates anonymous pages), so a run with faults
// is repeated once with a fresh processor, and the fewer count is the answer.
template <typename Run>
long faultsOfTwoRunsAtMost (Run&& run)
{
    const long first = run();
    if (first == 0)
        return 0;
    std::cout << "page faults in a first run: " << first << "; running again" << std::endl;
    return std::min (first, run());
}
} // namespace

// Under a sanitizer the first touch of each page of its shadow memory is a
// fault of the sanitizer's own, so the count says nothing there.
#if defined(LUMERIS_SANITIZER_BUILD)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "page faults of the sanitizer's shadow memory"
#else
#define SKIP_UNDER_SANITIZERS() (void) 0
#endif

TEST (ProcessorPageFaults, NoneInTheFirst40SecondsAfterPreparing)
{
    SKIP_UNDER_SANITIZERS();
    for (const bool hq : { false, true })
    {
        const long faults = faultsOfTwoRunsAtMost ([hq] {
            KVLAudioProcessor processor;
            setHQ (processor, hq);
            processor.prepareToPlay (kFaultRate, kFaultBlock);
            processor.dspHost->waitForJobs();
            EXPECT_EQ (processor.dspHost->isHQ(), hq);
            Player player { processor };
            return player.play (kBlocksIn40s);
        });
        EXPECT_EQ (faults, 0) << (hq ? "HQ on" : "HQ off");
    }
}

TEST (ProcessorPageFaults, NoneInTheFirst40SecondsAfterAnHQSwap)
{
    SKIP_UNDER_SANITIZERS();
    for (const bool toHQ : { true, false })
    {
        const long faults = faultsOfTwoRunsAtMost ([toHQ] {
            KVLAudioProcessor processor;
            setHQ (processor, ! toHQ);
            processor.prepareToPlay (kFaultRate, kFaultBlock);
            processor.dspHost->waitForJobs();
            Player player { processor };
            player.play (100);

            // The change fades out, the job thread builds, the swap follows at
            // silence; then the old instance is released on the job thread.
            setHQ (processor, toHQ);
            long counted = 0;
            int blocks = 0;
            for (; blocks < 200 && processor.dspHost->isHQ() != toHQ; ++blocks)
            {
                counted += player.play (1);
                processor.dspHost->waitForJobs();
            }
            EXPECT_EQ (processor.dspHost->isHQ(), toHQ);
            processor.dspHost->waitForJobs();
            return counted + player.play (kBlocksIn40s - blocks);
        });
        EXPECT_EQ (faults, 0) << (toHQ ? "to HQ" : "from HQ");
    }
}

// JUCE's LV2 wrapper prepares before the host's first block hands over the
// parameter values: HQ Mode on with that block swaps in the doubled-rate
// instance built ahead at once (no build, whatever the rate), and its memory
// was faulted in when preparing. HQ Mode off releases it instead.
TEST (ProcessorPageFaults, NoneWhenAnLV2TakesHQModeWithItsFirstBlock)
{
    SKIP_UNDER_SANITIZERS();
    const auto makeLV2 = [] {
        const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        auto processor = std::make_unique<KVLAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
        return processor;
    };
    for (const bool hq : { true, false })
    {
        const long faults = faultsOfTwoRunsAtMost ([hq, &makeLV2] {
            auto processor = makeLV2();
            processor->prepareToPlay (kFaultRate, kFaultBlock);
            EXPECT_TRUE (processor->dspHost->hasUpcomingDSP()) << "the instance built ahead waits for the first block";
            setHQ (*processor, hq);
            Player player { *processor };
            long counted = player.play (1);
            EXPECT_EQ (processor->dspHost->isHQ(), hq) << "HQ Mode of the first block in effect after it";
            processor->dspHost->waitForJobs();
            EXPECT_FALSE (processor->dspHost->hasUpcomingDSP());
            return counted + player.play (kBlocksIn40s - 1);
        });
        EXPECT_EQ (faults, 0) << (hq ? "HQ on" : "HQ off");
    }
}
