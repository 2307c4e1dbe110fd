/*
 * Builds one hum period as a table, then mixes it with coloured noise into a signal. The noise
 * buffer doubles as workspace: it is filtered, gains the hum and is scaled in place, so its old
 * content is lost. The table position carries over between calls, which keeps the hum continuous.
 */
#include "dsp/effect/DVNHissHum.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>

DVNHissHum::DVNHissHum(double sampleRate)
{
    const double h = std::round(sampleRate / 60.0);
    // At least one entry, since the length is a divisor below and in mix.
    mHumLength = h >= 1.0 ? static_cast<unsigned int>(h) : 1u;
    mHumTable = DVNArray<double>(mHumLength, true);
    DVNArray<double> ramp(mHumLength, true);
    DVNArray<double> t(mHumLength, true);
    const double twoPi = 6.283185307179586;
    // The tone is retuned so that whole periods fit the table and it loops without a jump: 22050
    // Hz gives 368 entries and about 59.92 Hz.
    const double f = sampleRate / mHumLength;
    const double start = 0.0;
    const double step = twoPi / sampleRate;
    vDSP_vrampD(&start, &step, ramp.data(), 1, mHumLength);
    const int count = static_cast<int>(mHumLength);
    const double harmonics[3] = {1.0, 3.0, 5.0};
    for (unsigned int k = 0; k < 3; ++k)
    {
        vDVN_simd->vsMul(ramp.data(), harmonics[k] * f, t.data(), mHumLength);
        vvsin(t.data(), t.data(), &count);
        vDVN_simd->vsMulAdd(t.data(), kHumAmplitudes[k], mHumTable.data(), mHumTable.data(), mHumLength);
    }
}

void DVNHissHum::mix(DVNAudioBuffer<double>& work, DVNAudioBuffer<double>& noise, DVNBiquad<double>* const* colour,
                     DVNEasingFloat<double>& level, unsigned int n)
{
    const unsigned int channels = noise.getNumChannels();
    DVNBiquad<double>::processChannels(colour, noise.getChannels(), channels, n);

    // Hum: the same table section on every channel, in pieces across wraps.
    unsigned int done = 0;
    while (done < n)
    {
        // With 800 entries, position 700 and n = 256, the pieces are 100 and 156 samples, leaving
        // position 156.
        const unsigned int piece = std::min(mHumLength - mHumPosition, n - done);
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vAdd(mHumTable.data() + mHumPosition, noise[c] + done, piece);
        mHumPosition = (mHumPosition + piece) % mHumLength;
        done += piece;
    }

    // Processed once, before the channel loop, so every channel gets the same gain curve.
    level.process(n);
    for (unsigned int c = 0; c < channels; ++c)
    {
        if (level.isRamping())
            vDVN_simd->vMul(level.getBuffer(), noise[c], n);
        else if (level.mOutput != 1.0)
            vDVN_simd->vsMul(noise[c], level.mOutput, noise[c], n);
    }

    const unsigned int mixed = std::min(channels, work.getNumChannels());
    for (unsigned int c = 0; c < mixed; ++c)
        vDVN_simd->vsMulAdd(noise[c], kMixGain, work[c], work[c], n);
}
