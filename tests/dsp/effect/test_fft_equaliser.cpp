/*
 * Checks an equaliser that turns dB values per frequency bin into a convolution kernel and fades
 * between two banks when the kernel changes. The expected output comes from a slow direct
 * convolution with the kernel read back from the object, so kernel design and filtering are tested
 * apart from each other. The order is setup, which fixes bin count and kernel length, then
 * setResponse, then process, which switches a new kernel in. A response set before the first
 * process call takes over at once, a later one through a crossfade, and one set during a crossfade
 * waits for it to end.
 */
#include "dsp/effect/DVNFAMEQ.h"
#include "dsp/effect/DVNFAMEQConvolution.h"

#include "support/AllocationCounter.h"
#include "vector/DVNDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using EQ = DVNFAMEQ<float, double>;

// Numbers in the tests rest on these defaults: at 48 kHz a 75 ms fade is 3600 samples, and
// 8192-point bins lie 5.859375 Hz apart.
DVNAudioConfig makeConfig(unsigned int channels, unsigned int blockSize = 512, double rate = 48000.0)
{
    DVNAudioConfig config;
    config.blockSize = blockSize;
    config.sampleRate = rate;
    config.numChannels = channels;
    return config;
}

std::vector<float> randomSignal(std::size_t n, unsigned int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = d(rng);
    return x;
}

// Direct causal convolution, summed in double to keep the reference's own rounding error small.
// Input before sample 0 counts as silence: at t = 2 at most h[0] to h[2] are used, which also
// keeps x[t - q] inside the vector.
std::vector<double> convolve(const std::vector<float>& x, const float* h, std::size_t taps)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t)
    {
        double acc = 0.0;
        for (std::size_t q = 0; q < std::min(taps, t + 1); ++q)
            acc += static_cast<double>(h[q]) * x[t - q];
        y[t] = acc;
    }
    return y;
}

// A smooth tape-like response: bass bump, treble roll-off.
std::vector<double> tapeResponse(const EQ& eq)
{
    std::vector<double> freqs(eq.getNumBins());
    eq.getBinFrequencies(freqs.data());
    std::vector<double> db(freqs.size());
    for (std::size_t k = 0; k < freqs.size(); ++k)
    {
        // Bin 0 lies at 0 Hz; the floor of 1 Hz keeps the logarithm and the division below away
        // from zero.
        const double f = std::max(freqs[k], 1.0);
        // At 80 Hz the first term gives its full 3 dB; at 12 kHz the second is at half its depth,
        // -12 / (1 + 1) = -6 dB.
        db[k] = 3.0 * std::exp(-std::pow(std::log(f / 80.0), 2.0)) - 12.0 / (1.0 + std::pow(12000.0 / f, 4.0));
    }
    return db;
}

// Runs n samples of x (one channel, copied to every channel) through eq in
// calls of callLength; returns channel 0's output.
std::vector<float> run(EQ& eq, const std::vector<float>& x, unsigned int callLength, unsigned int channels = 1)
{
    // Processing is in place and this buffer holds 512 samples, so callLength must lie between 1
    // and 512; 0 would never end the loop. Filter history stays in eq, so successive runs continue
    // one stream.
    DVNAudioBuffer<float> buffer(channels, 512);
    std::vector<float> out(x.size());
    for (std::size_t pos = 0; pos < x.size(); pos += callLength)
    {
        const unsigned int n = static_cast<unsigned int>(std::min<std::size_t>(callLength, x.size() - pos));
        for (unsigned int c = 0; c < channels; ++c)
            std::copy(x.begin() + pos, x.begin() + pos + n, buffer[c]);
        eq.process(buffer, n);
        std::copy(buffer[0], buffer[0] + n, out.begin() + pos);
    }
    return out;
}

double maxError(const std::vector<float>& y, const std::vector<double>& ref)
{
    double e = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
        e = std::max(e, std::fabs(y[i] - ref[i]));
    return e;
}

std::vector<float> kernelOf(const EQ& eq)
{
    return std::vector<float>(eq.mKernel->mTaps.data(), eq.mKernel->mTaps.data() + eq.mFFTSize);
}
} // namespace

// Without a response the first process call installs the identity kernel. The return value false
// goes with an unchanged buffer, which the exact sample comparison confirms.
TEST(DVNFAMEQ, FirstProcessSwitchesToIdentityWithoutTouchingAudio)
{
    EQ eq;
    eq.setup(makeConfig(2), 8192, false, 1.0);
    EXPECT_EQ(eq.getNumBins(), 4096u);
    std::vector<double> freqs(4096);
    eq.getBinFrequencies(freqs.data());
    EXPECT_DOUBLE_EQ(freqs[1], 48000.0 / 8192.0);
    EXPECT_DOUBLE_EQ(freqs[4095], 4095.0 * 48000.0 / 8192.0);

    DVNAudioBuffer<float> buffer(2, 512);
    const auto x = randomSignal(512, 1);
    std::copy(x.begin(), x.end(), buffer[0]);
    EXPECT_FALSE(eq.process(buffer, 512));
    EXPECT_FALSE(eq.mCrossfading);
    EXPECT_FALSE(eq.mBankACurrent); // bank B took the identity
    EXPECT_TRUE(eq.mConvolverB->mBypass);
    for (unsigned int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer[0][i], x[i]);
}

TEST(DVNFAMEQ, ResponseBeforeFirstProcessIsSwitchedInAtOnce)
{
    // Sizes up to 256 run in direct mode and the larger ones do not, so both ways of filtering
    // meet the same reference.
    for (unsigned int fftSize : {256u, 512u, 8192u})
    {
        EQ eq;
        eq.setup(makeConfig(1), fftSize, false, 1.0);
        EXPECT_EQ(eq.mDirectMode, fftSize <= 256);
        const auto response = tapeResponse(eq);
        eq.setResponse(response.data());
        EXPECT_TRUE(eq.mKernelReady);
        const auto kernel = kernelOf(eq);
        const auto x = randomSignal(3000, 2);
        const auto y = run(eq, x, 100);
        EXPECT_FALSE(eq.mCrossfading);
        EXPECT_LT(maxError(y, convolve(x, kernel.data(), kernel.size())), 2e-5) << fftSize;
        if (fftSize > 256)
        {
            EXPECT_FALSE(eq.mConvolverB->mBypass);
        }
    }
}

TEST(DVNFAMEQ, DesignedKernelFollowsTheResponse)
{
    EQ eq;
    eq.setup(makeConfig(1), 8192, false, 1.0);
    const auto response = tapeResponse(eq);
    eq.setResponse(response.data());
    const auto kernel = kernelOf(eq);
    // Minimum phase: the energy sits at the start.
    double early = 0.0, total = 0.0;
    for (unsigned int i = 0; i < kernel.size(); ++i)
    {
        total += double(kernel[i]) * kernel[i];
        if (i < 512)
            early += double(kernel[i]) * kernel[i];
    }
    EXPECT_GT(early / total, 0.99);
    for (unsigned int bin : {10u, 40u, 200u, 1000u, 2000u, 3000u})
    {
        // Evaluates one DFT bin directly, without relying on FFT code, and compares its level in
        // dB. Bin 200, for instance, stands for 200 * 48000 / 8192 = 1171.875 Hz.
        std::complex<double> sum = 0.0;
        for (unsigned int i = 0; i < kernel.size(); ++i)
            sum += double(kernel[i]) * std::polar(1.0, -2.0 * M_PI * bin * i / 8192.0);
        EXPECT_NEAR(20.0 * std::log10(std::abs(sum)), response[bin], 0.25) << bin;
    }
}

TEST(DVNFAMEQ, FlatAndClippedResponses)
{
    EQ eq;
    eq.setup(makeConfig(1), 1024, false, 1.0);
    std::vector<double> db(512, 0.0);

    // A null pointer asks for the flat response, the same as 0 dB in every bin; both yield the
    // identity kernel.
    eq.setResponse(nullptr);
    EXPECT_TRUE(eq.mKernel->mIdentity);
    eq.setResponse(db.data());
    EXPECT_TRUE(eq.mKernel->mIdentity);
    EXPECT_EQ(eq.mKernel->mTaps[0], 1.0f);

    db[17] = 1e-6; // exactly the limit: designed
    eq.setResponse(db.data());
    EXPECT_FALSE(eq.mKernel->mIdentity);

    std::fill(db.begin(), db.end(), 0.0);
    // Levels are limited before the design, so 400 dB has to give the kernel of 300 dB. As 300 dB
    // is a gain of 1e15, the peak test below rejects a much lower limit, and the tolerance has to
    // scale with that peak.
    db[100] = 300.0;
    eq.setResponse(db.data());
    const auto at300 = kernelOf(eq);
    db[100] = 400.0;
    eq.setResponse(db.data());
    const auto at400 = kernelOf(eq);
    float peak = 0.0f;
    for (float v : at300)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 1e10f);
    for (std::size_t i = 0; i < at300.size(); ++i)
        ASSERT_NEAR(at400[i], at300[i], 1e-6 * peak) << i;
}

// A NaN in the response counts as 0 dB at its bin: the kernel is the one of
// the same response with 0 there, never a NaN kernel; a response that is NaN
// everywhere is flat.
TEST(DVNFAMEQ, NaNResponseValuesCountAsZeroDecibels)
{
    EQ eq;
    eq.setup(makeConfig(1), 1024, false, 1.0);
    std::vector<double> db(512, 0.0);
    for (unsigned int k = 20; k < 60; ++k)
        db[k] = 6.0;
    std::vector<double> withNaN = db;
    // Bin 3 lies in the flat part, bin 40 inside the 6 dB band. A NaN that took its neighbour's
    // level would show at bin 40, since the reference has 0 dB there.
    withNaN[3] = withNaN[40] = std::nan("");
    db[40] = 0.0;
    eq.setResponse(db.data());
    const auto expected = kernelOf(eq);
    eq.setResponse(withNaN.data());
    const auto got = kernelOf(eq);
    EXPECT_FALSE(eq.mKernel->mIdentity);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << i;

    std::vector<double> allNaN(512, std::nan(""));
    eq.setResponse(allNaN.data());
    EXPECT_TRUE(eq.mKernel->mIdentity);
    const auto y = run(eq, randomSignal(8192, 5), 512);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(DVNFAMEQ, CrossfadeLasts75Milliseconds)
{
    EQ eq;
    eq.setup(makeConfig(1), 1024, false, 1.0);
    std::vector<double> db(512, -6.0);
    eq.setResponse(db.data());
    // With a constant input and a flat response the output is simply the gain: 0.501 at -6 dB,
    // 1.995 at +6 dB. That makes the fade visible in the samples.
    const std::vector<float> ones(100, 1.0f);
    // This first run takes the switch without a fade, so that the next response has an old gain to
    // fade from.
    std::vector<float> y = run(eq, ones, 100);
    const float before = y.back();

    std::fill(db.begin(), db.end(), 6.0);
    eq.setResponse(db.data());
    // 75 ms at 48 kHz: 3600 samples (one more where the per-sample rate
    // rounds up in single precision), 36 calls of 100.
    std::vector<float> trace;
    unsigned int calls = 0;
    while (true)
    {
        y = run(eq, ones, 100);
        trace.insert(trace.end(), y.begin(), y.end());
        ++calls;
        // The flag is read after process, the call that switches a kernel in. The limit on calls
        // keeps an endless fade from hanging the test.
        if (!eq.mCrossfading || calls > 100)
            break;
    }
    const unsigned int rampLength = eq.mCrossfadeRamp->mRampLength;
    EXPECT_GE(rampLength, 3600u);
    EXPECT_LE(rampLength, 3601u);
    // Rounds up to whole calls: 3600 samples need (3600 + 99) / 100 = 36 calls, 3601 need 37.
    EXPECT_EQ(calls, (rampLength + 99) / 100);
    EXPECT_EQ(eq.mCrossfadeRamp->mOutput, 1.0f);
    // The output moves monotonically from the old to the new gain.
    EXPECT_NEAR(before, std::pow(10.0, -6.0 / 20.0), 0.02);
    for (std::size_t i = 1; i < trace.size(); ++i)
        ASSERT_GE(trace[i], trace[i - 1] - 1e-5f) << i;
    // Sample 1800 lies halfway through the ramp. Requiring it to be clear of both end levels rules
    // out a sudden jump at either end, which the monotonic check alone would accept.
    EXPECT_GT(trace[1800], before + 0.2f);
    EXPECT_LT(trace[1800], trace.back() - 0.2f);
    y = run(eq, ones, 100);
    EXPECT_NEAR(y.back(), std::pow(10.0, 6.0 / 20.0), 0.02);

    // The smoothing time scales the crossfade: 10 ms is 480 samples.
    eq.setSmoothingMs(10.0);
    std::fill(db.begin(), db.end(), 0.5);
    eq.setResponse(db.data());
    calls = 0;
    const std::vector<float> ones48(48, 1.0f);
    do
    {
        run(eq, ones48, 48);
        ++calls;
    } while (eq.mCrossfading && calls < 100);
    // 480 / 48 = 10 calls exactly: the call that completes the ramp also clears mCrossfading, with
    // no further call needed.
    EXPECT_EQ(eq.mCrossfadeRamp->mRampLength, 480u);
    EXPECT_EQ(calls, 10u);
}

TEST(DVNFAMEQ, ResponsesDuringACrossfadeWaitAndOnlyTheLatestCounts)
{
    EQ eq;
    eq.setup(makeConfig(1), 1024, false, 1.0);
    std::vector<double> a(512, 3.0), b(512, -3.0), c(512, -9.0);
    const std::vector<float> x(256, 0.0f);
    // Uses up the immediate first switch. Without this call response a would take over at once,
    // and b and c would have no crossfade to wait for.
    run(eq, x, 256);
    eq.setResponse(a.data());
    run(eq, x, 256);
    ASSERT_TRUE(eq.mCrossfading);
    const auto kernelA = kernelOf(eq);
    eq.setResponse(b.data());
    eq.setResponse(c.data());
    EXPECT_TRUE(eq.mResponsePending);
    EXPECT_EQ(kernelOf(eq), kernelA); // not designed yet
    while (eq.mCrossfading)
        run(eq, x, 256);
    // The call that ends the fade leaves the pending response alone; the next process call picks
    // it up.
    EXPECT_TRUE(eq.mResponsePending);
    run(eq, x, 256); // designs c and starts the next crossfade
    EXPECT_FALSE(eq.mResponsePending);
    EXPECT_TRUE(eq.mCrossfading);

    EQ reference;
    reference.setup(makeConfig(1), 1024, false, 1.0);
    reference.setResponse(c.data());
    EXPECT_EQ(kernelOf(eq), kernelOf(reference));
}

TEST(DVNFAMEQ, ZeroSmoothingSwitchesWithinOneCall)
{
    EQ eq;
    eq.setup(makeConfig(1), 1024, false, 1.0);
    eq.setSmoothingMs(0.0);
    const std::vector<float> ones(64, 1.0f);
    run(eq, ones, 64);
    std::vector<double> db(512, 6.0);
    eq.setResponse(db.data());
    const bool bankBefore = eq.mBankACurrent;
    DVNAudioBuffer<float> buffer(1, 512);
    std::fill(buffer[0], buffer[0] + 64, 1.0f);
    // The whole fade falls within these 64 samples: the call reports changed audio, the other bank
    // is current, and the last sample already has the new gain.
    EXPECT_TRUE(eq.process(buffer, 64));
    EXPECT_FALSE(eq.mCrossfading);
    EXPECT_NE(eq.mBankACurrent, bankBefore);
    EXPECT_NEAR(buffer[0][63], std::pow(10.0, 6.0 / 20.0), 0.02);
}

TEST(DVNFAMEQ, LinearPhaseDelaysByHalfTheKernelAndExtendsTheCrossfade)
{
    EQ eq;
    eq.setup(makeConfig(1), 512, true, 1.0);
    const auto x = randomSignal(2000, 5);
    DVNAudioBuffer<float> buffer(1, 512);
    std::vector<float> y(x.size());
    for (std::size_t pos = 0; pos < x.size(); pos += 100)
    {
        const unsigned int n = static_cast<unsigned int>(std::min<std::size_t>(100, x.size() - pos));
        std::copy(x.begin() + pos, x.begin() + pos + n, buffer[0]);
        // True even for a flat response: linear phase has a delay of 512 / 2 = 256 samples to
        // apply, so the audio cannot be left as it is.
        EXPECT_TRUE(eq.process(buffer, n));
        std::copy(buffer[0], buffer[0] + n, y.begin() + pos);
    }
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], i >= 256 ? x[i - 256] : 0.0f, 1e-6) << i;

    // The ramp (75 ms) in calls of 100; the call that ends it and the next two
    // count 300 >= 256 samples; the one after that ends the crossfade.
    std::vector<double> db(256, -6.0);
    eq.setResponse(db.data());
    unsigned int calls = 0;
    do
    {
        run(eq, std::vector<float>(100, 0.0f), 100);
        ++calls;
    } while (eq.mCrossfading && calls < 100);
    // For a ramp of 3600 samples that is 36 + 3 = 39 calls; 3601 samples make it 40.
    EXPECT_EQ(calls, (eq.mCrossfadeRamp->mRampLength + 99) / 100 + 3u);
}

TEST(DVNFAMEQ, LongCallsAreCutAtPartitionBoundaries)
{
    EQ eq;
    eq.setup(makeConfig(2), 1024, false, 1.0);
    const auto response = tapeResponse(eq);
    eq.setResponse(response.data());
    const auto kernel = kernelOf(eq);
    const auto x = randomSignal(100 + 300 + 512 + 300, 8);
    DVNAudioBuffer<float> buffer(2, 512);
    std::vector<float> y;
    std::size_t pos = 0;
    for (unsigned int n : {100u, 300u, 512u, 300u})
    {
        std::copy(x.begin() + pos, x.begin() + pos + n, buffer[0]);
        std::copy(x.begin() + pos, x.begin() + pos + n, buffer[1]);
        eq.process(buffer, n);
        y.insert(y.end(), buffer[0], buffer[0] + n);
        pos += n;
        // Pieces never cross a partition boundary: 100 + 300 leaves 16.
        if (pos == 400)
        {
            // Bank B is the one to look at, because the first switch goes from bank A to bank B.
            EXPECT_EQ(eq.mConvolverB->getInputFill(), 16u);
        }
    }
    EXPECT_LT(maxError(y, convolve(x, kernel.data(), kernel.size())), 2e-5);
}

TEST(DVNFAMEQ, DoubleProcessConvertsAndMapsChannels)
{
    EQ eq;
    eq.setup(makeConfig(2), 512, false, 1.0);
    const auto response = tapeResponse(eq);
    eq.setResponse(response.data());
    const auto kernel = kernelOf(eq);
    const auto x = randomSignal(256, 9);
    DVNAudioBuffer<double> mono(1, 512);
    std::copy(x.begin(), x.end(), mono[0]);
    eq.process(mono, 256);
    const auto ref = convolve(x, kernel.data(), kernel.size());
    for (unsigned int i = 0; i < 256; ++i)
        ASSERT_NEAR(mono[0][i], ref[i], 2e-5);
    // Both internal channels filtered the mono signal.
    for (unsigned int i = 0; i < 256; ++i)
        ASSERT_EQ(eq.mConversionBuffer[0][i], eq.mConversionBuffer[1][i]);

    // A flat minimum-phase response leaves the double buffer untouched.
    EQ flat;
    flat.setup(makeConfig(2), 8192, false, 1.0);
    DVNAudioBuffer<double> stereo(2, 512);
    // This value has more digits than a float holds, so a trip through float would change it.
    // Exact equality shows that the flat path leaves out the conversion.
    stereo[0][5] = 0.1234567890123;
    flat.process(stereo, 512);
    EXPECT_EQ(stereo[0][5], 0.1234567890123);
}

TEST(DVNFAMEQ, ResponseFromCurve)
{
    EQ eq;
    eq.setup(makeConfig(1), 1024, false, 1.0);
    // The frequency arrays are not const because the call limits them in place, to 1 Hz at the
    // bottom and half the sample rate at the top. A single point gives its level to all bins.
    double f1[] = {1000.0};
    const double g1[] = {-4.0};
    eq.setResponseFromCurve(f1, g1, 1);
    for (unsigned int k = 0; k < 512; ++k)
        ASSERT_EQ(eq.mResponse[k], -4.0);

    double f[] = {0.25, 100.0, 1000.0, 96000.0};
    const double g[] = {0.0, 0.0, 10.0, 10.0};
    eq.setResponseFromCurve(f, g, 4);
    EXPECT_EQ(f[0], 1.0);
    EXPECT_EQ(f[3], 24000.0);
    // Bin i sits at i / 511 * 24000 Hz; between 100 and 1000 Hz the dB value
    // is linear in log frequency.
    for (unsigned int i = 1; i < 512; ++i)
    {
        const double x = i / 511.0 * 24000.0;
        const double expected = x <= 100.0 ? 0.0 : x >= 1000.0 ? 10.0 : 10.0 * std::log(x / 100.0) / std::log(10.0);
        ASSERT_NEAR(eq.mResponse[i], expected, 1e-9) << i;
    }
}

TEST(DVNFAMEQ, ProcessingResetAndRedesignDoNotAllocate)
{
    EQ eq;
    eq.setup(makeConfig(2), 8192, false, 1.0);
    auto response = tapeResponse(eq);
    DVNAudioBuffer<float> buffer(2, 512);
    const auto x = randomSignal(512, 3);
    std::copy(x.begin(), x.end(), buffer[0]);
    std::copy(x.begin(), x.end(), buffer[1]);
    DVNAudioBuffer<double> doubles(2, 512);
    std::vector<double> freqs = {20.0, 200.0, 2000.0, 20000.0};
    const std::vector<double> gains = {1.0, -2.0, 3.0, -4.0};

    // The buffers and vectors are created before this point, since their allocations would be
    // counted too. stop comes before the expectation to keep the test framework's own allocations
    // out.
    lumeris::test::AllocationCounter counter;
    eq.process(buffer, 512);
    eq.setResponse(response.data());
    // These calls add up to 1105 samples, less than the ramp's 3600, so the fade is still running
    // when the next response arrives.
    for (unsigned int n : {1u, 64u, 100u, 128u, 300u, 512u})
        eq.process(buffer, n);
    response[7] = 2.0;
    eq.setResponse(response.data()); // deferred: a crossfade runs
    // 10240 samples are enough to finish the first fade, design the deferred kernel and complete
    // its fade, so no fade is left to defer the curve below.
    for (int i = 0; i < 20; ++i)
        eq.process(buffer, 512);
    eq.setResponseFromCurve(freqs.data(), gains.data(), 4);
    eq.process(doubles, 256);
    eq.reset();
    eq.process(buffer, 512);
    const std::size_t count = counter.stop();
    EXPECT_EQ(count, 0u);
}

TEST(DVNFAMEQ, ExtremeResponsesAndFastChangesGiveFiniteNormalOutput)
{
    vDVN_dazftzSentry sentry;
    EQ eq;
    eq.setup(makeConfig(2, 256), 8192, false, 1.0);
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> d(-60.0, 24.0);
    std::vector<double> db(4096);
    DVNAudioBuffer<float> buffer(2, 256);
    const auto x = randomSignal(256 * 40, 4);
    for (int block = 0; block < 40; ++block)
    {
        // A response arrives every 256 samples while a fade lasts about 3600, so many arrive
        // during a fade and are replaced by a later one before they are designed.
        switch (block % 4)
        {
        case 0: std::fill(db.begin(), db.end(), -300.0); break;
        case 1: std::fill(db.begin(), db.end(), 40.0); break;
        case 2: for (auto& v : db) v = d(rng); break;
        default: std::fill(db.begin(), db.end(), 0.0); break;
        }
        eq.setResponse(db.data());
        for (unsigned int c = 0; c < 2; ++c)
            std::copy(x.begin() + block * 256, x.begin() + (block + 1) * 256, buffer[c]);
        eq.process(buffer, 256);
        for (unsigned int c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < 256; ++i)
            {
                const float v = buffer[c][i];
                ASSERT_TRUE(std::isfinite(v)) << block;
                ASSERT_TRUE(v == 0.0f || std::fpclassify(v) == FP_NORMAL) << block;
            }
    }
}
