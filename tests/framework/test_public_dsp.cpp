// The DSP host: latency, HQ rebuild and swap, fades, Master On/Off crossfade,
// gains, channel adaptation and reset.

#include "DSPHostTestSupport.h"

#include "framework/DVNPublicDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using lumeris::test::CountingFactory;
using lumeris::test::DelayEffect;
using lumeris::test::hostConfig;

namespace
{
constexpr double kDspRate = 48000.0;
constexpr unsigned kDspBlock = 480; // 10 ms
constexpr unsigned kFadeSamples = 2400; // 50 ms at 48 kHz

// Drives one DSP block by block. The constructor leaves it with Master On, the HQ flag handed over
// and the jobs finished, so a test starts with no swap pending and no block processed.
struct Host
{
    CountingFactory factory;
    std::unique_ptr<DVNPublicDSP> dsp;
    DVNAudioBuffer<float> in, out;
    int inputs, outputs;

    Host (int ins, int outs, bool hq, unsigned block = kDspBlock) : inputs (ins), outputs (outs)
    {
        dsp = std::make_unique<DVNPublicDSP> (hostConfig (ins, outs, static_cast<int> (block), kDspRate), hq,
                                              factory.make());
        in = DVNAudioBuffer<float> (static_cast<unsigned> (ins), block);
        out = DVNAudioBuffer<float> (static_cast<unsigned> (outs), block);
        dsp->setParameter (0, false, 1.0f); // Master On
        // This first hand-over repeats the value given to the constructor. With HQ off it releases
        // the instance built ahead, so a later switch to HQ in a Host test needs a new build.
        dsp->setParameter (20, false, hq ? 1.0f : 0.0f);
        dsp->waitForJobs();
    }

    // Processes one block whose input is gen(sample index since start) on every
    // channel; returns channel 0 of the output.
    template <typename Gen>
    std::vector<float> block (Gen gen, unsigned n = kDspBlock)
    {
        // n must not exceed the block size given to the constructor, since the buffers hold only
        // that many samples; the default of 480 therefore does not suit a Host made with a shorter
        // block.
        for (int c = 0; c < inputs; ++c)
            for (unsigned i = 0; i < n; ++i)
                in.getChannel (static_cast<unsigned> (c))[i] = gen (position + i);
        dsp->process (in, out, n, false);
        position += n;
        return std::vector<float> (out.getChannel (0), out.getChannel (0) + n);
    }

    std::vector<float> run (unsigned blocks, float value = 1.0f)
    {
        std::vector<float> all;
        for (unsigned b = 0; b < blocks; ++b)
        {
            auto v = block ([value] (unsigned) { return value; });
            all.insert (all.end(), v.begin(), v.end());
        }
        return all;
    }

    // Runs on across blocks, so a generator that tests i == 0 gives one impulse over several
    // blocks, and the block just processed began at position - n.
    unsigned position = 0;
};

// Compares magnitudes, so a negative peak counts. The strict comparison keeps the first of equal
// peaks, and an empty vector gives 0.
unsigned peakIndex (const std::vector<float>& v)
{
    unsigned best = 0;
    for (unsigned i = 1; i < v.size(); ++i)
        if (std::fabs (v[i]) > std::fabs (v[best]))
            best = i;
    return best;
}
} // namespace

TEST (PublicDSPLatency, HostRateIsTheEffectsOwnLatency)
{
    Host h (2, 2, false);
    EXPECT_EQ (h.dsp->reportedLatency(), 4u);
    EXPECT_FALSE (h.dsp->isHQ());
    const auto out = h.block ([] (unsigned i) { return i == 0 ? 1.0f : 0.0f; });
    EXPECT_EQ (peakIndex (out), 4u);
    EXPECT_FLOAT_EQ (out[4], 1.0f);
}

TEST (PublicDSPLatency, HQIsHalvedPlusTheConverters)
{
    Host h (2, 2, true);
    ASSERT_TRUE (h.dsp->isHQ());
    const double conv = h.dsp->getConverterLatency();
    EXPECT_GT (conv, 0.0);
    // The effect's 4 samples at the doubled rate last 2 at the host rate; the cast then drops the
    // fraction, so 2 + 84.5 becomes 86.
    EXPECT_EQ (h.dsp->reportedLatency(), static_cast<unsigned> (2.0 + conv));
    // The impulse comes out where the reported latency says (within the
    // fraction the whole-sample report drops).
    std::vector<float> all;
    for (int b = 0; b < 4; ++b)
    {
        auto v = h.block ([] (unsigned i) { return i == 0 ? 1.0f : 0.0f; });
        all.insert (all.end(), v.begin(), v.end());
    }
    const unsigned peak = peakIndex (all);
    EXPECT_NEAR (static_cast<double> (peak), 2.0 + conv, 1.0);
    EXPECT_GT (all[peak], 0.5f);
    // At 48 kHz the converters take 86 samples at the doubled rate up and 83
    // down, the effect 4: 173 doubled-rate samples, 86.5 at the host rate. The
    // impulse lands half-way between samples 86 and 87, and the whole-sample
    // report is 86.
    EXPECT_DOUBLE_EQ (conv, 84.5);
    EXPECT_EQ (h.dsp->reportedLatency(), 86u);
    EXPECT_NEAR (all[86], all[87], 1.0e-4f);
    EXPECT_GT (all[86], 0.6f);
}

TEST (PublicDSPConstruction, WithHQTheHostRateInstanceIsGoneAtOnce)
{
    Host h (2, 2, true);
    EXPECT_TRUE (h.dsp->isHQ());
    EXPECT_FALSE (h.dsp->isSwapPending());
    EXPECT_FALSE (h.dsp->hasUpcomingDSP());
    EXPECT_FALSE (h.dsp->hasInactiveDSP());
    EXPECT_EQ (h.dsp->getActiveDSP()->getSampleRate(), 2 * kDspRate);
}

// Constructs the DSP directly, because Host would already have made the hand-over that is tested
// here.
TEST (PublicDSPConstruction, FirstHandOverOffReleasesThePrebuiltInstance)
{
    CountingFactory f;
    DVNPublicDSP dsp (hostConfig (2, 2, kDspBlock, kDspRate), false, f.make());
    EXPECT_EQ (*f.builds, 2);
    EXPECT_TRUE (dsp.isUpcomingReady());
    EXPECT_TRUE (dsp.hasUpcomingDSP());
    dsp.setParameter (20, false, 0.0f);
    dsp.waitForJobs();
    EXPECT_FALSE (dsp.isSwapPending());
    EXPECT_FALSE (dsp.isUpcomingReady());
    EXPECT_FALSE (dsp.hasUpcomingDSP());
    EXPECT_FALSE (dsp.isHQ());
}

TEST (PublicDSPConstruction, RatesBelow8kHzAreRefused)
{
    CountingFactory f;
    EXPECT_THROW (DVNPublicDSP (hostConfig (2, 2, 64, 4000.0), false, f.make()), std::runtime_error);
}

TEST (PublicDSPRebuild, ChangeBeforeAnyBlockSwapsOnTheCallerAtFullLevel)
{
    CountingFactory f;
    DVNPublicDSP dsp (hostConfig (2, 2, kDspBlock, kDspRate), false, f.make());
    dsp.setParameter (20, false, 0.0f);
    dsp.waitForJobs(); // idle now, nothing built ahead
    // No block has run yet, so nothing has to be faded: the build and the swap both happen inside
    // this call, on this thread. It is the third build after the two of construction.
    dsp.setParameter (20, false, 1.0f);
    EXPECT_TRUE (dsp.isHQ());
    EXPECT_EQ (*f.builds, 3);
    EXPECT_EQ (*f.buildsOnCaller, 3);
    EXPECT_EQ (dsp.getOutputFadeValue(), 1.0f);
    dsp.waitForJobs();
    EXPECT_FALSE (dsp.isSwapPending());
}

TEST (PublicDSPRebuild, PrebuiltInstanceIsSwappedInAfterAFadeWithoutABuild)
{
    CountingFactory f;
    DVNPublicDSP dsp (hostConfig (2, 2, kDspBlock, kDspRate), false, f.make());
    DVNAudioBuffer<float> in (2, kDspBlock), out (2, kDspBlock);
    dsp.setParameter (0, false, 1.0f);
    // One processed block makes the following change go through a fade; before any block the swap
    // would happen inside setParameter.
    dsp.process (in, out, kDspBlock, false);
    dsp.setParameter (20, false, 1.0f);
    EXPECT_TRUE (dsp.isSwapPending());
    // The reported latency already belongs to the instance about to come in, although the swap is
    // still pending. The probe is made by the same factory, so it raises the build count too.
    EXPECT_EQ (dsp.reportedLatency(), dsp.hostLatencyOf (*f.make() (hostConfig (2, 2, kDspBlock, kDspRate), 2)));
    for (int b = 0; b < 10 && ! dsp.isHQ(); ++b)
        dsp.process (in, out, kDspBlock, false);
    EXPECT_TRUE (dsp.isHQ());
    EXPECT_EQ (*f.builds, 3); // the two of construction and the probe above
}

TEST (PublicDSPRebuild, SwapFadesOutAndInWithoutAGapAndIgnoresChangesWhilePending)
{
    Host h (2, 2, false);
    auto levels = h.run (10); // steady: DC 1 delayed by 4
    EXPECT_FLOAT_EQ (levels.back(), 1.0f);
    const int buildsBefore = *h.factory.builds;

    h.dsp->setParameter (20, false, 1.0f);
    ASSERT_TRUE (h.dsp->isSwapPending());
    // (Whether the job thread has finished the build yet is up to the
    // scheduler: the swap waits for the fade to silence either way.)

    std::vector<float> trace;
    unsigned swapBlock = 0;
    for (unsigned b = 0; b < 40; ++b)
    {
        // The request made while a swap is pending must leave no trace: isRequestedHQ stays true
        // below and no further build is counted.
        if (b == 1)
            h.dsp->setParameter (20, false, 0.0f); // ignored while pending
        if (b == 2)
            h.dsp->waitForJobs(); // the build has finished on the job thread
        const bool wasHQ = h.dsp->isHQ();
        auto v = h.block ([] (unsigned) { return 1.0f; });
        // Comparing the mode before and after the block finds the one in which the swap took
        // place. The fade of 2400 samples fills blocks 0 to 4, so block 5 is expected: (2400 +
        // 479) / 480 = 5 in whole numbers.
        if (! wasHQ && h.dsp->isHQ())
            swapBlock = b;
        trace.insert (trace.end(), v.begin(), v.end());
    }
    ASSERT_TRUE (h.dsp->isHQ());
    EXPECT_TRUE (h.dsp->isRequestedHQ());
    EXPECT_EQ (*h.factory.builds, buildsBefore + 1);
    EXPECT_EQ (*h.factory.buildsOnCaller, 2); // only construction's

    // The fade to silence takes 50 ms: the output is not silent before.
    for (unsigned i = 0; i + 1 < kFadeSamples - kDspBlock; ++i)
        ASSERT_GT (trace[i], 0.0f) << i;
    // The swap comes at the first block start after silence.
    EXPECT_EQ (swapBlock, (kFadeSamples + kDspBlock - 1) / kDspBlock);
    // Silence lasts at most one block plus the new latency: no gap beyond it.
    unsigned silent = 0;
    for (float x : trace)
        silent += std::fabs (x) < 1.0e-6f ? 1 : 0;
    EXPECT_LE (silent, kDspBlock + h.dsp->reportedLatency() + 2);
    EXPECT_NEAR (trace.back(), 1.0f, 1.0e-3f);
    // The fade back in takes 50 ms as well (on the input, and on the output).
    const unsigned swapStart = swapBlock * kDspBlock;
    EXPECT_LT (trace[swapStart + kFadeSamples / 2], 0.6f);
    EXPECT_LT (trace[swapStart + kFadeSamples - kDspBlock], 0.95f);
    // Sample 2400 + 2400 + 86 + 64 = 4950 lies past both the fade and the latency, with 64 samples
    // to spare.
    EXPECT_NEAR (trace[swapStart + kFadeSamples + h.dsp->reportedLatency() + 64], 1.0f, 1.0e-3f);

    // Clean-up done: the next hand-over finds HQ Mode off and rebuilds back.
    h.dsp->waitForJobs();
    EXPECT_FALSE (h.dsp->isSwapPending());
    h.dsp->setParameter (20, false, 0.0f);
    EXPECT_TRUE (h.dsp->isSwapPending());
    EXPECT_FALSE (h.dsp->isRequestedHQ());
    h.dsp->waitForJobs();
    h.run (10);
    EXPECT_FALSE (h.dsp->isHQ());
    EXPECT_EQ (h.dsp->reportedLatency(), 4u);
}

TEST (PublicDSPRebuild, SwapEmitsLatencyChangedThenActiveChanged)
{
    struct Receiver : KVLSignals::Trackable
    {
        // Holds 1 for each latency signal and 2 for each active signal, so the comparison at the
        // end checks both the order and that each came once.
        std::vector<int> order;
        void latency() { order.push_back (1); }
        void active() { order.push_back (2); }
    } r;
    Host h (2, 2, false);
    h.dsp->latencyChanged.connect (&r, &Receiver::latency);
    h.dsp->activeDSPChanged.connect (&r, &Receiver::active);
    h.run (1);
    h.dsp->setParameter (20, false, 1.0f);
    h.dsp->waitForJobs();
    h.run (10);
    EXPECT_EQ (r.order, (std::vector<int> { 1, 2 }));
}

TEST (PublicDSPRebuild, AfterAResetTheAudioThreadHandOverNeverBuilds)
{
    Host h (2, 2, false);
    h.run (2);
    h.dsp->reset();
    h.dsp->handOverOnAudioThread();
    // Taken after the reset and the hand-over, so that only a build made by setParameter itself
    // could raise it. The job thread has to do the work instead, and the blocks below bring the
    // result in.
    const int onCaller = *h.factory.buildsOnCaller;
    h.dsp->setParameter (20, false, 1.0f);
    EXPECT_EQ (*h.factory.buildsOnCaller, onCaller);
    h.dsp->waitForJobs();
    h.run (10);
    EXPECT_TRUE (h.dsp->isHQ());
}

TEST (PublicDSPRebuild, ResetDuringAPendingRebuildCompletesTheSwapAtFullLevel)
{
    Host h (2, 2, false);
    h.run (2);
    h.dsp->setParameter (20, false, 1.0f);
    // No block runs after this call, so the swap and the return to full level must both be done
    // when reset returns.
    h.dsp->reset();
    EXPECT_TRUE (h.dsp->isHQ());
    EXPECT_EQ (h.dsp->getOutputFadeValue(), 1.0f);
    h.dsp->waitForJobs();
    EXPECT_FALSE (h.dsp->isSwapPending());
}

TEST (PublicDSPRebuild, AFailedBuildGivesTheRequestUpAndFadesBackIn)
{
    Host h (2, 2, false);
    h.run (2);
    *h.factory.failNext = true;
    // The factory was told to fail its next build, which is the one this request starts. The
    // failure clears the pending state, and the old instance stays in use.
    h.dsp->setParameter (20, false, 1.0f);
    h.dsp->waitForJobs();
    EXPECT_TRUE (h.dsp->hasBuildFailed());
    EXPECT_FALSE (h.dsp->isSwapPending());
    const auto out = h.run (12);
    EXPECT_FALSE (h.dsp->isHQ());
    EXPECT_NEAR (out.back(), 1.0f, 1.0e-6f);
}

TEST (PublicDSPMaster, OffGivesTheInputDelayedByTheLatencyWithin50ms)
{
    Host h (2, 2, false);
    h.dsp->setParameter (27, false, 12.0f);
    h.dsp->setParameter (28, false, -6.0f);
    h.run (30);
    EXPECT_NEAR (h.dsp->getPreGainDb(), 12.0f, 1e-4f);
    h.dsp->setParameter (0, false, 0.0f);
    h.run (1);
    EXPECT_TRUE (h.dsp->isMasterSwitching());
    h.run (6); // 70 ms
    EXPECT_FALSE (h.dsp->isMasterSwitching());
    EXPECT_FALSE (h.dsp->isMasterOn());
    EXPECT_NEAR (h.dsp->getPreGainDb(), 0.0f, 1e-4f);
    EXPECT_NEAR (h.dsp->getPostGainDb(), 0.0f, 1e-4f);
    const auto out = h.block ([] (unsigned i) { return static_cast<float> (i % 97); });
    // The call has already moved position on, so one block is taken off. Here start is 37 * 480 =
    // 17760, and out[4] must be 17760 % 97 = 9; the first four outputs still carry the 1 of the
    // earlier run.
    const unsigned start = h.position - kDspBlock;
    for (unsigned i = 0; i < kDspBlock; ++i)
        ASSERT_EQ (out[i], i < 4 ? 1.0f : static_cast<float> ((start + i - 4) % 97)) << i;
}

TEST (PublicDSPMaster, SecondToggleWithinACrossfadeFollowsIt)
{
    Host h (2, 2, false);
    h.run (2);
    h.dsp->setParameter (0, false, 0.0f);
    h.run (1);
    h.dsp->setParameter (0, false, 1.0f); // during the crossfade to Off
    h.run (1);
    EXPECT_TRUE (h.dsp->isMasterSwitching());
    // Now 80 ms have passed since the first toggle: its 50 ms crossfade is over, while the one
    // back to On is still under way.
    h.run (6);
    EXPECT_FALSE (h.dsp->isMasterOn()); // the first crossfade ended
    h.run (8);
    EXPECT_TRUE (h.dsp->isMasterOn()); // the second one followed
}

TEST (PublicDSPGains, TwentyFourDecibelsTakeATenthOfASecond)
{
    Host h (2, 2, false);
    h.run (1);
    h.dsp->setParameter (27, false, 24.0f);
    // The ramp is checked from both sides: after 90 ms it must still be short of 24 dB, and after
    // 110 ms it must rest on it.
    h.run (9); // 90 ms
    EXPECT_LT (h.dsp->getPreGainDb(), 24.0f);
    h.run (2);
    EXPECT_FLOAT_EQ (h.dsp->getPreGainDb(), 24.0f);
}

TEST (PublicDSPChannels, MonoInputFillsBothOutputsOnTheDryPath)
{
    Host h (1, 2, false);
    h.dsp->setParameter (0, false, 0.0f);
    h.run (12);
    h.block ([] (unsigned i) { return static_cast<float> (i); });
    for (unsigned i = 0; i < kDspBlock; ++i)
        ASSERT_EQ (h.out.getChannel (0)[i], h.out.getChannel (1)[i]);
    // The last input value was position - 1, and the dry path delays it by 4: after 13 blocks
    // position is 6240, so 6235 is expected.
    EXPECT_EQ (h.out.getChannel (1)[kDspBlock - 1], static_cast<float> (h.position - 1 - 4));
}

// Parameter 16 reaches the effect as 0 when there is one input and one output; with a second
// output the 90 passes through unchanged.
TEST (PublicDSPChannels, StereoPhaseIsZeroForMonoToMono)
{
    Host mono (1, 1, false);
    mono.dsp->setParameter (16, false, 90.0f);
    EXPECT_EQ (mono.dsp->getActiveDSP()->getParamState (16).value, 0.0f);
    Host stereo (1, 2, false);
    stereo.dsp->setParameter (16, false, 90.0f);
    EXPECT_EQ (stereo.dsp->getActiveDSP()->getParamState (16).value, 90.0f);
}

TEST (PublicDSPBlocks, ABlockLongerThanConfiguredIsCut)
{
    Host h (2, 2, false, 64);
    // These buffers are longer than the Host's own 64 samples, so process is called directly and
    // not through h.block.
    DVNAudioBuffer<float> in (2, 256), out (2, 256);
    h.dsp->process (in, out, 256, false); // must not overrun the host's buffers
    auto* effect = static_cast<DelayEffect*> (h.dsp->getActiveDSP().get());
    ASSERT_FALSE (effect->calls.empty());
    EXPECT_EQ (effect->calls.back().n, 64u);
}

// No factory is passed, so the default effect is built. Its latency of 4 equals that of the test
// effect, and HQ follows the same formula.
TEST (PublicDSPRealEffect, LatencyOfTheProductsEffect)
{
    DVNPublicDSP plain (hostConfig (2, 2, 512, kDspRate), false);
    EXPECT_EQ (plain.reportedLatency(), 4u);
    DVNPublicDSP hq (hostConfig (2, 2, 512, kDspRate), true);
    EXPECT_EQ (hq.reportedLatency(), static_cast<unsigned> (2.0 + hq.getConverterLatency()));
    EXPECT_FALSE (hq.hasInactiveDSP());
}
