#pragma once
// Random sources: a Mersenne-Twister generator of uniform doubles, a block
// white-noise generator and an engine seeded from the operating system.

#include "vector/DVNArray.h"
#include "dsp/DVNAudioBuffer.h"

#include <cstdint>
#include <random>

// Small abstract interface for generators of uniform doubles.
class DVNRandomGeneric
{
public:
    virtual ~DVNRandomGeneric() = default;
    virtual double uniform(double a, double b) = 0;
    virtual void fill(double* out, unsigned int n, double a, double b) = 0;
    virtual void seed(std::uint32_t s) = 0;
};

// MT19937 (the standard 32-bit Mersenne Twister). uniform(a, b) combines two
// draws y1, y2 into a + ((y2 * 2^32 + y1) * 2^-64) * (b - a).
class DVNRandom : public DVNRandomGeneric
{
public:
    explicit DVNRandom(std::uint32_t s = 5489u);
    // Takes over an engine's whole state (for example one from
    // createSeededRandomEngine), so the draws continue its sequence.
    explicit DVNRandom(const std::mt19937& engine);

    double uniform(double a, double b) override;
    void fill(double* out, unsigned int n, double a, double b) override;
    void seed(std::uint32_t s) override;

    // One raw 32-bit draw of the standard MT19937 sequence.
    std::uint32_t next();

private:
    std::mt19937 mEngine;
};

// White noise for whole multichannel blocks: a table of values advanced by a
// linear congruential map, one entry per channel and block refreshed from the
// Mersenne Twister. Starts from seed 33333; re-seed with setSeed.
class DVNNoiseSource
{
public:
    DVNNoiseSource(unsigned int blockSize, unsigned int paired);

    void setSeed(std::uint32_t seed);
    // Fills (or adds to) n samples of every channel; n <= block size.
    void fillNoise(DVNAudioBuffer<double>& out, unsigned int n, bool add);

    void setLevel(double level) { mLevel = level; }
    double getLevel() const { return mLevel; }

private:
    unsigned int mBlockSize;
    unsigned int mPaired;
    DVNRandom mEngine;
    unsigned int mValuesPerSample;
    double mScale = 0.0;
    double mLevel = 1.0;
    unsigned int mRingPosition = 0;
    DVNArray<double> mWork;
    DVNArray<double> mTable;
};

// An MT19937 engine seeded with eight 32-bit words read from "/dev/urandom"
// (expanded through the standard seed sequence). Failure to open the device
// propagates as std::random_device's exception.
std::mt19937 createSeededRandomEngine();
