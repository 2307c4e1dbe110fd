/*
 * Turns a noise gain in decibels into linear hiss and modulation factors, and splits a noise block
 * into even and odd halves with strided copies.
 */
#include "dsp/effect/DVNTapeNoise.h"

#include "dsp/effect/DVNTapeFilters.h"
#include "platform/accelerate/Accelerate.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDbToLog = 0.11512925464970228; // ln 10 / 20
}

DVNTapeNoiseLevels tapeNoiseLevels(bool on, double noiseGainDb, double c, int mode, double sampleRate)
{
    if (!on || noiseGainDb <= -96.0)
        return {0.0, 0.0};
    mode = tapeModeIndex(mode);
    // White noise spreads over the whole bandwidth, so this factor keeps its density independent
    // of the rate; 48 kHz gives 0.707.
    const double r = std::sqrt(sampleRate / 96000.0);
    double hiss = std::exp((noiseGainDb + kTapeHissOffsetDb[mode]) * kDbToLog) * r;
    const double modulation = std::exp((std::min(noiseGainDb, 0.0) + kTapeModNoiseOffsetDb[mode]) * kDbToLog) * r;
    if (c > 1.0)
        hiss *= std::exp((c - 1.0) * 6.0 * kDbToLog);
    return {hiss, modulation};
}

void tapeReorderNoise(const double* noise, double* out, unsigned int n, unsigned int capacity)
{
    const unsigned int evens = n / 2;
    const unsigned int odds = n - evens;
    if (evens > 0)
        cblas_dcopy(static_cast<int>(evens), noise, 2, out, 1);
    // Odd positions 1, 3, ..., 2 * odds - 1; the last one is n when n is odd.
    unsigned int safeOdds = odds;
    // For n = 5 the odd copy reads noise[1], [3] and [5]; with capacity 5 it stops at [3] and
    // out[4] takes noise[4].
    if ((n & 1u) != 0 && n >= capacity)
        safeOdds = odds - 1;
    if (safeOdds > 0)
        cblas_dcopy(static_cast<int>(safeOdds), noise + 1, 2, out + evens, 1);
    if (safeOdds < odds)
        out[n - 1] = noise[n - 1];
}
