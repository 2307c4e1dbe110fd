// The plug-in's entry point for the wrappers (VST3, LV2, Standalone, AU).

#include "framework/KVLAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new juce::KVLAudioProcessor();
}
