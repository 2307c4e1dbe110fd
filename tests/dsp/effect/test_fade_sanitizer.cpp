// The path fader (DVNFadeInFadeOut) and the latency sanitizer.
#include "EffectFixture.h"
#include "dsp/effect/DVNFadeInFadeOut.h"
#include "dsp/effect/DVNLatencySanitizer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Fader = DVNFadeInFadeOut<double>;

DVNAudioConfig faderConfig(const std::shared_ptr<DVNResetter>& registry = nullptr)
{
    return DVNAudioConfig{1024, 48000.0, registry, 2};
}

// Advances one sample at a time until the state leaves `from`; returns the
// number of samples (or -1 after `limit`).
int samplesUntilStateLeaves(Fader& f, int from, int limit = 20000)
{
    for (int i = 1; i <= limit; ++i)
    {
        f.advance(1);
        if (f.getState() != from)
            return i;
    }
    return -1;
}

// A fresh one-client fader opened the way its client's first sub-block does.
void open(Fader& f, unsigned int clients = 1)
{
    for (unsigned int c = 0; c < clients; ++c)
    {
        ASSERT_TRUE(f.isSwitchDue(c));
        f.completeSwitch(c);
    }
    f.advance(256);
    ASSERT_EQ(f.getState(), Fader::kOpen);
}

TEST(PathFader, StartsSilentAndOpensFullyInTheFirstSubBlock)
{
    Fader f(faderConfig());
    EXPECT_EQ(f.getState(), Fader::kSilent);
    EXPECT_EQ(f.getRequests(), std::vector<int>{Fader::kSwitchPending});
    // A request while silent with the switch pending changes nothing.
    f.requestFadeOut(0);
    EXPECT_EQ(f.getState(), Fader::kSilent);
    ASSERT_TRUE(f.isSwitchDue(0));
    f.completeSwitch(0);
    EXPECT_EQ(f.getState(), Fader::kFadingIn);
    f.advance(256);
    EXPECT_EQ(f.getState(), Fader::kOpen);
    // The gain jumped: fully open from the first sample.
    const double* g = f.getGain().getBuffer();
    EXPECT_FALSE(f.getGain().isRamping());
    EXPECT_EQ(g[0], 1.0);
    EXPECT_EQ(f.getGain().mOutput, 1.0);
}

TEST(PathFader, FullFadesLastHundredMillisecondsAndShortOnesAQuarterOfThat)
{
    Fader f(faderConfig());
    open(f);
    // Full fade out: 100 ms = 4800 samples.
    f.requestFadeOut(0);
    EXPECT_EQ(f.getState(), Fader::kFadingOut);
    EXPECT_NEAR(samplesUntilStateLeaves(f, Fader::kFadingOut), 4800, 1);
    EXPECT_EQ(f.getState(), Fader::kSilent);
    EXPECT_EQ(f.getGain().mCurrent, 0.0);
    // Switch, then the full fade in.
    ASSERT_TRUE(f.isSwitchDue(0));
    f.completeSwitch(0);
    EXPECT_FALSE(f.isSwitchDue(0));
    EXPECT_NEAR(samplesUntilStateLeaves(f, Fader::kFadingIn), 4800, 1);
    EXPECT_EQ(f.getState(), Fader::kOpen);
    EXPECT_EQ(f.getGain().mCurrent, 1.0);

    // A fade from a low level takes the 25 ms minimum: switch, let the fade-in
    // rise for a few samples, then ask again.
    f.requestFadeOut(0);
    samplesUntilStateLeaves(f, Fader::kFadingOut);
    f.completeSwitch(0);
    for (int i = 0; i < 300; ++i)
        f.advance(1);
    ASSERT_GT(f.getGain().mCurrent, 0.0);
    ASSERT_LT(f.getGain().mCurrent, 0.05);
    f.requestFadeOut(0);
    EXPECT_NEAR(samplesUntilStateLeaves(f, Fader::kFadingOut), 1200, 1);
    EXPECT_EQ(f.getState(), Fader::kSilent);
}

TEST(PathFader, RequestDuringFadeInFadesOutFromTheLevelReached)
{
    Fader f(faderConfig());
    open(f);
    f.requestFadeOut(0);
    samplesUntilStateLeaves(f, Fader::kFadingOut);
    f.completeSwitch(0);
    for (int i = 0; i < 2400; ++i)
        f.advance(1);
    const double level = f.getGain().mCurrent;
    ASSERT_GT(level, 0.2);
    ASSERT_LT(level, 0.8);
    f.requestFadeOut(0);
    EXPECT_EQ(f.getState(), Fader::kFadingOut);
    f.advance(1);
    // Continuous: no jump back to 1 or down to 0.
    EXPECT_NEAR(f.getGain().mCurrent, level, 0.01);
    EXPECT_NEAR(samplesUntilStateLeaves(f, Fader::kFadingOut), level * 4800.0, 4.0);
}

TEST(PathFader, TwoClientsFadeInOnlyAfterBothSwitched)
{
    Fader f(faderConfig(), 2);
    EXPECT_EQ(f.getRequests(), (std::vector<int>{Fader::kSwitchPending, Fader::kSwitchPending}));
    ASSERT_TRUE(f.isSwitchDue(0));
    ASSERT_TRUE(f.isSwitchDue(1));
    f.completeSwitch(0);
    EXPECT_EQ(f.getState(), Fader::kSilent);
    f.advance(256);
    EXPECT_EQ(f.getState(), Fader::kSilent);
    EXPECT_EQ(f.getGain().mOutput, 0.0);
    EXPECT_FALSE(f.isSwitchDue(0));
    EXPECT_TRUE(f.isSwitchDue(1));
    f.completeSwitch(1);
    EXPECT_EQ(f.getState(), Fader::kFadingIn);
    // The gain processed once already, so this fade-in ramps the full 100 ms.
    EXPECT_NEAR(samplesUntilStateLeaves(f, Fader::kFadingIn), 4800, 1);
    EXPECT_EQ(f.getState(), Fader::kOpen);

    // Only client 1 asks for a switch: client 0's done entry stays, so the
    // fade-in follows client 1's completion alone.
    f.requestFadeOut(1);
    samplesUntilStateLeaves(f, Fader::kFadingOut);
    ASSERT_EQ(f.getState(), Fader::kSilent);
    EXPECT_FALSE(f.isSwitchDue(0));
    EXPECT_TRUE(f.isSwitchDue(1));
    f.completeSwitch(1);
    EXPECT_EQ(f.getState(), Fader::kFadingIn);

    // Both ask: silence holds until the second completes.
    f.requestFadeOut(0);
    f.requestFadeOut(1);
    samplesUntilStateLeaves(f, Fader::kFadingOut);
    ASSERT_EQ(f.getState(), Fader::kSilent);
    f.completeSwitch(1);
    for (int i = 0; i < 10; ++i)
        f.advance(256);
    EXPECT_EQ(f.getState(), Fader::kSilent);
    EXPECT_EQ(f.getGain().mCurrent, 0.0);
    f.completeSwitch(0);
    EXPECT_EQ(f.getState(), Fader::kFadingIn);
}

TEST(PathFader, ResetWhileOpenKeepsStateAndMakesTheNextFadeJump)
{
    auto registry = std::make_shared<DVNResetter>();
    Fader f(faderConfig(registry));
    open(f);
    registry->resetAll(); // reaches the fader through the registry
    EXPECT_EQ(f.getState(), Fader::kOpen);
    EXPECT_EQ(f.getRequests(), std::vector<int>{Fader::kSwitchDone});
    EXPECT_EQ(f.getGain().mCurrent, 1.0);
    // First request after the reset, before the gain advanced: a jump to 0.
    f.requestFadeOut(0);
    f.advance(256);
    EXPECT_EQ(f.getState(), Fader::kSilent);
    EXPECT_EQ(f.getGain().getBuffer()[0], 0.0);
    EXPECT_TRUE(f.isSwitchDue(0));
    // The next fade ramps again.
    f.completeSwitch(0);
    f.advance(256);
    EXPECT_EQ(f.getState(), Fader::kFadingIn);
    EXPECT_TRUE(f.getGain().isRamping());
}

TEST(PathFader, ApplyScalesByTheGain)
{
    Fader f(faderConfig());
    open(f);
    std::vector<double> x(256, 2.0);
    f.apply(x.data(), 256); // gain exactly 1: untouched
    EXPECT_EQ(x[100], 2.0);
    f.requestFadeOut(0);
    f.advance(256);
    f.apply(x.data(), 256);
    const double* g = f.getGain().getBuffer();
    for (unsigned int k = 0; k < 256; k += 51)
        EXPECT_EQ(x[k], 2.0 * g[k]);
    EXPECT_LT(g[255], g[0]);
}

// ---------------------------------------------------------------------------

TEST(LatencySanitizer, PadReachesTheNextMultipleOfTheFactor)
{
    struct Case
    {
        int latency;
        unsigned int factor, pad;
    } cases[] = {{4, 2, 0}, {3, 2, 1}, {5, 2, 1}, {7, 4, 1}, {5, 4, 3}, {8, 4, 0}, {3, 0, 0}, {3, 1, 0}, {0, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DVNLatencySanitizer<float>::padFor(c.latency, c.factor), c.pad)
            << c.latency << " at factor " << c.factor;
}

TEST(LatencySanitizer, DelaysEveryChannelAcrossBlocksAndResetClears)
{
    auto registry = std::make_shared<DVNResetter>();
    DVNLatencySanitizer<float> s(DVNAudioConfig{64, 96000.0, registry, 2}, 4, 3);
    EXPECT_EQ(s.getFactor(), 4u);
    EXPECT_EQ(s.getDelaySamples(), 3u);
    DVNAudioBuffer<float> buffer(2, 64);
    std::vector<float> got0, got1;
    float next = 1.0f;
    for (unsigned int n : {5u, 1u, 64u, 17u})
    {
        for (unsigned int i = 0; i < n; ++i, next += 1.0f)
        {
            buffer[0][i] = next;
            buffer[1][i] = -next;
        }
        s.process(buffer, n);
        got0.insert(got0.end(), buffer[0], buffer[0] + n);
        got1.insert(got1.end(), buffer[1], buffer[1] + n);
    }
    for (std::size_t i = 0; i < got0.size(); ++i)
    {
        const float expected = i < 3 ? 0.0f : static_cast<float>(i - 2);
        EXPECT_EQ(got0[i], expected) << i;
        EXPECT_EQ(got1[i], -expected) << i;
    }
    registry->resetAll();
    for (unsigned int i = 0; i < 4; ++i)
        buffer[0][i] = buffer[1][i] = 9.0f;
    s.process(buffer, 4);
    EXPECT_EQ(buffer[0][0], 0.0f);
    EXPECT_EQ(buffer[0][2], 0.0f);
    EXPECT_EQ(buffer[0][3], 9.0f);
}

TEST(LatencySanitizer, EffectLatencyIsAlreadyAMultipleSoNoneIsBuilt)
{
    struct Case
    {
        unsigned int factor;
        unsigned int preDelay;
        int latency;
    } cases[] = {{0, 0, 4}, {2, 1, 4}, {4, 1, 4}};
    for (const Case& c : cases)
    {
        // Host rates that keep the effect at 48 kHz (and its lines small).
        EffectRig rig(c.factor >= 2 ? 48000.0 / c.factor : 48000.0, 2, 2, c.factor, 256);
        EXPECT_EQ(rig.dsp->getPreDelaySamples(), c.preDelay) << c.factor;
        EXPECT_EQ(rig.dsp->getLatencySamples(), c.latency) << c.factor;
        EXPECT_EQ(rig.dsp->getLatencySanitizer(), nullptr) << c.factor;
    }
}
} // namespace
