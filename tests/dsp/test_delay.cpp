#include "dsp/DVNCrossfaded.h"
#include "dsp/DVNDelay.h"

#include <gtest/gtest.h>

#include <new>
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

// A read longer than the whole line copies what it holds, oldest first, and
// zeros the rest; it never reads past the line's memory (whose mirrored
// second half would otherwise show the stored samples again).
TYPED_TEST(DelayTest, ReadLongerThanTheLineStopsAtItsCapacity)
{
    using T = TypeParam;
    this->delay.allocate(2, 4, 4); // capacity 8
    for (int b = 0; b < 3; ++b)
        this->writeNext(4); // 1 .. 12; the line holds 5 .. 12
    for (unsigned int delay : {0u, 3u, 100u})
    {
        std::vector<T> out(40, T(-99));
        this->delay.read(delay, out.data(), 32);
        for (unsigned int i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], T(5 + i)) << delay << " " << i;
        for (unsigned int i = 8; i < 32; ++i)
            EXPECT_EQ(out[i], T(0)) << delay << " " << i;
        for (unsigned int i = 32; i < 40; ++i)
            EXPECT_EQ(out[i], T(-99)); // nothing written beyond n
    }
    DVNAudioBuffer<T> wide(2, 20);
    this->delay.read(0u, wide, 20);
    EXPECT_EQ(wide.getChannel(1)[7], T(-12));
    EXPECT_EQ(wide.getChannel(1)[8], T(0));
    EXPECT_EQ(wide.getChannel(1)[19], T(0));
}

// A capacity (maximum delay + block size) that does not fit the line's
// 32-bit mirrored indices is refused instead of wrapping to a tiny line.
TYPED_TEST(DelayTest, CapacityBeyondTheIndexRangeIsRefused)
{
    EXPECT_THROW(this->delay.allocate(1, 16, 0xfffffff8u), std::bad_alloc); // sum wraps to 8
    EXPECT_THROW(this->delay.allocate(1, 1, 0x7fffffffu), std::bad_alloc);  // mirrored size wraps
    EXPECT_FALSE(this->delay.isAllocated());
    EXPECT_TRUE(this->delay.allocate(1, 16, 100));
    EXPECT_EQ(this->delay.getCapacity(), 116u);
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

// A write of the line's whole capacity leaves no history before it: reads
// start at its first sample, also when they are shorter than the write.
TYPED_TEST(DelayTest, ReadsAfterAWriteOfTheWholeCapacityStartAtItsFirstSample)
{
    using T = TypeParam;
    // Maximum delay 0: the capacity is one block.
    this->delay.allocate(2, 8, 0);
    this->writeNext();
    EXPECT_EQ(this->delay.getHistory(), 0u);
    this->delay.read(0u, this->out, 4);
    EXPECT_EQ(this->channel(0, 4), (std::vector<T>{1, 2, 3, 4}));
    EXPECT_EQ(this->channel(1, 4), (std::vector<T>{-1, -2, -3, -4}));
    std::vector<T> single(3);
    this->delay.read(0u, single.data(), 3);
    EXPECT_EQ(single, (std::vector<T>{1, 2, 3}));
    // Nothing older is stored: a longer delay reads the oldest samples.
    this->delay.read(std::vector<unsigned int>{5, 0}, this->out, 4);
    EXPECT_EQ(this->channel(0, 4), (std::vector<T>{1, 2, 3, 4}));
    // The per-sample read uses the same history.
    std::vector<T> delays(8, T(0)), gathered(8);
    this->delay.readVariable(this->delay.getChannelStart(0), delays.data(), gathered.data(), 8,
                             static_cast<T>(this->delay.getHistory()));
    EXPECT_EQ(gathered, (std::vector<T>{1, 2, 3, 4, 5, 6, 7, 8}));

    // A shorter write afterwards has the usual history (capacity minus its length).
    this->writeNext(5);
    EXPECT_EQ(this->delay.getHistory(), 3u);
    this->delay.read(0u, this->out, 5);
    EXPECT_EQ(this->channel(0, 5), (std::vector<T>{9, 10, 11, 12, 13}));
    this->delay.read(2u, this->out, 2);
    EXPECT_EQ(this->channel(0, 2), (std::vector<T>{7, 8}));

    // Also for a whole capacity written in one call into a line with a delay,
    // at any position of the ring, and after clear (nothing written: all history).
    DVNDelay<T> line;
    line.allocate(1, 8, 8);
    DVNArray<T> big(16, true);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        DVNArray<T> three(3, true);
        ASSERT_TRUE(line.write(three, 3)); // move the ring's write position
        for (unsigned int i = 0; i < 16; ++i)
            big[i] = static_cast<T>(100 * round + i + 1);
        ASSERT_TRUE(line.write(big, 16));
        EXPECT_EQ(line.getHistory(), 0u);
        std::vector<T> got(8);
        line.read(0u, got.data(), 8);
        EXPECT_EQ(got[0], T(100 * round + 1));
        EXPECT_EQ(got[7], T(100 * round + 8));
        line.read(0u, got.data(), 1);
        EXPECT_EQ(got[0], T(100 * round + 1));
    }
    line.clear();
    EXPECT_EQ(line.getHistory(), 16u);
    // Writes made on the ring directly (as a derived line may) are followed too.
    ASSERT_TRUE(line.write(big, 16));
    const T* two[1] = {big.data()};
    ASSERT_TRUE(line.getRing()->write(two, 0, 2));
    EXPECT_EQ(line.getHistory(), 14u);
}

// fill leaves the same value everywhere: every read, of any length and delay
// within the line, returns it.
TYPED_TEST(DelayTest, ReadsRightAfterFillReturnTheValue)
{
    using T = TypeParam;
    for (const unsigned int maxDelay : {0u, 5u})
    {
        DVNDelay<T> line;
        line.allocate(1, 8, maxDelay);
        line.fill(T(-0.5));
        for (unsigned int n = 1; n <= 8; ++n)
            for (unsigned int d = 0; d <= maxDelay; ++d)
            {
                std::vector<T> got(n, T(7));
                line.read(d, got.data(), n);
                ASSERT_EQ(got, std::vector<T>(n, T(-0.5))) << "n " << n << " delay " << d;
            }
    }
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
