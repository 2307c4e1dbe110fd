/*
 * Derives drive and make-up from colour and saturation, and runs samples through a mode's table.
 */
#include "dsp/effect/DVNTapeSaturation.h"

#include "dsp/effect/DVNTapeFilters.h"
#include "vector/DVNDispatch.h"

#include <cmath>

namespace
{
constexpr double kDbToLog = 0.11512925464970228; // ln 10 / 20
}

DVNTapeGains tapeSaturationGains(bool on, double c, double s)
{
    if (!on)
        return {1.0, 0.0};
    const double wU = tapeColourWeight(c);
    // Both branches meet at s = 1: above it drive rises, by 7.5 dB at s = 1.5; below it make-up
    // shrinks linearly.
    if (s >= 1.0)
        return {std::exp(((s - 1.0) * 15.0 - wU) * kDbToLog), std::exp(wU * kDbToLog)};
    return {std::exp(-wU * kDbToLog), std::exp(wU * kDbToLog) * s};
}

void tapeSaturationResidual(const double* x, double* out, unsigned int n, int mode)
{
    if (n == 0)
        return;
    vDVN_simd->vTabiExtrp(x, 1024.0, 2048.0, kTapeSaturationCurves[tapeModeIndex(mode)], kTapeSaturationPoints, out,
                          n);
}
