/*
 * A factory from CountingFactory builds DelayEffect instances on request, and the atomics it
 * shares with the struct let a test read the tallies or arm a failure after the factory has been
 * handed over. Each effect then delays its channels through one history per output and logs the
 * blocks it is given. hostConfig supplies a configuration to construct such an effect from.
 */
#pragma once
// Test effects for the DSP host: a pure delay of 4 samples at the effect's own
// rate (so the host's latency can be checked with an impulse), recording what
// it was handed, and a factory that counts builds and the threads they ran on.

#include "dsp/DVNAbstractDSP.h"
#include "framework/DVNPublicDSP.h"
#include "product/DVNParamValues.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumeris::test
{
class DelayEffect : public DVNAbstractDSP
{
public:
    static constexpr int kLatency = 4;

    DelayEffect (const HostConfig& config, unsigned int factor)
        : DVNAbstractDSP (config, factor, kDSPParamDescriptors, kNumParameters, 0, 0,
                          [] (unsigned int i, float v) { return snapParamValue (i, v); },
                          [] (unsigned int i, float v) { return paramValueTo0to1 (i, v); }),
          history (getNumOutputChannels(), std::vector<float> (kLatency, 0.0f))
    {
        setLatencySamples (kLatency);
        // Reserved up front because process32 appends only while there is spare capacity: logging
        // never reallocates, and after 65536 entries blocks are still processed but no longer
        // logged.
        calls.reserve (1 << 16);
    }

    void process32 (DVNAudioBuffer<float>& in, DVNAudioBuffer<float>& out, DVNAudioBuffer<float>*,
                    unsigned int n, bool) override
    {
        if (recording && calls.size() < calls.capacity())
            calls.push_back ({ n, getParamState (6).value, getParamState (16).value, getParamState (0).value });
        const unsigned int numIn = in.getNumChannels();
        for (unsigned int c = 0; c < getNumOutputChannels(); ++c)
        {
            // Outputs beyond the last input repeat it: with one input, output 1 reads channel
            // min(1, 0) = 0. There must be at least one input, since numIn - 1 is unsigned.
            const float* src = in.getChannel (std::min (c, numIn - 1));
            float* dst = out.getChannel (c);
            auto& h = history[c];
            for (unsigned int i = 0; i < n; ++i)
            {
                const float x = src[i];
                dst[i] = h[0];
                h.erase (h.begin()); // fixed size 4: no allocation
                h.push_back (x);
            }
        }
    }

    void onReset() override
    {
        // Overwrites the values but keeps all four elements, because process32 reads h[0]
        // unchecked.
        for (auto& h : history)
            std::fill (h.begin(), h.end(), 0.0f);
    }

    struct Call
    {
        unsigned int n;
        float amount;
        float stereoPhase;
        float master;
    };
    std::vector<Call> calls;
    bool recording = true;

private:
    std::vector<std::vector<float>> history;
};

struct CountingFactory
{
    std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>> (0);
    std::shared_ptr<std::atomic<int>> buildsOnCaller = std::make_shared<std::atomic<int>> (0);
    std::shared_ptr<std::atomic<bool>> failNext = std::make_shared<std::atomic<bool>> (false);
    // The thread that constructs this struct, not the one that calls make(), is what
    // buildsOnCaller compares against.
    std::thread::id caller = std::this_thread::get_id();

    DVNPublicDSP::EffectFactory make() const
    {
        auto b = builds;
        auto onCaller = buildsOnCaller;
        auto fail = failNext;
        auto id = caller;
        return [b, onCaller, fail, id] (const DVNAbstractDSP::HostConfig& c,
                                        unsigned int factor) -> std::shared_ptr<DVNAbstractDSP> {
            // Reading and clearing in one step makes each arming fail a single build; throwing
            // before the increments keeps that build out of both counts.
            if (fail->exchange (false))
                throw std::bad_alloc();
            ++*b;
            if (std::this_thread::get_id() == id)
                ++*onCaller;
            return std::make_shared<DelayEffect> (c, factor);
        };
    }
};

inline DVNAbstractDSP::HostConfig hostConfig (int inputs, int outputs, int block = 512, double rate = 48000.0)
{
    DVNAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = rate;
    c.numInputChannels = inputs;
    c.numOutputChannels = outputs;
    c.inputLayout = inputs == 1 ? 0 : 1;
    c.outputLayout = outputs == 1 ? 0 : 1;
    return c;
}
} // namespace lumeris::test
