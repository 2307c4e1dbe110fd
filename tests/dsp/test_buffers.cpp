/*
 * Checks a multi-channel sample buffer and a mirrored ring buffer through their public calls. The
 * buffer tests pin the padded stride, the zeroed storage, the difference between copying an owner
 * and copying a view, and the channel rule of copyFrom. The ring tests drive write, consume and
 * reset and compare positions and fill count; queued reads the stored samples as one contiguous
 * run and expectMirrored compares the two halves of the storage. The last test asks the kernel
 * through mincore which pages are resident, so the ring's storage has to start on a page boundary.
 */
#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNRingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
bool isAligned(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % vDVN_alignment() == 0;
}
} // namespace

TEST(DVNAudioBuffer, StrideIsAWholeNumberOfAlignmentUnits)
{
    const unsigned int a = vDVN_alignment();
    // The alignment is in bytes, so dividing by the sample size gives samples per unit: 32 bytes
    // would be 8 floats or 4 doubles.
    const unsigned int floatUnit = a / 4;
    const unsigned int doubleUnit = a / 8;
    struct Case { unsigned int n; };
    for (unsigned int n : {1u, floatUnit, floatUnit + 1, 5u, 511u, 512u})
    {
        DVNAudioBuffer<float> f(3, n);
        // Rounds n up to a whole unit. With a unit of 8, n = 9 gives (9 + 7) / 8 * 8 = 16, while n
        // = 8 stays 8.
        EXPECT_EQ(f.getStride(), (n + floatUnit - 1) / floatUnit * floatUnit) << n;
        DVNAudioBuffer<double> d(2, n);
        EXPECT_EQ(d.getStride(), (n + doubleUnit - 1) / doubleUnit * doubleUnit) << n;
        for (unsigned int c = 0; c < 3; ++c)
        {
            EXPECT_TRUE(isAligned(f.getChannel(c)));
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(f.getChannel(c)[i], 0.0f);
        }
    }
}

TEST(DVNAudioBuffer, SetSizeZeroIsLegalAndLeavesNoDanglingPointers)
{
    DVNAudioBuffer<float> b(2, 64);
    // This 1 would reappear in the last read if growing again brought back old contents.
    b.getChannel(0)[0] = 1.0f;
    ASSERT_NO_THROW(b.setSize(0));
    EXPECT_EQ(b.getNumSamples(), 0u);
    EXPECT_EQ(b.getNumChannels(), 2u);
    EXPECT_EQ(b.getChannel(0), nullptr);
    EXPECT_EQ(b.getChannel(1), nullptr);
    b.setSize(16); // usable again afterwards, and zeroed
    EXPECT_EQ(b.getChannel(0)[0], 0.0f);

    // Without channels there is nothing to allocate, and a later resize must not invent a channel.
    DVNAudioBuffer<double> none(0, 0);
    EXPECT_NO_THROW(none.setSize(10));
    EXPECT_EQ(none.getNumChannels(), 0u);
}

TEST(DVNAudioBuffer, CopyOfOwningBufferIsIndependentCopyOfViewIsAView)
{
    // Each sample encodes its place, channel * 100 + index, so a mix-up of channels shows: channel
    // 2, sample 5 is 205.
    DVNAudioBuffer<double> src(3, 8);
    for (unsigned int c = 0; c < 3; ++c)
        for (unsigned int i = 0; i < 8; ++i)
            src.getChannel(c)[i] = c * 100.0 + i;

    DVNAudioBuffer<double> copy;
    copy = src;
    ASSERT_EQ(copy.getNumChannels(), 3u);
    for (unsigned int c = 0; c < 3; ++c)
    {
        EXPECT_NE(copy.getChannel(c), src.getChannel(c));
        EXPECT_EQ(copy.getChannel(c)[5], src.getChannel(c)[5]);
    }
    // Writing to the copy and reading the source proves the memory is separate, which equal values
    // alone would not.
    copy.getChannel(1)[0] = -1.0;
    EXPECT_EQ(src.getChannel(1)[0], 100.0);

    // The end of the range is exclusive: 1, 3 selects channels 1 and 2, so channel 0 of the view
    // is channel 1 of src.
    auto view = DVNAudioBuffer<double>::getChannelRange(src, 1, 3);
    EXPECT_EQ(view.getNumChannels(), 2u);
    EXPECT_EQ(view.getChannel(0), src.getChannel(1));
    DVNAudioBuffer<double> viewCopy;
    viewCopy = view;
    // Assigning from a view takes over its channel pointers instead of the samples; a write
    // through viewCopy would therefore change src.
    EXPECT_EQ(viewCopy.getChannel(1), src.getChannel(2));
    viewCopy = viewCopy; // self-assignment of a view leaves it unchanged
    EXPECT_EQ(viewCopy.getChannel(0), src.getChannel(1));

    auto empty = DVNAudioBuffer<double>::getChannelRange(src, 2, 2);
    EXPECT_EQ(empty.getNumChannels(), 0u);
}

TEST(DVNAudioBuffer, CopyFromFollowsTheChannelRule)
{
    DVNAudioBuffer<float> mono(1, 4), stereo(2, 4), three(3, 4);
    for (unsigned int i = 0; i < 4; ++i)
    {
        mono.getChannel(0)[i] = 1.0f + i;
        for (unsigned int c = 0; c < 3; ++c)
            three.getChannel(c)[i] = 10.0f * (c + 1) + i;
    }
    stereo.copyFrom(mono, 4); // mono spread
    for (unsigned int c = 0; c < 2; ++c)
        for (unsigned int i = 0; i < 4; ++i)
            EXPECT_EQ(stereo.getChannel(c)[i], 1.0f + i);

    // Two of the three source channels fit and the third is dropped. Channel 1, sample 2 becomes
    // 10 * 2 + 2 = 22.
    stereo.copyFrom(three, 3); // the smaller count, channel by channel
    EXPECT_EQ(stereo.getChannel(0)[2], 12.0f);
    EXPECT_EQ(stereo.getChannel(1)[2], 22.0f);
    EXPECT_EQ(stereo.getChannel(0)[3], 4.0f); // beyond n untouched
}

// ---------------------------------------------------------------------------

namespace
{
template <typename T>
std::vector<T> queued(const DVNRingBuffer<T>& r, unsigned int k)
{
    // One pointer and a length are enough even when the queued samples cross the end of the ring,
    // because the second half of the storage repeats the first.
    const T* p = r.getReadPointer(k);
    return std::vector<T>(p, p + r.getFillCount());
}

// Both halves of the mirrored storage hold the same samples.
template <typename T>
void expectMirrored(const DVNRingBuffer<T>& r)
{
    // A fatal assertion in a helper returns from the helper alone; the calling test carries on
    // with its next line.
    for (unsigned int k = 0; k < r.getNumChannels(); ++k)
        for (unsigned int i = 0; i < r.getCapacity(); ++i)
            ASSERT_EQ(r.getChannel(k)[i], r.getChannel(k)[i + r.getCapacity()]) << "channel " << k << " pos " << i;
}
} // namespace

TEST(DVNRingBuffer, PlainFifoRefusesWithoutRoomAndWrapsContiguously)
{
    DVNRingBuffer<float> r(2, 8, false);
    std::vector<float> a{1, 2, 3, 4, 5}, b{6, 7, 8, 9, 10};
    std::vector<float> a2{-1, -2, -3, -4, -5}, b2{-6, -7, -8, -9, -10};
    const float* first[] = {a.data(), a2.data()};
    const float* second[] = {b.data(), b2.data()};

    EXPECT_TRUE(r.write(first, 0, 5));
    // Five of eight places are taken, so three are free. A block of five is refused as a whole,
    // not cut to three.
    EXPECT_FALSE(r.write(second, 0, 5));
    EXPECT_EQ(r.getFillCount(), 5u);
    r.consume(3);
    EXPECT_EQ(r.getReadPos(), 3u);
    EXPECT_TRUE(r.write(second, 0, 5));
    // The write began at 5 and took five places: (5 + 5) mod 8 = 2.
    EXPECT_EQ(r.getWritePos(), 2u);
    // Seven samples are read from position 3 up to position 9, so the last two come from the
    // mirrored half.
    EXPECT_EQ(queued(r, 0), (std::vector<float>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(queued(r, 1), (std::vector<float>{-4, -5, -6, -7, -8, -9, -10}));
    expectMirrored(r);

    r.consume(100); // drops only what is queued
    EXPECT_EQ(r.getFillCount(), 0u);
}

TEST(DVNRingBuffer, WriteEndingExactlyAtTheEndWrapsToZero)
{
    DVNRingBuffer<double> r(1, 8, false);
    std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8};
    const double* p[] = {x.data()};
    ASSERT_TRUE(r.write(p, 0, 3));
    r.consume(3);
    ASSERT_TRUE(r.write(p, 0, 5)); // P = 3, K - P = 5
    // 3 + 5 equals the capacity, and the position must become 0 rather than stay at 8.
    EXPECT_EQ(r.getWritePos(), 0u);
    EXPECT_EQ(r.getLastWritePos(), 3u);
    EXPECT_EQ(queued(r, 0), (std::vector<double>{1, 2, 3, 4, 5}));
    expectMirrored(r);
}

TEST(DVNRingBuffer, PrefilledStaysFullAndKeepsDataOnRefusedWrite)
{
    // A prefilled ring starts full of zeros. Each accepted write pushes out as many old samples as
    // it brings, so the fill count stays 8 and the read and write positions coincide.
    DVNRingBuffer<float> r(1, 8, true);
    EXPECT_EQ(r.getFillCount(), 8u);
    std::vector<float> x(20);
    std::iota(x.begin(), x.end(), 1.0f);
    const float* p[] = {x.data()};
    for (unsigned int i = 0; i < 5; ++i)
    {
        // The second argument is an offset into the source: five writes of three samples from 0,
        // 3, 6, 9 and 12 deliver 1 to 15.
        ASSERT_TRUE(r.write(p, 3 * i, 3));
        EXPECT_EQ(r.getFillCount(), 8u);
        EXPECT_EQ(r.getReadPos(), r.getWritePos());
        expectMirrored(r);
    }
    // The 8 samples ending with the latest write are held.
    EXPECT_EQ(queued(r, 0), (std::vector<float>{8, 9, 10, 11, 12, 13, 14, 15}));

    // A write longer than the capacity is refused without discarding anything.
    const auto before = queued(r, 0);
    const unsigned int readPos = r.getReadPos();
    EXPECT_FALSE(r.write(p, 0, 9));
    EXPECT_EQ(r.getFillCount(), 8u);
    EXPECT_EQ(r.getReadPos(), readPos);
    EXPECT_EQ(queued(r, 0), before);
}

TEST(DVNRingBuffer, WriteValueAndResetRestoreConstructionState)
{
    DVNRingBuffer<double> r(2, 6, true);
    ASSERT_TRUE(r.writeValue(6, 0.5));
    EXPECT_EQ(queued(r, 1), std::vector<double>(6, 0.5));
    expectMirrored(r);
    r.reset();
    EXPECT_EQ(r.getFillCount(), 6u);
    EXPECT_EQ(r.getReadPos(), 0u);
    EXPECT_EQ(queued(r, 0), std::vector<double>(6, 0.0));

    DVNRingBuffer<float> zero(1, 0, false); // no capacity: nothing fits, nothing breaks
    // With capacity 0 a single sample does not fit, but a write of zero samples does and reports
    // success.
    EXPECT_FALSE(zero.writeValue(1, 1.0f));
    EXPECT_TRUE(zero.writeValue(0, 1.0f));
    zero.consume(1);
}

namespace
{
// Counts the pages of a range that are in memory. mincore fills one byte per page, whose lowest
// bit means resident. A failed call gives -1, which matches neither an expected 0 nor a real page
// count, so it cannot pass unnoticed.
long residentPages(const void* p, std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (bytes + page - 1) / page;
    std::vector<unsigned char> flags(pages);
    if (mincore(const_cast<void*>(p), pages * page, flags.data()) != 0)
        return -1;
    long n = 0;
    for (unsigned char f : flags)
        n += f & 1;
    return n;
}
} // namespace

// A large prefilled ring with untouched pages uses no memory until prefault()
// (or a write); a reset of storage not written since it was last zeroed skips
// the clear (which would fault every page in); after writes it zeroes again.
TEST(DVNRingBuffer, UntouchedStorageIsNeitherClearedNorFaultedInByReset)
{
    const unsigned int capacity = 1u << 18; // 2 x 1 MiB of doubles per channel
    // Spans both mirrored halves of one channel: 2 * 262144 * 8 = 4194304 bytes.
    const std::size_t bytes = std::size_t(2) * capacity * sizeof(double);
    DVNRingBuffer<double> r(2, capacity, true, true);
    EXPECT_FALSE(r.isWritten());
    // The cast picks the const getChannel. The non-const one counts as a write, which would set
    // the written state and make the following reset clear the storage.
    EXPECT_EQ(residentPages(static_cast<const DVNRingBuffer<double>&>(r).getChannel(0), bytes), 0);

    r.reset();
    EXPECT_EQ(residentPages(static_cast<const DVNRingBuffer<double>&>(r).getChannel(1), bytes), 0)
        << "a reset of untouched storage clears nothing";
    EXPECT_EQ(r.getFillCount(), capacity);

    r.prefault();
    const long pages = static_cast<long>(bytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(residentPages(static_cast<const DVNRingBuffer<double>&>(r).getChannel(0), bytes), pages);
    EXPECT_EQ(residentPages(static_cast<const DVNRingBuffer<double>&>(r).getChannel(1), bytes), pages);
    EXPECT_FALSE(r.isWritten()) << "prefault keeps the zeros";

    std::vector<double> block(1000, 0.25);
    const double* channels[2] = {block.data(), block.data()};
    // Writing 1000 of 262144 samples is enough to mark the storage as written, so the next reset
    // has to clear it.
    ASSERT_TRUE(r.write(channels, 0, 1000));
    EXPECT_TRUE(r.isWritten());
    r.reset();
    EXPECT_FALSE(r.isWritten());
    const std::vector<double> all = queued(r, 0);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](double v) { return v == 0.0; }));
    expectMirrored(r);

    // Writing through the storage pointer counts as a write too.
    r.getChannel(1)[7] = 1.0;
    r.reset();
    EXPECT_EQ(static_cast<const DVNRingBuffer<double>&>(r).getChannel(1)[7], 0.0);
}
