#pragma once
// Hiss and hum of the tape stage, mixed into the effect's output.
//
// The hum is one period of a 60 Hz-ish tone with its 3rd and 5th harmonics,
// held in a table of round(rate / 60) samples that the read position runs
// through across sub-blocks (exactly 60 Hz whenever the rate is a multiple
// of 60). Per sub-block: the hiss colour filters the white noise of every
// channel, the hum is added to every channel, the sum is scaled by the hiss
// level and added to the signal at -60 dB.
//
// Construction allocates the table; mix() allocates nothing.

#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNBiquad.h"
#include "dsp/DVNEasingFloat.h"
#include "vector/DVNArray.h"

class DVNHissHum
{
public:
    // Amplitudes of the hum's 1st, 3rd and 5th harmonic.
    static constexpr double kHumAmplitudes[3] = {0.2298793709264015, 0.02264644307593059, 0.013867558288718891};
    // The gain at which hiss and hum join the signal (-60 dB).
    static constexpr double kMixGain = 0.0010000000000000009;

    explicit DVNHissHum(double sampleRate);

    // Colours noise (per channel, colour[c] filters channel c), adds the hum,
    // scales by level (processed for n samples) and adds noise * kMixGain to
    // work. noise and work have the same channel count; colour holds one
    // block per channel.
    void mix(DVNAudioBuffer<double>& work, DVNAudioBuffer<double>& noise, DVNBiquad<double>* const* colour,
             DVNEasingFloat<double>& level, unsigned int n);

    unsigned int getHumLength() const { return mHumLength; }
    unsigned int getHumPosition() const { return mHumPosition; }
    const DVNArray<double>& getHumTable() const { return mHumTable; }

private:
    unsigned int mHumPosition = 0;
    unsigned int mHumLength = 0;
    DVNArray<double> mHumTable;
};
