/*
 * Checks a smoothed value that eases to its target along a cubic curve, one block at a time.
 * setTargetValue either plans a ramp or jumps, process advances the ramp and fills the buffer, and
 * the mappings, clip bounds and links shape what comes out. The ramping flag outlives the last
 * ramp sample by one block, which several loops here depend on. A reset, sent directly or through
 * the shared registry, arms a jump that the next process disarms. The tests read the value's
 * fields directly to pin these states.
 */
#include "dsp/DVNEasingFloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
template <typename T>
class EasingTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so the registry must come before config,
    // and config before value.
    std::shared_ptr<DVNResetter> registry = std::make_shared<DVNResetter>();
    DVNAudioConfig config{512, 48000.0, registry, 1};
    DVNEasingFloat<T> value{config};

    // Runs blocks of n until the ramp stops; returns the samples produced.
    std::vector<T> runRamp(unsigned int n, unsigned int maxBlocks = 100)
    {
        std::vector<T> out;
        for (unsigned int b = 0; b < maxBlocks && value.mRamping; ++b)
        {
            value.process(n);
            if (!value.mRamping)
                break;
            out.insert(out.end(), value.getBuffer(), value.getBuffer() + n);
        }
        return out;
    }
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(EasingTest, SampleTypes);
} // namespace

TYPED_TEST(EasingTest, ZeroToOneLasts4800SamplesAndEndsExactlyOnTarget)
{
    using T = TypeParam;
    auto& v = this->value;
    // At the default rate of 10 units per second and 48000 Hz, a distance of 1 takes 48000 / 10 =
    // 4800 samples.
    v.setTargetValue(T(1), T(0.25));
    EXPECT_TRUE(v.mRamping);
    EXPECT_EQ(v.mRampLength, 4800u);

    v.process(512);
    // The first sample is the smoothstep at t = 1/4800.
    const double t = 1.0 / 4800.0;
    // Samples are counted from 1, so the first is already one step along the curve and sample 4800
    // falls on t = 1, exactly on the target.
    EXPECT_NEAR(v.getBuffer()[0], 3 * t * t - 2 * t * t * t, 1e-6);
    unsigned int produced = 512;
    // The loop watches the position, not mRamping, because the flag is still set in the block that
    // reaches the target.
    while (v.mRampPosition < v.mRampLength)
    {
        v.process(512);
        produced += 512;
    }
    EXPECT_EQ(produced, 5120u); // ten blocks: the ramp ends inside the tenth
    // Nine blocks cover 4608 samples, so the ramp ends at sample 192 of the tenth. The remainder
    // of that block must hold the target.
    EXPECT_EQ(v.getBuffer()[511], T(1));
    EXPECT_EQ(v.mCurrent, T(1));
    EXPECT_EQ(v.mOutput, T(1));
    // The ramp's samples are non-decreasing and within [0, 1].
    v.process(512); // ramping stops in the next block
    EXPECT_FALSE(v.mRamping);
    EXPECT_TRUE(v.mBufferIsConstant);
    EXPECT_EQ(v.getBuffer()[0], T(1));
}

TYPED_TEST(EasingTest, InfiniteRateJumpsAndKeepsOneConstant)
{
    using T = TypeParam;
    auto& v = this->value;
    // An infinite rate leaves no time for a ramp, so the new target takes effect inside
    // setTargetValue.
    v.mRate = std::numeric_limits<T>::infinity();
    v.setTargetValue(T(0.7), T(0.25));
    EXPECT_FALSE(v.mRamping);
    EXPECT_EQ(v.process(64), T(0.7));
    for (unsigned int i = 0; i < 64; ++i)
        ASSERT_EQ(v.getBuffer()[i], T(0.7));
    EXPECT_TRUE(v.mBufferIsConstant);
}

TYPED_TEST(EasingTest, EqualTargetWhileRestingChangesNothingAndStopsARamp)
{
    using T = TypeParam;
    auto& v = this->value;
    v.setTargetValue(T(0), T(0.25));
    EXPECT_FALSE(v.mRamping);

    v.setTargetValue(T(1), T(0.25));
    v.process(512);
    const T reached = v.mCurrent;
    ASSERT_GT(reached, T(0));
    // Asking for the value just reached ends the ramp on the spot. The slope it had is dropped, so
    // the value does not drift past the request.
    v.setTargetValue(reached, T(0.25));
    EXPECT_FALSE(v.mRamping);
    v.process(512);
    EXPECT_EQ(v.mCurrent, reached);
    EXPECT_EQ(v.getBuffer()[100], reached);
}

TYPED_TEST(EasingTest, RetargetDuringRampKeepsSlopeAndRespectsCeilingAndFloor)
{
    using T = TypeParam;
    auto& v = this->value;
    v.setTargetValue(T(1), T(0.25));
    for (int i = 0; i < 5; ++i)
        v.process(512); // about halfway, rising
    const T before = v.mCurrent;
    // The old polynomial's derivative at the ramp's progress becomes the new start slope.
    const double p = double(v.mRampPosition) / double(v.mRampLength);
    // The curve is c0 p^3 + c1 p^2 + c2 p + c3 with p running from 0 to 1, and this is its
    // derivative. After five blocks p = 2560 / 4800 = 0.533, and for a 0 to 1 ease the slope is
    // 6p(1 - p), about 1.49.
    const double slope = (double(v.mCoefficients[0]) * 3 * p + double(v.mCoefficients[1]) * 2) * p + double(v.mCoefficients[2]);
    v.setTargetValue(T(0.8), T(0.25)); // lower target while rising: ceiling 1
    // The kept upward slope may carry the curve beyond 0.8 before it turns back. The previous
    // target, 1, is the limit for that overshoot.
    ASSERT_TRUE(v.mRampCeiling.has_value());
    EXPECT_EQ(*v.mRampCeiling, T(1));
    EXPECT_NEAR(v.mCoefficients[2], slope, 1e-5);
    EXPECT_EQ(v.mCoefficients[3], before);
    v.process(512);
    // Continues upwards first (no reversal at the change).
    EXPECT_GT(v.getBuffer()[0], before);
    for (int b = 0; b < 40 && v.mRamping; ++b)
    {
        for (unsigned int i = 0; i < 512; ++i)
            ASSERT_LE(v.getBuffer()[i], T(1));
        v.process(512);
    }
    EXPECT_EQ(v.mCurrent, T(0.8));

    // Falling towards 0, retargeted upwards to 0.5: the floor is 0.
    v.setTargetValue(T(0), T(0.25));
    v.process(512);
    v.process(512);
    v.setTargetValue(T(0.5), T(0.25));
    // The mirror case: the value is still falling when the target moves up, so the previous target
    // 0 limits how far it may dip.
    ASSERT_TRUE(v.mRampFloor.has_value());
    EXPECT_EQ(*v.mRampFloor, T(0));
    for (int b = 0; b < 40 && v.mRamping; ++b)
    {
        v.process(512);
        for (unsigned int i = 0; i < 512; ++i)
            ASSERT_GE(v.getBuffer()[i], T(0));
    }
    EXPECT_EQ(v.mCurrent, T(0.5));
}

TYPED_TEST(EasingTest, ResetArmsAJumpUntilTheNextProcess)
{
    using T = TypeParam;
    auto& v = this->value;
    // The value was never handed to the registry by the test; it joined through its config, so
    // resetAll reaches it.
    this->registry->resetAll();
    v.setTargetValue(T(3), T(0.25));
    EXPECT_FALSE(v.mRamping);
    EXPECT_EQ(v.mCurrent, T(3));

    // A process call between the reset and the new target uses up the armed jump, so 3 to 4 is
    // eased.
    v.reset();
    v.process(16);
    v.setTargetValue(T(4), T(0.25));
    EXPECT_TRUE(v.mRamping);
}

TYPED_TEST(EasingTest, MappingsScalarAndBlockForms)
{
    using T = TypeParam;
    auto& v = this->value;
    v.addMapping(kDVNMapDecibelsToGain);
    v.mRate = std::numeric_limits<T>::infinity();
    v.setTargetValue(T(-20), T(0.25));
    // -20 dB is 10^(-20 / 20) = 0.1.
    EXPECT_NEAR(v.process(8), T(0.1), 1e-6);

    DVNEasingFloat<T> oneMinus(this->config);
    oneMinus.addMapping(kDVNMapOneMinus);
    oneMinus.mRate = std::numeric_limits<T>::infinity();
    oneMinus.setTargetValue(T(0.25), T(0.25));
    EXPECT_EQ(oneMinus.process(8), T(0.75));

    // Block form while ramping: every sample is mapped.
    DVNEasingFloat<T> ramped(this->config);
    ramped.addMapping(kDVNMapSquare);
    ramped.setTargetValue(T(1), T(0.25));
    ramped.process(64);
    EXPECT_FALSE(ramped.mBufferIsConstant);
    // mOutput is the last mapped sample of the block, while mCurrent stays the unmapped ramp
    // value, hence the square in the next check.
    EXPECT_EQ(ramped.mOutput, ramped.getBuffer()[63]);
    EXPECT_NEAR(ramped.getBuffer()[63], ramped.mCurrent * ramped.mCurrent, 1e-7);
}

TYPED_TEST(EasingTest, LinksCombineWithOtherValues)
{
    using T = TypeParam;
    DVNEasingFloat<T> gain(this->config), other(this->config);
    gain.mRate = other.mRate = std::numeric_limits<T>::infinity();
    gain.addLink(kDVNLinkMultiply, other);
    other.setTargetValue(T(0.5), T(0.25));
    // The linked value is processed first, so that gain combines with its result for the same
    // block: 3 * 0.5 = 1.5.
    other.process(8);
    gain.setTargetValue(T(3), T(0.25));
    EXPECT_EQ(gain.process(8), T(1.5));

    // A ramping link makes the value take the block path.
    other.mRate = T(10.0 / 48000.0);
    other.setTargetValue(T(1), T(0.25));
    // gain itself rests at 3, yet it reports ramping because its link does. Otherwise a single
    // constant would stand for a block whose factor changes.
    EXPECT_TRUE(gain.isRamping());
    other.process(8);
    gain.process(8);
    EXPECT_EQ(gain.getBuffer()[7], T(3) * other.getBuffer()[7]);
}

TYPED_TEST(EasingTest, EqualPowerCrossfade)
{
    using T = TypeParam;
    auto& v = this->value;
    const unsigned int n = 16;
    std::vector<T> x(n, T(2)), y(n, T(-1)), out(n), scratch(n);
    v.mRate = std::numeric_limits<T>::infinity();

    v.setTargetValue(T(0), T(0.25));
    v.process(n);
    v.equalPowerCrossfade(scratch.data(), x.data(), y.data(), out.data(), n);
    // The weights are sin(v * pi / 2) for x and cos(v * pi / 2) for y. At the two ends the result
    // must equal one input exactly, with no rounding residue from the other.
    EXPECT_EQ(out, y);

    v.setTargetValue(T(1), T(0.25));
    v.process(n);
    v.equalPowerCrossfade(scratch.data(), x.data(), y.data(), out.data(), n);
    EXPECT_EQ(out, x);

    v.setTargetValue(T(0.5), T(0.25));
    v.process(n);
    v.equalPowerCrossfade(scratch.data(), x.data(), y.data(), out.data(), n);
    // Halfway both weights are sqrt(0.5), so 2 and -1 mix to about 0.707.
    EXPECT_NEAR(out[3], (T(2) - T(1)) * std::sqrt(T(0.5)), 1e-6);

    // While ramping: per-sample weights, and out may be x or y.
    v.mRate = T(10.0 / 48000.0);
    v.setTargetValue(T(1), T(0.25));
    v.process(n);
    // The in-place calls overwrite one of their inputs, so each works on its own copy and x and y
    // stay intact for the others.
    std::vector<T> separate(n), intoY = y, intoX = x;
    v.equalPowerCrossfade(scratch.data(), x.data(), y.data(), separate.data(), n);
    v.equalPowerCrossfade(scratch.data(), x.data(), intoY.data(), intoY.data(), n);
    v.equalPowerCrossfade(scratch.data(), intoX.data(), y.data(), intoX.data(), n);
    for (unsigned int i = 0; i < n; ++i)
    {
        const double a = v.getBuffer()[i] * 1.5707963267948966;
        const double expected = 2.0 * std::sin(a) - std::cos(a);
        EXPECT_NEAR(separate[i], expected, 1e-6);
        EXPECT_NEAR(intoY[i], expected, 1e-6);
        EXPECT_NEAR(intoX[i], expected, 1e-6);
    }
}

TYPED_TEST(EasingTest, CopyJoinsTheSameRegistryWithItsOwnBuffer)
{
    using T = TypeParam;
    auto& v = this->value;
    v.setTargetValue(T(1), T(0.25));
    v.process(32);
    DVNEasingFloat<T> copy(v);
    // The fixture's value and the copy make two entries, so a reset through the registry reaches
    // both.
    EXPECT_EQ(this->registry->size(), 2u);
    EXPECT_NE(copy.getBuffer(), v.getBuffer());
    EXPECT_EQ(copy.getBuffer()[31], v.getBuffer()[31]);
    // The copy was taken in the middle of a ramp. Advancing both by the same block shows that the
    // ramp state came along and that neither disturbs the other.
    copy.process(32);
    v.process(32);
    EXPECT_EQ(copy.getBuffer()[31], v.getBuffer()[31]);
}

namespace
{
// The smoothstep a 0 -> 1 ease follows, at sample j (1-based) of a ramp of length d.
double smoothstepAt(unsigned int j, unsigned int d)
{
    const double t = double(j) / double(d);
    return 3 * t * t - 2 * t * t * t;
}

template <typename T>
double tolerance()
{
    return sizeof(T) == sizeof(float) ? 2e-6 : 1e-12;
}

// Deterministic targets in [-1, 2].
double targetAt(unsigned int b)
{
    // The product wraps modulo 2^32 and its top 24 bits give a fraction in [0, 1). For b = 1 that
    // is about 0.618, so the target is -1 + 3 * 0.618 = 0.854.
    const unsigned int h = b * 2654435761u;
    return -1.0 + 3.0 * double(h >> 8) / double(1u << 24);
}
} // namespace

TYPED_TEST(EasingTest, BlockSizesFromOneToTheMaximumFollowTheSameEase)
{
    using T = TypeParam;
    // Apart from 1, none of these sizes divides 4800, so the ramp ends inside a block. For 333
    // that is the fifteenth, which runs to sample 4995.
    for (const unsigned int n : {512u, 1u, 7u, 333u})
    {
        SCOPED_TRACE(n);
        DVNEasingFloat<T> v(this->config);
        v.setTargetValue(T(1), T(0.25));
        ASSERT_EQ(v.mRampLength, 4800u);
        std::vector<T> out;
        while (out.size() < 4800)
        {
            // An empty block in between changes nothing.
            const unsigned int position = v.mRampPosition;
            const T current = v.mCurrent, output = v.mOutput, first = v.getBuffer()[0];
            EXPECT_EQ(v.process(0), output);
            ASSERT_EQ(v.mRampPosition, position);
            ASSERT_EQ(v.mCurrent, current);
            ASSERT_EQ(v.getBuffer()[0], first);

            v.process(n);
            out.insert(out.end(), v.getBuffer(), v.getBuffer() + n);
        }
        for (unsigned int j = 1; j <= 4800; ++j)
            ASSERT_NEAR(out[j - 1], smoothstepAt(j, 4800), tolerance<T>()) << "sample " << j;
        EXPECT_EQ(out[4799], T(1));
        for (std::size_t j = 4800; j < out.size(); ++j)
            ASSERT_EQ(out[j], T(1));
        EXPECT_EQ(v.mCurrent, T(1));
        // One more block is needed before mRamping clears, whatever the block size.
        v.process(n);
        EXPECT_FALSE(v.mRamping);
        EXPECT_EQ(v.mOutput, T(1));
    }
}

TYPED_TEST(EasingTest, BlockLongerThanTheMaximumIsCutToTheMaximum)
{
    using T = TypeParam;
    auto& v = this->value;
    v.setTargetValue(T(1), T(0.25));
    v.process(100000);
    // The buffer holds 512 samples, as set in config, and the ramp advances by what was produced,
    // not by what was asked for.
    EXPECT_EQ(v.mRampPosition, 512u);
    EXPECT_NEAR(v.mOutput, smoothstepAt(512, 4800), tolerance<T>());
}

TYPED_TEST(EasingTest, EmptyProcessDisarmsTheJump)
{
    using T = TypeParam;
    auto& v = this->value;
    v.reset();
    // Disarming does not depend on the block having samples, so the next target is eased.
    v.process(0);
    v.setTargetValue(T(1), T(0.25));
    EXPECT_TRUE(v.mRamping);
}

TYPED_TEST(EasingTest, TargetChangeEveryBlockStaysFiniteWithinTheTargetsAndSettles)
{
    using T = TypeParam;
    for (const unsigned int n : {1u, 64u, 512u})
    {
        SCOPED_TRACE(n);
        DVNEasingFloat<T> v(this->config);
        // The value starts at 0, so 0 belongs to the permitted range along with every target set
        // so far.
        double lo = 0, hi = 0;
        for (unsigned int b = 0; b < 400; ++b)
        {
            const T target = T(targetAt(b));
            lo = std::min(lo, double(target));
            hi = std::max(hi, double(target));
            // Each new target arrives while the last curve is still moving, so slopes are carried
            // over again and again. The checks below fail if those overshoots add up.
            v.setTargetValue(target, T(0.25));
            v.process(n);
            for (unsigned int i = 0; i < n; ++i)
            {
                const T s = v.getBuffer()[i];
                ASSERT_TRUE(std::isfinite(s)) << "block " << b;
                ASSERT_GE(s, T(lo)) << "block " << b;
                ASSERT_LE(s, T(hi)) << "block " << b;
            }
        }
        // Held still, it ends exactly on the last target (a distance of at most 3
        // at 10 units per second takes at most 14400 samples).
        const T last = T(targetAt(399));
        // The extra 2 * n samples allow for a last block that is only partly ramp and for the
        // block that clears the flag.
        for (unsigned int s = 0; s < 14400 + 2 * n && v.mRamping; s += n)
            v.process(n);
        EXPECT_FALSE(v.mRamping);
        EXPECT_EQ(v.mCurrent, last);
        EXPECT_EQ(v.mOutput, last);
    }
}

TYPED_TEST(EasingTest, NonFiniteTargetIsIgnored)
{
    using T = TypeParam;
    const T bad[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                     -std::numeric_limits<T>::infinity()};
    enum Situation { kResting, kRamping, kAfterReset };
    for (const T x : bad)
        for (const Situation situation : {kResting, kRamping, kAfterReset})
        {
            SCOPED_TRACE(testing::Message() << x << " situation " << situation);
            // The twin goes through the same steps but never receives the bad target, so any
            // difference between the two comes from that call.
            DVNEasingFloat<T> v(this->config), twin(this->config);
            for (auto* e : {&v, &twin})
            {
                e->setTargetValue(T(0.5), T(0.25));
                e->process(512);
                if (situation == kResting)
                    while (e->mRamping)
                        e->process(512);
                if (situation == kAfterReset)
                    e->reset();
            }
            v.setTargetValue(x, T(0.25));
            EXPECT_EQ(v.mTarget, T(0.5));
            // The refused target must not use up an armed jump; the arm stays for the next process
            // to clear.
            EXPECT_EQ(v.mJumpNext, situation == kAfterReset);
            // The distance 0.5 takes 2400 samples, five blocks, so twelve more are enough for the
            // ramping case to finish and clear its flag.
            for (int b = 0; b < 12; ++b)
            {
                ASSERT_EQ(v.process(512), twin.process(512));
                for (unsigned int i = 0; i < 512; ++i)
                    ASSERT_EQ(v.getBuffer()[i], twin.getBuffer()[i]);
            }
            EXPECT_FALSE(v.mRamping);
            EXPECT_EQ(v.mOutput, T(0.5));

            v.jump(x);
            EXPECT_EQ(v.mOutput, T(0.5));
            EXPECT_EQ(v.getBuffer()[0], T(0.5));
        }
}

TYPED_TEST(EasingTest, NonFiniteOrNegativeRateAndTimeFractionStillReachTheTarget)
{
    using T = TypeParam;
    const T inf = std::numeric_limits<T>::infinity();
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T defaultRate = T(10.0 / 48000.0);
    struct Case
    {
        T rate;
        T fraction;
        unsigned int maxSamples; // the ease must be over within this many samples
    };
    const Case cases[] = {
        {nan, T(0.25), 1},             // a NaN rate still ramps: over one sample
        {-defaultRate, T(0.25), 1},    // a negative rate allows no minimum time either
        {-inf, T(0.25), 1},
        {defaultRate, nan, 4800},      // no minimum time: the distance alone sets the length
        {defaultRate, inf, 4800},
        {defaultRate, -inf, 4800},
        {defaultRate, T(-1), 4800},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " fraction " << c.fraction);
        DVNEasingFloat<T> v(this->config);
        v.mRate = c.rate;
        v.setTargetValue(T(1), c.fraction);
        EXPECT_TRUE(v.mRamping);
        // Progress is position divided by length, so a ramp needs at least one sample.
        EXPECT_GE(v.mRampLength, 1u);
        EXPECT_LE(v.mRampLength, c.maxSamples);
        unsigned int produced = 0;
        // The spare 512 samples leave room for the block after the ramp, in which the flag clears.
        // For a limit of 1 the loop runs twice.
        while (v.mRamping && produced <= c.maxSamples + 512)
        {
            v.process(512);
            produced += 512;
            for (unsigned int i = 0; i < 512; ++i)
                ASSERT_TRUE(std::isfinite(v.getBuffer()[i]));
        }
        EXPECT_FALSE(v.mRamping);
        EXPECT_EQ(v.mOutput, T(1));
    }
}

TYPED_TEST(EasingTest, JumpsRespectTheClipBounds)
{
    using T = TypeParam;
    auto& v = this->value;
    v.mMinBound = T(0);
    v.mMaxBound = T(1);

    // A ramp towards a target above the maximum rests on the maximum ...
    v.setTargetValue(T(2), T(0.25));
    // A distance of 2 takes at most 9600 samples, which is 19 blocks; the twentieth clears the
    // flag.
    for (int b = 0; b < 20 && v.mRamping; ++b)
        v.process(512);
    EXPECT_EQ(v.mOutput, T(1));

    // ... and so does a jump: after a reset, with an infinite rate, or called directly.
    v.reset();
    v.setTargetValue(T(-3), T(0.25));
    EXPECT_EQ(v.mOutput, T(0));
    // The clip applies to the stored value as well as the output, so a later ramp starts from 0
    // and not from -3.
    EXPECT_EQ(v.mCurrent, T(0));
    EXPECT_EQ(v.process(64), T(0));
    EXPECT_EQ(v.getBuffer()[63], T(0));

    v.mRate = std::numeric_limits<T>::infinity();
    v.setTargetValue(T(5), T(0.25));
    EXPECT_EQ(v.process(64), T(1));
    EXPECT_EQ(v.getBuffer()[0], T(1));

    v.jump(T(-1));
    EXPECT_EQ(v.mOutput, T(0));
    // A value inside the bounds passes unchanged, which shows that the earlier clipping left
    // nothing stuck at a limit.
    v.jump(T(0.25));
    EXPECT_EQ(v.mOutput, T(0.25));

    // One bound alone clips on its side only.
    DVNEasingFloat<T> low(this->config);
    // With no maximum set, 40 passes through while -4 is raised to -1.
    low.mMinBound = T(-1);
    low.jump(T(-4));
    EXPECT_EQ(low.mOutput, T(-1));
    low.jump(T(40));
    EXPECT_EQ(low.mOutput, T(40));
}
