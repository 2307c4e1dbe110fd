// The tape stage's cost inside the effect: real-time factor (audio seconds
// processed per second) of DVN7416DSP, stereo, with the stage on in each mode
// and during a Color sweep that redesigns the equaliser kernel, against the
// same effect with the stage off.

#include "dsp/effect/DVN7416DSP.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// args: sample rate, mode (0 .. 2; 3 = stage off), colour sweep (0/1).
void BM_TapeEffectRealTime(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const bool sweep = state.range(2) != 0;
    const unsigned int block = 512;
    DVNAbstractDSP::HostConfig config;
    config.blockSize = block;
    config.sampleRate = rate;
    config.numInputChannels = 2;
    config.numOutputChannels = 2;
    DVN7416DSP dsp(config, 0);
    dsp.reset();
    dsp.setParameter(DVN7416DSP::kAnalogOn, false, mode < 3 ? 1.0f : 0.0f);
    dsp.setParameter(DVN7416DSP::kAnalogMode, false, static_cast<float>(mode < 3 ? mode : 0));
    DVNAudioBuffer<float> in(2, block), out(2, block);
    for (unsigned int c = 0; c < 2; ++c)
        for (unsigned int i = 0; i < block; ++i)
            in[c][i] = static_cast<float>(0.25 * std::sin(0.05 * i + c));
    int count = 0;
    for (auto _ : state)
    {
        if (sweep)
            dsp.setParameter(DVN7416DSP::kAnalogColor, false, static_cast<float>((count * 7) % 200));
        ++count;
        dsp.beginBlock();
        dsp.process32(in, out, nullptr, block, false);
        dsp.endBlock();
        benchmark::DoNotOptimize(out[0][0]);
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(block) / rate * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_TapeEffectRealTime)
    ->ArgNames({"rate", "mode", "sweep"})
    ->Args({48000, 0, 0})
    ->Args({48000, 1, 0})
    ->Args({48000, 2, 0})
    ->Args({48000, 3, 0})
    ->Args({48000, 0, 1})
    ->Args({96000, 0, 0})
    ->Args({96000, 2, 0})
    ->Args({96000, 3, 0})
    ->Args({96000, 0, 1})
    ->Unit(benchmark::kMicrosecond);
