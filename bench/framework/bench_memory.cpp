// Memory of preparing one plug-in instance (stereo, 512-sample blocks): the
// peak resident set while prepareToPlay runs, as a ratio to the steady state
// it leaves (both counted above the resident set before the instance
// existed), for a first prepare at 48 kHz and for a prepare again at 96 kHz
// after playing at 48 kHz, HQ Mode off and on. For the prepare again,
// "kept_ratio" compares its steady state with that of a first prepare at
// 96 kHz measured just before: 0 when nothing of the 48 kHz host stayed
// behind (in the allocator's heap or elsewhere).
//
// The peak comes from the kernel's high-water mark (VmHWM), reset through
// /proc/self/clear_refs right before the prepare. Each case runs once.

#include "framework/KVLAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
constexpr int kHQModeIndex = 20;

// A field of /proc/self/status in bytes (its value is in kB).
double statusBytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen (field);
    while (std::getline (status, line))
        if (line.compare (0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stod (line.substr (length + 1)) * 1024.0;
    return 0.0;
}

bool resetPeak()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool> (clear);
}

juce::AudioProcessor::BusesLayout stereoLayout()
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    return stereo;
}

// Resident bytes that one instance prepared at rate adds (HQ as given).
double freshInstanceBytes (double rate, bool hq)
{
    const double base = statusBytes ("VmRSS");
    juce::KVLAudioProcessor processor;
    processor.setBusesLayout (stereoLayout());
    processor.getParameters()[kHQModeIndex]->setValue (hq ? 1.0f : 0.0f);
    processor.prepareToPlay (rate, 512);
    processor.dspHost->waitForJobs();
    return statusBytes ("VmRSS") - base;
}

void prepareMemory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const bool hq = state.range (0) != 0;
    const bool again = state.range (1) != 0;

    for (auto _ : state)
    {
        const double fresh96 = again ? freshInstanceBytes (96000.0, hq) : 0.0;
        const double base = statusBytes ("VmRSS");
        juce::KVLAudioProcessor processor;
        processor.setBusesLayout (stereoLayout());
        processor.getParameters()[kHQModeIndex]->setValue (hq ? 1.0f : 0.0f);

        double rate = 48000.0;
        if (again)
        {
            // A session that has played for a while, then the host changes the rate.
            processor.prepareToPlay (rate, 512);
            processor.dspHost->waitForJobs();
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            buffer.clear();
            for (int b = 0; b < 200; ++b)
                processor.processBlock (buffer, midi);
            rate = 96000.0;
        }

        if (! resetPeak())
        {
            state.SkipWithError ("/proc/self/clear_refs is not writable");
            return;
        }
        processor.prepareToPlay (rate, 512);
        processor.dspHost->waitForJobs();
        const double peak = statusBytes ("VmHWM");
        const double instance = statusBytes ("VmRSS") - base;
        state.counters["peak_ratio"] = (peak - base) / instance;
        state.counters["steady_MB"] = instance / 1.0e6;
        if (again)
            state.counters["kept_ratio"] = (instance - fresh96) / fresh96;
    }
    state.SetLabel (std::string (again ? "prepare again 48 -> 96 kHz" : "prepare 48 kHz") + (hq ? ", HQ on" : ", HQ off"));
}
BENCHMARK (prepareMemory)
    ->ArgsProduct ({ { 0, 1 }, { 0, 1 } })
    ->ArgNames ({ "hq", "again" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
} // namespace
