// Real-time factor of one stereo effect instance at 48 kHz: audio seconds
// processed per CPU second (counter "realtime_x"), with default settings and
// with every modulation feature on (random mode, tempo sync, wet delay,
// stereo phase, rate crossfades from a changing note).
#include "dsp/effect/DVN7416DSP.h"
#include "vector/DVNDispatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>

namespace
{
constexpr double kRate = 48000.0;
constexpr unsigned int kBlock = 512;

std::unique_ptr<DVN7416DSP> makeEffect()
{
    DVNAbstractDSP::HostConfig config;
    config.blockSize = static_cast<int>(kBlock);
    config.sampleRate = kRate;
    config.numInputChannels = 2;
    config.numOutputChannels = 2;
    auto dsp = std::make_unique<DVN7416DSP>(config, 0);
    dsp->reset();
    return dsp;
}

void runEffect(benchmark::State& state, bool everything)
{
    auto dsp = makeEffect();
    DVNAudioBuffer<float> in(2, kBlock), out(2, kBlock);
    for (unsigned int i = 0; i < kBlock; ++i)
        in[0][i] = in[1][i] = static_cast<float>(0.5 * std::sin(0.05 * i));
    if (everything)
    {
        dsp->setParameter(DVN7416DSP::kRandomMode, false, 6.0f);
        dsp->setParameter(DVN7416DSP::kRandomSpeed, false, 10.0f);
        dsp->setParameter(DVN7416DSP::kRateMode, false, 1.0f);
        dsp->setParameter(DVN7416DSP::kTempoSync, false, 1.0f);
        dsp->setParameter(DVN7416DSP::kWetDelay, false, 120.0f);
        dsp->setParameter(DVN7416DSP::kStereoPhase, false, 90.0f);
        dsp->setParameter(DVN7416DSP::kShape, false, 40.0f);
        dsp->setParameter(DVN7416DSP::kWetDry, false, 70.0f);
        dsp->setPlaying(true);
    }
    double position = 0.0;
    long blocks = 0;
    for (auto _ : state)
    {
        if (everything)
        {
            // A note change every 64 blocks keeps rate crossfades running.
            if (blocks % 64 == 0)
                dsp->setParameter(DVN7416DSP::kNote, false, static_cast<float>((blocks / 64) % 10));
            dsp->setTempoAndPosition(position, 120.0);
            position += kBlock / kRate * 2.0;
        }
        dsp->beginBlock();
        dsp->process32(in, out, nullptr, kBlock, false);
        dsp->endBlock();
        benchmark::DoNotOptimize(out[0][0]);
        ++blocks;
    }
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_Effect7416_Defaults(benchmark::State& state) { runEffect(state, false); }
void BM_Effect7416_AllModulation(benchmark::State& state) { runEffect(state, true); }
BENCHMARK(BM_Effect7416_Defaults)->Unit(benchmark::kMicrosecond);

// Defaults per kernel class (arguments: instruction-set level and FMA: 5/0
// DVNSSE41, 7/0 DVNAVX, 7/1 DVNAVXFMA, 8/1 DVNAVX2FMA, 9/1 DVNAVX512F; classes
// the processor lacks are not registered).
void BM_Effect7416_DefaultsPerClass(benchmark::State& state)
{
    vDVN_vSSETestInit(static_cast<int>(state.range(0)), state.range(1) != 0);
    runEffect(state, false);
    vDVN_wrapperReset();
}
void perClassArgs(benchmark::internal::Benchmark* b)
{
    const std::pair<int, bool> classes[] = {{5, false}, {7, false}, {7, true}, {8, true}, {9, true}};
    for (const auto& c : classes)
        if (DVNCPUDetect::instrset_detect() >= c.first && (!c.second || DVNCPUDetect::hasFMA3()))
            b->Args({c.first, c.second ? 1 : 0});
}
BENCHMARK(BM_Effect7416_DefaultsPerClass)->Apply(perClassArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Effect7416_AllModulation)->Unit(benchmark::kMicrosecond);
} // namespace
