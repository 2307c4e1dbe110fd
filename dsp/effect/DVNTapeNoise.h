#pragma once
// Noise levels of the tape stage and the reordering of the modulation noise.
//
// Both noises come from one white-noise block per sub-block: the hiss uses it
// as generated, the modulation noise a reordered copy (even samples first,
// then odd ones), so that the two do not share sample positions.

struct DVNTapeNoiseLevels
{
    double hiss;
    double modulation;
};

// Per-mode level offsets (dB).
constexpr double kTapeHissOffsetDb[3] = {-1.5, -1.5, 6.5};
constexpr double kTapeModNoiseOffsetDb[3] = {24.0, 18.0, 23.5};

// Linear levels for Analog On/Off, Analog Noise Gain (dB), c = Analog Color /
// 100, the mode and the sample rate: both 0 when off or at -96 dB and below;
// hiss 10^((N + offset)/20) sqrt(rate/96000), +6 dB per 100 % of colour above
// 100 %; modulation noise the same with min(N, 0) and its own offset.
DVNTapeNoiseLevels tapeNoiseLevels(bool on, double noiseGainDb, double c, int mode, double sampleRate);

// out[0 .. n/2) = noise[0], noise[2], ...; out[n/2 .. n) = noise[1], noise[3],
// ... . For odd n the last odd index is n itself: it is read only when
// available (< capacity), else the last generated sample is used.
void tapeReorderNoise(const double* noise, double* out, unsigned int n, unsigned int capacity);
