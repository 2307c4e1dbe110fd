/*
 * Holds the fixed filter designs of a tape effect for three modes and loads them into one biquad
 * cascade per channel, and computes a frequency response in decibels from stored curves. Both
 * paths pass their mode through tapeModeIndex, so every table is indexed with 0 to 2. The colour
 * value c affects only the response and the weight, not the filters.
 */
#include "dsp/effect/DVNTapeFilters.h"

#include "dsp/DVNIIRDesign.h"
#include "dsp/effect/DVNTapeCurves.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>

namespace
{
// The fields stand in the order of the table initialisers and of addFilter's arguments. Swapping
// two of the doubles would still compile but give every table entry the wrong meaning.
struct Design
{
    unsigned int type;
    double frequency;
    double gainDb;
    double q;
    double order;
};

constexpr double kSqrtHalf = 0.7071067811865476;

// Designs per set and mode, appended in this order.
constexpr Design kPreEmphasis[3][4] = {
    {{kDVNIIRLowShelf, 45.0, 7.5, 0.5, 2}, {kDVNIIRHighShelf, 8000.0, 3.5, 0.5, 2},
     {kDVNIIRAllPass1, 33.27501233294305, 0, 0, 1}, {kDVNIIRGain, 0, -1.0, 0, 0}},
    {{kDVNIIRLowShelf, 65.0, 10.0, 0.5, 2}, {kDVNIIRHighShelf, 1000.0, 5.0, 0.5, 2},
     {kDVNIIRAllPass1, 34.162378932673576, 0, 0, 1}, {kDVNIIRGain, 0, -4.5, 0, 0}},
    {{kDVNIIRLowShelf, 54.0, 12.0, 1.0, 2}, {kDVNIIRHighShelf, 1250.0, 1.0, 1.0, 2},
     {kDVNIIRAllPass1, 57.043559951405136, 0, 0, 1}, {kDVNIIRGain, 0, -1.75, 0, 0}},
};
constexpr Design kSideChain[3] = {
    {kDVNIIRLowShelf, 1000.0, -29.0, 0.2, 2},
    {kDVNIIRLowShelf, 1000.0, -36.0, 0.5, 2},
    {kDVNIIRLowShelf, 2400.0, -42.5, 0.9, 2},
};
constexpr Design kModNoise[3] = {
    {kDVNIIRBandPass, 32.0, 0.0, 2.0, 2},
    {kDVNIIRBandPass, 75.0, 0.0, 1.8, 2},
    {kDVNIIRBandPass, 40.0, 0.0, 0.5, 2},
};
constexpr Design kHiss[3][3] = {
    {{kDVNIIRLowShelf, 220.0, 17.0, kSqrtHalf, 2}, {kDVNIIRHighShelf, 8000.0, 4.5, 0.5, 2},
     {kDVNIIRHighShelf, 28000.0, -12.0, kSqrtHalf, 2}},
    {{kDVNIIRLowShelf, 330.0, 22.0, 0.43, 2}, {kDVNIIRHighShelf, 8000.0, 3.0, 0.5, 2},
     {kDVNIIRHighShelf, 28000.0, -12.0, kSqrtHalf, 2}},
    {{kDVNIIRLowShelf, 370.0, 18.25, 0.6, 2}, {kDVNIIRHighShelf, 19500.0, 8.25, 2.0, 2},
     {kDVNIIRHighShelf, 30000.0, -13.0, 1.0, 2}},
};

// The design is computed once, on channel 0, and its coefficients are then copied to the others,
// so the channels match. Needs at least one channel.
void append(DVNBiquad<double>* const* channels, unsigned int numChannels, const Design& d)
{
    channels[0]->addFilter(d.type, d.frequency, d.gainDb, d.q, d.order);
    for (unsigned int c = 1; c < numChannels; ++c)
        channels[c]->copyCoefficientsFrom(*channels[0]);
}
} // namespace

// The negated test also sends NaN to 0, and large values return before the cast, which could not
// represent them. 1.9 gives 1.
int tapeModeIndex(double modeValue)
{
    if (!(modeValue >= 0.0))
        return 0;
    if (modeValue >= 2.0)
        return 2;
    return static_cast<int>(modeValue);
}

void loadTapeFilterSet(DVNBiquad<double>* const* channels, unsigned int numChannels, int set, int mode, bool on)
{
    if (numChannels == 0)
        return;
    mode = tapeModeIndex(mode);
    // Emptying every cascade first keeps a reload from adding its sections to the previous ones.
    for (unsigned int c = 0; c < numChannels; ++c)
        channels[c]->clear();
    switch (set)
    {
    case kTapePreEmphasis:
        for (const Design& d : kPreEmphasis[mode])
            append(channels, numChannels, d);
        break;
    case kTapeSideChainShelf:
        append(channels, numChannels, kSideChain[mode]);
        break;
    case kTapeModNoiseBandPass:
        append(channels, numChannels, kModNoise[mode]);
        break;
    case kTapeHissColour:
        for (const Design& d : kHiss[mode])
            append(channels, numChannels, d);
        break;
    case kTapeOutputHighPass:
        append(channels, numChannels,
               on ? Design{kDVNIIRButterworthHighPass, kTapeOutputHighPassHz[mode], 0.0, 0.0, 4}
                  : Design{kDVNIIRNone, 0.0, 0.0, 0.0, 0});
        break;
    // An unknown set appends nothing, so the channels stay as clear left them.
    default:
        break;
    }
}

// The two branches meet at c = 1, where both give 1, so the scale has no jump. c = 2 gives about
// 2.703.
double tapeResponseScale(double c)
{
    return c <= 1.0 ? c : 1.7034609349399998 * c - 0.7034609349399998;
}

// Uses the upper line of tapeResponseScale and subtracts its value at c = 1, so the weight starts
// from 0 there and reaches about 2.835 at c = 2.
double tapeColourWeight(double c)
{
    if (c < 1.0)
        return 0.0;
    return (1.7034609349399998 * c - 0.7034609349399998) * 1.6645330220413117 - 1.6645330220413117;
}

void computeTapeResponse(const double* binFrequencies, double* responseDb, unsigned int numBins, bool on, int mode,
                         double c)
{
    if (numBins == 0)
        return;
    if (!on)
    {
        // Zero decibels in every bin means unity gain, and c is ignored.
        vDVN_simd->vFill(responseDb, 0.0, numBins);
        return;
    }
    const double* curve = kTapeResponseCurves[tapeModeIndex(mode)];
    // The second argument turns a frequency into a table position: 1000 Hz lands at about 170.67,
    // two thirds of the way from point 170 to 171.
    vDVN_simd->vTabi(binFrequencies, 0.17066666666666666, 0.0, curve, kTapeResponsePoints, responseDb, numBins);
    // Scales the looked-up values in place, so it must follow the lookup. At c = 2 a curve value
    // of -6 dB becomes about -16.2 dB.
    vDVN_simd->vsMul(responseDb, tapeResponseScale(c), responseDb, numBins);
}
