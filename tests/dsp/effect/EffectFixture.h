#pragma once
// Drives DVN7416DSP offline the way the DSP host does: parameters and
// transport, beginBlock, process32, endBlock.

#include "dsp/effect/DVN7416DSP.h"

#include <cmath>
#include <memory>
#include <vector>

struct EffectRig
{
    explicit EffectRig(double rate = 48000.0, int inChannels = 2, int outChannels = 2, unsigned int factor = 0,
                       int block = 1024)
        : in(static_cast<unsigned int>(inChannels), static_cast<unsigned int>(block * std::max(1u, factor))),
          out(static_cast<unsigned int>(outChannels), static_cast<unsigned int>(block * std::max(1u, factor)))
    {
        DVNAbstractDSP::HostConfig config;
        config.blockSize = block;
        config.sampleRate = rate;
        config.numInputChannels = inChannels;
        config.numOutputChannels = outChannels;
        dsp = std::make_unique<DVN7416DSP>(config, factor);
        dsp->reset();
    }

    void set(unsigned int index, float value) { dsp->setParameter(index, false, value); }

    // Analog Off, Amount 0, Wet Delay 0, Wet/Dry 100: a pure delay.
    void neutral()
    {
        set(DVN7416DSP::kAnalogOn, 0.0f);
        set(DVN7416DSP::kAmount, 0.0f);
        set(DVN7416DSP::kWetDelay, 0.0f);
    }

    // Processes a mono signal (copied to every input channel) in blocks of
    // blockSize; returns every output channel.
    std::vector<std::vector<float>> run(const std::vector<float>& signal, unsigned int blockSize = 256)
    {
        std::vector<std::vector<float>> result(out.getNumChannels(), std::vector<float>(signal.size()));
        std::size_t pos = 0;
        while (pos < signal.size())
        {
            const unsigned int n = static_cast<unsigned int>(std::min<std::size_t>(blockSize, signal.size() - pos));
            for (unsigned int c = 0; c < in.getNumChannels(); ++c)
                for (unsigned int i = 0; i < n; ++i)
                    in[c][i] = signal[pos + i];
            block(n);
            for (unsigned int c = 0; c < out.getNumChannels(); ++c)
                for (unsigned int i = 0; i < n; ++i)
                    result[c][pos + i] = out[c][i];
            pos += n;
        }
        return result;
    }

    void block(unsigned int n)
    {
        dsp->beginBlock();
        dsp->process32(in, out, nullptr, n, false);
        dsp->endBlock();
    }

    std::unique_ptr<DVN7416DSP> dsp;
    DVNAudioBuffer<float> in, out;
};

inline std::vector<float> sine(double frequency, double rate, std::size_t n, double amplitude = 0.5)
{
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(6.283185307179586 * frequency * static_cast<double>(i) / rate));
    return s;
}

// Mean frequency (Hz) between the first and the last rising zero crossing in
// [from, to), crossings placed by linear interpolation.
inline double measureFrequency(const std::vector<float>& x, std::size_t from, std::size_t to, double rate)
{
    double first = -1.0, last = -1.0;
    int cycles = -1;
    for (std::size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++cycles;
        }
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}
