// The audio-thread paths of the building blocks allocate nothing once set up.
#include "dsp/DVNBiquad.h"
#include "dsp/DVNConvolver.h"
#include "dsp/DVNCrossfaded.h"
#include "dsp/DVNDelay.h"
#include "dsp/DVNEasingFloat.h"
#include "dsp/DVNRandom.h"
#include "dsp/DVNSRC.h"
#include "dsp/MeterMessaging.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using lumeris::test::AllocationCounter;

// Everything that may allocate is built before the counter starts. The loop then runs 20 blocks
// through the objects, with parameter changes and resets inside the counted region as well.
TEST(RealtimeAllocations, ProcessCallsAllocateNothing)
{
    const unsigned int block = 512;
    // The registry travels inside the config, which the smoothers and the biquad are built from,
    // and is triggered at the end of each block.
    auto registry = std::make_shared<DVNResetter>();
    DVNAudioConfig config{block, 48000.0, registry, 2};

    DVNEasingFloat<float> smooth(config);
    smooth.addMapping(kDVNMapDecibelsToGain);
    DVNEasingFloat<double> smoothD(config);
    DVNBiquad<double> biquad(config, 4, true);
    DVNDelay<double> delay;
    delay.allocate(2, block, 4800);
    DVNCrossfaded<float, bool> sw(block, 48000.0);
    DVNConvolver<double> convolver(169);
    // A 169-tap kernel needs 168 earlier samples, so 2000 outputs require 2168 inputs.
    std::vector<double> kernel(169, 0.01), convIn(2000 + 168, 0.5), convOut(2000);
    convolver.setKernel(kernel.data(), 169, false);
    DVNNoiseSource noise(block, 1);

    const unsigned int srcBlock = block;
    DVNSRC<double> up, down;
    DVNSRC<float> frac;
    up.setup(&srcBlock, nullptr, 2, 0, 0, 48000, 96000);
    // The downsampler is set up for the longest block the upsampler can produce, since it is fed
    // directly from that output.
    const unsigned int upBlock = up.getMaxDestLength();
    down.setup(&upBlock, nullptr, 2, 0, 0, 96000, 48000);
    frac.setup(&srcBlock, nullptr, 2, 0, 0, 44100, 48000);

    MeterMessaging hub(10);
    hub.registerReceiver(5, [](const MeterData&) {}, MeterPayloadShape{MeterPayloadShape::audioBuffer, 0, 2, block});
    hub.registerReceiver(4, [](const MeterData&) {}, MeterPayloadShape{MeterPayloadShape::dataPoint, 0, 0, 0});
    hub.registerReceiver(2, [](const MeterData&) {}, MeterPayloadShape{MeterPayloadShape::dataArray, 2, 0, 0});
    hub.open();

    DVNAudioBuffer<double> bufD(2, block), delayed(2, block);
    DVNAudioBuffer<float> in(2, block), mid(2, up.getMaxDestLength() + 8), out(2, block + 8),
        fracOut(2, frac.getMaxDestLength() + 8);
    std::vector<double> mono(block), delays(block, 10.5), scratchD(block);
    std::vector<float> x(block, 0.25f), y(block, -0.25f), mixed(block), scratch(block);
    for (unsigned int i = 0; i < block; ++i)
    {
        in.getChannel(0)[i] = in.getChannel(1)[i] = static_cast<float>(std::sin(0.01 * i));
        bufD.getChannel(0)[i] = bufD.getChannel(1)[i] = std::sin(0.02 * i);
        mono[i] = bufD.getChannel(0)[i];
    }

    // Must stay after all the setup above, whose vectors and buffers allocate.
    AllocationCounter counter;
    for (int b = 0; b < 20; ++b)
    {
        // The target alternates between 0 and -6 dB, so there is a new ramp to process in each
        // block.
        smooth.setTargetValue(b % 2 ? -6.0f : 0.0f, 0.25f);
        smooth.process(block);
        smooth.equalPowerCrossfade(scratch.data(), x.data(), y.data(), mixed.data(), block);
        smoothD.setTargetValue(b * 0.1, 0.25);
        smoothD.process(block);

        // Blocks 0, 5, 10 and 15 rebuild the filter with cutoffs of 1000, 1500, 2000 and 2500 Hz,
        // which puts coefficient redesign under the counter too.
        if (b % 5 == 0)
        {
            biquad.clear();
            biquad.addFilter(kDVNIIRButterworthLowPass, 1000.0 + 100.0 * b, 0.0, 0.7, 4.0);
        }
        biquad.process(mono.data(), block);

        delay.write(bufD, block);
        delay.read(100u, delayed, block);
        // A delay of 10.5 samples falls between two stored samples, unlike the whole-sample read
        // above.
        delay.readVariable(delay.getChannelStart(0), delays.data(), scratchD.data(), block,
                           static_cast<double>(delay.getHistory()));
        // The state flips every two blocks: true for 0 and 1, false for 2 and 3.
        sw.setState(b % 4 < 2);
        sw.advance(block);

        // The two lengths are chosen to reach both convolution paths with the same kernel.
        convolver.process(convIn.data(), convOut.data(), 100);   // direct
        convolver.process(convIn.data(), convOut.data(), 2000);  // FFT
        noise.fillNoise(bufD, block, true);

        unsigned int n1 = 0, n2 = 0, n3 = 0;
        up.process(in, block, mid, n1);
        // Takes the count n1 reported by the upsampler, so the order of these two calls matters.
        down.process(mid, n1, out, n2);
        frac.process(in, block, fracOut, n3);

        // Just the producer side is measured here; the receivers are never run in this loop.
        hub.pushAudioBuffer(5, bufD, block);
        hub.pushDataPoint(4, 0.5f);
        const float pair[2] = {0.1f, 0.2f};
        hub.pushDataArray(2, pair, 2);
        registry->resetAll();
    }
    // Counting stops before the assertion so that the test framework's own allocations are left
    // out.
    const std::size_t allocations = counter.stop();
    EXPECT_EQ(allocations, 0u);
}
