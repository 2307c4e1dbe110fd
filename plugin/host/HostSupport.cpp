/*
 * Drives a plug-in without a window: it loads an instance, negotiates channels, sets parameters by
 * text, streams a buffer through it and measures the result. A caller loads and configures first,
 * prepares the instance itself, and only then calls processInBlocks, which does no preparing. The
 * signal generator and the two measuring functions work on plain sample data and need no plug-in.
 * Loading reports failure through a null pointer and the error string.
 */
#include "plugin/host/HostSupport.h"

#include <algorithm>
#include <cmath>

#if LUMERIS_SANITIZER_BUILD
 #include <dlfcn.h>
#endif

namespace juce
{
// JUCE's own message dispatch (juce_events, Linux): the modal-loop wrapper
// runDispatchLoopUntil is compiled out of our JUCE library, this is not.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lumeris_host
{
using namespace juce;

// The queue is drained before each test of the condition, and the deadline is checked after it, so
// the condition is evaluated at least once even with a timeout of 0.
bool pumpMessagesUntil (const std::function<bool()>& until, int timeoutMs)
{
    const auto deadline = Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        while (dispatchNextMessageOnSystemQueue (true))
        {
        }
        if (until())
            return true;
        if (Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        // Yields the CPU between polls instead of spinning until the deadline.
        Thread::sleep (2);
    }
}

namespace
{
// Sanitizer builds keep every plug-in binary of a bundle loaded to the end of the process. JUCE
// unloads a plug-in with its last instance; memory the plug-in (or a library it loaded) still held
// at that point would be reported by LeakSanitizer with stacks in no module, which nobody can
// trace. Kept loaded, the report names the code, and memory its globals still reach is no leak.
void keepPluginBinariesLoaded ([[maybe_unused]] const File& bundle)
{
#if LUMERIS_SANITIZER_BUILD
    // The returned handle is dropped on purpose: RTLD_NODELETE keeps the library mapped whatever
    // is closed later.
    for (const auto& binary : bundle.findChildFiles (File::findFiles, true, "*.so"))
        dlopen (binary.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
#endif
}
} // namespace

std::unique_ptr<AudioPluginInstance> loadVST3 (const File& bundle, double sampleRate, int blockSize, String& error)
{
    keepPluginBinariesLoaded (bundle);
    VST3PluginFormat format;
    OwnedArray<PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }
    // A bundle may describe several plug-ins; the first one is used.
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

void addLV2Folder (LV2PluginFormat& format, const File& folder)
{
    // Loads the bundles of this folder into the format's world; the user's
    // own folders are only read.
    for (const auto& lv2Bundle : folder.findChildFiles (File::findDirectories, false, "*.lv2"))
        keepPluginBinariesLoaded (lv2Bundle);
    format.searchPathsForPlugins (FileSearchPath (folder.getFullPathName()), false);
}

std::unique_ptr<AudioPluginInstance> loadLV2 (LV2PluginFormat& format, const String& uri, double sampleRate,
                                              int blockSize, String& error)
{
    OwnedArray<PluginDescription> types;
    // The LV2 format looks plug-ins up by URI, not by path, so a bundle outside the standard
    // folders has to be added with addLV2Folder first.
    format.findAllTypesForFile (types, uri);
    if (types.isEmpty())
    {
        error = "no LV2 plug-in " + uri;
        return nullptr;
    }
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

bool setChannels (AudioPluginInstance& plugin, int inputs, int outputs)
{
    AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (AudioChannelSet::canonicalChannelSet (outputs));
    return plugin.setBusesLayout (layout);
}

AudioProcessorParameter* findParameter (AudioPluginInstance& plugin, const String& name)
{
    // The match is exact and case-sensitive, and the first hit wins. The length limit of 1024 is
    // there so that names aren't shortened before comparing.
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;
    return nullptr;
}

String setParameterText (AudioProcessorParameter& parameter, const String& text)
{
    // The parameter's own parser turns the text into the normalised value. Reading the text back
    // shows what was really stored, after any rounding or snapping.
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
    return parameter.getCurrentValueAsText();
}

AudioBuffer<float> makeDemoSignal (double sampleRate, double toneSeconds, double chordSeconds)
{
    const int toneLength = static_cast<int> (std::lround (toneSeconds * sampleRate));
    const int chordLength = static_cast<int> (std::lround (chordSeconds * sampleRate));
    AudioBuffer<float> buffer (2, toneLength + chordLength);
    buffer.clear();
    const double twoPi = MathConstants<double>::twoPi;
    const double fade = 0.02 * sampleRate; // 20 ms fades: no clicks

    for (int i = 0; i < toneLength; ++i)
    {
        // A trapezoid: at 48 kHz the fade is 960 samples, so sample 480 has gain 0.5 and the
        // plateau starts at sample 960. The end mirrors this.
        const double env = std::min ({ 1.0, i / fade, (toneLength - i) / fade });
        const float v = static_cast<float> (0.35 * env * std::sin (twoPi * 440.0 * i / sampleRate));
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }

    // A3, C#4, E4, A4 with a few harmonics, spread a little across the two channels.
    const double notes[] = { 220.0, 277.1826, 329.6276, 440.0 };
    const double pans[] = { 0.35, 0.65, 0.45, 0.55 };
    for (int i = 0; i < chordLength; ++i)
    {
        const double t = i / sampleRate;
        // An 80 ms linear attack times an exponential decay, whose time constant scales with the
        // chord: 1.8 s for a 4 s chord, leaving about 11% at the end. The last factor fades out
        // that remainder.
        const double env = std::min (1.0, t / 0.08) * std::exp (-t / (0.45 * chordSeconds))
                           * std::min (1.0, (chordLength - i) / fade);
        double left = 0.0, right = 0.0;
        for (int n = 0; n < 4; ++n)
        {
            double v = 0.0;
            // Harmonic h has amplitude 1/h²: 1, 1/4, 1/9, 1/16.
            for (int h = 1; h <= 4; ++h)
                v += std::sin (twoPi * notes[n] * h * t) / (h * h);
            // Linear panning with gains that add up to 1: a pan of 0.35 sends 0.65 left and 0.35
            // right.
            left += v * (1.0 - pans[n]);
            right += v * pans[n];
        }
        buffer.setSample (0, toneLength + i, static_cast<float> (0.22 * env * left));
        buffer.setSample (1, toneLength + i, static_cast<float> (0.22 * env * right));
    }
    return buffer;
}

Levels measureLevels (const AudioBuffer<float>& buffer, int start, int numSamples)
{
    Levels levels;
    double peak = 0.0, sum = 0.0;
    long count = 0;
    // A range reaching past the end is cut short; start must not be negative. Peak and RMS pool
    // the samples of all channels.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < start + numSamples && i < buffer.getNumSamples(); ++i)
        {
            const double v = buffer.getSample (ch, i);
            peak = std::max (peak, std::abs (v));
            sum += v * v;
            ++count;
        }
    // Silence or an empty range keeps the -200 dB defaults, as the logarithm of zero is not
    // finite.
    if (peak > 0.0)
        levels.peakDb = 20.0 * std::log10 (peak);
    // The factor is 10 because sum / count is already a squared level; a full-scale sine gives
    // about -3.01 dB.
    if (count > 0 && sum > 0.0)
        levels.rmsDb = 10.0 * std::log10 (sum / static_cast<double> (count));
    return levels;
}

std::vector<double> trackFrequency (const float* samples, int numSamples, double sampleRate, int periodsPerWindow)
{
    std::vector<double> crossings; // rising zero crossings, in samples (interpolated)
    // Strictly below zero, then at or above it: a sample of exactly 0 counts once, and b - a is
    // always positive. With a = -0.25 and b = 0.75 the crossing lies 0.25 samples after i - 1.
    for (int i = 1; i < numSamples; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const double a = samples[i - 1], b = samples[i];
            crossings.push_back ((i - 1) + (-a / (b - a)));
        }
    std::vector<double> frequencies;
    // Neighbouring windows share their boundary crossing, so 8 periods need 9 crossings and 17
    // crossings give two windows. Too few crossings give an empty result. periodsPerWindow must be
    // positive for k to advance.
    for (size_t k = 0; k + static_cast<size_t> (periodsPerWindow) < crossings.size();
         k += static_cast<size_t> (periodsPerWindow))
    {
        // For example, 8 periods spanning 872.73 samples at 48 kHz come out as 440 Hz.
        const double span = crossings[k + static_cast<size_t> (periodsPerWindow)] - crossings[k];
        frequencies.push_back (periodsPerWindow * sampleRate / span);
    }
    return frequencies;
}

void processInBlocks (AudioPluginInstance& plugin, AudioBuffer<float>& buffer, int blockSize)
{
    // processBlock works in place, so the block needs room for whichever side has more channels.
    const int channels = std::max ({ plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1 });
    AudioBuffer<float> block (channels, blockSize);
    MidiBuffer midi;
    // blockSize must be positive and should not exceed what the plug-in was prepared for. A buffer
    // of 1000 samples with blocks of 512 runs as 512 and 488.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        // The last argument reuses the existing allocation for the shorter final block. Old
        // contents aren't preserved in a usable form, hence the clear, which also silences
        // channels that receive no input.
        block.setSize (channels, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < std::min (plugin.getTotalNumInputChannels(), buffer.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, buffer, ch, start, n);
        // Drops events the plug-in may have left in the buffer, so they aren't fed back as input
        // to the next block.
        midi.clear();
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            // Buffer channels beyond the plug-in's outputs repeat its last one, so a mono output
            // fills both sides of a stereo buffer.
            const int from = std::min (ch, plugin.getTotalNumOutputChannels() - 1);
            buffer.copyFrom (ch, start, block, from, 0, n);
        }
    }
}
} // namespace lumeris_host
