// Parameter identifiers per plug-in format, and the saved state shared by the
// formats: an LV2 instance's parameters are "p00"…"p28" (the LV2 wrapper turns
// the identifier into a Turtle name, which may not start with a digit), every
// other format keeps "0"…"28", and the state document is the same in all.
// Also the program name, which only the LV2 build gives.

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using juce::AudioProcessor;
using juce::String;

namespace
{
constexpr int kCount = static_cast<int> (kNumParameters);

// Creates the processor as a format wrapper does: the plug-in binary's
// format is set before the processor (and its parameters) are constructed.
std::unique_ptr<juce::KVLAudioProcessor> createAs (AudioProcessor::WrapperType format)
{
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = format;
    AudioProcessor::setTypeOfNextNewPlugin (format);
    auto processor = std::make_unique<juce::KVLAudioProcessor>();
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    return processor;
}

String idAt (const AudioProcessor& processor, int index)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID&> (*processor.getParameters()[index]).paramID;
}

juce::MemoryBlock save (AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A setting away from the defaults in every parameter and in the named state.
void changeEverything (juce::KVLAudioProcessor& processor)
{
    for (int i = 0; i < kCount; ++i)
        processor.getParameters()[i]->setValue (std::fmod (0.37f * static_cast<float> (i + 1), 1.0f));
    processor.pluginState.setLastPresetRecorded ("8f3525ab-a594-46bc-87be-f2a3bd7e17a9");
    processor.pluginState.setMidiMap ({ { { juce::KVLMidi::Controller, 7 }, 6 }, { { juce::KVLMidi::Note, 60 }, 28 } });
}

// Turtle name rules for what the LV2 wrapper writes after the plug-in's URI:
// a letter first, then letters and digits (nothing it would replace).
bool isPlainTurtleName (const String& s)
{
    if (s.isEmpty() || ! juce::CharacterFunctions::isLetter (s[0]))
        return false;
    return s.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}
} // namespace

TEST (ParameterIdentifiers, DecimalIndexInEveryFormatButLV2)
{
    struct Case
    {
        AudioProcessor::WrapperType format;
        bool lv2;
    };
    const Case cases[] = {
        { AudioProcessor::wrapperType_Undefined, false }, { AudioProcessor::wrapperType_VST3, false },
        { AudioProcessor::wrapperType_AudioUnit, false }, { AudioProcessor::wrapperType_Standalone, false },
        { AudioProcessor::wrapperType_AAX, false },       { AudioProcessor::wrapperType_LV2, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.format));
        auto processor = createAs (c.format);
        ASSERT_EQ (processor->getParameters().size(), kCount);
        for (int i = 0; i < kCount; ++i)
        {
            const String expected = c.lv2 ? String::formatted ("p%02d", i) : String (i);
            EXPECT_EQ (idAt (*processor, i), expected);
            EXPECT_EQ (juce::KVLAudioParameter::identifierFor (i, c.format), expected);
        }
    }
}

// Distinct names that the wrapper writes unchanged, sorting in index order.
TEST (ParameterIdentifiers, LV2IdentifiersAreDistinctTurtleNamesInIndexOrder)
{
    auto processor = createAs (AudioProcessor::wrapperType_LV2);
    std::set<String> ids;
    for (int i = 0; i < kCount; ++i)
    {
        const auto id = idAt (*processor, i);
        EXPECT_TRUE (isPlainTurtleName (id)) << id;
        if (i > 0)
        {
            EXPECT_LT (idAt (*processor, i - 1).compare (id), 0) << id;
        }
        ids.insert (id);
    }
    EXPECT_EQ (ids.size(), static_cast<size_t> (kCount));
}

TEST (ParameterIdentifiers, StateDocumentNamesValuesByIndexInLV2Too)
{
    auto lv2 = createAs (AudioProcessor::wrapperType_LV2);
    const auto document = lv2->pluginState.createStateDocument (lv2->getParameters());
    ASSERT_EQ (document->getNumAttributes(), kCount);
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ (document->getAttributeName (i), "_" + String (i));
}

// State saved by one format's build restores exactly in the other's, and
// both write the same bytes for the same setting.
TEST (ParameterIdentifiers, StateMovesBetweenLV2AndOtherFormats)
{
    struct Case
    {
        AudioProcessor::WrapperType from, to;
    };
    const Case cases[] = {
        { AudioProcessor::wrapperType_LV2, AudioProcessor::wrapperType_VST3 },
        { AudioProcessor::wrapperType_VST3, AudioProcessor::wrapperType_LV2 },
        { AudioProcessor::wrapperType_LV2, AudioProcessor::wrapperType_AudioUnit },
        { AudioProcessor::wrapperType_Standalone, AudioProcessor::wrapperType_LV2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << static_cast<int> (c.from) << " -> " << static_cast<int> (c.to));
        auto source = createAs (c.from);
        changeEverything (*source);
        const auto saved = save (*source);

        auto target = createAs (c.to);
        target->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ (target->getParameters()[i]->getValue(), source->getParameters()[i]->getValue()) << i;
        EXPECT_EQ (target->pluginState.getMidiMap(), source->pluginState.getMidiMap());
        EXPECT_EQ (save (*target), saved);
    }
}

// The one program has a name only in the LV2 build, whose manifest lists it as
// a preset labelled with it; other formats keep the empty name.
TEST (ParameterIdentifiers, ProgramIsNamedOnlyInLV2)
{
    for (auto format : { AudioProcessor::wrapperType_Undefined, AudioProcessor::wrapperType_VST3,
                         AudioProcessor::wrapperType_AudioUnit, AudioProcessor::wrapperType_LV2 })
    {
        SCOPED_TRACE (static_cast<int> (format));
        auto processor = createAs (format);
        const bool lv2 = format == AudioProcessor::wrapperType_LV2;
        EXPECT_EQ (processor->getProgramName (0), lv2 ? String ("Lumeris") : String());
        EXPECT_TRUE (processor->getProgramName (1).isEmpty());
    }
}
