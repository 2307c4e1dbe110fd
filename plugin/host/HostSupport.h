#pragma once
// Shared helpers of the headless host tools and the host tests: loading a
// built plug-in through JUCE's plug-in hosting, setting parameters by name,
// the demo signal, levels and a pitch tracker.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace lumeris_host
{
// Loads the VST3 bundle at the given path. Empty with an error text on failure.
std::unique_ptr<juce::AudioPluginInstance> loadVST3 (const juce::File& bundle, double sampleRate,
                                                     int blockSize, juce::String& error);

// Adds the bundles in the given folder (the folder that contains
// Lumeris.lv2) to the format's plug-ins, besides the standard folders. Once
// per format object: loading the folders again reloads the plug-ins.
void addLV2Folder (juce::LV2PluginFormat& format, const juce::File& folder);

// Loads the LV2 plug-in with the given URI. The format object must outlive
// the instance.
std::unique_ptr<juce::AudioPluginInstance> loadLV2 (juce::LV2PluginFormat& format,
                                                    const juce::String& uri, double sampleRate,
                                                    int blockSize, juce::String& error);

// Asks for the given input/output channel counts; true when accepted.
bool setChannels (juce::AudioPluginInstance& plugin, int inputs, int outputs);

// The parameter with the given name, or nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

// Sets a parameter from its display text (e.g. "1.50 Hz"); returns the text
// the parameter shows afterwards.
juce::String setParameterText (juce::AudioProcessorParameter& parameter, const juce::String& text);

// The demo signal: a 440 Hz tone (the part the pitch is measured on), then an
// A-major chord with a soft attack and decay. Stereo, deterministic.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double toneSeconds, double chordSeconds);

struct Levels
{
    double peakDb = -200.0;
    double rmsDb = -200.0;
};
Levels measureLevels (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

// Pitch of a (mostly) pure tone by interpolated zero crossings, averaged over
// windows of `periodsPerWindow` periods. Returns the window frequencies.
std::vector<double> trackFrequency (const float* samples, int numSamples, double sampleRate, int periodsPerWindow);

// Dispatches the message thread's pending messages (this thread must be the
// message thread) until `until` returns true or the time runs out. A hosted
// VST3 delivers some notifications (e.g. a latency change made in
// prepareToPlay) through the host's run loop. Returns until's last answer.
bool pumpMessagesUntil (const std::function<bool()>& until, int timeoutMs);

// Runs a whole buffer through the plug-in in blocks of blockSize (the last one
// shorter); the output replaces the buffer's contents.
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize);
} // namespace lumeris_host
