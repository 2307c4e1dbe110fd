/*
 * Produces uniform doubles from a Mersenne Twister, and block noise from a table that is seeded by
 * it and then stepped arithmetically. The table carries over from channel to channel and from call
 * to call, so the output depends on the seed and on the sequence of channel counts and block
 * lengths.
 */
#include "dsp/DVNRandom.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <array>

DVNRandom::DVNRandom(std::uint32_t s) : mEngine(s) {}

DVNRandom::DVNRandom(const std::mt19937& engine) : mEngine(engine) {}

void DVNRandom::seed(std::uint32_t s)
{
    mEngine.seed(s);
}

std::uint32_t DVNRandom::next()
{
    return static_cast<std::uint32_t>(mEngine());
}

double DVNRandom::uniform(double a, double b)
{
    // Two statements fix the order of the draws. y2 supplies the high half: y2 = 0x80000000 with
    // y1 = 0 gives u = 0.5. Rounding to 53 bits can bring u to exactly 1, so b itself can be
    // returned.
    const std::uint32_t y1 = next();
    const std::uint32_t y2 = next();
    const double s = static_cast<double>(y2) * 4294967296.0 + static_cast<double>(y1);
    const double u = s * 5.421010862427522e-20; // 2^-64
    return a + u * (b - a);
}

void DVNRandom::fill(double* out, unsigned int n, double a, double b)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = uniform(a, b);
}

// ---------------------------------------------------------------------------

DVNNoiseSource::DVNNoiseSource(unsigned int blockSize, unsigned int paired)
    : mBlockSize(blockSize), mPaired(paired), mEngine(33333u), mValuesPerSample(paired ? 2u : 1u),
      mWork(mValuesPerSample * blockSize, true), mTable(mValuesPerSample * blockSize, true)
{
    // Fills the table, so it has to run after the arrays exist; it also restarts the engine.
    setSeed(33333u);
    mScale = 1.0 / 1073741823.0;
    mLevel = 1.0;
}

void DVNNoiseSource::setSeed(std::uint32_t s)
{
    mEngine.seed(s);
    for (unsigned int j = 0; j < mTable.size(); ++j)
        mTable[j] = mEngine.uniform(0.0, 2147483647.0);
    mRingPosition = 0;
}

void DVNNoiseSource::fillNoise(DVNAudioBuffer<double>& out, unsigned int n, bool add)
{
    const unsigned int tableSize = mValuesPerSample * mBlockSize;
    if (tableSize == 0)
        return;
    if (n > mBlockSize)
        n = mBlockSize;
    // Only the first m entries are stepped and output; in a short block the refreshed entry may
    // lie beyond them and wait for a longer one.
    const unsigned int m = n * mValuesPerSample;
    double* table = mTable.data();
    double* work = mWork.data();
    const double mul = 2147483629.0;
    const double addend = 2147483587.0;

    for (unsigned int c = 0; c < out.getNumChannels(); ++c)
    {
        mRingPosition = (mRingPosition + 1 == tableSize) ? 0 : mRingPosition + 1;
        table[mRingPosition] = mEngine.uniform(0.0, 2147483647.0);

        // x -> (2147483629 x + 2147483587) mod 2147483647, in double precision.
        vDSP_vsmsaD(table, 1, &mul, &addend, table, 1, m);
        // Divide, keep the fraction, multiply back: a quotient of 2.25 leaves 0.25, or
        // 536870911.75. The product before it can reach about 2^62, more than a double holds
        // exactly, so the sequence is rounded rather than an exact integer one.
        vDVN_simd->vsMul(table, 1.0 / 2147483647.0, table, m);
        vDSP_vfracD(table, 1, table, 1, m);
        vDVN_simd->vsMul(table, 2147483647.0, table, m);
        // The centred values go to work, because the next step needs the table uncentred.
        vDVN_simd->vsAdd(table, -1073741823.0, work, m);

        double g = mLevel * mScale;
        if (mPaired)
        {
            // Sums neighbouring values into one sample with a triangular distribution; halving g
            // keeps the peak at mLevel. Working in place is fine because sample i reads entries 2i
            // and 2i + 1, never behind the write.
            g *= 0.5;
            vDSP_vaddD(work, 2, work + 1, 2, work, 1, n);
        }
        double* channel = out.getChannel(c);
        if (add)
            vDVN_simd->vsMulAdd(work, g, channel, channel, n);
        else
            vDVN_simd->vsMul(work, g, channel, n);
    }
}

// ---------------------------------------------------------------------------

std::mt19937 createSeededRandomEngine()
{
    // The token names the device file, so no hardware instruction is used.
    std::random_device device("/dev/urandom");
    std::array<std::uint32_t, 8> words{};
    for (auto& w : words)
        w = static_cast<std::uint32_t>(device());
    std::seed_seq sequence(words.begin(), words.end());
    // std::mt19937's seeding from a sequence applies the all-zero guard.
    return std::mt19937(sequence);
}
