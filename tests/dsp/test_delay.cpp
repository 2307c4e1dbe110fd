#include "dsp/DVNCrossfaded.h"
#include "dsp/DVNDelay.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
template <typename T>
class DelayTest : public ::testing::Test
{
protected:
    static constexpr unsigned int kBlock = 8;
    DVNDelay<T> delay;
    DVNAudioBuffer<T> in{2, kBlock};
    DVNAudioBuffer<T> out{2, kBlock};
    T counter = 1;

    // Writes the next block of a ramp 1, 2, 3, ... (channel 1 negated).
    void writeNext(unsigned int n = kBlock)
    {
        for (unsigned int i = 0; i < n; ++i)
        {
            in.getChannel(0)[i] = counter;
            in.getChannel(1)[i] = -counter;
            counter += 1;
        }
        ASSERT_TRUE(delay.write(in, n));
    }
    std::vector<T> channel(unsigned int c, unsigned int n = kBlock)
    {
        return std::vector<T>(out.getChannel(c), out.getChannel(c) + n);
    }
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(DelayTest, SampleTypes);
} // namespace

TYPED_TEST(DelayTest, MaximumDelayZeroReturnsTheBlockUnchanged)
{
    using T = TypeParam;
    ASSERT_TRUE(this->delay.allocate(2, 8, 0));
    for (int b = 0; b < 3; ++b)
    {
        this->writeNext();
        this->delay.read(0u, this->out, 8);
        EXPECT_EQ(this->channel(0), std::vector<T>(this->in.getChannel(0), this->in.getChannel(0) + 8));
        EXPECT_EQ(this->channel(1), std::vector<T>(this->in.getChannel(1), this->in.getChannel(1) + 8));
    }
}

TYPED_TEST(DelayTest, WholeSampleDelaysAfterClearStartFromSilence)
{
    using T = TypeParam;
    this->delay.allocate(2, 8, 20);
    this->delay.clear();
    this->writeNext();
    this->delay.read(5u, this->out, 8);
    EXPECT_EQ(this->channel(0), (std::vector<T>{0, 0, 0, 0, 0, 1, 2, 3}));
    this->delay.read(std::vector<unsigned int>{2, 20}, this->out, 8);
    EXPECT_EQ(this->channel(0), (std::vector<T>{0, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(this->channel(1), std::vector<T>(8, T(0)));

    this->writeNext();
    this->writeNext();
    this->delay.read(13u, this->out, 8);
    EXPECT_EQ(this->channel(0), (std::vector<T>{4, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<T> single(8);
    this->delay.read(1u, single.data(), 8);
    EXPECT_EQ(single, (std::vector<T>{16, 17, 18, 19, 20, 21, 22, 23}));
}

TYPED_TEST(DelayTest, DelayBeyondTheMaximumIsClampedToTheOldestSample)
{
    using T = TypeParam;
    this->delay.allocate(2, 8, 10);
    for (int b = 0; b < 4; ++b)
        this->writeNext(); // 32 samples written; the line holds the last 18
    this->delay.read(10u, this->out, 8);
    const auto atMax = this->channel(0);
    EXPECT_EQ(atMax, (std::vector<T>{15, 16, 17, 18, 19, 20, 21, 22}));
    this->delay.read(1000000u, this->out, 8);
    EXPECT_EQ(this->channel(0), atMax);
    this->delay.setReadOffset(7);
    this->delay.read(9u, this->out, 8);
    EXPECT_EQ(this->channel(0), atMax);
}

TYPED_TEST(DelayTest, FillThenReadReturnsTheValue)
{
    using T = TypeParam;
    this->delay.allocate(1, 8, 16);
    this->delay.fill(T(0.25));
    DVNArray<T> block(4, true);
    ASSERT_TRUE(this->delay.write(block, 4));
    DVNArray<T> result(4, true);
    this->delay.read(4u, result, 4);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(result[i], T(0.25));
    // The one-array write is for one-channel lines only.
    DVNDelay<T> stereo;
    stereo.allocate(2, 8, 16);
    EXPECT_FALSE(stereo.write(block, 4));
}

TYPED_TEST(DelayTest, ReadVariableGathersWholeSamplePositions)
{
    using T = TypeParam;
    this->delay.allocate(2, 8, 20);
    this->writeNext();
    this->writeNext();
    const T* start = this->delay.getChannelStart(0);
    const T h = static_cast<T>(this->delay.getHistory());
    std::vector<T> delays{0, 1, 2.5, 3, 8, 9, 0.9, 1000};
    std::vector<T> result(8);
    this->delay.readVariable(start, delays.data(), result.data(), 8, h);
    // Sample i of the latest block is i + 9; position i - delay truncated.
    EXPECT_EQ(result[0], T(9));
    EXPECT_EQ(result[1], T(9));
    EXPECT_EQ(result[2], T(8));  // half a sample before the block: truncated to the older sample
    EXPECT_EQ(result[3], T(9));
    EXPECT_EQ(result[4], T(5));
    EXPECT_EQ(result[5], T(5));
    EXPECT_EQ(result[6], T(14)); // 6 - 0.9 -> trunc(5.1): sample 5 of the block
    EXPECT_EQ(result[7], T(0));  // far beyond the line: the oldest stored sample
}

// ---------------------------------------------------------------------------

TEST(DVNCrossfaded, FadeTakesTheFadeTimeAndHeldRequestFollows)
{
    const unsigned int block = 480;
    DVNCrossfaded<float, bool> sw(block, 48000.0);
    sw.setFadeTimeMs(50.0f);
    sw.jumpTo(true);
    sw.advance(block); // clears the armed jump
    EXPECT_TRUE(sw.getState());

    sw.setState(false);
    EXPECT_TRUE(sw.isChangeRequested());
    sw.advance(block);
    EXPECT_TRUE(sw.isFading());
    EXPECT_FALSE(sw.getPendingState());
    EXPECT_GT(sw.getFadeBuffer()[block - 1], 0.0f);

    sw.setState(true); // held while the fade runs
    EXPECT_TRUE(sw.getTargetState());
    unsigned int blocks = 1;
    while (sw.getFadeBuffer()[block - 1] < 1.0f)
    {
        sw.advance(block);
        ++blocks;
        ASSERT_LT(blocks, 20u);
        EXPECT_TRUE(sw.isFading());
        EXPECT_FALSE(sw.getPendingState()); // the held request does not restart the fade
    }
    EXPECT_EQ(blocks, 5u); // 50 ms at 48 kHz = 2400 samples = 5 blocks

    sw.advance(block); // the fade value stops ramping in this block
    EXPECT_TRUE(sw.isFading());
    EXPECT_TRUE(sw.getState());
    sw.advance(block); // the fade ends: state false, fade value back to 0
    EXPECT_FALSE(sw.isFading());
    EXPECT_FALSE(sw.getState());
    EXPECT_EQ(sw.getFadeBuffer()[0], 0.0f);

    sw.advance(block); // the held request starts the fade back
    EXPECT_TRUE(sw.isFading());
    EXPECT_TRUE(sw.getPendingState());
}

TEST(DVNCrossfaded, SameStateRaisesNoRequest)
{
    DVNCrossfaded<float, bool> sw(64, 48000.0);
    sw.jumpTo(false);
    sw.setState(false);
    EXPECT_FALSE(sw.isChangeRequested());
    sw.advance(64);
    EXPECT_FALSE(sw.isFading());
}

TEST(DVNCrossfaded, ZeroFadeTimeSwitchesInOneAdvance)
{
    DVNCrossfaded<float, bool> sw(64, 48000.0);
    sw.setFadeTimeMs(0.0f);
    sw.jumpTo(true);
    sw.advance(64);
    sw.setState(false);
    sw.advance(64);
    EXPECT_EQ(sw.getFadeBuffer()[0], 1.0f);
    EXPECT_EQ(sw.getFadeBuffer()[63], 1.0f);
    sw.advance(64);
    EXPECT_FALSE(sw.getState());
    EXPECT_EQ(sw.getFadeBuffer()[0], 0.0f);
}
