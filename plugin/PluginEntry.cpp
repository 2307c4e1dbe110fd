// The plug-in's entry point for the wrappers (VST3, LV2, Standalone, AU).

#include "framework/KVLAudioProcessor.h"
#include "ui/editor/KVLAudioProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    juce::registerLumerisEditor();
    return new juce::KVLAudioProcessor();
}
