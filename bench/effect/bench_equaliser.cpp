// FFT equaliser: processing and kernel redesign, as audio time per CPU time.
//
// "audio_x" is the real-time factor: seconds of audio handled per second of
// CPU time (for a redesign: the audio time of one 256-sample sub-block per
// design, so 1 means a design in every sub-block would just keep up).

#include "dsp/effect/DVNFAMEQ.h"

#include "vector/DVNDispatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using EQ = DVNFAMEQ<float, double>;
constexpr unsigned int kSubBlock = 256;

unsigned int fftSizeFor(double rate)
{
    const double c = std::ceil(std::max(0.0, std::log2(rate / 48000.0)));
    return 8192u << static_cast<unsigned int>(c);
}

// A tape-like response whose treble roll-off moves with `colour` (0 ... 1).
void tapeResponse(const EQ& eq, double colour, std::vector<double>& db)
{
    std::vector<double> freqs(eq.getNumBins());
    eq.getBinFrequencies(freqs.data());
    db.resize(freqs.size());
    const double corner = 6000.0 + 12000.0 * colour;
    for (std::size_t k = 0; k < freqs.size(); ++k)
    {
        const double f = std::max(freqs[k], 1.0);
        db[k] = 3.0 * std::exp(-std::pow(std::log(f / 80.0), 2.0)) - 12.0 / (1.0 + std::pow(corner / f, 4.0));
    }
}

struct Fixture
{
    explicit Fixture(double rate) : buffer(2, kSubBlock)
    {
        DVNAudioConfig config;
        config.blockSize = kSubBlock;
        config.sampleRate = rate;
        config.numChannels = 2;
        eq.setup(config, fftSizeFor(rate), false, 1.0);
        tapeResponse(eq, 0.5, response);
        eq.setResponse(response.data());
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (unsigned int c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < kSubBlock; ++i)
                buffer[c][i] = d(rng);
        eq.process(buffer, kSubBlock);
    }

    EQ eq;
    DVNAudioBuffer<float> buffer;
    std::vector<double> response;
};

void setAudioCounter(benchmark::State& state, double rate)
{
    state.counters["audio_x"] =
        benchmark::Counter(kSubBlock / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// Stereo, 256-sample sub-blocks, one bank running.
void BM_EqualiserProcess(benchmark::State& state)
{
    vDVN_dazftzSentry sentry;
    const double rate = static_cast<double>(state.range(0));
    Fixture f(rate);
    for (auto _ : state)
    {
        f.eq.process(f.buffer, kSubBlock);
        benchmark::DoNotOptimize(f.buffer[0][0]);
    }
    setAudioCounter(state, rate);
}
BENCHMARK(BM_EqualiserProcess)->Arg(48000)->Arg(96000);

// A Color sweep: a new response in every sub-block. Designs run once per
// crossfade (the rest wait), and both banks run during the crossfades.
void BM_EqualiserColourSweep(benchmark::State& state)
{
    vDVN_dazftzSentry sentry;
    const double rate = static_cast<double>(state.range(0));
    Fixture f(rate);
    std::vector<std::vector<double>> responses(16);
    for (unsigned int i = 0; i < 16; ++i)
        tapeResponse(f.eq, i / 15.0, responses[i]);
    unsigned int step = 0;
    for (auto _ : state)
    {
        f.eq.setResponse(responses[step++ % 16].data());
        f.eq.process(f.buffer, kSubBlock);
        benchmark::DoNotOptimize(f.buffer[0][0]);
    }
    setAudioCounter(state, rate);
}
BENCHMARK(BM_EqualiserColourSweep)->Arg(48000)->Arg(96000);

// A full redesign: design plus loading the kernel into the idle bank
// (partition spectra), switched in without a crossfade.
void BM_EqualiserRedesign(benchmark::State& state)
{
    vDVN_dazftzSentry sentry;
    const double rate = static_cast<double>(state.range(0));
    Fixture f(rate);
    std::vector<double> a, b;
    tapeResponse(f.eq, 0.1, a);
    tapeResponse(f.eq, 0.9, b);
    bool flip = false;
    for (auto _ : state)
    {
        f.eq.setResponse(flip ? a.data() : b.data());
        f.eq.updateKernel(false);
        flip = !flip;
        benchmark::DoNotOptimize(f.eq.mKernel.get());
    }
    setAudioCounter(state, rate);
}
BENCHMARK(BM_EqualiserRedesign)->Arg(48000)->Arg(96000);

// The design on its own: designKernel() on alternating responses (no bank
// loads, no crossfade).
void BM_EqualiserDesignKernel(benchmark::State& state)
{
    vDVN_dazftzSentry sentry;
    const double rate = static_cast<double>(state.range(0));
    Fixture f(rate);
    std::vector<double> a, b;
    tapeResponse(f.eq, 0.1, a);
    tapeResponse(f.eq, 0.9, b);
    bool flip = false;
    const unsigned int bins = f.eq.getNumBins();
    for (auto _ : state)
    {
        const std::vector<double>& r = flip ? a : b;
        std::copy(r.begin(), r.begin() + bins, f.eq.mResponse.data());
        f.eq.designKernel();
        flip = !flip;
        benchmark::DoNotOptimize(f.eq.mKernel.get());
    }
    setAudioCounter(state, rate);
}
BENCHMARK(BM_EqualiserDesignKernel)->Arg(48000)->Arg(96000);
} // namespace
